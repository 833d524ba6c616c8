// Moving one series point and re-tracing a stretch, in the window: on a small synthetic barogram
// calibrated from its truth for the choices and their edge cases, and end to end on a chart
// calibrated on screen, traced, spoilt and repaired.
#include "ArcGlobalsGuard.h"
#include "FormActions.h"
#include "FormFixture.h"
#include "OnScreenCalibration.h"
#include "ScanReadyForm.h"
#include "SyntheticChart.h"
#include "calibration/TimeArc.h"
#include "series/PointEditing.h"
#include "shell/WindowTraceHost.h"

#include <QAction>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iostream>

namespace {

// ---- the pure parts ----

TChartState TwoPoints(TPoint before, TPoint first)
{
    TChartState s;
    s.DataCount = 2;
    s.DataPoints = {before, first};
    s.DataTimes = {1.0, 2.0};
    s.DataValues = {0.0f, 0.0f};
    return s;
}

TEST(ReTraceFollowMode, SteeperThanFortyFiveDegreesStepsByRows)
{
    const struct {
        const char* Name;
        TPoint Before, First;
        int StartY, Current, Expected;
    } cases[] = {
        {"rise of 5 over 4 columns", {100, 200}, {104, 200}, 195, 1, 0},
        {"fall of 5 over 4 columns", {100, 200}, {104, 200}, 205, 1, 0},
        {"exactly 45 degrees is not steeper", {100, 200}, {104, 200}, 196, 0, 1},
        {"gentle rise", {100, 200}, {108, 190}, 197, 0, 1},
        {"same column, a rise", {100, 200}, {100, 200}, 199, 1, 0},
        {"same column, level", {100, 200}, {100, 200}, 200, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TChartState s = TwoPoints(c.Before, c.First);
        EXPECT_EQ(ReTraceFollowMode(s, 1, c.StartY, c.Current), c.Expected);
    }
}

TEST(ReTraceFollowMode, NoPointBeforeTheStretchKeepsTheMode)
{
    const TChartState s = TwoPoints({100, 200}, {104, 100});
    for (int current : {0, 1}) {
        EXPECT_EQ(ReTraceFollowMode(s, 0, 0, current), current);
        EXPECT_EQ(ReTraceFollowMode(s, 5, 0, current), current); // past the series
    }
}

TEST(EditPointCaption, IndexThenDateAndTimeButNoTimeAtMidnight)
{
    EXPECT_EQ(EditPointCaption(EditChoice::FirstPoint, 12, EncodeDateTime(2019, 3, 5, 12, 30)),
              QStringLiteral("First Point: 12: 05/03/2019 12:30:00"));
    EXPECT_EQ(EditPointCaption(EditChoice::LastPoint, 7, EncodeDateTime(2019, 3, 6, 0, 0)),
              QStringLiteral("Last Point: 7: 06/03/2019"));
    EXPECT_EQ(EditPointCaption(EditChoice::LastPoint, 0, EncodeDateTime(2019, 3, 6, 0, 0, 1)),
              QStringLiteral("Last Point: 0: 06/03/2019 00:00:01"));
}

// ---- in the window ----

/// Pixels of `color` in the 7 by 7 square centred on p: where a circle of radius 3 is drawn.
int CountAround(const Canvas& c, TPoint p, TColor color)
{
    int n = 0;
    for (int y = p.Y - 3; y <= p.Y + 3; ++y)
        for (int x = p.X - 3; x <= p.X + 3; ++x) n += c.Pixels(x, y) == color;
    return n;
}

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct Series {
    int Count;
    std::vector<TPoint> Points;
    std::vector<TDateTime> Times;
    std::vector<float> Values;
    static Series Of(const TChartState& s) { return {s.DataCount, s.DataPoints, s.DataTimes, s.DataValues}; }
};

/// Points outside [first, last] unchanged bit for bit, and as many points as before.
void ExpectUnchangedOutside(const Series& before, const TChartState& s, int first, int last)
{
    ASSERT_EQ(s.DataCount, before.Count);
    ASSERT_EQ(s.DataPoints.size(), before.Points.size());
    ASSERT_EQ(s.DataTimes.size(), before.Times.size());
    ASSERT_EQ(s.DataValues.size(), before.Values.size());
    for (int i = 0; i < before.Count; ++i) {
        if (first <= i && i <= last) continue;
        const size_t k = size_t(i);
        EXPECT_EQ(s.DataPoints[k], before.Points[k]) << i;
        EXPECT_TRUE(SameBits(s.DataTimes[k], before.Times[k])) << i;
        EXPECT_TRUE(SameBits(s.DataValues[k], before.Values[k])) << i;
    }
}

class PointEditingTest : public ScanReadyFormTest {
protected:
    /// The automatic trace from the true line at the start time.
    void Trace()
    {
        form->ScanBtn->click();
        const QPoint p = RoundedPoint(chart.TrueInkPoint(S().StartTime));
        ClickImage(*form, p.x(), p.y());
        ASSERT_GE(S().DataCount, 60);
    }

    /// A small series off the ink, with known times.
    void GiveSeries()
    {
        TChartState& s = S();
        s.DataCount = 4;
        s.DataPoints = {TPoint{100, 150}, TPoint{110, 152}, TPoint{120, 154}, TPoint{130, 156}};
        const TDateTime day = EncodeDateTime(2019, 3, 5, 23, 30);
        s.DataTimes = {day, day + 15 * OneMinute, day + 30 * OneMinute, day + 45 * OneMinute};
        s.DataValues = {1.0f, 2.0f, 3.0f, 4.0f};
        s.StartX = 50; // where the last trace began
    }

    void Choose(EditChoice item, int x, int y)
    {
        form->EditRG->Button(int(item))->click();
        ClickImage(*form, x, y);
    }
    void Choose(EditChoice item, TPoint p) { Choose(item, p.X, p.Y); }

    /// The true line at the time of sample i, a little to the left of where the sample lies.
    QPoint TrueStartBefore(int i) const
    {
        return RoundedPoint(chart.TrueInkPoint(form->State.DataTimes[size_t(i)] - 30 * OneMinute));
    }

    double Tolerance() const { return 0.25 * chart.Options.ValueStep; }
};

TEST_F(PointEditingTest, MovedPointTakesThePlainReadingOfItsPixelAndKeepsItsTime)
{
    Trace();
    if (HasFatalFailure()) return;
    const Series before = Series::Of(S());
    const int i = 10;
    const TPoint p = S().DataPoints[size_t(i)];

    form->EditSinglePointMI->trigger();
    EXPECT_TRUE(S().MovePoint);
    EXPECT_EQ(S().MovePointStage, 1);
    EXPECT_TRUE(form->ActionMsgPanel->isVisibleTo(form.get()));
    EXPECT_EQ(form->BlinkerLbl->text(), QStringLiteral("Select Point to Move"));

    ASSERT_EQ(CountAround(form->Image1->GetCanvas(), p, clBlack), 0);
    ClickImage(*form, p.X, p.Y);
    EXPECT_EQ(S().SelectedIdx, i);
    EXPECT_EQ(S().MovePointStage, 2);
    // A black circle of radius 3 around the chosen point.
    EXPECT_GE(CountAround(form->Image1->GetCanvas(), p, clBlack), 8);

    const TPoint to{p.X + 2, p.Y - 40};
    ClickImage(*form, to.X, to.Y);
    const TChartState& s = S();
    EXPECT_FALSE(s.MovePoint);
    EXPECT_EQ(s.DataPoints[size_t(i)], to);
    EXPECT_TRUE(SameBits(s.DataTimes[size_t(i)], before.Times[size_t(i)]));
    EXPECT_FLOAT_EQ(s.DataValues[size_t(i)], (float(to.X) * s.ValueCX + s.ValueC0) + float(to.Y) * s.ValueCY);
    EXPECT_NEAR(s.DataValues[size_t(i)], chart.ValueC0 + chart.ValueCX * to.X + chart.ValueCY * to.Y, 1e-3);
    EXPECT_TRUE(form->ShowDataPointsMI->isChecked());
    EXPECT_FALSE(form->ActionMsgPanel->isVisibleTo(form.get()));
    ExpectUnchangedOutside(before, s, i, i);

    // The next click on the image moves nothing.
    ClickImage(*form, p.X, p.Y);
    EXPECT_EQ(S().DataPoints[size_t(i)], to);
}

TEST_F(PointEditingTest, MovedPluviogramPointIsThePlainReadingWithoutSiphonOffsets)
{
    GiveSeries();
    form->ChartTypeRG->SetItemIndex(3);
    S().SiphonOffset = 25;
    S().Spikes = {TSpikes{105, 10.0f}, TSpikes{115, 10.0f}};
    form->EditSinglePointMI->trigger();
    ClickImage(*form, 120, 154);
    ClickImage(*form, 121, 120);
    const TChartState& s = S();
    EXPECT_EQ(s.DataPoints[2], (TPoint{121, 120}));
    EXPECT_FLOAT_EQ(s.DataValues[2], (121.0f * s.ValueCX + s.ValueC0) + 120.0f * s.ValueCY);
    EXPECT_EQ(s.DataCount, 4);
}

TEST_F(PointEditingTest, EditsOnAnEmptySeriesAreRefusedWithAMessage)
{
    S().DataCount = 0;
    S().DataPoints.clear();
    S().DataTimes.clear();
    S().DataValues.clear();

    dialogs->ExpectMessage(kNoPointsToEditMessage);
    form->EditSinglePointMI->trigger();
    EXPECT_TRUE(dialogs->Done());
    EXPECT_FALSE(S().MovePoint);

    form->EditMultiplePointsMI->trigger();
    for (EditChoice item : {EditChoice::FirstPoint, EditChoice::LastPoint, EditChoice::NewStart}) {
        SCOPED_TRACE(int(item));
        dialogs->ExpectMessage(kNoPointsToEditMessage);
        Choose(item, 300, 150);
        EXPECT_TRUE(dialogs->Done());
        EXPECT_EQ(dialogs->LastType, TMsgDlgType::mtError);
        EXPECT_FALSE(S().EditFirstSet || S().EditLastSet || S().EditStartSet);
        EXPECT_TRUE(S().EditMode);
        EXPECT_FALSE(S().EditRescan);
        EXPECT_EQ(S().DataCount, 0);
        EXPECT_TRUE(S().DataPoints.empty());
    }
}

TEST_F(PointEditingTest, EditPanelOpensWithNoChoiceAndItsCaptionsReset)
{
    GiveSeries();
    form->EditRG->SetItemCaption(0, QStringLiteral("First Point: 3: old"));
    form->EditRG->SetItemIndex(2);
    S().EditFirstSet = S().EditLastSet = S().EditStartSet = true;
    form->ProgressBar1->setValue(50);
    form->EditMultiplePointsMI->trigger();
    EXPECT_TRUE(S().EditMode);
    EXPECT_FALSE(S().EditFirstSet || S().EditLastSet || S().EditStartSet);
    EXPECT_TRUE(form->EditPanel->isVisibleTo(form.get()));
    EXPECT_TRUE(form->ProgressBar1->isVisibleTo(form.get()));
    EXPECT_TRUE(form->Label7->isVisibleTo(form.get()));
    EXPECT_EQ(form->ProgressBar1->value(), 0);
    EXPECT_EQ(form->EditRG->ItemIndex(), -1);
    EXPECT_EQ(form->EditRG->ItemCaption(0), QStringLiteral("First Point: "));
    EXPECT_EQ(form->EditRG->ItemCaption(1), QStringLiteral("Last Point: "));
    EXPECT_EQ(form->EditRG->ItemCaption(2), QStringLiteral("New First Point"));

    // With no item chosen a click does nothing.
    const Series before = Series::Of(S());
    ClickImage(*form, 110, 152);
    EXPECT_FALSE(S().EditFirstSet || S().EditLastSet || S().EditStartSet);
    ExpectUnchangedOutside(before, S(), -1, -1);

    form->EditRG->Button(0)->click();
    EXPECT_TRUE(form->ActionMsgPanel->isVisibleTo(form.get()));
    EXPECT_TRUE(form->ScanCancelBtn->isVisibleTo(form.get()));
    EXPECT_FALSE(form->UndoBtn->isVisibleTo(form.get()));
    EXPECT_FALSE(form->EndTraceBtn->isVisibleTo(form.get()));
    EXPECT_TRUE(form->Timer1->isActive());
}

TEST_F(PointEditingTest, ChosenPointsAreCaptionedAndMarked)
{
    GiveSeries();
    form->EditMultiplePointsMI->trigger();
    ASSERT_EQ(CountAround(form->Image1->GetCanvas(), TPoint{110, 152}, clBlack), 0);
    ASSERT_EQ(CountAround(form->Image1->GetCanvas(), TPoint{130, 156}, clBlack), 0);
    Choose(EditChoice::FirstPoint, 112, 151);
    EXPECT_EQ(S().EditFirstIdx, 1);
    EXPECT_TRUE(S().EditFirstSet);
    EXPECT_TRUE(SameBits(S().TraceTime, S().DataTimes[1]));
    EXPECT_TRUE(SameBits(S().NextTime, S().DataTimes[1]));
    EXPECT_EQ(form->EditRG->ItemCaption(0), QStringLiteral("First Point: 1: 05/03/2019 23:45:00"));
    EXPECT_GE(CountAround(form->Image1->GetCanvas(), TPoint{110, 152}, clBlack), 8);

    Choose(EditChoice::LastPoint, 129, 157);
    EXPECT_EQ(S().EditLastIdx, 3);
    EXPECT_EQ(S().EndX, 130);
    EXPECT_TRUE(S().EditLastSet);
    EXPECT_EQ(form->EditRG->ItemCaption(1), QStringLiteral("Last Point: 3: 06/03/2019 00:15:00"));
    EXPECT_GE(CountAround(form->Image1->GetCanvas(), TPoint{130, 156}, clBlack), 8);
    EXPECT_TRUE(S().EditMode);
    EXPECT_FALSE(S().EditRescan);
}

TEST_F(PointEditingTest, LastPointNotRightOfTheStartIsRefusedAndTheOtherChoicesRemain)
{
    GiveSeries();
    form->EditMultiplePointsMI->trigger();
    Choose(EditChoice::LastPoint, 130, 156); // right of the last trace's start: taken
    ASSERT_TRUE(S().EditLastSet);
    Choose(EditChoice::FirstPoint, 100, 150);
    ASSERT_TRUE(S().EditFirstSet);

    // The start moves right of every point but the last; a last point left of it is refused.
    S().StartX = 115;
    for (TPoint click : {TPoint{100, 150}, TPoint{110, 152}}) {
        SCOPED_TRACE(click.X);
        dialogs->ExpectMessage(kEditEndLeftOfStartMessage);
        Choose(EditChoice::LastPoint, click);
        EXPECT_TRUE(dialogs->Done());
        EXPECT_EQ(dialogs->LastType, TMsgDlgType::mtError);
        EXPECT_EQ(S().EditLastIdx, 3);
        EXPECT_EQ(S().EndX, 130);
        EXPECT_TRUE(S().EditLastSet && S().EditFirstSet);
        EXPECT_EQ(S().EditFirstIdx, 0);
        EXPECT_EQ(form->EditRG->ItemCaption(1), QStringLiteral("Last Point: 3: 06/03/2019 00:15:00"));
    }
    // A new first point at or right of the chosen last point would re-trace nothing.
    dialogs->ExpectMessage(kEditEndLeftOfStartMessage);
    Choose(EditChoice::NewStart, 130, 156);
    EXPECT_TRUE(dialogs->Done());
    EXPECT_FALSE(S().EditStartSet);
    EXPECT_TRUE(S().EditMode);
    EXPECT_EQ(S().DataCount, 4);
}

TEST_F(PointEditingTest, ReTraceStartsOnlyOnceAllThreeAreChosenInAnyOrder)
{
    Trace();
    if (HasFatalFailure()) return;
    const Series traced = Series::Of(S());
    const int first = 20, last = 26;
    const EditChoice orders[][3] = {
        {EditChoice::NewStart, EditChoice::FirstPoint, EditChoice::LastPoint},
        {EditChoice::FirstPoint, EditChoice::NewStart, EditChoice::LastPoint},
        {EditChoice::LastPoint, EditChoice::FirstPoint, EditChoice::NewStart},
        {EditChoice::NewStart, EditChoice::LastPoint, EditChoice::FirstPoint},
    };
    for (const auto& order : orders) {
        SCOPED_TRACE(::testing::Message() << int(order[0]) << int(order[1]) << int(order[2]));
        // Every edit starts from the automatic trace, the stretch spoilt by hand.
        S().DataPoints = traced.Points;
        S().DataTimes = traced.Times;
        S().DataValues = traced.Values;
        for (int i = first; i <= last; ++i) S().DataValues[size_t(i)] = -1000.0f;
        const Series before = Series::Of(S());
        const QPoint start = TrueStartBefore(first);

        form->EditMultiplePointsMI->trigger();
        for (int k = 0; k < 3; ++k) {
            QFile::remove(Path(QStringLiteral("Distances.csv")));
            switch (order[k]) {
            case EditChoice::FirstPoint: Choose(order[k], before.Points[size_t(first)]); break;
            case EditChoice::LastPoint: Choose(order[k], before.Points[size_t(last)]); break;
            default: Choose(order[k], start.x(), start.y()); break;
            }
            if (k < 2) {
                EXPECT_TRUE(S().EditMode) << k;
                EXPECT_FALSE(QFile::exists(Path(QStringLiteral("Distances.csv")))) << k;
                ExpectUnchangedOutside(before, S(), -1, -1);
            }
        }
        EXPECT_FALSE(S().EditMode);
        EXPECT_FALSE(S().EditRescan);
        EXPECT_FALSE(form->EditPanel->isVisibleTo(form.get()));
        EXPECT_EQ(S().FollowMode, 1);
        EXPECT_NE(TraceLogText().find(",*"), std::string::npos);
        ExpectUnchangedOutside(before, S(), first, last);
        EXPECT_NEAR(S().DataValues[size_t(first)], chart.TrueValueAt(S().DataTimes[size_t(first)]), Tolerance());
    }
}

TEST_F(PointEditingTest, SecondEditNeedsAllThreeChoicesAgain)
{
    Trace();
    if (HasFatalFailure()) return;
    const int first = 15, last = 18;
    form->EditMultiplePointsMI->trigger();
    Choose(EditChoice::FirstPoint, S().DataPoints[size_t(first)]);
    Choose(EditChoice::LastPoint, S().DataPoints[size_t(last)]);
    const QPoint start = TrueStartBefore(first);
    Choose(EditChoice::NewStart, start.x(), start.y());
    ASSERT_FALSE(S().EditMode);

    const Series before = Series::Of(S());
    QFile::remove(Path(QStringLiteral("Distances.csv")));
    form->EditMultiplePointsMI->trigger();
    EXPECT_EQ(form->EditRG->ItemCaption(0), QStringLiteral("First Point: "));
    Choose(EditChoice::NewStart, start.x(), start.y());
    EXPECT_TRUE(S().EditMode);
    EXPECT_FALSE(S().EditFirstSet);
    EXPECT_FALSE(S().EditLastSet);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("Distances.csv"))));
    ExpectUnchangedOutside(before, S(), -1, -1);
}

