/*
 * Builds a weighing ticket from the database for the weigh number held in a hidden edit and hands
 * it to the installed TicketOutput. By default that is PrinterOutput: preview shows a print
 * preview dialog, with an added tool bar action that saves the ticket as PDF, and print sends one
 * copy to the default printer. setOutput swaps the one output that every Tdruck_wiegung shares. A
 * picture that could not be read is reported after the ticket was shown or printed.
 */
#include "Tdruck_wiegung.h"

#include "Clock.h"
#include "ExportPlace.h"
#include "ExportTarget.h"
#include "PrintPreview.h"
#include "Prompt.h"
#include "SaveDialog.h"
#include "TicketError.h"
#include "TicketRenderer.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPrintPreviewDialog>
#include <QToolBar>

namespace {
// The default output, in use whenever nothing else is installed.
PrinterOutput g_printer;
// Shared by all ticket forms and not owned; setOutput(nullptr) points it back at g_printer.
TicketOutput* g_output = &g_printer;
} // namespace

void PrinterOutput::preview(const TicketPage& page, QWidget* over)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setCopyCount(1);
    printer.setDocName(QStringLiteral("Wiegeschein %1").arg(page.weighNumber));
    QPrintPreviewDialog dialog(&printer, over);
    dialog.setObjectName(QStringLiteral("wiegescheinvorschau"));
    dialog.setWindowTitle(QStringLiteral("Wiegeschein %1").arg(page.weighNumber));
    dialog.resize(900, 1000);
    // The preview can ask for painting more than once, for example on zoom or page setup; page is
    // captured by reference, which holds because this function does not return before the dialog
    // has finished.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, [&page](QPrinter* p) {
        p->setFullPage(true);
        TicketRenderer::paintOn(*p, page);
    });
    // Modal over the window it was asked from: the weighing that asked for it waits for it to close,
    // and nothing else is started meanwhile.
    PrintPreview::prepare(dialog, printer);
    // Saving as PDF right from the preview's tool bar, besides printing from it.
    if (auto* bar = dialog.findChild<QToolBar*>()) {
        bar->addSeparator();
        QAction* save = bar->addAction(QStringLiteral("Als PDF speichern"));
        save->setObjectName(QStringLiteral("alspdf"));
        QObject::connect(save, &QAction::triggered, &dialog, [&dialog, &page] {
            const QString file =
                SaveDialog::ask(&dialog, QStringLiteral("pdf"),
                                ExportPlace::fileName(QStringLiteral("Wiegeschein %1").arg(page.weighNumber),
                                                      Clock::now().date(), QStringLiteral("pdf")));
            // An empty name means the save dialog was cancelled: nothing is written and no message
            // is shown.
            if (file.isEmpty())
                return;
            QString error;
            // The PDF is rendered to the target's temporary path and then committed; writable and
            // commit report a problem by filling error, and a TicketError from rendering replaces
            // it with a message that names the file.
            ExportTarget target(file);
            try {
                if (target.writable(error)) {
                    TicketRenderer::toPdf(page, target.temporaryPath());
                    target.commit(error);
                }
            } catch (const TicketError&) {
                error =
                    QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(QDir::toNativeSeparators(file));
            }
            if (!error.isEmpty())
                Prompt::instance().message(error);
        });
    }
    // A local loop that quits on finished, so the caller resumes only after the preview is closed,
    // while the station's events are still handled.
    QEventLoop loop;
    QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    dialog.show();
    loop.exec();
}

void PrinterOutput::print(const TicketPage& page)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    // Without a default printer nothing is rendered; the TicketError tells the operator that the
    // weighing is stored and can be printed again.
    if (info.isNull())
        throw TicketError(QStringLiteral("Es ist kein Standarddrucker eingerichtet; der Wiegeschein %1 wurde nicht "
                                         "gedruckt. Die Wiegung ist gespeichert und kann aus der Liste erneut "
                                         "gedruckt werden.")
                              .arg(page.weighNumber));
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setCopyCount(1);
    printer.setDocName(QStringLiteral("Wiegeschein %1").arg(page.weighNumber));
    TicketRenderer::paintOn(printer, page);
    // The state is read after painting, so a printer that failed while printing also throws.
    if (printer.printerState() == QPrinter::Error)
        throw TicketError(QStringLiteral("Der Drucker %1 meldet einen Fehler; der Wiegeschein %2 wurde nicht gedruckt. "
                                         "Die Wiegung ist gespeichert.")
                              .arg(info.printerName(), page.weighNumber));
}

// The form never shows: both it and its weigh number edit are hidden at once.
Tdruck_wiegung::Tdruck_wiegung(Database& db, const QString& photoDir, QWidget* parent)
    : QWidget(parent), m_db(db), m_photoDir(photoDir)
{
    setObjectName(QStringLiteral("druck_wiegung"));
    m_wiegenummer = new QLineEdit(this);
    m_wiegenummer->setObjectName(QStringLiteral("wiegenummer"));
    m_wiegenummer->hide();
    hide();
}

void Tdruck_wiegung::setWeighNumber(const QString& number)
{
    m_wiegenummer->setText(number);
}

namespace {

// A logo that was moved away does not cost the ticket: it goes out without it, and the operator
// learns which file to put back or to choose anew in the layout designer.
void reportMissing(const TicketPage& page)
{
    // A page whose pictures were all read brings no message.
    if (page.missingPictures.isEmpty())
        return;
    Prompt::instance().message(
        QStringLiteral("Der Wiegeschein %1 wurde ohne das Bild %2 ausgegeben: die Datei kann nicht gelesen werden. "
                       "Bitte die Datei wiederherstellen oder im Labeldesigner ein anderes Bild wählen.")
            .arg(page.weighNumber, page.missingPictures.join(QStringLiteral(", "))));
}

} // namespace

void Tdruck_wiegung::preview()
{
    // Built afresh on each call, so the ticket shows what the database holds now for that number.
    const TicketPage page = TicketRenderer::build(m_db, m_wiegenummer->text(), m_photoDir);
    reportMissing(page);
    // Over the window it was asked from: the evaluation when it is open, else the main window.
    QWidget* over = QApplication::activeModalWidget();
    g_output->preview(page, over ? over : window());
}

void Tdruck_wiegung::print()
{
    const TicketPage page = TicketRenderer::build(m_db, m_wiegenummer->text(), m_photoDir);
    // The report comes after printing: when print throws, the missing-picture message is not
    // shown.
    g_output->print(page);
    reportMissing(page);
}

void Tdruck_wiegung::setOutput(TicketOutput* output)
{
    g_output = output ? output : &g_printer;
}
