// A chart whose printed hour lines sit a few pixels off the calibrated arcs (printed a little
// unevenly, bowed by the paper), end to end in the window: the grid's time step set to the
// print's, calibrated on three rows at the end time lines, solved, traced. Each sample is timed
// between the printed time lines found in the scan and read between the printed value lines;
// the arcs alone are several times further off on the same pixels.
#include "FormActions.h"
#include "FormFixture.h"
#include "OnScreenCalibration.h"
#include "SamePrintedLines.h"
#include "SyntheticChart.h"
#include "calibration/CalibrationSolve.h"
#include "calibration/ChartMapping.h"
#include "display/Overlays.h"

#include <QAction>
#include <QStatusBar>

#include <cmath>
#include <iostream>
#include <vector>

namespace {

struct TimeStory {
    const char* Name;
    double ValueBowPx, ValueUneven; ///< the value lines' print
    double TimeUneven, TimeBowPx;   ///< the time lines' print
    int JpegQuality;
};

void PrintTo(const TimeStory& c, std::ostream* os)
{
    *os << c.Name;
}

class PrintedTimeLinesStoryTest : public FormTest, public ::testing::WithParamInterface<TimeStory> {
protected:
    /// A week's barogram 3,600 pixels wide, a value line every 2.5 hPa and a time line every
    /// hour, some 18 pixels apart.
    static SyntheticChartOptions Chart(const TimeStory& c)
    {
        SyntheticChartOptions o = FinelyPrintedBarogram(3600, 1000, c.ValueBowPx, c.ValueUneven);
        o.TimeLineStepMinutes = 120;
        o.UnevenTimeLines = c.TimeUneven;
        o.TimeBowPx = c.TimeBowPx;
        o.JpegQuality = c.JpegQuality;
        o.InkColor = RGBToColor(0, 0, 255);
        return o;
    }

