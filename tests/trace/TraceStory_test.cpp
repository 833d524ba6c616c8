// The automatic route end to end in the window, on synthetic charts with known truth: set up and
// calibrated as the operator does, then "Scan" and a click on the ink near the left edge. The
// series must hold one sample per interval from the start time to the end time, each within a
// quarter of a value-line spacing of the true value at that sample's own time.
#include "FormActions.h"
#include "FormFixture.h"
#include "OnScreenCalibration.h"
#include "SyntheticChart.h"

#include <QAction>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

struct TraceStoryCase {
    const char* Name;
    SyntheticChartType Type;
    double Slant;
    int SpanMinutes;
    TColor Ink;
    int LineColor; // the named colour of the ink; 4: "?", the ink sampled after the calibration
    int Noise;
    int JpegQuality;
    double FaintInk;
    bool DarkGrid; // heavier, darker printed lines that the ink crosses
};

void PrintTo(const TraceStoryCase& c, std::ostream* os) { *os << c.Name; }

constexpr int kWidth = 1600, kHeight = 700;

SyntheticChart Render(const TraceStoryCase& c)
{
    SyntheticChartOptions o = SyntheticChartOptions::ForType(c.Type).ScaledTo(kWidth, kHeight);
    const double spanPixels = o.PixelsPerMinute * o.SpanMinutes;
    o.Slant = c.Slant;
    o.SpanMinutes = c.SpanMinutes;
    o.PixelsPerMinute = spanPixels / c.SpanMinutes;
    o.InkColor = c.Ink;
    o.Noise = c.Noise;
    o.JpegQuality = c.JpegQuality;
    o.FaintInk = c.FaintInk;
    if (c.DarkGrid) {
        o.GridColor = RGBToColor(120, 60, 40);
        o.GridThickness = 2.4;
    }
    return RenderSyntheticChart(o);
}

class TraceStoryTest : public FormTest, public ::testing::WithParamInterface<TraceStoryCase> {};

TEST_P(TraceStoryTest, TracedSeriesMatchesTheTruth)
{
    const TraceStoryCase& c = GetParam();
    const SyntheticChart chart = Render(c);
    const int interval = 15;
    OnScreenSetup setup;
    setup.ImagePath = Path(c.JpegQuality > 0 ? QStringLiteral("chart.jpg") : QStringLiteral("chart.png"));
    setup.LineColor = c.LineColor == 4 ? 0 : c.LineColor;
    setup.MarksColor = 3;
    // Start a little after the left time line, end well before the right one.
    setup.Start = chart.LeftTime + std::ceil(0.02 * c.SpanMinutes / interval) * interval * OneMinute;
    setup.End = chart.RightTime - std::floor(0.05 * c.SpanMinutes / interval) * interval * OneMinute;
    CalibrateOnScreen(*form, *dialogs, chart, setup);
    if (HasFatalFailure()) return;

    if (c.LineColor == 4) {
        form->LineColorRG->SetItemIndex(4);
        form->LineColorRG->OnClick();
        const QPoint ink = RoundedPoint(chart.TrueInkPointAtMinute(0.3 * chart.SpanMinutes));
        // Faint ink is paler than the printed lines nearby: the operator takes the pixel itself.
        form->LineColorImage->OnClick();
        ClickImage(*form, ink.x(), ink.y(), true);
        ASSERT_NE(S().TraceColor, clWhite);
    }

    form->ScanBtn->click();
    EXPECT_TRUE(S().ScanArmed);
    EXPECT_TRUE(form->ScanCancelBtn->isVisibleTo(form.get()));
    const QPoint click = RoundedPoint(chart.TrueInkPoint(setup.Start));
    ClickImage(*form, click.x(), click.y());

    // Finished: the readout on, the spreadsheet offered, the scan's controls put away.
    EXPECT_FALSE(S().ScanArmed);
    EXPECT_TRUE(S().TimeReadout);
    EXPECT_TRUE(form->TimePanel->isVisibleTo(form.get()));
    EXPECT_TRUE(form->ShowSpreadsheetOutputMI->isEnabled());
    EXPECT_FALSE(form->ProgressBar1->isVisibleTo(form.get()));
    EXPECT_FALSE(form->ActionMsgPanel->isVisibleTo(form.get()));
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("Distances.csv"))));

    const TChartState& s = S();
    ASSERT_GE(s.DataCount, 2);
    ASSERT_EQ(s.DataTimes.size(), size_t(s.DataCount));
    EXPECT_EQ(s.DataPoints[0], (TPoint{click.x(), click.y()}));
    EXPECT_NEAR(s.StartTime, setup.Start, 1e-7);
    EXPECT_NEAR(s.EndTime, setup.End, 1e-7);
    EXPECT_EQ(s.DataTimes[0], s.StartTime);

    // One sample per interval: sample i lies in the i-th interval after the start, and the last
    // is the first one past the end time (the one at the end time itself, unless it fell on it).
    const double step = interval * OneMinute;
    const int intervals = int(std::llround((s.EndTime - s.StartTime) / step));
    EXPECT_GE(s.DataCount, intervals + 1);
    EXPECT_LE(s.DataCount, intervals + 2);
    EXPECT_LE(s.DataTimes[size_t(s.DataCount - 2)], s.EndTime);
    double worstLag = 0; // minutes behind its nominal time
    for (int i = 1; i < s.DataCount; ++i) {
        const double nominal = s.StartTime + i * step;
        EXPECT_GE(s.DataTimes[size_t(i)], nominal - 1e-9) << i;
        EXPECT_LT(s.DataTimes[size_t(i)], nominal + step) << i;
        worstLag = std::max(worstLag, (s.DataTimes[size_t(i)] - nominal) / OneMinute);
    }
    EXPECT_GT(s.DataTimes.back(), s.EndTime);

    const double tolerance = 0.25 * chart.Options.ValueStep;
    double worst = 0;
    int worstAt = -1;
    for (int i = 0; i < s.DataCount; ++i) {
        const double truth = chart.TrueValueAt(s.DataTimes[size_t(i)]);
        const double err = std::fabs(s.DataValues[size_t(i)] - truth);
        if (err > worst) worst = err, worstAt = i;
        EXPECT_LE(err, tolerance) << "sample " << i << " at " << s.DataPoints[size_t(i)].X << ","
                                  << s.DataPoints[size_t(i)].Y << ": " << s.DataValues[size_t(i)] << " against "
                                  << truth;
    }
    RecordProperty("WorstError", std::to_string(worst));
    std::cout << "[ trace    ] " << c.Name << ": worst error " << worst << " (" << worst / chart.Options.ValueStep
              << " of a line spacing) at sample " << worstAt << " of " << s.DataCount << ", worst lag " << worstLag
              << " min\n";
}

