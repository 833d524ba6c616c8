// Finding the printed lines from the calibration: the common step of the calibrated values, and
// the value and time lines confirmed in the scan where they are printed, evenly or not.
#include "ArcGlobalsGuard.h"
#include "SyntheticChart.h"
#include "TruthCalibration.h"
#include "trace/PrintedGrid.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(CommonValueStepTest, LargestStepDividingEveryGap)
{
    const struct {
        std::vector<float> Values;
        double Step;
    } cases[] = {
        {{1050, 1020, 1000, 980, 950}, 10},
        {{40, 28, 15, 2, -10}, 1},
        {{10, 7, 5, 3, 0}, 1},
        {{0.5f, 1.5f, 2.0f}, 0.5},
        {{20, 40, 80}, 20},
        {{5, 5}, 0},
        {{}, 0},
    };
    for (const auto& c : cases) EXPECT_NEAR(CommonValueStep(c.Values), c.Step, 1e-4) << c.Values.size();
}

// The calibration a solve of the chart gives, straight from its truth, on five value lines.
TChartState StateOf(const SyntheticChart& chart)
{
    TChartState s;
    ApplyTruthCalibration(chart, s);
    s.IntervalMinutes = 15;
    AddTruthRows(chart, {0, 3, 5, 7, 10}, s);
    return s;
}

struct GridCase {
    const char* Name;
    SyntheticChartType Type;
    double Slant;
    double Uneven;
    int StepMinutes;
};

class PrintedGridTest : public ::testing::TestWithParam<GridCase> {
protected:
    ArcGlobalsGuard arc;
};

TEST_P(PrintedGridTest, FindsEveryPrintedLineWhereItIsPrinted)
{
    const GridCase& c = GetParam();
    SyntheticChartOptions o = SyntheticChartOptions::ForType(c.Type).ScaledTo(1600, 700);
    o.Slant = c.Slant;
    o.UnevenTimeLines = c.Uneven;
    o.TimeLineStepMinutes = c.StepMinutes;
    if (c.Type == SyntheticChartType::Pluviogram) {
        o.SpanMinutes = 1440;
        o.PixelsPerMinute = 1.0;
    }
    const SyntheticChart chart = RenderSyntheticChart(o);
    const TChartState s = StateOf(chart);
    const PrintedGrid g = FindPrintedGrid(s, int(c.Type), TraceRaster::Of(&chart.Image), o.PaperColor, o.GridColor);
    EXPECT_EQ(g.ValueLineCount(), o.ValueLines);

    const double uMid = chart.HeightOfValue(o.BottomValue + 4.5 * o.ValueStep);
    int printed = 0;
    for (int m = 0; m <= chart.SpanMinutes; m += c.StepMinutes) {
        ++printed;
        for (double u : {uMid, chart.HeightOfValue(o.BottomValue + 2.5 * o.ValueStep)}) {
            const QPoint on = QPointF(chart.TimeLinePoint(m, u)).toPoint();
            EXPECT_TRUE(g.OnTimeLine(on.x(), on.y())) << m << " min at " << on.x() << "," << on.y();
            const QPoint between = QPointF(chart.TimeLinePoint(m + 0.5 * c.StepMinutes, u)).toPoint();
            EXPECT_FALSE(g.OnPrintedLine(between.x(), between.y())) << m << " min + half a step";
        }
    }
    // Those before the left and after the right time line too, and nothing else (no ink).
    EXPECT_GE(g.TimeLineCount(), printed);
    for (const PrintedGrid::Line& l : g.TimeLines()) {
        const double step = c.StepMinutes, m = chart.TimeOfPaperMinute(l.At);
        EXPECT_NEAR(m, step * std::round(m / step), 1.5 / chart.PixelsPerMinute) << l.At;
    }
    for (const SyntheticValueLine& l : chart.ValueLines) {
        const QPointF mid = chart.TimeLinePoint(0.37 * chart.SpanMinutes, chart.DeslantedHeight(l.Left));
        EXPECT_TRUE(g.OnValueLine(int(std::lround(mid.x())), int(std::lround(mid.y())))) << l.Value;
        const double halfway = chart.DeslantedHeight(l.Left) + 0.5 * (o.BottomLineY - o.TopLineY) / (o.ValueLines - 1);
        const QPointF off = chart.TimeLinePoint(0.37 * chart.SpanMinutes, halfway);
        EXPECT_FALSE(g.OnValueLine(int(std::lround(off.x())), int(std::lround(off.y())))) << l.Value << " + half a step";
    }
}

const GridCase kGridCases[] = {
    {"WeeklyBarogram", SyntheticChartType::Barogram, 0.0, 0.0, 120},
    {"SlantedThermogram", SyntheticChartType::Thermogram, 0.012, 0.0, 120},
    {"DailyPluviogramUnevenHours", SyntheticChartType::Pluviogram, 0.0, 0.02, 60},
    {"SlantedDailyPluviogramUnevenHours", SyntheticChartType::Pluviogram, -0.01, 0.02, 60},
};

INSTANTIATE_TEST_SUITE_P(Charts, PrintedGridTest, ::testing::ValuesIn(kGridCases),
                         [](const ::testing::TestParamInfo<GridCase>& info) { return std::string(info.param.Name); });

} // namespace
