/*
 * Produces the summary list of an evaluation result as a print preview, a Rich Text file or a PDF
 * file, each drawn by SummaryList with Clock's current date. A hook shared by the whole process,
 * when set, takes the preview in place of the dialog.
 */
#include "TAuswertungsdruck.h"

#include "Clock.h"
#include "EvaluationResult.h"
#include "PrintPreview.h"

#include <QPrinter>
#include <QPrintPreviewDialog>

namespace {
TAuswertungsdruck::PreviewHook g_preview;
}

TAuswertungsdruck::TAuswertungsdruck(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Auswertungsdruck"));
    setWindowTitle(QStringLiteral("Auswertungsdruck"));
    hide();
}

void TAuswertungsdruck::setPreviewHook(PreviewHook hook)
{
    g_preview = std::move(hook);
}

void TAuswertungsdruck::preview(const EvaluationResult& result, QWidget* over)
{
    if (g_preview) {
        g_preview(result);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(SummaryList::pageLayout());
    printer.setDocName(QStringLiteral("Zusammenfassung"));
    QPrintPreviewDialog dialog(&printer, over);
    dialog.setObjectName(QStringLiteral("zusammenfassungvorschau"));
    dialog.setWindowTitle(QStringLiteral("Zusammenfassung"));
    PrintPreview::prepare(dialog, printer);
    dialog.resize(1100, 800);
    // Taken once, so every repaint of the preview shows the same date, even across midnight.
    const QDate today = Clock::now().date();
    // The lambda holds result by reference; that holds because the dialog is local and exec
    // returns only after it closes.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this,
            [&result, today](QPrinter* p) { SummaryList::paint(*p, result, today); });
    dialog.exec();
}

bool TAuswertungsdruck::writeRtf(const EvaluationResult& result, const QString& file, QString& error,
                                 const SummaryList::Progress& progress)
{
    return SummaryList::writeRtf(file, result, Clock::now().date(), error, progress);
}

bool TAuswertungsdruck::writePdf(const EvaluationResult& result, const QString& file, QString& error,
                                 const SummaryList::Progress& progress)
{
    return SummaryList::writePdf(file, result, Clock::now().date(), error, progress);
}
