#pragma once

#include <functional>
#include <QDate>
#include <QPageLayout>
#include <QString>

class EvaluationResult;
class QPagedPaintDevice;

// The printed summary of an evaluation ("Zusammenfassung"): A4 landscape, 10 mm margins; on the
// first page only a title band with the date, "Seite:" and the page number and the column heads; then
// one band per weighing with eight framed boxes and thirteen fields, weights as "#,###.00 kg"; last,
// one row of the three sums under the weight columns. Positions are pixels at 96 dpi.
namespace SummaryList {

QPageLayout pageLayout();

// Called with the rows done so far; returns false to stop.
using Progress = std::function<bool(qint64 rows)>;

// Paints the list onto a printer or PDF writer already set to pageLayout(). False when stopped.
bool paint(QPagedPaintDevice& device, const EvaluationResult& result, const QDate& today,
           const Progress& progress = {});

// The list as a PDF or a Rich Text file; a failed or stopped export leaves no file under that name.
// Returns false with error (empty when stopped by progress).
bool writePdf(const QString& file, const EvaluationResult& result, const QDate& today, QString& error,
              const Progress& progress = {});
bool writeRtf(const QString& file, const EvaluationResult& result, const QDate& today, QString& error,
              const Progress& progress = {});

} // namespace SummaryList