TEST_F(PointEditingTest, SteepNewFirstPointMakesTheFollowerStepByRows)
{
    Trace();
    if (HasFatalFailure()) return;
    const int first = 20;
    const struct {
        int Lift; // pixels above the true line
        int Expected;
    } cases[] = {{0, 1}, {25, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Lift);
        S().FollowMode = 1 - c.Expected;
        const Series before = Series::Of(S());
        form->EditMultiplePointsMI->trigger();
        Choose(EditChoice::FirstPoint, S().DataPoints[size_t(first)]);
        Choose(EditChoice::LastPoint, S().DataPoints[size_t(first + 3)]);
        const QPoint start = TrueStartBefore(first);
        // Seen as the follower starts; the trace is stopped at once whichever follower runs.
        int modeSeen = -1;
        dialogs->ExpectMessage(QStringLiteral("Confirm cancel scan?"), mrYes);
        sawRunningTrace = false;
        DuringTrace([&] {
            modeSeen = S().FollowMode;
            form->ScanCancelBtn->click();
        });
        Choose(EditChoice::NewStart, start.x(), start.y() - c.Lift);
        EXPECT_TRUE(sawRunningTrace);
        EXPECT_TRUE(dialogs->Done());
        EXPECT_EQ(modeSeen, c.Expected);
        EXPECT_EQ(S().DataCount, before.Count);
        // Restore the stretch for the next case.
        S().DataPoints = before.Points;
        S().DataTimes = before.Times;
        S().DataValues = before.Values;
    }
}

