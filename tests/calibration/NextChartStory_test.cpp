// The next chart of a sequence through the window: the first chart calibrated by hand, the next
// scan (shifted, turned, scaled, on other paper, another ink line, JPEG) loaded with "Next Image
// in Sequence...", its proposals accepted, solved, traced and saved. The basic-data file must
// hold the truth's intersections and the series the truth's values.
#include "ChartSequence.h"
#include "FormActions.h"
#include "FormFixture.h"
#include "OnScreenCalibration.h"
#include "calibration/BasicDataFile.h"
#include "calibration/CalibrationSolve.h"
#include "display/Overlays.h"
#include "output/DataFile.h"
#include "window/ResidualsPanel.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QStatusBar>
#include <QTableWidget>

#include <cmath>
#include <iostream>

namespace {

struct StoryCase {
    const char* Name;
    SyntheticChartType Type;
    ScanTake Next;
};

void PrintTo(const StoryCase& c, std::ostream* os)
{
    *os << c.Name;
}

constexpr int kInterval = 15;
const int kPickedLines[] = {0, 3, 5, 7, 10}; // as CalibrateOnScreen picks them

SyntheticChartOptions Form(SyntheticChartType type)
{
    SyntheticChartOptions o = SyntheticChartOptions::ForType(type).ScaledTo(1600, 720);
    // Two days across the chart, as the trace stories draw them.
    const double spanPixels = o.PixelsPerMinute * o.SpanMinutes;
    o.SpanMinutes = 2880;
    o.PixelsPerMinute = spanPixels / o.SpanMinutes;
    o.TimeLineStepMinutes = 60;
    return o;
}

ScanTake Take(double dx, double dy, double turn, double scale, TColor paper, unsigned seed)
{
    return TakeOf(dx, dy, turn, scale, paper, seed, 75, 0);
}

class NextChartStoryTest : public FormTest, public ::testing::WithParamInterface<StoryCase> {
protected:
    // A click on the swatch, then on the image: the colour sampled there.
    void Sample(TImageView* swatch, QPointF at)
    {
        swatch->OnClick();
        const QPoint p = RoundedPoint(at);
        ClickImage(*form, p.x(), p.y());
    }
};

TEST_P(NextChartStoryTest, AcceptedProposalsSolveTraceAndSave)
{
    const StoryCase& c = GetParam();
    const SyntheticChartOptions form0 = Form(c.Type);
    ScanTake first;
    first.Margin = 0;
    const ScannedChart previous = ScanChart(form0, first);
    OnScreenSetup setup;
    setup.ImagePath = Path(QStringLiteral("chart1.png"));
    setup.Start = previous.Chart.LeftTime + 60 * OneMinute;
    setup.End = previous.Chart.RightTime - 180 * OneMinute;
    CalibrateOnScreen(*form, *dialogs, previous.Chart, setup);
    if (HasFatalFailure()) return;

    // The next scan, through "Next Image in Sequence...": its picks proposed at once.
    const ScannedChart next = ScanChart(form0, c.Next);
    const QString nextPath = Path(QStringLiteral("chart2.png"));
    ASSERT_TRUE(next.Image.save(nextPath));
    dialogs->ExpectFile(nextPath).ExpectMessage(QStringLiteral("Guess Dates to next image dates?"), mrNo);
    form->NextImageMI->trigger();
    ASSERT_TRUE(dialogs->Done());
    const TChartState& s = S();
    ASSERT_EQ(s.ImageFileName, nextPath);
    ASSERT_EQ(s.Proposals.size(), 2 * std::size(kPickedLines)) << form->statusBar()->currentMessage().toStdString();
    for (int r = 1; r <= s.GridPointCount; ++r) {
        EXPECT_EQ(form->StringGrid1->Cells(kLeftCol, r), QStringLiteral("proposed"));
        EXPECT_EQ(form->StringGrid1->Cells(kRightCol, r), QStringLiteral("proposed"));
        EXPECT_FALSE(s.Rows[size_t(r - 1)].LeftPicked || s.Rows[size_t(r - 1)].RightPicked);
    }
    // Each proposal marked on the display in its own colour.
    for (const TProposedPick& p : s.Proposals)
        EXPECT_EQ(form->Image1->GetCanvas().Pixels(p.At.X - 6, p.At.Y - 6), kProposedMarkColor);

    // The residual table shows each proposal's residual.
    form->ShowResidualsMIClick();
    ASSERT_NE(form->ResidualsPanel, nullptr);
    const QTableWidget& table = *form->ResidualsPanel->ResidualsGrid;
    for (const TProposedPick& p : s.Proposals) {
        const QTableWidgetItem* item =
            table.item(p.Row, p.Right ? TResidualsPanel::colRightPx : TResidualsPanel::colLeftPx);
        ASSERT_NE(item, nullptr);
        EXPECT_NEAR(QLocale::system().toDouble(item->text()), p.Residual, 0.006);
    }
    EXPECT_TRUE(form->ResidualsPanel->CaptionLbl->text().startsWith(QStringLiteral("Proposed picks")));
    form->ShowResidualsMIClick();

    // The operator samples the new paper, grid and ink, and accepts the dates.
    const QTransform& m = next.Map;
    Sample(form->BGColorImage, m.map(QPointF(PaperPixel(next.Chart))));
    Sample(form->GridColorImage, m.map(QPointF(GridPixel(next.Chart))));
    Sample(form->LineColorImage, m.map(next.Chart.TrueInkPointAtMinute(0.4 * next.Chart.SpanMinutes)));
    ASSERT_TRUE(form->DoneDatesBtn->isEnabled());
    form->DoneDatesBtn->click();
    ASSERT_TRUE(form->AcceptProposedBtn->isEnabled());

    // Accepted: every proposal a pick, the grid complete; one undo takes it back, redo again.
    form->AcceptProposedBtn->click();
    EXPECT_TRUE(s.Proposals.empty());
    EXPECT_TRUE(s.GridComplete);
    EXPECT_EQ(form->StringGrid1->Cells(kLeftCol, 1), QStringLiteral("done!"));
    EXPECT_EQ(form->History.UndoCaption(), QStringLiteral("Accept Proposed Picks"));
    form->UndoMIClick();
    EXPECT_EQ(s.Proposals.size(), 2 * std::size(kPickedLines));
    EXPECT_FALSE(s.Rows[0].LeftPicked);
    EXPECT_EQ(form->StringGrid1->Cells(kLeftCol, 1), QStringLiteral("proposed"));
    EXPECT_TRUE(form->AcceptProposedBtn->isEnabled());
    form->RedoMIClick();
    EXPECT_FALSE(form->AcceptProposedBtn->isEnabled());
    EXPECT_TRUE(s.Proposals.empty());
    ASSERT_TRUE(s.GridComplete);

    if (c.Type != SyntheticChartType::Pluviogram) dialogs->ExpectMessage(kVerifyCirclesMessage);
    form->DoneGridBtn->click();
    ASSERT_TRUE(dialogs->Done());
    ASSERT_TRUE(form->ScanBtn->isEnabled());

    // The basic-data file holds the truth's intersections to a pixel.
    std::string text;
    QString error;
    BasicDataContent content;
    ASSERT_TRUE(ReadWholeFile(BasicDataFileName(nextPath), kMaxBasicDataBytes, text, error)) << error.toStdString();
    ASSERT_TRUE(ParseBasicData(text, content, error)) << error.toStdString();
    ASSERT_EQ(content.Rows.size(), std::size(kPickedLines));
    double worstPick = 0;
    for (size_t k = 0; k < content.Rows.size(); ++k) {
        const size_t line = size_t(kPickedLines[k]);
        const BasicDataRow& row = content.Rows[k];
        EXPECT_FLOAT_EQ(row.Value, float(next.Chart.ValueLines[line].Value));
        const double left = std::hypot(row.LeftX - next.LeftTruth[line].x(), row.LeftY - next.LeftTruth[line].y());
        const double right = std::hypot(row.RightX - next.RightTruth[line].x(), row.RightY - next.RightTruth[line].y());
        EXPECT_LE(left, 1.0) << "row " << k + 1 << " left";
        EXPECT_LE(right, 1.0) << "row " << k + 1 << " right";
        worstPick = std::max({worstPick, left, right});
    }

    // Scan from the ink at the start, then save.
    form->ScanBtn->click();
    const QPoint click = RoundedPoint(m.map(next.Chart.TrueInkPoint(s.StartTime)));
    ClickImage(*form, click.x(), click.y());
    ASSERT_GE(s.DataCount, 2);
    const double tolerance = 0.25 * next.Chart.Options.ValueStep;
    double worst = 0;
    // A pluviogram's series carries each siphon's drop on: its rise since the start is the rain.
    const bool rain = c.Type == SyntheticChartType::Pluviogram;
    const auto truth = [&](TDateTime t) {
        return rain ? next.Chart.TrueRainAt(t) - next.Chart.TrueRainAt(s.DataTimes[0]) + s.DataValues[0]
                    : next.Chart.TrueValueAt(t);
    };
    for (int i = 0; i < s.DataCount; ++i) {
        const double err = std::fabs(s.DataValues[size_t(i)] - truth(s.DataTimes[size_t(i)]));
        worst = std::max(worst, err);
        EXPECT_LE(err, tolerance) << "sample " << i;
    }
    const QString csv = Path(QStringLiteral("series.csv"));
    dialogs->ExpectFile(csv).ExpectMessage(QStringLiteral("Saved!"));
    form->ApproveBtnClick();
    ASSERT_TRUE(dialogs->Done());
    EXPECT_TRUE(QFile::exists(csv));
    std::cout << "[ next     ] " << c.Name << ": picks within " << worstPick << " px, series within " << worst << " ("
              << worst / next.Chart.Options.ValueStep << " of a step) over " << s.DataCount << " samples\n";
}

const TColor kCream = RGBToColor(236, 226, 196);
const TColor kGrey = RGBToColor(222, 222, 218);

const StoryCase kStories[] = {
    {"Barogram", SyntheticChartType::Barogram, Take(14, -9, 0.6, 1.006, kCream, 21)},
    {"Thermogram", SyntheticChartType::Thermogram, Take(-12, 10, -0.5, 0.995, kGrey, 22)},
    {"Hygrogram", SyntheticChartType::Hygrogram, Take(10, 8, 0.4, 1.004, kCream, 23)},
    {"Pluviogram", SyntheticChartType::Pluviogram, Take(-8, -12, 0.5, 1.005, kGrey, 24)},
};

INSTANTIATE_TEST_SUITE_P(Sequences, NextChartStoryTest, ::testing::ValuesIn(kStories),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
