#pragma once

#include <functional>
#include <QString>

class EvaluationResult;

// The evaluation grid as an Excel workbook (.xlsx): a header row with the grid's captions, every row
// of the result with numbers as numbers, and a footer row with the three sums. Written row by row
// in constant memory, however big the result.
namespace SpreadsheetExport {

// The name the file is written under: its extension replaced by ".xlsx".
QString fileName(const QString& chosen);

// Called with the rows done so far; returns false to stop.
using Progress = std::function<bool(qint64 rows)>;

// False with error when the file cannot be written, false with an empty error when stopped; either
// way nothing is left under that name.
bool write(const QString& file, const EvaluationResult& result, QString& error, const Progress& progress = {});

} // namespace SpreadsheetExport