// Two-day barograms and thermograms and a daily hygrogram, about 2.4 and 1.2 minutes a column.
// A week in 1,600 columns (7 minutes a column, a seventh of a real scan's resolution) makes the
// steep stretches of a thermogram pass several intervals in one step, and samples fall behind
// their slots: the follower records one sample a step.
const TColor kBlue = RGBToColor(25, 35, 190), kRed = RGBToColor(185, 30, 40), kGreen = RGBToColor(30, 130, 60);

const TraceStoryCase kCases[] = {
    {"BarogramClean", SyntheticChartType::Barogram, 0.0, 2880, kBlue, 2, 0, 0, 0.0, false},
    {"BarogramNoise", SyntheticChartType::Barogram, 0.0, 2880, kBlue, 2, 12, 0, 0.0, false},
    {"BarogramJpeg75", SyntheticChartType::Barogram, 0.0, 2880, kBlue, 2, 4, 75, 0.0, false},
    {"BarogramFaintInk", SyntheticChartType::Barogram, 0.0, 2880, kBlue, 4, 4, 0, 0.6, false},
    {"BarogramInkOverDarkGrid", SyntheticChartType::Barogram, 0.0, 2880, kBlue, 2, 4, 0, 0.0, true},
    {"SlantedThermogramClean", SyntheticChartType::Thermogram, 0.012, 2880, kRed, 0, 0, 0, 0.0, false},
    {"SlantedThermogramNoise", SyntheticChartType::Thermogram, 0.012, 2880, kRed, 0, 12, 0, 0.0, false},
    {"SlantedThermogramJpeg75", SyntheticChartType::Thermogram, 0.012, 2880, kRed, 0, 4, 75, 0.0, false},
    {"SlantedThermogramFaintInk", SyntheticChartType::Thermogram, 0.012, 2880, kRed, 4, 4, 0, 0.6, false},
    {"SlantedThermogramInkOverDarkGrid", SyntheticChartType::Thermogram, 0.012, 2880, kRed, 0, 4, 0, 0.0, true},
    {"HygrogramClean", SyntheticChartType::Hygrogram, -0.006, 1440, kGreen, 1, 0, 0, 0.0, false},
    {"HygrogramNoise", SyntheticChartType::Hygrogram, -0.006, 1440, kGreen, 1, 12, 0, 0.0, false},
    {"HygrogramJpeg75", SyntheticChartType::Hygrogram, -0.006, 1440, kGreen, 1, 4, 75, 0.0, false},
    {"HygrogramFaintInk", SyntheticChartType::Hygrogram, -0.006, 1440, kGreen, 4, 4, 0, 0.6, false},
    {"HygrogramInkOverDarkGrid", SyntheticChartType::Hygrogram, -0.006, 1440, kGreen, 1, 4, 0, 0.0, true},
};

