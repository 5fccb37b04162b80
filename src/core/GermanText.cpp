/*
 * Turns numbers and dates between the program's values and German texts. significant trims binary
 * noise and underlies number, generalNumber and weight; parseNumber accepts a comma or a point,
 * while parseTyped reads the stricter form an operator types and Typed::problem says why a text
 * failed. The SQL date forms match the texts the database holds.
 */
#include "GermanText.h"

#include <cmath>
#include <QLocale>
#include <QRegularExpression>

namespace GermanText {

double significant(double value)
{
    if (!std::isfinite(value) || value == 0.0)
        return value;
    // Rounding through 15 significant digits removes binary noise: 0.1 + 0.2 gives
    // 0.30000000000000004, which comes back as 0.3.
    return QString::number(value, 'g', 15).toDouble();
}

QString number(double value)
{
    QString text = generalNumber(value);
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

QString generalNumber(double value)
{
    const double v = significant(value);
    if (v == 0.0)
        return QStringLiteral("0"); // no "-0"
    // Plain digits however large or small the value: never "1e+05".
    return QString::number(v, 'f', QLocale::FloatingPointShortest);
}

std::optional<double> parseNumber(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Comma and point both mean a decimal point here and grouping is not understood: 12,5 and 12.5
    // give 12.5, while 1.234,5 becomes 1.234.5 and fails.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    double v = t.toDouble(&ok); // QString::toDouble always uses the C locale
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

Typed parseTyped(const QString& text)
{
    Typed t;
    QString s = text.trimmed();
    if (s.isEmpty()) {
        t.fault = Typed::Fault::Empty;
        return t;
    }
    bool negative = false;
    if (s.startsWith(QLatin1Char('-'))) {
        negative = true;
        s.remove(0, 1);
    }
    // Whole digits, either plain or in groups of three after the first, then a decimal comma.
    static const QRegularExpression grouped(QStringLiteral("^(\\d{1,3}(?:\\.\\d{3})+)(?:,(\\d+))?$"));
    static const QRegularExpression plain(QStringLiteral("^(\\d*)(?:,(\\d+))?$"));
    // 12.500 matches the grouped form and gives 12500; 12.5 fits neither form and, holding a
    // point, is Ambiguous.
    QRegularExpressionMatch m = grouped.match(s);
    if (!m.hasMatch()) {
        m = plain.match(s);
        if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(2).isEmpty())) {
            static const QRegularExpression pointed(QStringLiteral("^[\\d.]+(?:,\\d+)?$"));
            t.fault = pointed.match(s).hasMatch() ? Typed::Fault::Ambiguous : Typed::Fault::NotANumber;
            return t;
        }
    }
    QString digits = m.captured(1).remove(QLatin1Char('.'));
    // A bare ,5 has no whole digits and reads as 0.5.
    if (digits.isEmpty())
        digits = QStringLiteral("0");
    const QString decimals = m.captured(2);
    if (decimals.size() > 3) {
        t.fault = Typed::Fault::TooFine;
        return t;
    }
    bool ok = false;
    double v = (decimals.isEmpty() ? digits : digits + QLatin1Char('.') + decimals).toDouble(&ok);
    if (!ok || !std::isfinite(v)) {
        t.fault = Typed::Fault::NotANumber;
        return t;
    }
    // -0 stays 0, so no minus zero is returned.
    if (negative && v != 0.0)
        v = -v;
    t.value = v;
    return t;
}

QString Typed::problem(const QString& field, const QString& text) const
{
    switch (fault) {
    case Fault::None:
        return {};
    case Fault::Empty:
        return QStringLiteral("%1: bitte eine Zahl eingeben.").arg(field);
    case Fault::Ambiguous:
        return QStringLiteral("%1: \"%2\" ist nicht eindeutig. Bitte Nachkommastellen mit Komma (12,5) und "
                              "Tausender mit Punkt (12.500) eingeben.")
            .arg(field, text.trimmed());
    case Fault::TooFine:
        return QStringLiteral("%1: \"%2\" hat mehr als drei Nachkommastellen.").arg(field, text.trimmed());
    case Fault::NotANumber:
        break;
    }
    // NotANumber, and any fault reaching here, gets this text.
    return QStringLiteral("%1: \"%2\" ist keine Zahl.").arg(field, text.trimmed());
}

QString weight(double kg)
{
    static const QLocale german(QLocale::German, QLocale::Germany);
    // Rounded to three decimals, whole grams: 1.23456 becomes 1.235, and 0.0004 or -0.0004 becomes
    // zero and prints as 0. The German locale groups thousands, so 12500.5 reads 12.500,5.
    const double v = std::round(significant(kg) * 1000.0) / 1000.0;
    if (v == 0.0)
        return QStringLiteral("0");
    return german.toString(v, 'f', QLocale::FloatingPointShortest);
}

QString dateTime(const QDateTime& value)
{
    if (!value.isValid())
        return {};
    // A value at exactly midnight, as parseSqlDateTime makes of a date without time, shows its
    // date only.
    if (value.time() == QTime(0, 0))
        return value.toString(QStringLiteral("dd.MM.yyyy"));
    return value.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QString sqlDateTime(const QDateTime& value)
{
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime parseSqlDateTime(const QString& text)
{
    QDateTime dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return dt;
}

} // namespace GermanText
