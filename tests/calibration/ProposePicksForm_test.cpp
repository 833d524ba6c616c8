// "Propose Picks" and its refusals in the window: a refused registration says why and leaves the
// chart, the grid, the display and the history as they were; a basic-data file chosen after a
// restart serves as the last chart; a hand pick replaces its proposal.
#include "ChartSequence.h"
#include "FormActions.h"
#include "FormFixture.h"
#include "OnScreenCalibration.h"
#include "StateFingerprint.h"
#include "WindowCalibration.h"
#include "calibration/BasicDataFile.h"
#include "display/Overlays.h"

#include <QAction>
#include <QBuffer>
#include <QtTest/QTest>

#include <cmath>
#include <functional>

namespace {

const TColor kCream = RGBToColor(236, 226, 196);

SyntheticChartOptions Form()
{
    return SyntheticChartOptions::ForType(SyntheticChartType::Barogram).ScaledTo(1600, 720);
}

ScanTake Take(double dx, double dy, double turn, double scale, unsigned seed)
{
    return TakeOf(dx, dy, turn, scale, kCream, seed, 75, 0);
}

class ProposePicksTest : public FormTest {
protected:
    // The first chart of the sequence calibrated by hand and solved.
    void CalibrateFirst()
    {
        ScanTake first;
        first.Margin = 0;
        previous = ScanChart(Form(), first);
        setup.ImagePath = Path(QStringLiteral("chart1.png"));
        setup.Start = previous.Chart.LeftTime + 60 * OneMinute;
        setup.End = previous.Chart.RightTime - 180 * OneMinute;
        CalibrateOnScreen(*form, *dialogs, previous.Chart, setup);
    }

    // "Next Image in Sequence..." on `image`, the dates kept; `said` is what the proposal says.
    void NextImage(const QImage& image, const QString& said = QString())
    {
        const QString path = Path(QStringLiteral("chart%1.png").arg(++images_));
        ASSERT_TRUE(image.save(path));
        dialogs->ExpectFile(path);
        if (!said.isEmpty()) dialogs->ExpectMessagePrefix(said);
        dialogs->ExpectMessage(QStringLiteral("Guess Dates to next image dates?"), mrNo);
        form->NextImageMI->trigger();
        ASSERT_TRUE(dialogs->Done());
    }

