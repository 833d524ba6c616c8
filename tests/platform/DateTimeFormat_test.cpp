/*
 * Converts between calendar fields, date-times held as a double, and text, and checks the results
 * against known values and the standard library's calendar. A date-time counts days from 30
 * December 1899 with the time of day as a fraction, so the tests compare and subtract values
 * directly and multiply by 1440 to get minutes. The remaining tests cover number text: padded
 * fields, rounding of halves, and parsing that must not follow the user's locale.
 */
#include "platform/DateTime.h"
#include "platform/TextFormat.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <clocale>
#include <cstdint>

namespace {

TEST(DateTimeTest, KnownDayNumbers)
{
    // Eight hours is a third of a day, which a double cannot hold exactly, so a tolerance is
    // needed; 1e-9 days is under a tenth of a millisecond.
    EXPECT_NEAR(EncodeDateTime(2019, 3, 5, 8, 0), 43529.0 + 1.0 / 3.0, 1e-9);
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 30, 0, 0), 0.0);
    // Two days after the epoch, plus half a day for noon.
    EXPECT_DOUBLE_EQ(EncodeDateTime(1900, 1, 1, 12, 0), 2.5);
    // A linear count before the epoch too: 18 hours before it.
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0), -0.75);
}

// Later date-times are larger and differences are the time between, for years 1 to 9999:
// each step below, checked against the standard library's day count.
TEST(DateTimeTest, LinearInTimeAcrossTheWholeCalendar)
{
    struct At {
        int y, mo, d, h, mi;
    } chronological[] = {
        {1, 1, 1, 0, 0},         {1, 1, 1, 23, 59},     {1582, 10, 4, 12, 0},    {1800, 1, 1, 8, 0},
        {1800, 1, 1, 20, 0},     {1899, 12, 28, 23, 0}, {1899, 12, 29, 0, 0},    {1899, 12, 29, 6, 0},
        {1899, 12, 29, 12, 0},   {1899, 12, 29, 23, 59}, {1899, 12, 30, 0, 0},   {1899, 12, 30, 0, 1},
        {1899, 12, 31, 0, 0},    {2019, 3, 5, 8, 0},    {9999, 12, 31, 23, 59},
    };
    using namespace std::chrono;
    // The chrono calendar applies the Gregorian rules to all years, so the 1582 entry and those
    // before it are expected to follow them too. It counts from 1970, but only differences are
    // used, so the other starting day cancels out.
    auto minutesOf = [](const At& a) {
        const auto days = sys_days{year{a.y} / month{unsigned(a.mo)} / day{unsigned(a.d)}}.time_since_epoch().count();
        return std::int64_t(days) * 1440 + a.h * 60 + a.mi;
    };
    // Stays null for the first entry, which has nothing before it to compare with.
    const At* previous = nullptr;
    for (const At& a : chronological) {
        SCOPED_TRACE(::testing::Message() << a.d << "/" << a.mo << "/" << a.y << " " << a.h << ":" << a.mi);
        const TDateTime t = EncodeDateTime(a.y, a.mo, a.d, a.h, a.mi);
        const TDateTimeParts p = DecodeDateTime(t);
        EXPECT_EQ((std::array<int, 5>{p.Year, p.Month, p.Day, p.Hour, p.Minute}),
                  (std::array<int, 5>{a.y, a.mo, a.d, a.h, a.mi}));
        if (previous) {
            const TDateTime before = EncodeDateTime(previous->y, previous->mo, previous->d, previous->h, previous->mi);
            EXPECT_LT(before, t);
            // The tolerance is in minutes and amounts to 6 ms. It leaves room for doubles near the
            // year 9999, where a day count of almost three million has steps of about 5e-10 days.
            EXPECT_NEAR((t - before) * 1440, double(minutesOf(a) - minutesOf(*previous)), 1e-4);
        }
        previous = &a;
    }
}

TEST(DateTimeTest, ValidationRejectsImpossibleDatesAndTimes)
{
    // The order is day, month, year, so 05/13/2019 fails on month 13. 29 February passes in 2020
    // but not in 2019, and 24:00 and 10:60 are each one past the last valid hour or minute.
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"05/03/2019 08:00", true},  {"29/02/2020 23:59", true}, {"31/02/2019 10:00", false},
        {"05/03/2019 24:00", false}, {"29/02/2019 10:00", false}, {"05/13/2019 10:00", false},
        {"05/03/2019 10:60", false}, {"  /  /       :  ", false}, {"00/03/2019 10:00", false},
    };
    for (const Case& c : cases) {
        TDateTime t = -1;
        EXPECT_EQ(TryParseDateTime(QString::fromLatin1(c.text), t), c.valid) << c.text;
    }
}

