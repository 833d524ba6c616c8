// Undo and redo in the window: every undoable action taken back and done again, the chart and
// the display exactly as they were; the redo list, the menu, refusals and saves.
#include "ChartStateEquality.h"
#include "FormActions.h"
#include "FormFixture.h"
#include "OnScreenCalibration.h"
#include "SyntheticChart.h"
#include "WindowCalibration.h"
#include "calibration/CalibrationSolve.h"
#include "series/PointEditing.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <cctype>
#include <functional>
#include <string>

namespace {

class UndoTest : public FormTest {
protected:
    static constexpr int kWidth = 800, kHeight = 350;

    void Load()
    {
        SyntheticChartOptions o =
            SyntheticChartOptions::ForType(SyntheticChartType::Barogram).ScaledTo(kWidth, kHeight);
        o.Noise = 0;
        chart = RenderSyntheticChart(o);
        ASSERT_TRUE(SavePng(chart, Path(QStringLiteral("chart.png"))));
        LoadImage(Path(QStringLiteral("chart.png")));
        ASSERT_TRUE(S().ImageLoaded);
    }

    WindowCalibration Calibration() const
    {
        WindowCalibration c;
        c.ChartType = 0;
        c.LineColor = 2;
        c.Left = chart.LeftTime;
        c.Right = chart.RightTime;
        c.Start = chart.LeftTime + 120 * OneMinute;
        c.End = chart.RightTime - 120 * OneMinute;
        const size_t n = chart.ValueLines.size();
        c.Rows = {chart.ValueLines[0], chart.ValueLines[n / 2], chart.ValueLines[n - 1]};
        return c;
    }

    void TypeDates()
    {
        const WindowCalibration c = Calibration();
        form->LineColorRG->SetItemIndex(c.LineColor);
        form->LineColorRG->OnClick();
        const TDateTime dates[4] = {c.Left, c.Right, c.Start, c.End};
        TMaskEdit* fields[4] = {form->MaskEdit1, form->MaskEdit2, form->MaskEdit3, form->MaskEdit4};
        for (int i = 0; i < 4; ++i) {
            fields[i]->setText(DateFieldText(dates[i]));
            form->LeftDateTimeEdtExit(fields[i]);
        }
    }

    void Calibrate()
    {
        Load();
        ASSERT_FALSE(HasFatalFailure());
        CalibrateInWindow(*form, Calibration());
    }

    void Solve()
    {
        Calibrate();
        dialogs->ExpectMessage(kVerifyCirclesMessage);
        form->DoneGridBtn->click();
        ASSERT_TRUE(form->ScanBtn->isEnabled());
    }

    QPoint Ink(double minutesAfterStart) const
    {
        return RoundedPoint(chart.TrueInkPoint(Calibration().Start + minutesAfterStart * OneMinute));
    }

    /// Minute of vertex i of n: the first an hour before the start, the last an hour after the end.
    double VertexMinute(int i, int n) const
    {
        const WindowCalibration c = Calibration();
        const double span = (c.End - c.Start) * 1440.0 + 120.0;
        return -60.0 + span * i / (n - 1);
    }

    void HandTrace(int vertices)
    {
        form->TraceByHandMIClick();
        for (int i = 0; i < vertices; ++i) {
            const QPoint p = Ink(VertexMinute(i, vertices));
            ClickImage(*form, p.x(), p.y());
        }
    }

    void Trace()
    {
        form->ScanBtn->click();
        const QPoint p = Ink(0);
        ClickImage(*form, p.x(), p.y());
        ASSERT_GE(S().DataCount, 30);
    }

    void Choose(EditChoice item, QPoint p)
    {
        form->EditRG->Button(int(item))->click();
        ClickImage(*form, p.x(), p.y());
    }

    QImage Display() const { return form->Image1->Picture().Image().copy(); }

