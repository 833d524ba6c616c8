#pragma once
// Numbers in the program's files: a point as decimal separator whatever the locale,
// right-aligned in a field, written in full when wider than the field.
#include <QString>

#include <cmath>
#include <cstdint>
#include <string>

/// `value` with `decimals` digits, right-aligned in `width` ("%10.2f" of -2.5 is "     -2.50").
std::string FormatFixed(double value, int width, int decimals);
/// `value` right-aligned in `width`.
std::string FormatInt(long long value, int width);
/// Shortest text of a single-precision number that reads back to the same value,
/// in scientific form with a point ("1.23456787E+02").
std::string FormatSingleSci(float value);

/// Nearest integer, halves to even (502.5 -> 502, 503.5 -> 504).
inline std::int32_t RoundHalfEven(double v) { return static_cast<std::int32_t>(std::llrint(v)); }

/// Parses a whole text as a number with a point as decimal separator; false otherwise.
bool ParseFileDouble(const std::string& text, double& out);

/// printf-style text for the window ("%6.2f", "z= %.2f"), following the system's
/// number settings (a decimal comma on a German desktop).
QString WindowFormat(const char* format, double value);
/// The system's decimal separator for window texts and typed numbers.
QChar SystemDecimalSeparator();
/// Parses a number typed by the operator in the system's number format.
bool TryParseWindowNumber(const QString& text, double& out);
