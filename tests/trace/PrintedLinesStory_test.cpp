// A chart whose printed value lines bow and are unevenly spaced, as real paper is, end to end in
// the window: calibrated on three rows at the end time lines, solved, traced. The values are read
// against the printed lines found in the scan, and each lies within a twentieth of a value step
// of the truth; the calibration plane alone is several times further off on the same pixels.
#include "FileBytes.h"
#include "FormActions.h"
#include "FormFixture.h"
#include "OnScreenCalibration.h"
#include "SamePrintedLines.h"
#include "SyntheticChart.h"
#include "calibration/BasicDataFile.h"
#include "calibration/CalibrationSolve.h"
#include "calibration/ChartMapping.h"
#include "display/Overlays.h"
#include "window/uTimeInterval.h"

#include <QAction>
#include <QLineEdit>
#include <QStatusBar>

#include <cmath>
#include <iostream>
#include <vector>

namespace {

struct PrintStory {
    const char* Name;
    double BowPx, Uneven;
    int JpegQuality;
};

void PrintTo(const PrintStory& c, std::ostream* os)
{
    *os << c.Name;
}

class PrintedLinesStoryTest : public FormTest, public ::testing::WithParamInterface<PrintStory> {
protected:
    /// Set up and solved on screen as the operator does, the rows picked on `lines` (top 0;
    /// empty: the usual five), the series from three hours after the left time line to six
    /// before the right one.
    void Calibrate(const SyntheticChart& chart, std::vector<int> lines = {})
    {
        OnScreenSetup setup;
        setup.ImagePath =
            Path(chart.Options.JpegQuality > 0 ? QStringLiteral("chart.jpg") : QStringLiteral("chart.png"));
        setup.MarksColor = 3;
        setup.Start = chart.LeftTime + 180 * OneMinute;
        setup.End = chart.RightTime - 360 * OneMinute;
        setup.PickedLines = std::move(lines);
        CalibrateOnScreen(*form, *dialogs, chart, setup);
    }
};

TEST_P(PrintedLinesStoryTest, TracedValuesAreReadBetweenThePrintedLines)
{
    const PrintStory& c = GetParam();
    // 3,600 pixels wide, a line every 2.5 hPa some 17 pixels apart.
    SyntheticChartOptions o = FinelyPrintedBarogram(3600, 1000, c.BowPx, c.Uneven);
    o.JpegQuality = c.JpegQuality;
    o.InkColor = RGBToColor(0, 0, 255);
    const SyntheticChart chart = RenderSyntheticChart(o);

    Calibrate(chart, {1, 20, 39});
    if (HasFatalFailure()) return;

    const TChartState& s = S();
    ASSERT_TRUE(s.ReadAgainstPrint) << form->statusBar()->currentMessage().toStdString();
    ASSERT_TRUE(s.PrintedLines);
    EXPECT_DOUBLE_EQ(s.PrintedLines->ValueStep, 2.5) << "the step is counted in the print, not the rows' 47.5";
    EXPECT_TRUE(
        form->statusBar()->currentMessage().startsWith(QStringLiteral("Values are read against the printed lines")));

    form->ScanBtn->click();
    const QPoint click = RoundedPoint(chart.TrueInkPoint(s.StartTime));
    ClickImage(*form, click.x(), click.y());
    ASSERT_TRUE(s.TimeReadout) << "the trace stopped at sample " << s.DataCount;
    ASSERT_GE(s.DataCount, 600);

    double worst = 0, worstPlane = 0, worstFromPlane = 0;
    for (int i = 0; i < s.DataCount; ++i) {
        const TPoint p = s.DataPoints[size_t(i)];
        // The truth of the pixel the follower took: its error is the follower's, not the reading's.
        const double truth = chart.ValueAt(QPointF(p.X, p.Y));
        const double plane = double(s.ValueC0) + double(s.ValueCX) * p.X + double(s.ValueCY) * p.Y;
        worst = std::max(worst, std::fabs(s.DataValues[size_t(i)] - truth));
        worstPlane = std::max(worstPlane, std::fabs(plane - truth));
        worstFromPlane = std::max(worstFromPlane, std::fabs(s.DataValues[size_t(i)] - plane));
        EXPECT_LE(std::fabs(s.DataValues[size_t(i)] - truth), 0.05 * o.ValueStep) << "sample " << i;
    }
    std::cout << "[ printed lines story ] " << c.Name << ": worst " << worst / o.ValueStep << " of a step, the plane's "
              << worstPlane / o.ValueStep << ", the two apart by " << worstFromPlane / o.ValueStep << "\n";
    if (c.BowPx == 0) {
        EXPECT_LE(worstFromPlane, 0.01 * o.ValueStep) << "an even print reads as the plane does";
    } else {
        EXPECT_GT(worstPlane, 0.2 * o.ValueStep) << "the plane alone cannot follow this print";
    }
}

const PrintStory kStories[] = {
    {"Even", 0, 0, 0},
    {"BowedUneven", 8, 0.2, 0},
    {"BowedUnevenJpeg", 6, 0.2, 80},
};

INSTANTIATE_TEST_SUITE_P(Prints, PrintedLinesStoryTest, ::testing::ValuesIn(kStories),
                         [](const auto& info) { return std::string(info.param.Name); });

// The operator sees what values are read against; the same image and calibration give the same
// lines, so Load Saved finds them again, unstored.
TEST_F(PrintedLinesStoryTest, TheLinesShowOnRequestAndLoadSavedFindsThemAgain)
{
    const SyntheticChartOptions o = FinelyPrintedBarogram(2400, 800, 6, 0.15);
    const SyntheticChart chart = RenderSyntheticChart(o);
    Calibrate(chart, {2, 20, 38});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(S().ReadAgainstPrint);
    const PrintedValueLines found = *S().PrintedLines;

    // A sample of the middle line, away from the data points the trace did not draw yet.
    const PrintedValueLine& middle = found.Lines[found.Lines.size() / 2];
    const size_t j = middle.Y.size() / 2;
    ASSERT_FALSE(std::isnan(middle.Y[j]));
    const QPoint on(found.X0 + int(j) * found.Step, int(std::lround(middle.Y[j])));
    const auto shown = [&] { return form->Image1->GetCanvas().Pixels(on.x(), on.y()); };
    EXPECT_NE(shown(), kPrintedLineColor);
    EXPECT_FALSE(form->ShowPrintedLinesMI->isChecked());
    form->ShowPrintedLinesMI->trigger();
    EXPECT_TRUE(form->ShowPrintedLinesMI->isChecked());
    EXPECT_EQ(shown(), kPrintedLineColor);
    form->ShowPrintedLinesMI->trigger();
    EXPECT_EQ(shown(), QRgbToColor(S().BareImage.Image().pixel(on)));

    dialogs->ExpectFile(Path(QStringLiteral("chart.pngWXD")));
    dialogs->ExpectMessage(kVerifyCirclesMessage);
    form->LoadSavedBtnClick();
    ASSERT_TRUE(dialogs->Done());
    ASSERT_TRUE(S().PrintedLines);
    EXPECT_TRUE(S().ReadAgainstPrint);
    ExpectSameLines(found, *S().PrintedLines);
}

// The operator reads a traced chart against the model instead: every value is the plane's at its
// pixel, the chart's file keeps the choice where older readers never look, undo takes it back,
// and Load Saved reads the chart as it was chosen.
TEST_F(PrintedLinesStoryTest, TheChartsChoiceOfReadingIsKeptInItsFile)
{
    const SyntheticChartOptions o = FinelyPrintedBarogram(2400, 800, 6, 0.15);
    const SyntheticChart chart = RenderSyntheticChart(o);
    Calibrate(chart, {2, 20, 38});
    if (HasFatalFailure()) return;
    const TChartState& s = S();
    ASSERT_TRUE(s.ReadAgainstPrint);
    EXPECT_TRUE(form->ReadAgainstPrintMI->isChecked());
    EXPECT_FALSE(form->ReadAgainstModelMI->isChecked());
    form->ScanBtn->click();
    const QPoint click = RoundedPoint(chart.TrueInkPoint(s.StartTime));
    ClickImage(*form, click.x(), click.y());
    ASSERT_TRUE(s.TimeReadout);
    const std::vector<float> againstPrint = s.DataValues;
    const QString file = Path(QStringLiteral("chart.pngWXD"));
    const std::string solved = ReadAll(file);

    form->ReadAgainstModelMI->trigger();
    EXPECT_FALSE(s.ReadAgainstPrint);
    EXPECT_TRUE(form->ReadAgainstModelMI->isChecked());
    EXPECT_FALSE(form->ReadAgainstPrintMI->isChecked());
    double moved = 0;
    for (int i = 0; i < s.DataCount; ++i) {
        const TPoint p = s.DataPoints[size_t(i)];
        EXPECT_EQ(s.DataValues[size_t(i)], (float(p.X) * s.ValueCX + s.ValueC0) + float(p.Y) * s.ValueCY) << i;
        moved = std::max(moved, double(std::fabs(s.DataValues[size_t(i)] - againstPrint[size_t(i)])));
    }
    EXPECT_GT(moved, 0.2 * o.ValueStep) << "the bowed print reads otherwise than the plane";
    // The set-up as before, an empty first trace block for readers that stop there, the choice.
    EXPECT_EQ(ReadAll(file), solved + "0\n\nRead values against: calibration model\n");

    form->UndoMI->trigger();
    EXPECT_TRUE(s.ReadAgainstPrint);
    EXPECT_EQ(s.DataValues, againstPrint);
    form->RedoMI->trigger();
    EXPECT_FALSE(s.ReadAgainstPrint);

    dialogs->ExpectFile(file);
    dialogs->ExpectMessage(kVerifyCirclesMessage);
    form->LoadSavedBtnClick();
    ASSERT_TRUE(dialogs->Done());
    EXPECT_EQ(s.ReadValuesAgainst, ValueReading::Model);
    EXPECT_FALSE(s.ReadAgainstPrint);
    EXPECT_TRUE(s.PrintedLines) << "found, to be shown, but not read against";
    EXPECT_TRUE(form->ReadAgainstModelMI->isChecked());
    EXPECT_EQ(ReadAll(file), solved + "0\n\nRead values against: calibration model\n");

    form->ReadAgainstPrintMI->trigger();
    EXPECT_TRUE(s.ReadAgainstPrint);
    EXPECT_EQ(ReadAll(file), solved + "0\n\nRead values against: printed lines\n");
}

// The operator corrects the value step between printed lines in the grid settings: the lines are
// found again at that step, the file keeps it and Load Saved uses it. What is not a step is refused
// and changes nothing; an empty field counts the step in the print again.
TEST_F(PrintedLinesStoryTest, TheValueStepIsSetInTheGridSettings)
{
    const SyntheticChartOptions o = FinelyPrintedBarogram(2400, 800, 6, 0.15);
    const SyntheticChart chart = RenderSyntheticChart(o);
    Calibrate(chart, {2, 20, 38});
    if (HasFatalFailure()) return;
    const TChartState& s = S();
    ASSERT_TRUE(s.PrintedLines);
    ASSERT_EQ(s.PrintedLines->ValueStep, 2.5);
    const size_t counted = s.PrintedLines->Lines.size();
    const QString file = Path(QStringLiteral("chart.pngWXD"));
    const std::string solved = ReadAll(file);

    const struct {
        const char* typed;
        bool refused;
        double step;      // the lines found, every
        const char* kept; // what the file says after the set-up
    } cases[] = {
        {"5", false, 5, "0\n\nPrinted value step: 5\n"},
        {"five", true, 5, "0\n\nPrinted value step: 5\n"},
        {"-2.5", true, 5, "0\n\nPrinted value step: 5\n"},
        {"", false, 2.5, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        form->RunTimeIntervalDialog = [&](TTimeIntervalFrm& f) {
            f.ValueStepEdit->setText(QString::fromLatin1(c.typed));
            return int(QDialog::Accepted);
        };
        if (c.refused)
            dialogs->ExpectMessage(QStringLiteral(
                "The value step between printed lines must be a number above 0, or empty to count it on the chart."));
        form->GridSettingsMIClick();
        ASSERT_TRUE(dialogs->Done());
        ASSERT_TRUE(s.PrintedLines);
        EXPECT_EQ(s.PrintedLines->ValueStep, c.step);
        EXPECT_EQ(s.PrintedLines->Lines.size(), c.step == 5 ? (counted + 1) / 2 : counted);
        for (const PrintedValueLine& line : s.PrintedLines->Lines)
            EXPECT_EQ(std::remainder(line.Value, c.step), 0) << line.Value;
        EXPECT_EQ(ReadAll(file), solved + c.kept);
    }

    form->RunTimeIntervalDialog = [](TTimeIntervalFrm& f) {
        f.ValueStepEdit->setText(QStringLiteral("5"));
        return int(QDialog::Accepted);
    };
    form->GridSettingsMIClick();
    dialogs->ExpectFile(file);
    dialogs->ExpectMessage(kVerifyCirclesMessage);
    form->LoadSavedBtnClick();
    ASSERT_TRUE(dialogs->Done());
    ASSERT_TRUE(s.PrintedLines);
    EXPECT_EQ(s.PrintedLines->ValueStep, 5);
}

// Ink of the grid's own colour hides the print, in colour or on a bilevel scan: the chart is
// read from the calibration as before, and the status line says so.
TEST_F(PrintedLinesStoryTest, AGridTheInkCannotBeToldFromIsReadFromTheModel)
{
    const struct {
        const char* name;
        bool inkAsGrid, bilevel;
    } cases[] = {{"ink as grid", true, false}, {"bilevel", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SyntheticChartOptions o = SyntheticChartOptions::ForType(SyntheticChartType::Barogram).ScaledTo(1600, 700);
        o.InkAsGrid = c.inkAsGrid;
        o.Bilevel = c.bilevel;
        const SyntheticChart chart = RenderSyntheticChart(o);
        Calibrate(chart);
        if (HasFatalFailure()) return;
        // The operator takes the ink's colour from the pen itself ("?"), and solves again.
        form->LineColorRG->SetItemIndex(4);
        form->LineColorRG->OnClick();
        const QPoint ink = RoundedPoint(chart.TrueInkPointAtMinute(0.3 * chart.SpanMinutes));
        form->LineColorImage->OnClick();
        ClickImage(*form, ink.x(), ink.y(), true);
        dialogs->ExpectMessage(kVerifyCirclesMessage);
        form->DoneGridBtn->click();
        ASSERT_TRUE(dialogs->Done());
        const TChartState& s = S();
        EXPECT_FALSE(s.ReadAgainstPrint);
        EXPECT_TRUE(form->ReadAgainstModelMI->isChecked());
        EXPECT_TRUE(
            form->statusBar()->currentMessage().contains(QStringLiteral("values are read from the calibration")))
            << form->statusBar()->currentMessage().toStdString();
        for (const QPoint p : {QPoint(400, 300), QPoint(900, 420), QPoint(1300, 150)})
            EXPECT_EQ(PixelValue(s, p.x(), p.y()), (float(p.x()) * s.ValueCX + s.ValueC0) + float(p.y()) * s.ValueCY);
    }
}

} // namespace