INSTANTIATE_TEST_SUITE_P(Charts, TraceStoryTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TraceStoryCase>& info) { return std::string(info.param.Name); });

} // namespace

namespace {

// A week of rain in 1,600 columns: the pen climbs through dry spells and showers, siphons three
// times from 10 mm back to 0 while it rains, and the trace carries the total on over each drop.
class PluviogramStoryTest : public FormTest {};

// Steady rain, 5 to 8 mm a day-long event: at 7.4 minutes a column even that climbs two or three
// rows a column, so the row follower takes every shower. A half-hour downpour would climb a
// millimetre a column here, and a sample (timed by its column) could not be placed within 0.2 mm;
// the climb itself is followed (FollowYTest.ClimbOutrunningTheColumnWindowGoesOnByRowsUpwards).
TEST_F(PluviogramStoryTest, WeeklyChartWithThreeSiphonsIsTracedToItsEnd)
{
    SyntheticChartOptions o = SyntheticChartOptions::ForType(SyntheticChartType::Pluviogram).ScaledTo(kWidth, kHeight);
    o.InkColor = kBlue;
    o.Noise = 4;
    o.RainStartMm = 0.0;
    o.RainTotalMm = 34.0;
    o.Downpour = false;
    o.RainMinutesFrom = 1200;
    o.RainMinutesTo = 2000;
    const SyntheticChart chart = RenderSyntheticChart(o);
    ASSERT_EQ(chart.SiphonMinutes.size(), 3u);

    const int interval = 15;
    OnScreenSetup setup;
    setup.ImagePath = Path(QStringLiteral("rain.png"));
    setup.LineColor = 2;
    setup.MarksColor = 3;
    setup.Start = chart.LeftTime + std::ceil(0.02 * o.SpanMinutes / interval) * interval * OneMinute;
    setup.End = chart.RightTime - std::floor(0.05 * o.SpanMinutes / interval) * interval * OneMinute;
    CalibrateOnScreen(*form, *dialogs, chart, setup);
    if (HasFatalFailure()) return;

    form->ScanBtn->click();
    const QPoint click = RoundedPoint(chart.TrueInkPoint(setup.Start));
    ClickImage(*form, click.x(), click.y());

    const TChartState& s = S();
    EXPECT_TRUE(s.TimeReadout) << "the trace stopped at sample " << s.DataCount;
    ASSERT_GE(s.DataCount, 2);
    EXPECT_GT(s.DataTimes.back(), s.EndTime);
    EXPECT_FLOAT_EQ(s.SiphonOffset, 30.0f); // each drop adds exactly 10

    double worst = 0, worstFall = 0;
    int worstAt = -1;
    for (int i = 0; i < s.DataCount; ++i) {
        const double truth = chart.TrueRainAt(s.DataTimes[size_t(i)]);
        const double err = std::fabs(s.DataValues[size_t(i)] - truth);
        if (err > worst) worst = err, worstAt = i;
        EXPECT_LE(err, 0.2) << "sample " << i << " at " << s.DataPoints[size_t(i)].X << ","
                            << s.DataPoints[size_t(i)].Y << ": " << s.DataValues[size_t(i)] << " against " << truth;
        if (i > 0) {
            const double fall = s.DataValues[size_t(i - 1)] - s.DataValues[size_t(i)];
            worstFall = std::max(worstFall, fall);
            EXPECT_LE(fall, 0.1) << "sample " << i;
        }
    }
    RecordProperty("WorstError", std::to_string(worst));
    std::cout << "[ trace    ] weekly pluviogram: worst error " << worst << " mm at sample " << worstAt << " of "
              << s.DataCount << ", worst fall " << worstFall << " mm\n";
}

} // namespace
