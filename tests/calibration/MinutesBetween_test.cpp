/*
 * Checks that WholeMinutesBetween gives the whole minutes between two date-times, whichever comes
 * first. A table of labelled pairs is run in both orders, with many of them on or before day zero,
 * 30/12/1899. A second test takes spans of thousands of years, where the count outgrows 32 bits.
 */
#include "calibration/MinutesBetween.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

// Date-times from their calendar fields, so the cases read the same whatever the day count.
TDateTime At(int y, int mo, int d, int h, int mi) { return EncodeDateTime(y, mo, d, h, mi); }

struct MinutesCase {
    const char* what;
    // May be in either order, since the test also swaps them.
    TDateTime a, b;
    std::int64_t minutes;
};

// Part minutes are dropped: 59 seconds give 0 and 61 give 1. Yet a span of exactly one minute must
// give 1, although 1/1440 of a day has no exact binary form, so bare truncation could lose it.
// Across day zero, 29/12 06:00 to 31/12 18:00 is 60 hours, 3600 minutes.
const MinutesCase kCases[] = {
    {"a week, 05/03/2019 08:00 to 12/03/2019 08:00", At(2019, 3, 5, 8, 0), At(2019, 3, 12, 8, 0), 10080},
    {"59 seconds", 43529.5, 43529.5 + 59.0 / 86400, 0},
    {"one minute from the epoch", 0.0, OneMinute, 1},
    {"61 seconds", 43529.5, 43529.5 + 61.0 / 86400, 1},
    {"29/12/1899 06:00 to 31/12/1899 18:00", At(1899, 12, 29, 6, 0), At(1899, 12, 31, 18, 0), 3600},
    {"28/12/1899 06:00 to 30/12/1899 12:00", At(1899, 12, 28, 6, 0), At(1899, 12, 30, 12, 0), 3240},
    {"20/12/1899 06:00 to 27/12/1899 06:00, both before", At(1899, 12, 20, 6, 0), At(1899, 12, 27, 6, 0), 10080},
    {"29/12/1899 12:00 to 31/12/1899 00:00", At(1899, 12, 29, 12, 0), At(1899, 12, 31, 0, 0), 2160},
    {"29/12/1899 18:00 to 30/12/1899 06:00", At(1899, 12, 29, 18, 0), At(1899, 12, 30, 6, 0), 720},
    {"29/12/1899 23:59 to 30/12/1899 00:00", At(1899, 12, 29, 23, 59), At(1899, 12, 30, 0, 0), 1},
    {"01/01/1800 08:00 to 01/01/1800 20:00", At(1800, 1, 1, 8, 0), At(1800, 1, 1, 20, 0), 720},
    {"31/12/1799 23:00 to 01/01/1800 01:15", At(1799, 12, 31, 23, 0), At(1800, 1, 1, 1, 15), 135},
    {"01/01/0001 00:00 to 02/01/0001 00:01", At(1, 1, 1, 0, 0), At(1, 1, 2, 0, 1), 1441},
};

TEST(WholeMinutesBetweenTest, CountsWholeMinutesInEitherOrder)
{
    for (const MinutesCase& c : kCases) {
        EXPECT_EQ(WholeMinutesBetween(c.a, c.b), c.minutes) << c.what;
        EXPECT_EQ(WholeMinutesBetween(c.b, c.a), c.minutes) << c.what << ", reversed";
    }
}

TEST(WholeMinutesBetweenTest, ThousandsOfYearsDoNotOverflow)
{
    // 09/04/1900 to 31/12/9999: more minutes than 32 bits hold.
    EXPECT_EQ(WholeMinutesBetween(100.0, 2958465.0), (2958465LL - 100LL) * 1440);
    // The whole calendar, 01/01/0001 00:00 to 31/12/9999 23:59, counted by the standard library.
    using namespace std::chrono;
    const auto days = (sys_days{year{9999} / December / 31} - sys_days{year{1} / January / 1}).count();
    // The last day adds 23:59, or 1439 minutes. Widening the day count first keeps the product,
    // over five thousand million, in 64 bits.
    EXPECT_EQ(WholeMinutesBetween(At(1, 1, 1, 0, 0), At(9999, 12, 31, 23, 59)), std::int64_t(days) * 1440 + 1439);
}

} // namespace
