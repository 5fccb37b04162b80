/*
 * Writes an evaluation result as an xlsx workbook through libxlsxwriter, always into an
 * ExportTarget's temporary file, which takes the chosen name only after the workbook closed
 * without error. The header takes captions and widths from EvaluationResult::columns(), and a note
 * column follows the ten data columns. Rows are streamed through result.each. The sum row is added
 * only when no progress answer stopped the walk.
 */
#include "SpreadsheetExport.h"

#include "EvaluationResult.h"
#include "ExportTarget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <xlsxwriter.h>

namespace SpreadsheetExport {

// Keeps the folder and replaces only the last suffix: "list.csv" becomes "list.xlsx",
// "list.tar.gz" becomes "list.tar.xlsx", "list.xlsx" stays as it is, and "list" becomes
// "list.xlsx".
QString fileName(const QString& chosen)
{
    const QFileInfo info(chosen);
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    return info.dir().filePath(base + QStringLiteral(".xlsx"));
}

bool write(const QString& file, const EvaluationResult& result, QString& error, const Progress& progress)
{
    ExportTarget target(file);
    if (!target.writable(error))
        return false;
    lxw_workbook_options options{};
    // In constant-memory mode a row is flushed once a later row is started, so memory stays flat
    // for any row count; rows must therefore be written in ascending order, as the loop below
    // does.
    options.constant_memory = LXW_TRUE;
    const QByteArray tmpdir = QFile::encodeName(QDir::tempPath());
    // options keeps only a pointer into tmpdir, so that array must outlive the workbook.
    options.tmpdir = const_cast<char*>(tmpdir.constData());
    const QByteArray path = QFile::encodeName(target.temporaryPath());
    lxw_workbook* book = workbook_new_opt(path.constData(), &options);
    // On a null workbook the return leaves the temporary file to the ExportTarget destructor.
    if (!book) {
        error = QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(QDir::toNativeSeparators(file));
        return false;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Auswertung");
    lxw_format* head = workbook_add_format(book);
    format_set_bold(head);
    lxw_format* headRight = workbook_add_format(book);
    format_set_bold(headRight);
    format_set_align(headRight, LXW_ALIGN_RIGHT);
    lxw_format* weight = workbook_add_format(book);
    format_set_num_format(weight, "#,##0.00");
    lxw_format* sum = workbook_add_format(book);
    format_set_bold(sum);
    format_set_num_format(sum, "#,##0.00 \"Kg\"");
    format_set_top(sum, LXW_BORDER_THIN);

    const auto& columns = EvaluationResult::columns();
    // A stored width of 0 means 64 pixels; dividing by 7 gives character units, so 64 becomes
    // about 9.1. From Brutto on, headers are right-aligned over their numbers.
    for (lxw_col_t c = 0; c < 10; ++c) {
        const int width = columns[c].width ? columns[c].width : 64;
        worksheet_set_column(sheet, c, c, width / 7.0, nullptr);
        worksheet_write_string(sheet, 0, c, columns[c].caption, c >= EvaluationResult::Brutto ? headRight : head);
    }
    // What the weights do not say themselves: a simulated weighing, a tare that was not weighed.
    constexpr lxw_col_t Note = 10;
    worksheet_set_column(sheet, Note, Note, 36, nullptr);
    worksheet_write_string(sheet, 0, Note, "Hinweis", head);
    lxw_row_t row = 1;
    // complete is false when progress(0) refuses before the first row or when each reports that
    // the walk was stopped.
    const bool complete = (!progress || progress(0)) && result.each([&](const EvaluationResult::Row& r) {
        for (lxw_col_t c = 0; c < 10; ++c) {
            const QVariant& v = r.values[c];
            if (v.isNull())
                continue;
            // Only 64-bit integers and doubles become numbers, formatted with two decimals from
            // Brutto on; every other type is written as text, and null cells stay empty.
            if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double)
                worksheet_write_number(sheet, row, c, v.toDouble(), c >= EvaluationResult::Brutto ? weight : nullptr);
            else
                worksheet_write_string(sheet, row, c, v.toString().toUtf8().constData(), nullptr);
        }
        QStringList note;
        if (r.simulated)
            note << QStringLiteral("SIMULATION – kein Messwert der Waage");
        if (!r.taraArt.isEmpty())
            note << r.taraArt;
        if (!note.isEmpty())
            worksheet_write_string(sheet, row, Note, note.join(QStringLiteral(", ")).toUtf8().constData(), nullptr);
        ++row;
        // row - 1 is the number of data rows written so far; progress is asked only at multiples
        // of 500, e.g. after rows 500 and 1000.
        return !progress || (row - 1) % 500 != 0 || progress(row - 1);
    });
    if (complete) {
        const EvaluationResult::Sums& s = result.sums();
        worksheet_write_number(sheet, row, EvaluationResult::Brutto, s.brutto, sum);
        worksheet_write_number(sheet, row, EvaluationResult::Tara, s.tara, sum);
        worksheet_write_number(sheet, row, EvaluationResult::Netto, s.netto, sum);
    }
    // The workbook is closed even when stopped, so libxlsxwriter releases it; a stopped export
    // then returns with an empty error.
    const lxw_error closed = workbook_close(book);
    if (!complete) {
        error.clear();
        return false;
    }
    if (closed != LXW_NO_ERROR) {
        error = QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2")
                    .arg(QDir::toNativeSeparators(file), QString::fromUtf8(lxw_strerror(closed)));
        return false;
    }
    return target.commit(error);
}

} // namespace SpreadsheetExport
