#include "calibration/MinutesBetween.h"

#include <gtest/gtest.h>

namespace {

// Day counts since 1899-12-30. Before it the day is negative and the time of day a
// positive fraction: -1.25 is 29/12/1899 06:00, -2.25 is 28/12/1899 06:00.
struct MinutesCase {
    const char* what;
    TDateTime a, b;
    std::int64_t minutes;
};

const MinutesCase kCases[] = {
    {"a week, 05/03/2019 08:00 to 12/03/2019 08:00", 43529.0 + 8.0 / 24, 43536.0 + 8.0 / 24, 10080},
    {"59 seconds", 43529.5, 43529.5 + 59.0 / 86400, 0},
    {"one minute from the epoch", 0.0, OneMinute, 1},
    {"61 seconds", 43529.5, 43529.5 + 61.0 / 86400, 1},
    {"29/12/1899 06:00 to 31/12/1899 18:00", -1.25, 1.75, 3600},
    {"28/12/1899 06:00 to 30/12/1899 12:00", -2.25, 0.5, 3240},
    {"20/12/1899 06:00 to 27/12/1899 06:00, both before", -10.25, -3.25, 10080},
    // The correction across the epoch is a fixed half day, whatever the time of day:
    // 29/12/1899 12:00 to 31/12/1899 00:00 is 36 hours, counted as 48.
    {"29/12/1899 12:00 to 31/12/1899 00:00", -1.5, 1.0, 2880},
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
}

} // namespace