    SyntheticChart chart;
};

struct UndoCase {
    const char* Caption;
    std::function<void(UndoTest&)> Before; ///< brings the window to where the action can be taken
    std::function<void(UndoTest&)> Action;
    /// Why the picture the action leaves is not what the window draws from its state (empty: it is,
    /// and undo and redo give both displays back pixel for pixel). Where it is not, undo and redo
    /// give the picture drawn from the state.
    const char* DrawnApart = "";
};

// The test body reaches the fixture's helpers through this friend-free shim.
class UndoTable : public UndoTest, public ::testing::WithParamInterface<UndoCase> {
public:
    using UndoTest::Calibrate;
    using UndoTest::Choose;
    using UndoTest::HandTrace;
    using UndoTest::Ink;
    using UndoTest::Load;
    using UndoTest::Solve;
    using UndoTest::Trace;
    using UndoTest::TypeDates;
    using UndoTest::VertexMinute;
    TForm1& F() { return *form; }
    ScriptedDialogs& D() { return *dialogs; }
};

const UndoCase kCases[] = {
    {"Color Sample",
     [](UndoTest& t) {
         auto& u = static_cast<UndoTable&>(t);
         u.Load();
         u.F().BGColorImageClick(u.F().BGColorImage);
     },
     [](UndoTest& t) { ClickImage(static_cast<UndoTable&>(t).F(), 30, 20); }},
    {"Line Color", [](UndoTest& t) { static_cast<UndoTable&>(t).Load(); },
     [](UndoTest& t) {
         auto& u = static_cast<UndoTable&>(t);
         u.F().LineColorRG->Button(1)->click();
     }},
    {"Chart Type", [](UndoTest& t) { static_cast<UndoTable&>(t).Load(); },
     [](UndoTest& t) {
         auto& u = static_cast<UndoTable&>(t);
         u.F().ChartTypeRG->Button(3)->click();
     }},
    {"Rotate Right", [](UndoTest& t) { static_cast<UndoTable&>(t).Solve(); },
     [](UndoTest& t) { static_cast<UndoTable&>(t).F().RotateRightMIClick(); },
     "the solve's circles are drawn once, a redisplay draws none"},
    {"Accept Dates",
     [](UndoTest& t) {
         auto& u = static_cast<UndoTable&>(t);
         u.Load();
         u.TypeDates();
     },
     [](UndoTest& t) { static_cast<UndoTable&>(t).F().DoneDatesBtnClick(); }},
    {"Grid Value",
     [](UndoTest& t) {
         auto& u = static_cast<UndoTable&>(t);
         u.Load();
         u.TypeDates();
         u.F().DoneDatesBtnClick();
     },
     [](UndoTest& t) { TypeIntoCell(*static_cast<UndoTable&>(t).F().StringGrid1, 1, 1, QStringLiteral("1020")); },
     "a redisplay draws a row's unpicked ends as crosses at (0, 0)"},
    {"Pick",
     [](UndoTest& t) {
         auto& u = static_cast<UndoTable&>(t);
         u.Load();
         u.TypeDates();
         u.F().DoneDatesBtnClick();
         TypeIntoCell(*u.F().StringGrid1, 1, 1, QStringLiteral("1020"));
         u.F().StringGrid1->SetCurrent(2, 1);
         u.F().StringGrid1Click();
     },
     [](UndoTest& t) { ClickImage(static_cast<UndoTable&>(t).F(), 120, 100, true); },
     "a new cross has its value label, a redisplay draws crosses without; unpicked ends at (0, 0)"},
    {"Clear", [](UndoTest& t) { static_cast<UndoTable&>(t).Calibrate(); },
     [](UndoTest& t) {
         auto& u = static_cast<UndoTable&>(t);
         u.D().ExpectMessage(QStringLiteral("Really clear?"), mrYes);
         u.F().ClearGridBtnClick();
     },
     "Clear leaves the crosses and labels on the display"},
    {"Solve", [](UndoTest& t) { static_cast<UndoTable&>(t).Calibrate(); },
     [](UndoTest& t) {
         auto& u = static_cast<UndoTable&>(t);
         u.D().ExpectMessage(kVerifyCirclesMessage);
         u.F().DoneGridBtn->click();
     },
     "the solve's circles are drawn once, a redisplay draws none"},
    {"Hand Trace Point",
     [](UndoTest& t) {
         auto& u = static_cast<UndoTable&>(t);
         u.Solve();
         u.HandTrace(2);
     },
     [](UndoTest& t) {
         auto& u = static_cast<UndoTable&>(t);
         const QPoint p = u.Ink(u.VertexMinute(2, 2) + 60);
         ClickImage(u.F(), p.x(), p.y());
     },
     "a hand trace is drawn 3 wide over the bare image, a redisplay draws it 2 wide over every overlay"},
    {"Hand Trace Undo",
     [](UndoTest& t) {
         auto& u = static_cast<UndoTable&>(t);
         u.Solve();
         u.HandTrace(3);
     },
     [](UndoTest& t) { static_cast<UndoTable&>(t).F().UndoBtnClick(); },
     "a hand trace is drawn 3 wide over the bare image, a redisplay draws it 2 wide over every overlay"},
    {"End Trace",
     [](UndoTest& t) {
         auto& u = static_cast<UndoTable&>(t);
         u.Solve();
         u.HandTrace(4);
     },
     [](UndoTest& t) { static_cast<UndoTable&>(t).F().EndTraceBtnClick(); },
     "a hand trace is drawn 3 wide over the bare image, a redisplay draws it 2 wide over every overlay"},
    {"Move Vertex",
     [](UndoTest& t) {
         auto& u = static_cast<UndoTable&>(t);
         u.Solve();
         u.HandTrace(4);
         u.F().EndTraceBtnClick();
         u.F().EditHandTraceBtnClick();
         const QPoint p = u.Ink(u.VertexMinute(1, 4));
         ClickImage(u.F(), p.x(), p.y());
     },
     [](UndoTest& t) {
         auto& u = static_cast<UndoTable&>(t);
         const QPoint p = u.Ink(u.VertexMinute(1, 4));
         ClickImage(u.F(), p.x(), p.y() - 12);
     },
     "the chosen vertex's squares are drawn once"},
    {"Scan",
     [](UndoTest& t) {
         auto& u = static_cast<UndoTable&>(t);
         u.Solve();
         u.F().ScanBtn->click();
     },
     [](UndoTest& t) {
         auto& u = static_cast<UndoTable&>(t);
         const QPoint p = u.Ink(0);
         ClickImage(u.F(), p.x(), p.y());
     },
     "the follower marks the display as it goes"},
    {"Move Point",
     [](UndoTest& t) {
         auto& u = static_cast<UndoTable&>(t);
         u.Solve();
         u.Trace();
         u.F().EditSinglePointMIClick();
         const TPoint p = u.F().State.DataPoints[10];
         ClickImage(u.F(), p.X, p.Y);
     },
     [](UndoTest& t) {
         auto& u = static_cast<UndoTable&>(t);
         const TPoint p = u.F().State.DataPoints[10];
         ClickImage(u.F(), p.X, p.Y - 15);
     },
     "the circle around the chosen point is drawn once"},
    {"Re-Trace",
     [](UndoTest& t) {
         auto& u = static_cast<UndoTable&>(t);
         u.Solve();
         u.Trace();
         // A stretch spoilt by moving a point, to be traced again.
         u.F().EditSinglePointMIClick();
         const TPoint p = u.F().State.DataPoints[12];
         ClickImage(u.F(), p.X, p.Y);
         ClickImage(u.F(), p.X, p.Y - 20);
         u.F().EditBtnClick();
         const TPoint first = u.F().State.DataPoints[8], last = u.F().State.DataPoints[20];
         u.Choose(EditChoice::FirstPoint, QPoint(first.X, first.Y));
         u.Choose(EditChoice::LastPoint, QPoint(last.X, last.Y));
         u.F().EditRG->Button(int(EditChoice::NewStart))->click();
     },
     [](UndoTest& t) {
         auto& u = static_cast<UndoTable&>(t);
         const TPoint first = u.F().State.DataPoints[8];
         ClickImage(u.F(), first.X, first.Y);
     },
     "the follower marks the display as it goes; the chosen points' circles are drawn once"},
};

TEST_P(UndoTable, UndoGivesTheChartAndDisplayBackAndRedoDoesItAgain)
{
    const UndoCase& c = GetParam();
    c.Before(*this);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(dialogs->Done());
    const TChartSnapshot before = form->TakeSnapshot();
    const QImage displayBefore = Display();
    const size_t steps = form->History.UndoCount();

    c.Action(*this);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(dialogs->Done());
    ASSERT_EQ(form->History.UndoCount(), steps + 1) << "the action left no single step";
    EXPECT_EQ(form->UndoMI->text(), QStringLiteral("Undo ") + QString::fromLatin1(c.Caption));
    EXPECT_TRUE(form->UndoMI->isEnabled());
    const TChartSnapshot after = form->TakeSnapshot();
    const QImage displayAfter = Display();
    ASSERT_FALSE(SameSnapshot(before, after)) << "the action changed nothing";

    const bool exact = std::string(c.DrawnApart).empty();
    // The window's own full redisplay of the chart shown now; display and state left as they were
    // (a redisplay ends an armed pick, which is no part of drawing the chart).
    const auto redrawn = [this] {
        const QImage shown = Display();
        const bool pickLeft = S().PickLeft, pickRight = S().PickRight;
        S().PickLeft = S().PickRight = false;
        form->Redisplay();
        S().PickLeft = pickLeft;
        S().PickRight = pickRight;
        const QImage drawn = Display();
        form->Image1->Picture().Image() = shown;
        return drawn;
    };

    form->UndoMI->trigger();
    EXPECT_TRUE(SameSnapshot(form->TakeSnapshot(), before));
    if (exact)
        EXPECT_TRUE(SamePixels(Display(), displayBefore)) << "after undo";
    else
        EXPECT_TRUE(SamePixels(Display(), redrawn())) << "after undo; drawn apart: " << c.DrawnApart;
    EXPECT_EQ(form->RedoMI->text(), QStringLiteral("Redo ") + QString::fromLatin1(c.Caption));
    EXPECT_TRUE(form->RedoMI->isEnabled());

    form->RedoMI->trigger();
    EXPECT_TRUE(SameSnapshot(form->TakeSnapshot(), after));
    if (exact)
        EXPECT_TRUE(SamePixels(Display(), displayAfter)) << "after redo";
    else
        EXPECT_TRUE(SamePixels(Display(), redrawn())) << "after redo; drawn apart: " << c.DrawnApart;
    EXPECT_FALSE(form->RedoMI->isEnabled());
    EXPECT_EQ(form->RedoMI->text(), QStringLiteral("Redo"));
}

INSTANTIATE_TEST_SUITE_P(EveryAction, UndoTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<UndoCase>& i) {
                             std::string name;
                             for (const char* p = i.param.Caption; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

TEST_F(UndoTest, ANewActionAfterAnUndoClearsTheRedoList)
{
    Load();
    form->LineColorRG->Button(1)->click();
    const int typeBefore = form->ChartTypeRG->ItemIndex();
    form->ChartTypeRG->Button(2)->click();
    ASSERT_EQ(form->History.UndoCount(), 2u);
    form->UndoMI->trigger();
    ASSERT_TRUE(form->RedoMI->isEnabled());
    EXPECT_EQ(form->ChartTypeRG->ItemIndex(), typeBefore);
    form->LineColorRG->Button(0)->click();
    EXPECT_FALSE(form->History.CanRedo());
    EXPECT_FALSE(form->RedoMI->isEnabled());
    EXPECT_EQ(form->RedoMI->text(), QStringLiteral("Redo"));
    EXPECT_EQ(form->History.UndoCount(), 2u);
    EXPECT_EQ(form->LineColorRG->ItemIndex(), 0);
}

TEST_F(UndoTest, ARefusedActionLeavesNoStepAndAnEmptyHistoryOffersPlainUndo)
{
    Load();
    EXPECT_EQ(form->UndoMI->text(), QStringLiteral("Undo"));
    EXPECT_FALSE(form->UndoMI->isEnabled());
    // A click with no cell chosen is refused with its message.
    S().PickLeft = true;
    dialogs->ExpectMessage(QStringLiteral("Please select first a cell on the grid"));
    const TChartSnapshot before = form->TakeSnapshot();
    ClickImage(*form, 50, 50);
    ASSERT_TRUE(dialogs->Done());
    EXPECT_TRUE(SameSnapshot(form->TakeSnapshot(), before));
    EXPECT_FALSE(form->History.CanUndo());
    form->UndoMI->trigger(); // nothing to take back: nothing happens
    EXPECT_TRUE(SameSnapshot(form->TakeSnapshot(), before));
}

TEST_F(UndoTest, TheShortcutsAreCtrlZCtrlShiftZAndCtrlY)
{
    EXPECT_EQ(form->UndoMI->shortcuts(), QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Z"))});
    EXPECT_EQ(form->RedoMI->shortcuts(), (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Shift+Z")),
                                                              QKeySequence(QStringLiteral("Ctrl+Y"))}));
    const QList<QAction*> edit = form->EditMI->actions();
    ASSERT_GE(edit.size(), 2);
    EXPECT_EQ(edit[0], form->UndoMI);
    EXPECT_EQ(edit[1], form->RedoMI);
}

TEST_F(UndoTest, UndoIsRefusedWhileATraceRunsAndTheTraceStaysOneStep)
{
    Solve();
    ASSERT_FALSE(HasFatalFailure());
    const size_t steps = form->History.UndoCount();
    form->ScanBtn->click();
    bool sawRunning = false;
    QString said;
    TChartSnapshot during;
    auto* timer = new QTimer(form.get());
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, form.get(), [&, timer] {
        if (!form->TraceRunning()) return;
        timer->stop();
        sawRunning = true;
        form->UndoMI->trigger();
        said = form->UndoStatusText;
    });
    timer->start();
    const QPoint p = Ink(0);
    ClickImage(*form, p.x(), p.y());
    ASSERT_TRUE(sawRunning);
    EXPECT_EQ(said, QStringLiteral("Undo is not possible while a trace runs"));
    EXPECT_GE(S().DataCount, 30) << "the refused undo must not have stopped or spoilt the trace";
    EXPECT_EQ(form->History.UndoCount(), steps + 1);
    EXPECT_EQ(form->History.UndoCaption(), QStringLiteral("Scan"));
}

TEST_F(UndoTest, AnUndoPastAWrittenFileSaysTheFileStaysAsWritten)
{
    Calibrate();
    ASSERT_FALSE(HasFatalFailure());
    dialogs->ExpectMessage(kVerifyCirclesMessage);
    form->DoneGridBtn->click(); // writes the basic-data file
    form->LineColorRG->Button(1)->click();
    form->UndoMI->trigger();
    EXPECT_EQ(form->UndoStatusText, QStringLiteral("Undone: Line Color"));
    form->UndoMI->trigger();
    EXPECT_EQ(form->UndoStatusText, QStringLiteral("Undone: Solve (files already written stay as written)"));
    EXPECT_FALSE(form->ScanBtn->isEnabled()) << "the solve is taken back";
}

TEST_F(UndoTest, LoadingAnotherChartForgetsTheHistory)
{
    Load();
    form->LineColorRG->Button(1)->click();
    ASSERT_TRUE(form->History.CanUndo());
    LoadImage(Path(QStringLiteral("chart.png")));
    EXPECT_FALSE(form->History.CanUndo());
    EXPECT_EQ(form->UndoMI->text(), QStringLiteral("Undo"));
}

TEST(ChartHistory, StepsThatLeaveTheHandTraceShareOneCopyAndRestoreItWhole)
{
    TChartState live;
    live.HandPoints.assign(5000, TPoint{});
    for (int i = 0; i < 5000; ++i) live.HandPoints[size_t(i)] = TPoint{i, 100 + i % 7};
    live.HandCount = 5000;
    ChartHistory h;
    std::vector<const std::vector<TPoint>*> kept;
    for (int k = 0; k < 3; ++k) {
        TChartSnapshot before;
        TakeChartPart(before, live);
        EXPECT_TRUE(before.Chart.HandPoints.empty()) << "the trace is kept once, beside the chart";
        h.Record(QStringLiteral("Move Point"), std::move(before), 0);
        live.DataPoints.push_back(TPoint{k, k}); // the action: the series changes, the trace not
    }
    // The third step's trace is the first's, not a copy of it.
    TChartSnapshot now;
    TakeChartPart(now, live);
    auto third = h.Undo(now);
    auto second = h.Undo(third->Snapshot);
    ASSERT_TRUE(third && second && third->Snapshot.HandPoints);
    EXPECT_EQ(third->Snapshot.HandPoints, second->Snapshot.HandPoints);

    // A changed trace is kept on its own, and each step gives its own back.
    live.HandPoints[42] = TPoint{-1, -1};
    TChartSnapshot changed;
    TakeChartPart(changed, live);
    h.Record(QStringLiteral("Move Vertex"), changed, 0);
    TChartState restored = live;
    RestoreChartPart(restored, second->Snapshot);
    EXPECT_EQ(restored.HandPoints.size(), 5000u);
    EXPECT_EQ(restored.HandPoints[42], (TPoint{42, 100}));
    EXPECT_EQ(restored.DataPoints.size(), 1u);
    EXPECT_FALSE(changed == second->Snapshot);
    TChartSnapshot same;
    TakeChartPart(same, restored);
    EXPECT_TRUE(same == second->Snapshot) << "equal traces in different copies are the same chart";
}

TEST(ChartHistory, UndoAndRedoWalkTheStepsAndANewStepDropsTheRedoList)
{
    ChartHistory h;
    auto snap = [](int n) {
        TChartSnapshot s;
        s.Chart.GridPointCount = n;
        return s;
    };
    h.Record(QStringLiteral("A"), snap(0), 0);
    h.Record(QStringLiteral("B"), snap(1), 0);
    EXPECT_EQ(UndoMenuCaption(h), QStringLiteral("Undo B"));
    auto back = h.Undo(snap(2));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Snapshot.Chart.GridPointCount, 1);
    EXPECT_EQ(RedoMenuCaption(h), QStringLiteral("Redo B"));
    auto forward = h.Redo(snap(1));
    ASSERT_TRUE(forward);
    EXPECT_EQ(forward->Snapshot.Chart.GridPointCount, 2);
    h.Undo(snap(2));
    h.Record(QStringLiteral("C"), snap(1), 0);
    EXPECT_FALSE(h.CanRedo());
    EXPECT_EQ(RedoMenuCaption(h), QStringLiteral("Redo"));
    EXPECT_EQ(h.UndoCount(), 2u);
    h.Undo(snap(5));
    h.Undo(snap(1));
    EXPECT_FALSE(h.Undo(snap(0)));
    EXPECT_EQ(UndoMenuCaption(h), QStringLiteral("Undo"));
}

TEST(ChartHistory, ASnapshotHoldsNoRasterAndRestoringKeepsTheLiveOnes)
{
    TChartState live;
    live.SourceImage = QImage(40, 30, QImage::Format_RGB32);
    live.SourceImage.fill(Qt::red);
    live.BareImage.Assign(live.SourceImage);
    live.MouseX = 7;
    live.GridPointCount = 3;
    const TChartState part = ChartPartOf(live);
    EXPECT_TRUE(part.SourceImage.isNull());
    EXPECT_TRUE(part.BareImage.Empty());
    EXPECT_EQ(part.GridPointCount, 3);

    TChartState other = part;
    other.GridPointCount = 5;
    other.MouseX = 99;
    RestoreChartPart(live, other);
    EXPECT_EQ(live.GridPointCount, 5);
    EXPECT_EQ(live.MouseX, 7) << "the pointer is where it is, not where it was";
    EXPECT_EQ(live.SourceImage.size(), QSize(40, 30));
    EXPECT_EQ(live.BareImage.Width(), 40);
}

} // namespace
