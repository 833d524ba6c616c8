// One time base on a pluviogram: the time plane the solve fits, the time lines the overlay
// draws, the pointer's time, the time the follower gives a traced point and the column where a
// hand trace crosses a time line all read the chart as minutes after the left time, in double.
// A single-precision day count resolves only about 5.6 minutes in this century, so every one of
// them is held to a minute and a half of the chart's truth at 1.4 minutes a pixel.
#include "FormFixture.h"
#include "OnScreenCalibration.h"
#include "SyntheticChart.h"
#include "calibration/ChartMapping.h"
#include "series/SeriesExtraction.h"
#include "trace/FollowState.h"
#include "trace/TracePointTiming.h"
#include "window/uTimeInterval.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <optional>
#include <vector>

namespace {

constexpr QRgb kMark = 0xFFFF0000u; // "Mark Color" red

// How far left or right of p the nearest pixel of the mark colour lies, up to `reach`.
int MarkDistance(const QImage& img, QPointF p, int reach)
{
    const int y = int(std::lrint(p.y())), x = int(std::lrint(p.x()));
    for (int d = 0; d <= reach; ++d)
        for (int xx : {x - d, x + d})
            if (img.valid(xx, y) && img.pixel(xx, y) == kMark) return d;
    return reach + 1;
}

class PluviogramTimeBaseTest : public FormTest {};

TEST_F(PluviogramTimeBaseTest, FitOverlayReadoutSampleAndCrossingShareMinutesAfterTheLeftTime)
{
    // A day's slanted pluviogram whose left time line is not on a whole hour.
    SyntheticChartOptions o = SyntheticChartOptions::ForType(SyntheticChartType::Pluviogram).ScaledTo(1200, 540);
    const double spanPixels = o.PixelsPerMinute * o.SpanMinutes;
    o.LeftTime = EncodeDateTime(2019, 3, 5, 8, 37);
    o.SpanMinutes = 1440;
    o.PixelsPerMinute = spanPixels / o.SpanMinutes;
    o.Slant = 0.012;
    o.InkColor = RGBToColor(25, 35, 190);
    const SyntheticChart chart = RenderSyntheticChart(o);

    OnScreenSetup setup;
    setup.ImagePath = Path(QStringLiteral("rain.png"));
    setup.LineColor = 2;
    setup.Start = chart.LeftTime + 60 * OneMinute;
    setup.End = chart.RightTime - 60 * OneMinute;
    CalibrateOnScreen(*form, *dialogs, chart, setup);
    if (HasFatalFailure()) return;
    TChartState& s = S();
    ASSERT_EQ(form->ChartTypeRG->ItemIndex(), ctPluviogram);
    ASSERT_NE(s.TimeCX, 0.0f);

    const double tolerance = 1.5; // minutes
    double worst = 0;
    auto check = [&](const char* what, double minutes, double truth, double m) {
        const double err = std::fabs(minutes - truth);
        worst = std::max(worst, err);
        EXPECT_LE(err, tolerance) << what << " at minute " << m << ": " << minutes << " against " << truth;
    };

    // Heights between the picked value lines (0, 3, 5, 7 and 10), clear of them.
    std::vector<double> heights;
    for (size_t i : {1u, 4u, 6u, 8u})
        heights.push_back(0.5 * (chart.DeslantedHeight(chart.ValueLines[i].Left) +
                                 chart.DeslantedHeight(chart.ValueLines[i + 1].Left)));

    for (double m : {97.0, 541.0, 1003.0, 1381.0}) {
        for (double u : heights) {
            const QPointF p = chart.TimeLinePoint(m, u);
            const QPoint px = RoundedPoint(p);
            const double truth = chart.MinutesAt(QPointF(px));

            // The fit: the plane itself reads minutes.
            check("plane", (double(px.x()) * s.TimeCX + s.TimeC0) + double(px.y()) * s.TimeCY, truth, m);

            // The pointer's time.
            const std::optional<TDateTime> pointer = TimeOfPixel(s, ctPluviogram, px.x(), px.y());
            ASSERT_TRUE(pointer.has_value());
            check("readout", (*pointer - s.LeftTime) * 1440.0, truth, m);

            // The follower's time for a step point there: the same reading to the last bit.
            TFollowState f;
            f.ChartType = ctPluviogram;
            f.Pluviogram = true;
            f.BestX = px.x();
            f.BestY = px.y();
            TimeTracePoint(f, s);
            EXPECT_EQ(s.TraceTime, *pointer);
            check("sample", (s.TraceTime - s.LeftTime) * 1440.0, truth, m);

            // A hand-trace segment through the point crosses the time line m there.
            std::optional<SegmentLine> lastLine;
            const auto x = CrossTimeLine(s, m, TPoint{px.x() - 30, px.y()}, TPoint{px.x() + 30, px.y()}, lastLine);
            ASSERT_TRUE(x.has_value()) << m;
            check("crossing", chart.MinutesAt(QPointF(*x, px.y())), m, m);
        }
    }

    // The overlay's time lines every two hours lie on the printed ones.
    form->RunTimeIntervalDialog = [](TTimeIntervalFrm& f) {
        f.TimeIntervalRG->SetItemIndex(3);
        return int(QDialog::Accepted);
    };
    form->GridSettingsMIClick();
    ASSERT_EQ(s.IntervalMinutes, 120);
    form->Redisplay();
    const QImage& shown = form->Image1->Picture().Image();
    int missing = 0;
    for (int m = 120; m < o.SpanMinutes; m += 120)
        for (double u : heights) missing += MarkDistance(shown, chart.TimeLinePoint(m, u), 2) > 2;
    EXPECT_EQ(missing, 0);

    RecordProperty("WorstMinutes", std::to_string(worst));
    std::cout << "[ time     ] pluviogram time base: worst " << worst << " min at "
              << 1.0 / chart.PixelsPerMinute << " min a pixel\n";
}

} // namespace