    /// The grid's time step set to the print's hour, then set up and solved on screen as the
    /// operator does, from three hours after the left time line to six before the right one.
    void Calibrate(const SyntheticChart& chart)
    {
        form->RunTimeIntervalDialog = [](TTimeIntervalFrm& f) {
            f.TimeIntervalRG->SetItemIndex(3); // 120 minutes
            return int(QDialog::Accepted);
        };
        form->GridSettingsMIClick();
        ASSERT_EQ(S().IntervalMinutes, 120);
        OnScreenSetup setup;
        setup.ImagePath =
            Path(chart.Options.JpegQuality > 0 ? QStringLiteral("chart.jpg") : QStringLiteral("chart.png"));
        setup.MarksColor = 3;
        setup.Start = chart.LeftTime + 180 * OneMinute;
        setup.End = chart.RightTime - 360 * OneMinute;
        setup.PickedLines = {1, 20, 39};
        CalibrateOnScreen(*form, *dialogs, chart, setup);
    }
};

TEST_P(PrintedTimeLinesStoryTest, TracedSamplesAreTimedBetweenThePrintedTimeLines)
{
    const TimeStory& c = GetParam();
    const SyntheticChartOptions o = Chart(c);
    const SyntheticChart chart = RenderSyntheticChart(o);
    Calibrate(chart);
    if (HasFatalFailure()) return;

    const TChartState& s = S();
    const QString note = form->statusBar()->currentMessage();
    ASSERT_TRUE(s.ReadAgainstPrint) << note.toStdString();
    ASSERT_TRUE(s.PrintedTimes) << note.toStdString();
    EXPECT_TRUE(note.contains(QStringLiteral("Times are read against the printed time lines"))) << note.toStdString();

    form->ScanBtn->click();
    const QPoint click = RoundedPoint(chart.TrueInkPoint(s.StartTime));
    ClickImage(*form, click.x(), click.y());
    ASSERT_TRUE(s.TimeReadout) << "the trace stopped at sample " << s.DataCount;
    ASSERT_GE(s.DataCount, 75);

    const double step = o.TimeLineStepMinutes;
    double worst = 0, worstModel = 0, worstFromModel = 0, worstValue = 0, worstPenValue = 0;
    for (int i = 0; i < s.DataCount; ++i) {
        const TPoint p = s.DataPoints[size_t(i)];
        // The truth of the pixel the follower took: its error is the follower's, not the reading's.
        const double truth = chart.MinutesAt(QPointF(p.X, p.Y));
        const double saved = (s.DataTimes[size_t(i)] - s.LeftTime) * 1440.0;
        const double model = ArcMinutesAt(s, p.X, p.Y).value_or(1e9);
        worst = std::max(worst, std::fabs(saved - truth));
        worstModel = std::max(worstModel, std::fabs(model - truth));
        worstFromModel = std::max(worstFromModel, std::fabs(saved - model));
        EXPECT_LE(std::fabs(saved - truth), 0.05 * step) << "sample " << i;
        const double value = s.DataValues[size_t(i)];
        worstValue = std::max(worstValue, std::fabs(value - chart.ValueAt(QPointF(p.X, p.Y))));
        EXPECT_LE(std::fabs(value - chart.ValueAt(QPointF(p.X, p.Y))), 0.05 * o.ValueStep) << "sample " << i;
        // What the series says: this value at this time; the pen's own value then.
        worstPenValue = std::max(worstPenValue, std::fabs(value - chart.TrueValueAtMinute(saved)));
    }
    std::cout << "[ printed time lines story ] " << c.Name << ": worst time " << worst / step
              << " of a step, the arcs' " << worstModel / step << ", the two apart by " << worstFromModel / step
              << "; worst value " << worstValue / o.ValueStep << " of a step, from the pen's at the saved time "
              << worstPenValue / o.ValueStep << "\n";
    EXPECT_LE(worstPenValue, 0.1 * o.ValueStep) << "the series' value at its time is the pen's";
    // The arcs solved through three rows at the end lines are a little off even on an even print.
    if (c.TimeUneven > 0) {
        EXPECT_GT(worstModel, 0.1 * step) << "the arcs alone cannot follow this print";
    }
}

const TimeStory kStories[] = {
    {"Even", 0, 0, 0, 0, 0},
    {"UnevenBowed", 8, 0.2, 0.03, 4, 0},
    {"UnevenBowedJpeg", 6, 0.2, 0.03, 4, 80},
};

INSTANTIATE_TEST_SUITE_P(Prints, PrintedTimeLinesStoryTest, ::testing::ValuesIn(kStories),
                         [](const auto& info) { return std::string(info.param.Name); });

// The time lines show with the value lines on request; the same image and calibration give the
// same lines, so Load Saved finds them again, unstored.
TEST_F(PrintedTimeLinesStoryTest, TheTimeLinesShowOnRequestAndLoadSavedFindsThemAgain)
{
    const TimeStory story{"Shown", 6, 0.15, 0.02, 3, 0};
    const SyntheticChart chart = RenderSyntheticChart(Chart(story));
    Calibrate(chart);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(S().PrintedTimes);
    const PrintedTimeLines found = *S().PrintedTimes;

    // A sample of a line in the middle of the span, away from the trace not drawn yet.
    const PrintedTimeLine& middle = found.Lines[found.Lines.size() / 2];
    const size_t j = size_t(std::lround((chart.ValueLines[10].Left.y() - found.Y0) / found.Step));
    ASSERT_LT(j, middle.X.size());
    ASSERT_FALSE(std::isnan(middle.X[j]));
    const QPoint on(int(std::lround(middle.X[j])), found.Y0 + int(j) * found.Step);
    const auto shown = [&] { return form->Image1->GetCanvas().Pixels(on.x(), on.y()); };
    EXPECT_NE(shown(), kPrintedLineColor);
    form->ShowPrintedLinesMI->trigger();
    EXPECT_EQ(shown(), kPrintedLineColor);
    form->ShowPrintedLinesMI->trigger();
    EXPECT_NE(shown(), kPrintedLineColor); // the grid overlay's own time line may lie there

    dialogs->ExpectFile(Path(QStringLiteral("chart.pngWXD")));
    dialogs->ExpectMessage(kVerifyCirclesMessage);
    form->LoadSavedBtnClick();
    ASSERT_TRUE(dialogs->Done());
    ASSERT_TRUE(S().PrintedTimes);
    ExpectSameLines(found, *S().PrintedTimes);
}

// A trace by hand on the same print: each step's point lies where the segment between two
// clicks meets the step's time line as printed, not the arcs' line a few pixels off it.
TEST_F(PrintedTimeLinesStoryTest, AHandTraceCrossesThePrintedTimeLines)
{
    const TimeStory story{"HandTraced", 6, 0.15, 0.03, 4, 0};
    const SyntheticChart chart = RenderSyntheticChart(Chart(story));
    Calibrate(chart);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(S().ReadAgainstPrint);
    ASSERT_TRUE(S().PrintedTimes);

    std::vector<QPoint> clicks;
    for (double m = chart.InkFirstMinute; m <= chart.InkLastMinute; m += 30) {
        const QPoint p = RoundedPoint(chart.TrueInkPointAtMinute(m));
        if (clicks.empty() || p != clicks.back()) clicks.push_back(p);
    }
    form->TraceByHandMI->trigger();
    ASSERT_TRUE(S().HandTracing);
    for (const QPoint p : clicks) ClickImage(*form, p.x(), p.y());
    ClickImage(*form, clicks.back().x(), clicks.back().y()); // the last vertex again ends it
    ASSERT_TRUE(dialogs->Done());
    const TChartState& s = S();
    ASSERT_GE(s.DataCount, 75);

    const double step = s.IntervalMinutes;
    double worst = 0, worstModel = 0;
    for (int i = 0; i < s.DataCount; ++i) {
        const TPoint p = s.DataPoints[size_t(i)];
        const double slot = (s.DataTimes[size_t(i)] - s.LeftTime) * 1440.0;
        const double truth = chart.MinutesAt(QPointF(p.X, p.Y));
        worst = std::max(worst, std::fabs(truth - slot));
        worstModel = std::max(worstModel, std::fabs(truth - ArcMinutesAt(s, p.X, p.Y).value_or(1e9)));
        // A whole pixel is some 3 minutes: the crossing's column is rounded.
        EXPECT_LE(std::fabs(truth - slot), 0.02 * step) << "point " << i;
    }
    std::cout << "[ printed time lines story ] by hand: worst " << worst / step
              << " of a step from the print, the arcs " << worstModel / step << "\n";
    EXPECT_GT(worstModel, 0.1 * step) << "the arcs alone cannot follow this print";
}

} // namespace
