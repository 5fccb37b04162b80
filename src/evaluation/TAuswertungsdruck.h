#pragma once

#include "SummaryList.h"

#include <QWidget>

class EvaluationResult;

// The print form of the summary list ("Auswertungsdruck"), never shown itself: its report goes to
// the print preview, a Rich Text file or a PDF file, always over the evaluation's current result.
class TAuswertungsdruck : public QWidget
{
    Q_OBJECT
public:
    explicit TAuswertungsdruck(QWidget* parent = nullptr);

    // Returns when the preview is closed; from there the list may be printed.
    void preview(const EvaluationResult& result, QWidget* over);
    bool writeRtf(const EvaluationResult& result, const QString& file, QString& error,
                  const SummaryList::Progress& progress = {});
    bool writePdf(const EvaluationResult& result, const QString& file, QString& error,
                  const SummaryList::Progress& progress = {});

    // Where the preview goes; tests put a recorder here (nullptr: the real preview).
    using PreviewHook = std::function<void(const EvaluationResult& result)>;
    static void setPreviewHook(PreviewHook hook);
};