TEST(DateTimeTest, DecodeAndFormatRoundTrip)
{
    // The dmyhm text drops the seconds without rounding: 23:59:59 on 31 December 1999 must show
    // 23:59 and not move into the next year. The 1899 row has a negative value, about -0.74, whose
    // day is found by rounding down to -1; rounding towards zero would give 30 December.
    struct Case {
        int y, mo, d, h, mi, s;
        const char* dmyhm;
        const char* date;
        const char* time;
    } cases[] = {
        {2019, 3, 5, 8, 0, 0, "05/03/2019 08:00", "05/03/2019", "08:00:00"},
        {2019, 3, 5, 12, 30, 0, "05/03/2019 12:30", "05/03/2019", "12:30:00"},
        {1999, 12, 31, 23, 59, 59, "31/12/1999 23:59", "31/12/1999", "23:59:59"},
        {1899, 12, 29, 6, 15, 0, "29/12/1899 06:15", "29/12/1899", "06:15:00"},
    };
    for (const Case& c : cases) {
        const TDateTime t = EncodeDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s);
        const TDateTimeParts p = DecodeDateTime(t);
        EXPECT_EQ(p.Year, c.y);
        EXPECT_EQ(p.Month, c.mo);
        EXPECT_EQ(p.Day, c.d);
        EXPECT_EQ(p.Hour, c.h);
        EXPECT_EQ(p.Minute, c.mi);
        EXPECT_EQ(p.Second, c.s);
        EXPECT_EQ(FormatDateTime(QStringLiteral("DD/MM/YYYY hh:mm"), t).toStdString(), c.dmyhm);
        EXPECT_EQ(DateToStr(t).toStdString(), c.date);
        EXPECT_EQ(TimeToStr(t).toStdString(), c.time);
    }
    // A quarter hour added 96 times a day for a week lands on the minute, not a second off.
    TDateTime t = EncodeDateTime(2019, 3, 5, 8, 0);
    // A quarter hour is 1/96 day, which is not exact in binary, so 672 additions build up an
    // error. The sum may end slightly below 08:00, and formatting must not turn that into 07:59.
    for (int i = 0; i < 96 * 7; ++i) t += 15 * OneMinute;
    EXPECT_EQ(FormatDateTime(QStringLiteral("DD/MM/YYYY hh:mm"), t).toStdString(), "12/03/2019 08:00");
}

TEST(TextFormatTest, FixedWidthFields)
{
    // The width is a minimum: a longer number is written in full and pushes the field wider, never
    // cut. 123456789.125 is exact in binary, so it is a true tie and goes to the even digit, .12.
    struct Case {
        double v;
        int w, d;
        const char* text;
    } cases[] = {
        {-2.5, 10, 2, "     -2.50"}, {7.5, 10, 2, "      7.50"}, {123456789.125, 6, 2, "123456789.12"},
        {0.0, 5, 1, "  0.0"},         {10080, 5, 1, "10080.0"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatFixed(c.v, c.w, c.d), c.text) << c.v;
    EXPECT_EQ(FormatInt(120, 5), "  120");
    EXPECT_EQ(FormatInt(-1234567, 5), "-1234567");
}

TEST(TextFormatTest, RoundHalfEven)
{
    // The halves here are exact in binary, so they are real ties and go to the even neighbour:
    // 502.5 down to 502, 503.5 up to 504. Adding 0.5 and truncating would give 503 for the first.
    struct Case {
        double v;
        int r;
    } cases[] = {{502.5, 502}, {503.5, 504}, {-0.5, 0}, {-1.5, -2}, {2.4999, 2}, {2.5001, 3}};
    for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.v), c.r) << c.v;
}

TEST(TextFormatTest, FileNumbersKeepThePointUnderADecimalCommaLocale)
{
    // Both the Qt default and the C library locale are switched, since either could bring in a
    // decimal comma. The checks between here and the restore are EXPECTs, which do not leave the
    // test, so a failure cannot leak the German locale into later tests.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const char* had = std::setlocale(LC_ALL, "de_DE.UTF-8"); // may be missing; the check still runs
    EXPECT_EQ(FormatFixed(1.5, 6, 2), "  1.50");
    double v = 0;
    EXPECT_TRUE(ParseFileDouble("1.5", v));
    EXPECT_DOUBLE_EQ(v, 1.5);
    // The number has to take up the whole text: a parser that stopped at the first unknown
    // character would accept 1 here and 1.5 in the last case.
    EXPECT_FALSE(ParseFileDouble("1,5", v));
    EXPECT_FALSE(ParseFileDouble("", v));
    EXPECT_FALSE(ParseFileDouble("1.5x", v));
    std::setlocale(LC_ALL, "C");
    (void)had;
    QLocale::setDefault(saved);
}

} // namespace