TEST_F(PointEditingTest, SamePointAsFirstAndLastReplacesJustThatPoint)
{
    Trace();
    if (HasFatalFailure()) return;
    const int i = 30;
    S().DataValues[size_t(i)] = -1000.0f;
    const Series before = Series::Of(S());
    form->EditMultiplePointsMI->trigger();
    Choose(EditChoice::FirstPoint, before.Points[size_t(i)]);
    Choose(EditChoice::LastPoint, before.Points[size_t(i)]);
    const QPoint start = TrueStartBefore(i);
    Choose(EditChoice::NewStart, start.x(), start.y());
    ExpectUnchangedOutside(before, S(), i, i);
    // Only the bookkeeping here: points a pixel apart are drawn over the ink where the re-trace
    // starts. The end-to-end test checks values on a chart with room between the points.
    EXPECT_NE(S().DataValues[size_t(i)], -1000.0f); // replaced
    EXPECT_FALSE(S().EditRescan);
}

TEST_F(PointEditingTest, ClickFarFromEveryPointChoosesTheNearest)
{
    GiveSeries();
    form->EditMultiplePointsMI->trigger();
    Choose(EditChoice::FirstPoint, 700, 10); // far right, above: the last point is nearest
    EXPECT_EQ(S().EditFirstIdx, 3);
    Choose(EditChoice::FirstPoint, 0, 340);
    EXPECT_EQ(S().EditFirstIdx, 0);

    form->EditSinglePointMI->trigger();
    ClickImage(*form, 799, 349);
    EXPECT_EQ(S().SelectedIdx, 3);
    ClickImage(*form, 799, 349); // placed where the operator clicked, as far as that is
    EXPECT_EQ(S().DataPoints[3], (TPoint{799, 349}));
    EXPECT_EQ(S().DataCount, 4);
}

