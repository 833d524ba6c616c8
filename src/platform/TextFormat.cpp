#include "platform/TextFormat.h"

#include <QLocale>

#include <fmt/format.h>

#include <charconv>
#include <cstdio>
#include <system_error>

std::string FormatFixed(double value, int width, int decimals)
{
    return fmt::format("{:>{}.{}f}", value, width, decimals);
}

std::string FormatInt(long long value, int width) { return fmt::format("{:>{}}", value, width); }

std::string FormatSingleSci(float value)
{
    // Nine significant digits always read back to the same single; upper-case exponent
    // with a sign and at least two digits, e.g. 1.23456787E+02.
    std::string s = fmt::format("{:.8E}", static_cast<double>(value));
    return s;
}

bool ParseFileDouble(const std::string& text, double& out)
{
    const char* first = text.data();
    const char* last = first + text.size();
    while (first < last && (*first == ' ' || *first == '\t')) ++first;
    while (last > first && (last[-1] == ' ' || last[-1] == '\t' || last[-1] == '\r')) --last;
    if (first == last) return false;
    if (*first == '+') ++first;
    double v = 0;
    const auto [ptr, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || ptr != last) return false;
    out = v;
    return true;
}

QChar SystemDecimalSeparator()
{
    const QString s = QLocale::system().decimalPoint();
    return s.isEmpty() ? QLatin1Char('.') : s.at(0);
}

QString WindowFormat(const char* format, double value)
{
    // Formatted in the C locale, then the point becomes the system's separator.
    char buf[128];
    std::snprintf(buf, sizeof buf, format, value);
    QString s = QString::fromLatin1(buf);
    const QChar sep = SystemDecimalSeparator();
    if (sep != QLatin1Char('.')) s.replace(QLatin1Char('.'), sep);
    return s;
}

bool TryParseWindowNumber(const QString& text, double& out)
{
    QString t = text.trimmed();
    if (t.isEmpty()) return false;
    const QChar sep = SystemDecimalSeparator();
    if (sep != QLatin1Char('.')) {
        if (t.contains(QLatin1Char('.'))) return false;
        t.replace(sep, QLatin1Char('.'));
    }
    return ParseFileDouble(t.toStdString(), out);
}
