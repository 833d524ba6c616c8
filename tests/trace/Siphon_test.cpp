// The siphon rule: which falls of a pluviogram's pen are siphons, where the calibration puts the
// bottom of the scale under a pen that vanished at the top, and what the series says about them.
#include "platform/DateTime.h"
#include "series/SeriesExtraction.h"
#include "trace/Siphon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

TEST(SiphonFall, FromTheTopFifthToTheBottomFifth)
{
    const struct {
        float From, To;
        bool Siphon;
    } cases[] = {
        {10.2f, 0.3f, true},  {8.9f, 0.1f, true},   {8.0f, 2.0f, true},  {9.5f, 0.5f, true},
        {7.99f, 0.0f, false}, {9.9f, 2.01f, false}, {2.2f, 0.0f, false}, {10.0f, 5.0f, false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSiphonFall(c.From, c.To), c.Siphon) << c.From << " to " << c.To;
}

// Value 10 on row 100 falling 1 mm every `rowsPerMm` rows; time lines leaning `lean` pixels right
// per row down (the time plane's own lean), 2 minutes a column.
TChartState ScaleOf(float rowsPerMm, float lean, float valuePerColumn = 0)
{
    TChartState s;
    s.ValueCY = -1.0f / rowsPerMm;
    s.ValueCX = valuePerColumn;
    s.ValueC0 = 10.0f + 100.0f / rowsPerMm;
    s.TimeCX = 0.5f;
    s.TimeCY = -lean * 0.5f;
    return s;
}

TEST(SiphonFoot, TheBottomOfTheScaleDownTheTimeLine)
{
    const struct {
        const char* Name;
        float RowsPerMm, Lean;
        int X, Y;
        int FootX, FootY;
        double ScaleRows;
    } cases[] = {
        {"8 px a mm, from the top", 8, 0, 300, 100, 300, 180, 80},
        {"8 px a mm, vanished at 9.5", 8, 0, 300, 104, 300, 180, 80},
        {"40 px a mm", 40, 0, 300, 100, 300, 500, 400},
        {"31 px a mm, leaning time lines", 31, 0.02f, 300, 100, 306, 410, 310},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TChartState s = ScaleOf(c.RowsPerMm, c.Lean);
        const std::optional<SiphonFoot> foot = SiphonFootOf(s, c.X, c.Y);
        ASSERT_TRUE(foot.has_value());
        EXPECT_EQ(foot->X, c.FootX);
        EXPECT_EQ(foot->Y, c.FootY);
        EXPECT_NEAR(foot->ScaleRows, c.ScaleRows, 1e-3);
    }
}

TEST(SiphonFoot, NoneWithoutAScaleFallingDownTheImage)
{
    for (const float cy : {0.0f, 0.125f, NAN}) {
        TChartState s = ScaleOf(8, 0);
        s.ValueCY = cy;
        EXPECT_FALSE(SiphonFootOf(s, 300, 100).has_value()) << cy;
    }
    // Time running down the rows (no lean known): the foot is straight below.
    TChartState s = ScaleOf(8, 0);
    s.TimeCX = 0;
    s.TimeCY = 15;
    const std::optional<SiphonFoot> foot = SiphonFootOf(s, 300, 100);
    ASSERT_TRUE(foot.has_value());
    EXPECT_EQ(foot->X, 300);
    EXPECT_EQ(foot->Y, 180);
}

// A hand trace with a siphon whose top was clicked at 8.9 mm and a pen set back from 2.2 mm: both
// falls listed with their times, only the siphon counted.
TEST(SiphonFalls, HandTraceListsEveryLargeFallAndCountsTheSiphons)
{
    TChartState s = ScaleOf(20, 0);
    s.LeftTime = EncodeDateTime(2024, 3, 4, 9, 0);
    s.TimeC0 = 0;
    s.TimeCX = 1; // a minute a column
    s.TimeCY = 0;
    auto rowOf = [](float mm) { return int(std::lround(100 + (10 - mm) * 20)); };
    s.HandPoints = {{10, rowOf(1)},  {100, rowOf(8.9f)}, {101, rowOf(0.1f)}, {200, rowOf(2.2f)},
                    {201, rowOf(0)}, {300, rowOf(1.5f)}, {400, rowOf(0.2f)}};
    s.HandCount = int(s.HandPoints.size());
    DetectSpikes(s, true, 0);
    ASSERT_EQ(s.SpikeCount, 1);
    EXPECT_EQ(s.Spikes[0].X, 101);
    ASSERT_EQ(s.SiphonFalls.size(), 2u); // the 1.3 mm fall at the end is too small to list
    EXPECT_TRUE(s.SiphonFalls[0].Counted);
    EXPECT_NEAR(s.SiphonFalls[0].From, 8.9f, 1e-5);
    EXPECT_EQ(s.SiphonFalls[0].Foot, (TPoint{101, rowOf(0.1f)}));
    EXPECT_NEAR(s.SiphonFalls[0].Time, s.LeftTime + 101 * OneMinute, 1e-9);
    EXPECT_FALSE(s.SiphonFalls[1].Counted);
    EXPECT_NEAR(s.SiphonFalls[1].From, 2.2f, 1e-5);
    EXPECT_NEAR(s.SiphonFalls[1].To, 0.0f, 1e-5);

    EXPECT_EQ(SiphonFallsText(s.SiphonFalls).toStdString(),
              "Siphons counted: 1 (04/03/2024 10:41). Falls not counted as siphons: 1 (04/03/2024 12:21 from 2.2 to "
              "0.0 mm).");

    // On any other chart there are no siphons, and nothing to list.
    DetectSpikes(s, false, 0);
    EXPECT_EQ(s.SpikeCount, 0);
    EXPECT_TRUE(s.SiphonFalls.empty());
    EXPECT_TRUE(SiphonFallsText(s.SiphonFalls).isEmpty());
}

} // namespace
