// The series as the plot and the export read it: one point a slot, at the slot's own time, with
// how it was obtained.
#include "output/SeriesSlots.h"
#include "series/SeriesPoints.h"
#include "state/ChartState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(SeriesPointsTest, PointsFollowTheSlotsAndSayHowTheyWereObtained)
{
    struct Case {
        const char* what;
        int handCount;
        PointSource source;
    };
    for (const Case c : {Case{"followed", 0, PointSource::AutoTrace}, Case{"traced by hand", 7, PointSource::HandTrace}}) {
        TChartState s;
        s.StartTime = EncodeDateTime(1911, 12, 31, 23, 30);
        s.IntervalMinutes = 15;
        s.DataValues = {1.0f, std::numeric_limits<float>::quiet_NaN(), 3.0f, 4.0f};
        s.DataPoints = {{10, 20}, {11, 21}, {12, 22}, {13, 23}};
        s.DataCount = 3; // the fourth value is left over from a longer series
        s.HandCount = c.handCount;
        const auto points = SeriesPointsOf(s);
        ASSERT_EQ(points.size(), 3u) << c.what;
        EXPECT_EQ(SplitDayTime(points[2].Time).Total(), SplitDayTime(EncodeDateTime(1912, 1, 1, 0, 0)).Total()) << c.what;
        EXPECT_TRUE(std::isnan(points[1].Value)) << c.what;
        EXPECT_EQ(points[2].Pixel, (TPoint{12, 22})) << c.what;
        for (const SeriesPoint& p : points) EXPECT_EQ(p.Source, c.source) << c.what;
    }
}

TEST(SeriesPointsTest, SlotTimesDoNotDriftOverAYearOfQuarterHours)
{
    const TDateTime start = EncodeDateTime(1911, 1, 1, 0, 0);
    const long long yearOfSlots = 365LL * 96;
    EXPECT_EQ(SplitDayTime(SlotTime(start, 15, yearOfSlots)).Total(), SplitDayTime(EncodeDateTime(1912, 1, 1, 0, 0)).Total());
    EXPECT_EQ(SplitDayTime(SlotTime(start, 15, yearOfSlots - 1)).Total(),
              SplitDayTime(EncodeDateTime(1911, 12, 31, 23, 45)).Total());
}

} // namespace