    ScannedChart previous;
    OnScreenSetup setup;
    int images_ = 1;
};

struct WindowRefusal {
    const char* Name;
    std::function<QImage(const ScannedChart&)> Next;
    const char* Says;
};

const WindowRefusal kWindowRefusals[] = {
    {"BlankPage",
     [](const ScannedChart& p) {
         QImage blank(p.Image.size(), QImage::Format_RGB32);
         blank.fill(ColorToQColor(kCream));
         return blank;
     },
     "No picks proposed: no printed grid was found on this image"},
    {"HygrogramAfterBarogram",
     [](const ScannedChart&) {
         return ScanChart(SyntheticChartOptions::ForType(SyntheticChartType::Hygrogram).ScaledTo(1600, 720),
                          Take(8, -6, 0.3, 1, 31))
             .Image;
     },
     "No picks proposed: "},
    {"QuarterTurned", [](const ScannedChart& p) { return p.Image.transformed(QTransform().rotate(90)); },
     "No picks proposed: this image lies a quarter turn from the previous chart"},
};

class ProposePicksRefusalTest : public ProposePicksTest, public ::testing::WithParamInterface<WindowRefusal> {};

TEST_P(ProposePicksRefusalTest, SaysWhyAndChangesNothing)
{
    const WindowRefusal& c = GetParam();
    CalibrateFirst();
    if (HasFatalFailure()) return;
    const QImage image = c.Next(previous);
    NextImage(image, QString::fromLatin1(c.Says));
    if (HasFatalFailure()) return;
    TChartState& s = S();
    EXPECT_TRUE(s.Proposals.empty());
    EXPECT_FALSE(form->AcceptProposedBtn->isEnabled());
    for (int r = 1; r <= s.GridPointCount; ++r) EXPECT_EQ(form->StringGrid1->Cells(kLeftCol, r), QStringLiteral("?"));

    // Asked again ("Propose Picks"): the same answer, and nothing changes.
    const std::string before = StateFingerprint(s);
    const QImage shown = form->Image1->Picture().Image().copy();
    const size_t steps = form->History.UndoCount();
    dialogs->ExpectMessagePrefix(QStringLiteral("Propose picks from the last chart calibrated, chart1.png?"), mrYes)
        .ExpectMessagePrefix(QString::fromLatin1(c.Says));
    form->ProposePicksBtnClick();
    EXPECT_TRUE(dialogs->Done());
    EXPECT_EQ(StateFingerprint(s), before);
    EXPECT_TRUE(s.Proposals.empty());
    EXPECT_EQ(form->Image1->Picture().Image(), shown);
    EXPECT_EQ(form->History.UndoCount(), steps);
    EXPECT_EQ(form->StringGrid1->Cells(kRightCol, 1), QStringLiteral("?"));
}

INSTANTIATE_TEST_SUITE_P(Window, ProposePicksRefusalTest, ::testing::ValuesIn(kWindowRefusals),
                         [](const auto& info) { return std::string(info.param.Name); });

// After a restart no chart has been calibrated: the operator chooses the last chart's basic-data
// file. The empty grid takes its values; a hand pick then replaces one proposal.
TEST_F(ProposePicksTest, FromABasicDataFileAfterARestart)
{
    CalibrateFirst();
    if (HasFatalFailure()) return;
    const QString basicData = BasicDataFileName(setup.ImagePath);
    ASSERT_TRUE(QFile::exists(basicData));
    form.reset();
    form = std::make_unique<TForm1>(dialogs.get());
    form->show();

    const ScannedChart next = ScanChart(Form(), Take(-16, 11, -0.7, 1.008, 32));
    const QString path = Path(QStringLiteral("chart2.png"));
    ASSERT_TRUE(next.Image.save(path));
    LoadImage(path);
    form->ChartTypeRG->SetItemIndex(ctBarogram);
    form->ChartTypeRG->OnClick();
    form->LineColorRG->SetItemIndex(2);
    form->LineColorRG->OnClick();
    const QPointF samples[3] = {next.Map.map(QPointF(PaperPixel(next.Chart))),
                                next.Map.map(QPointF(GridPixel(next.Chart))),
                                next.Map.map(next.Chart.TrueInkPointAtMinute(0.4 * next.Chart.SpanMinutes))};
    TImageView* swatches[3] = {form->BGColorImage, form->GridColorImage, form->LineColorImage};
    for (int i = 0; i < 3; ++i) {
        swatches[i]->OnClick();
        const QPoint p = RoundedPoint(samples[i]);
        ClickImage(*form, p.x(), p.y());
    }
    const TDateTime dates[4] = {next.Chart.LeftTime, next.Chart.RightTime, setup.Start, setup.End};
    TMaskEdit* fields[4] = {form->MaskEdit1, form->MaskEdit2, form->MaskEdit3, form->MaskEdit4};
    for (int i = 0; i < 4; ++i) {
        fields[i]->selectAll();
        QTest::keyClicks(fields[i], DateFieldText(dates[i]));
        form->LeftDateTimeEdtExit(fields[i]);
    }
    form->DoneDatesBtn->click();
    ASSERT_TRUE(form->ProposePicksBtn->isEnabled());

    dialogs->ExpectFile(basicData);
    form->ProposePicksBtn->click();
    ASSERT_TRUE(dialogs->Done());
    TChartState& s = S();
    const int lines[] = {0, 3, 5, 7, 10};
    ASSERT_EQ(s.GridPointCount, 5);
    ASSERT_EQ(s.Proposals.size(), 10u);
    for (const TProposedPick& p : s.Proposals) {
        const size_t line = size_t(lines[p.Row]);
        EXPECT_FLOAT_EQ(s.Rows[size_t(p.Row)].Value, float(next.Chart.ValueLines[line].Value));
        const QPointF truth = (p.Right ? next.RightTruth : next.LeftTruth)[line];
        EXPECT_LE(std::hypot(p.At.X - truth.x(), p.At.Y - truth.y()), 1.0) << "row " << p.Row;
    }
    EXPECT_EQ(form->StringGrid1->Cells(kValueCol, 3), QString::number(next.Chart.ValueLines[5].Value));

    // Row 2's left intersection picked by hand: its proposal goes, the others stay.
    const QPoint hand = RoundedPoint(next.LeftTruth[3]) + QPoint(1, 0);
    form->StringGrid1->SetCurrent(kLeftCol, 2);
    form->StringGrid1Click();
    ClickImage(*form, hand.x(), hand.y(), true);
    EXPECT_EQ(s.Proposals.size(), 9u);
    EXPECT_EQ(form->StringGrid1->Cells(kLeftCol, 2), QStringLiteral("done!"));
    EXPECT_EQ(form->StringGrid1->Cells(kRightCol, 2), QStringLiteral("proposed"));
    EXPECT_EQ(s.Rows[1].Left, (TPoint{hand.x(), hand.y()}));

    // Accepting keeps the hand pick and takes the other nine.
    form->AcceptProposedBtn->click();
    EXPECT_TRUE(s.GridComplete);
    EXPECT_EQ(s.Rows[1].Left, (TPoint{hand.x(), hand.y()}));
    for (int r = 1; r <= 5; ++r) {
        EXPECT_EQ(form->StringGrid1->Cells(kLeftCol, r), QStringLiteral("done!"));
        EXPECT_EQ(form->StringGrid1->Cells(kRightCol, r), QStringLiteral("done!"));
    }
}

// "Clear" takes the proposals with the rows, marks and all; undo brings them back.
TEST_F(ProposePicksTest, ClearTakesTheProposalsToo)
{
    CalibrateFirst();
    if (HasFatalFailure()) return;
    NextImage(ScanChart(Form(), Take(10, -7, 0.4, 1.003, 33)).Image);
    if (HasFatalFailure()) return;
    TChartState& s = S();
    ASSERT_EQ(s.Proposals.size(), 10u);
    const TPoint at = s.Proposals[0].At;
    ASSERT_EQ(form->Image1->GetCanvas().Pixels(at.X - 6, at.Y - 6), kProposedMarkColor);
    form->DoneDatesBtnClick(); // the dates kept: the grid's panel opens
    ASSERT_TRUE(form->AcceptProposedBtn->isEnabled());

    dialogs->ExpectMessage(QStringLiteral("Really clear?"), mrYes);
    form->ClearGridBtnClick();
    EXPECT_TRUE(s.Proposals.empty());
    EXPECT_EQ(s.GridPointCount, 0);
    EXPECT_FALSE(form->AcceptProposedBtn->isEnabled());
    EXPECT_NE(form->Image1->GetCanvas().Pixels(at.X - 6, at.Y - 6), kProposedMarkColor);
    EXPECT_EQ(form->StringGrid1->Cells(kLeftCol, 1), QStringLiteral("?"));

    form->UndoMIClick();
    EXPECT_EQ(s.Proposals.size(), 10u);
    EXPECT_TRUE(form->AcceptProposedBtn->isEnabled());
    EXPECT_EQ(form->Image1->GetCanvas().Pixels(at.X - 6, at.Y - 6), kProposedMarkColor);
    EXPECT_EQ(form->StringGrid1->Cells(kLeftCol, 1), QStringLiteral("proposed"));
}

// A basic-data file that cannot be read is named and changes nothing.
TEST_F(ProposePicksTest, AnUnreadableBasicDataFileIsNamed)
{
    LoadImage(WriteImage(TestPicture(400, 300), QStringLiteral("chart.png")));
    const QString bad = Path(QStringLiteral("bad.WXD"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a basic-data file\n");
    f.close();
    const std::string before = StateFingerprint(S());
    dialogs->ExpectFile(bad).ExpectMessagePrefix(QStringLiteral("Cannot read the basic-data file ") + bad);
    form->ProposePicksBtnClick();
    EXPECT_TRUE(dialogs->Done());
    EXPECT_EQ(StateFingerprint(S()), before);
}

} // namespace
