// Drawing again only part of the display: inside the area it gives the pixels of a whole
// redisplay, outside it changes none.
#include "ArcGlobalsGuard.h"
#include "ChartStateEquality.h"
#include "SyntheticChart.h"
#include "TruthCalibration.h"
#include "calibration/CalibrationResiduals.h"
#include "display/Overlays.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class PartialRedisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SyntheticChartOptions o = SyntheticChartOptions::ForType(SyntheticChartType::Barogram).ScaledTo(800, 350);
        o.Noise = 0;
        chart = RenderSyntheticChart(o);
        bare = chart.Image.convertToFormat(QImage::Format_RGB32);
        ApplyTruthCalibration(chart, s);
        AddTruthRows(chart, {0, 2, 4}, s);
        s.IntervalMinutes = 60;
        for (int i = 0; i < 60; ++i) {
            s.DataPoints.push_back({40 + i * 12, int(170 + 60 * std::sin(i * 0.2))});
            s.DataTimes.push_back(s.LeftTime + i / 24.0);
            s.DataValues.push_back(float(i));
        }
        s.DataCount = 60;
        for (int i = 0; i < 30; ++i) s.HandPoints.push_back({30 + i * 25, int(160 + 50 * std::cos(i * 0.3))});
        s.HandCount = 30;
        c.MarkColor = clRed;
        c.LineColorKnown = true;
        c.LineColor = clBlue;
        c.GridLineWidth = 2;
        c.ChartType = 0;
        c.ViewWidth = bare.width();
    }

    QImage Full(TChartState& state)
    {
        QImage img;
        Canvas display(&img);
        EXPECT_EQ(RedisplayOverlays(display, bare, state, c), RedisplayOutcome::Drawn);
        return img;
    }

    ArcGlobalsGuard arcGuard;
    SyntheticChart chart;
    QImage bare;
    TChartState s;
    OverlayControls c;
};

TEST_F(PartialRedisplayTest, AreaDrawnAgainMatchesAWholeRedisplayAndNothingElseChanges)
{
    const struct {
        const char* Name;
        QRect Area;
    } cases[] = {
        {"a stretch of the series", QRect(150, 90, 120, 170)},
        {"a sliver one pixel wide", QRect(301, 0, 1, 350)},
        {"the top-left corner, crossing the raster's edge", QRect(-20, -20, 90, 80)},
        {"the whole raster", QRect(0, 0, 800, 350)},
    };
    const QImage before = Full(s);
    // Points moved inside every area: what an undo of a re-traced stretch gives back.
    TChartState moved = s;
    for (size_t i = 10; i < 20; ++i) moved.DataPoints[i].Y += 25;
    const QImage after = Full(moved);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        QImage shown = after.copy();
        Canvas display(&shown);
        ASSERT_EQ(RedisplayOverlaysIn(display, bare, s, c, k.Area), RedisplayOutcome::Drawn);
        EXPECT_TRUE(display.ClipRect.isNull()) << "the clip is given back";
        const QRect inside = k.Area.intersected(bare.rect());
        EXPECT_TRUE(SamePixels(shown.copy(inside), before.copy(inside))) << "inside";
        // Outside the area the display is as it was.
        QImage outsideShown = shown.copy(), outsideAfter = after.copy();
        for (QImage* img : {&outsideShown, &outsideAfter})
            for (int y = inside.top(); y <= inside.bottom(); ++y)
                for (int x = inside.left(); x <= inside.right(); ++x) img->setPixel(x, y, 0);
        EXPECT_TRUE(SamePixels(outsideShown, outsideAfter)) << "outside";
    }
}

TEST_F(PartialRedisplayTest, ResidualArrowsDrawTheSameInPart)
{
    const CalibrationResiduals residuals = ComputeCalibrationResiduals(s, 0);
    ASSERT_FALSE(residuals.Rows.empty());
    c.Residuals = &residuals;
    const QImage whole = Full(s);
    const QRect area(0, 0, 400, 350);
    QImage shown = bare.copy();
    Canvas display(&shown);
    RedisplayOverlaysIn(display, bare, s, c, area);
    EXPECT_TRUE(SamePixels(shown.copy(area), whole.copy(area)));
    EXPECT_TRUE(SamePixels(shown.copy(QRect(400, 0, 400, 350)), bare.copy(QRect(400, 0, 400, 350))));
}

} // namespace
