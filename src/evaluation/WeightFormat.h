#pragma once

#include <QString>

// The pattern "#,###.00" of the evaluation's sums and summary list, German: thousands grouped with a
// point, exactly two decimals after a comma, no digit before the comma below 1. 12345.5 with the unit
// "Kg" is "12.345,50 Kg"; 0 is ",00 Kg".
namespace WeightFormat {

QString grouped(double value, const QString& unit);

} // namespace WeightFormat
