#pragma once
// Where a series value lands in the data file and the spreadsheet: slot n of a day is the time
// 00:00 + n steps. Counted in whole milliseconds and whole steps, never by adding the step to a
// running date-time, so no rounding drift moves a value into the neighbouring slot.
#include "platform/DateTime.h"

#include <cstdint>
#include <string>

inline constexpr std::int64_t kMsPerDay = 86400000;

/// Days since 30/12/1899 of t's calendar day (negative before it) and milliseconds into it.
struct DayTime {
    std::int64_t Day = 0;
    std::int64_t Ms = 0;
    std::int64_t Total() const { return Day * kMsPerDay + Ms; }
};
DayTime SplitDayTime(TDateTime t);

/// The inverse of SplitDayTime for a millisecond count; false beyond the years 1..9999.
bool DateTimeFromMs(std::int64_t totalMs, TDateTime& out);

/// Floor division, also for negative numerators.
inline std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

/// "dd/mm/yyyy" of a day number.
std::string DayDateText(std::int64_t day);
/// A day number from a "dd/mm/yyyy" text (one or two digits for day and month); false when
/// the text is anything else or no such day exists.
bool ParseDayDate(std::string_view text, std::int64_t& day);

/// Slots in a day at this step; 0 when the step does not divide the day.
int SlotsPerDay(int intervalMinutes);
/// The absolute slot (day × slots per day + slot of the day) of the first slot at or after t.
std::int64_t FirstSlotAtOrAfter(TDateTime t, int intervalMinutes);