TEST_F(PointEditingTest, CancelInTheMiddleOfAChoiceEndsTheEdit)
{
    GiveSeries();
    const Series before = Series::Of(S());
    form->EditMultiplePointsMI->trigger();
    Choose(EditChoice::FirstPoint, 110, 152);
    form->EditRG->Button(1)->click();
    form->CancelBtn->click();
    EXPECT_FALSE(S().EditMode);
    EXPECT_FALSE(S().EditRescan);
    EXPECT_FALSE(form->EditPanel->isVisibleTo(form.get()));
    EXPECT_FALSE(form->ProgressBar1->isVisibleTo(form.get()));
    EXPECT_FALSE(form->ActionMsgPanel->isVisibleTo(form.get()));
    // The click that would have chosen the last point now does nothing, and starts no trace.
    ClickImage(*form, 130, 156);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("Distances.csv"))));
    ExpectUnchangedOutside(before, S(), -1, -1);
}

TEST_F(PointEditingTest, ReTraceCancelledKeepsTheSamplesNotYetReplaced)
{
    Trace();
    if (HasFatalFailure()) return;
    const int first = 20, last = 40;
    const Series before = Series::Of(S());
    form->EditMultiplePointsMI->trigger();
    Choose(EditChoice::FirstPoint, before.Points[size_t(first)]);
    Choose(EditChoice::LastPoint, before.Points[size_t(last)]);
    dialogs->ExpectMessage(QStringLiteral("Confirm cancel scan?"), mrYes);
    DuringTrace([this] { form->ScanCancelBtn->click(); });
    const QPoint start = TrueStartBefore(first);
    Choose(EditChoice::NewStart, start.x(), start.y());
    EXPECT_TRUE(sawRunningTrace);
    EXPECT_TRUE(dialogs->Done());
    EXPECT_FALSE(S().EditRescan);
    // Stopped after a step: whatever it replaced lies at the front of the stretch.
    const int replacedUpTo = S().EditFirstIdx;
    EXPECT_GE(replacedUpTo, first);
    EXPECT_LT(replacedUpTo, last);
    ExpectUnchangedOutside(before, S(), first, replacedUpTo - 1);
    // The next click on the image starts nothing.
    ClickImage(*form, start.x(), start.y());
    EXPECT_EQ(S().DataCount, before.Count);
}

