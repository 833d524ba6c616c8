#include "output/SeriesSlots.h"

#include <fmt/format.h>

#include <charconv>
#include <chrono>

namespace {

using namespace std::chrono;
constexpr sys_days kEpoch = sys_days{year{1899} / December / 30};

bool ParseDigits(std::string_view s, int minDigits, int maxDigits, int& out)
{
    if (int(s.size()) < minDigits || int(s.size()) > maxDigits) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    std::from_chars(s.data(), s.data() + s.size(), out);
    return true;
}

} // namespace

DayTime SplitDayTime(TDateTime t)
{
    const TDateTimeParts p = DecodeDateTime(t);
    DayTime d;
    d.Day = (sys_days{year{p.Year} / month{unsigned(p.Month)} / day{unsigned(p.Day)}} - kEpoch).count();
    d.Ms = ((std::int64_t(p.Hour) * 60 + p.Minute) * 60 + p.Second) * 1000 + p.MilliSecond;
    return d;
}

bool DateTimeFromMs(std::int64_t totalMs, TDateTime& out)
{
    const std::int64_t dayNumber = FloorDiv(totalMs, kMsPerDay);
    const std::int64_t ms = totalMs - dayNumber * kMsPerDay;
    if (dayNumber < -693593 || dayNumber > 2958465) return false; // 01/01/0001 .. 31/12/9999
    const year_month_day ymd{kEpoch + days{dayNumber}};
    return TryEncodeDateTime(int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day())), int(ms / 3600000),
                             int(ms / 60000 % 60), int(ms / 1000 % 60), int(ms % 1000), out);
}

std::string DayDateText(std::int64_t dayNumber)
{
    const year_month_day ymd{kEpoch + days{dayNumber}};
    return fmt::format("{:02}/{:02}/{:04}", unsigned(ymd.day()), unsigned(ymd.month()), int(ymd.year()));
}

bool ParseDayDate(std::string_view text, std::int64_t& dayNumber)
{
    const size_t a = text.find('/');
    if (a == std::string_view::npos) return false;
    const size_t b = text.find('/', a + 1);
    if (b == std::string_view::npos) return false;
    int d = 0, m = 0, y = 0;
    if (!ParseDigits(text.substr(0, a), 1, 2, d) || !ParseDigits(text.substr(a + 1, b - a - 1), 1, 2, m) ||
        !ParseDigits(text.substr(b + 1), 4, 4, y) || !IsValidDateTime(y, m, d, 0, 0))
        return false;
    dayNumber = (sys_days{year{y} / month{unsigned(m)} / day{unsigned(d)}} - kEpoch).count();
    return true;
}

int SlotsPerDay(int intervalMinutes)
{
    if (intervalMinutes <= 0 || 1440 % intervalMinutes != 0) return 0;
    return 1440 / intervalMinutes;
}

std::int64_t FirstSlotAtOrAfter(TDateTime t, int intervalMinutes)
{
    const DayTime d = SplitDayTime(t);
    const std::int64_t stepMs = std::int64_t(intervalMinutes) * 60000;
    return d.Day * SlotsPerDay(intervalMinutes) + (d.Ms + stepMs - 1) / stepMs;
}
