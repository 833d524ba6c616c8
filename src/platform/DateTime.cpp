#include "platform/DateTime.h"

#include <QRegularExpression>

#include <chrono>
#include <cmath>
#include <stdexcept>

namespace {

using namespace std::chrono;

constexpr sys_days kEpoch = sys_days{year{1899} / December / 30};
constexpr long long kMsPerDay = 86400000LL;

QString Two(int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); }

} // namespace

bool IsValidDateTime(int y, int mo, int d, int h, int mi, int s, int ms)
{
    if (y < 1 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31) return false;
    if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59 || ms < 0 || ms > 999) return false;
    return year_month_day{year{y}, month{unsigned(mo)}, day{unsigned(d)}}.ok();
}

bool TryEncodeDateTime(int y, int mo, int d, int h, int mi, int s, int ms, TDateTime& out)
{
    if (!IsValidDateTime(y, mo, d, h, mi, s, ms)) return false;
    const auto days = (sys_days{year{y} / month{unsigned(mo)} / day{unsigned(d)}} - kEpoch).count();
    const double frac = (((h * 60.0 + mi) * 60.0 + s) * 1000.0 + ms) / double(kMsPerDay);
    out = double(days) + frac;
    return true;
}

TDateTime EncodeDateTime(int y, int mo, int d, int h, int mi, int s, int ms)
{
    TDateTime t = 0;
    if (!TryEncodeDateTime(y, mo, d, h, mi, s, ms, t)) throw std::invalid_argument("invalid date or time");
    return t;
}

TDateTimeParts DecodeDateTime(TDateTime t)
{
    double whole = std::floor(t);
    long long ms = std::llround((t - whole) * double(kMsPerDay));
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        whole += 1;
    }
    const year_month_day ymd{kEpoch + days{static_cast<long long>(whole)}};
    TDateTimeParts p;
    p.Year = int(ymd.year());
    p.Month = int(unsigned(ymd.month()));
    p.Day = int(unsigned(ymd.day()));
    p.Hour = int(ms / 3600000);
    p.Minute = int(ms / 60000 % 60);
    p.Second = int(ms / 1000 % 60);
    p.MilliSecond = int(ms % 1000);
    return p;
}

QString FormatDateTime(const QString& format, TDateTime t)
{
    const TDateTimeParts p = DecodeDateTime(t);
    QString out;
    bool afterHour = false;
    for (int i = 0; i < format.size();) {
        auto at = [&](const char* tok) {
            const QString k = QString::fromLatin1(tok);
            return format.mid(i, k.size()).compare(k, Qt::CaseInsensitive) == 0;
        };
        if (at("yyyy")) {
            out += QString::number(p.Year).rightJustified(4, QLatin1Char('0'));
            i += 4;
        } else if (at("dd")) {
            out += Two(p.Day);
            i += 2;
        } else if (at("hh")) {
            out += Two(p.Hour);
            afterHour = true;
            i += 2;
            continue;
        } else if (at("nn")) {
            out += Two(p.Minute);
            i += 2;
        } else if (at("mm")) {
            out += afterHour ? Two(p.Minute) : Two(p.Month);
            i += 2;
        } else if (at("ss")) {
            out += Two(p.Second);
            i += 2;
        } else {
            out += format[i];
            ++i;
            if (format[i - 1] == QLatin1Char(':')) continue; // hh:mm keeps "after hour"
        }
        afterHour = false;
    }
    return out;
}

QString DateToStr(TDateTime t) { return FormatDateTime(QStringLiteral("dd/mm/yyyy"), t); }
QString TimeToStr(TDateTime t) { return FormatDateTime(QStringLiteral("hh:nn:ss"), t); }
QString DateTimeToStr(TDateTime t) { return DateToStr(t) + QLatin1Char(' ') + TimeToStr(t); }

bool TryParseDateTime(const QString& text, TDateTime& out)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{4})\\s+(\\d{1,2}):(\\d{2})\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return false;
    return TryEncodeDateTime(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt(),
                             m.captured(4).toInt(), m.captured(5).toInt(), 0, 0, out);
}