TEST_F(PointEditingTest, PointsOfTheStretchAreLeftOutWhileItIsReTraced)
{
    Trace();
    if (HasFatalFailure()) return;
    const int first = 20, last = 40;
    form->MarksColorRG->SetItemIndex(1); // green marks, unlike the blue ink and the red line
    form->EditMultiplePointsMI->trigger();
    Choose(EditChoice::FirstPoint, S().DataPoints[size_t(first)]);
    Choose(EditChoice::LastPoint, S().DataPoints[size_t(last)]);
    const TPoint inside = S().DataPoints[size_t(first + 10)], outside = S().DataPoints[size_t(last + 10)];
    const QPoint start = TrueStartBefore(first);
    const TColor green = RGBToColor(0, 255, 0);
    int atInside = -1, atOutside = -1;
    dialogs->ExpectMessage(QStringLiteral("Confirm cancel scan?"), mrYes);
    DuringTrace([&] {
        atInside = CountAround(form->Image1->GetCanvas(), inside, green);
        atOutside = CountAround(form->Image1->GetCanvas(), outside, green);
        form->ScanCancelBtn->click();
    });
    Choose(EditChoice::NewStart, start.x(), start.y());
    ASSERT_TRUE(sawRunningTrace);
    EXPECT_GE(atOutside, 8);
    EXPECT_EQ(atInside, 0);
}

