#pragma once

#include <optional>
#include <QDateTime>
#include <QString>

// Number and date texts as the station shows them: German conventions whatever the machine's locale.
namespace GermanText {

// The value rounded to 15 significant digits, as computed numbers are stored: the difference
// 1000 - 598.2 becomes 401.8, not 401.79999999999995.
double significant(double value);
// Up to 15 significant digits with a decimal comma, never in exponent form: 1234.5 -> "1234,5",
// 730 -> "730", 100000 -> "100000".
QString number(double value);
// The same with a decimal point, as numbers are written into statements: 730.5 -> "730.5".
QString generalNumber(double value);
// A number the scale sent, as the weight text shows it: decimal point or comma, surrounding blanks
// ignored. Empty or malformed text gives nothing.
std::optional<double> parseNumber(const QString& text);

// A number an operator typed, read the German way: "12.500" and "12500" are twelve thousand five
// hundred, "12,5" is twelve and a half. A point that does not separate whole groups of three digits
// ("12.5", "1.2.3") is ambiguous and refused, as is anything that is not a number ("1e5", "") and
// more than three decimals (a weight in kg is not finer than grams). "-0" is zero.
struct Typed
{
    std::optional<double> value;
    // Why nothing was read, for a message that names the field: "<field>: ..."
    QString problem(const QString& field, const QString& text) const;
    enum class Fault
    {
        None,
        Empty,
        Ambiguous,
        NotANumber,
        TooFine
    } fault = Fault::None;
};
Typed parseTyped(const QString& text);
// Grouped in thousands with a decimal comma, at most three decimals, never in exponent form:
// 60090 -> "60.090", 12.5 -> "12,5". For weights in messages and lists.
QString weight(double kg);
// "11.12.2026 13:45:00"; midnight shows the date alone.
QString dateTime(const QDateTime& value);
// The stored form "2026-12-11 13:45:00".
QString sqlDateTime(const QDateTime& value);
QDateTime parseSqlDateTime(const QString& text);

} // namespace GermanText
