#include "WeightFormat.h"

#include <cmath>

namespace WeightFormat {

QString grouped(double value, const QString& unit)
{
    // Hundredths as an integer: rounded half away from zero, no binary noise in the digits.
    const double hundredths = std::round(std::fabs(value) * 100.0);
    const bool negative = value < 0 && hundredths > 0;
    const auto whole = static_cast<unsigned long long>(hundredths / 100.0);
    const auto cents = static_cast<unsigned long long>(hundredths - double(whole) * 100.0);
    QString digits = whole == 0 ? QString() : QString::number(whole);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char('.'));
    QString text = (negative ? QStringLiteral("-") : QString()) + digits + QLatin1Char(',') +
                   QStringLiteral("%1").arg(cents, 2, 10, QLatin1Char('0'));
    return unit.isEmpty() ? text : text + QLatin1Char(' ') + unit;
}

} // namespace WeightFormat