// ---- end to end: trace, spoil, repair ----

class PointEditingStory : public FormTest {};

TEST_F(PointEditingStory, SpoiltStretchIsReTracedBackToTheTruthAndNothingElseChanges)
{
    constexpr int width = 1600, height = 700;
    SyntheticChartOptions o = SyntheticChartOptions::ForType(SyntheticChartType::Thermogram).ScaledTo(width, height);
    const double spanPixels = o.PixelsPerMinute * o.SpanMinutes;
    o.SpanMinutes = 2880;
    o.PixelsPerMinute = spanPixels / o.SpanMinutes;
    o.Slant = 0.012;
    o.InkColor = RGBToColor(185, 30, 40);
    o.Noise = 12;
    const SyntheticChart chart = RenderSyntheticChart(o);
    const int interval = 15;
    OnScreenSetup setup;
    setup.ImagePath = Path(QStringLiteral("chart.png"));
    setup.LineColor = 0;
    setup.MarksColor = 3;
    setup.Start = chart.LeftTime + std::ceil(0.02 * chart.SpanMinutes / interval) * interval * OneMinute;
    setup.End = chart.RightTime - std::floor(0.05 * chart.SpanMinutes / interval) * interval * OneMinute;
    CalibrateOnScreen(*form, *dialogs, chart, setup);
    if (HasFatalFailure()) return;

    form->ScanBtn->click();
    const QPoint click = RoundedPoint(chart.TrueInkPoint(setup.Start));
    ClickImage(*form, click.x(), click.y());
    ASSERT_GE(S().DataCount, 100);
    const Series traced = Series::Of(S());
    const double tolerance = 0.25 * chart.Options.ValueStep;

    // Spoil a stretch: several points moved far off the line, one at a time.
    const int first = S().DataCount / 3, last = first + 14;
    for (int i : {first + 2, first + 5, first + 6, first + 11}) {
        const TPoint p = S().DataPoints[size_t(i)];
        form->EditSinglePointMI->trigger();
        ClickImage(*form, p.X, p.Y);
        ASSERT_EQ(S().SelectedIdx, i);
        ClickImage(*form, p.X, p.Y + (p.Y > height / 2 ? -90 : 90));
        EXPECT_GT(std::fabs(S().DataValues[size_t(i)] - chart.TrueValueAt(S().DataTimes[size_t(i)])), 2 * tolerance)
            << i;
    }
    ExpectUnchangedOutside(traced, S(), first, last);

    // Re-trace it from a click on the true line.
    const Series spoilt = Series::Of(S());
    form->EditMultiplePointsMI->trigger();
    form->EditRG->Button(0)->click();
    ClickImage(*form, spoilt.Points[size_t(first)].X, spoilt.Points[size_t(first)].Y);
    form->EditRG->Button(1)->click();
    ClickImage(*form, spoilt.Points[size_t(last)].X, spoilt.Points[size_t(last)].Y);
    ASSERT_EQ(S().EditFirstIdx, first);
    ASSERT_EQ(S().EditLastIdx, last);
    const QPoint start = RoundedPoint(chart.TrueInkPoint(spoilt.Times[size_t(first)] - 12 * OneMinute));
    form->EditRG->Button(2)->click();
    ClickImage(*form, start.x(), start.y());
    EXPECT_FALSE(S().EditMode);
    EXPECT_FALSE(S().EditRescan);

    ExpectUnchangedOutside(spoilt, S(), first, last);
    ExpectUnchangedOutside(traced, S(), first, last);
    double worst = 0;
    for (int i = first; i <= last; ++i) {
        const size_t k = size_t(i);
        const double err = std::fabs(S().DataValues[k] - chart.TrueValueAt(S().DataTimes[k]));
        worst = std::max(worst, err);
        EXPECT_LE(err, tolerance) << "sample " << i << " at " << S().DataPoints[k].X << "," << S().DataPoints[k].Y;
        EXPECT_GE(S().DataTimes[k], S().StartTime + i * interval * OneMinute - 1e-9) << i;
    }
    RecordProperty("WorstError", std::to_string(worst));
    std::cout << "[ re-trace ] worst error " << worst << " (" << worst / chart.Options.ValueStep
              << " of a line spacing) over samples " << first << ".." << last << "\n";
}

} // namespace
