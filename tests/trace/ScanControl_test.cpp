// "Scan", the start click, "Cancel Scan" and what else the operator may do while a trace runs,
// in the window, on a small synthetic barogram whose calibration is taken from its truth.
#include "ArcGlobalsGuard.h"
#include "FormActions.h"
#include "FormFixture.h"
#include "OnScreenCalibration.h"
#include "ScanReadyForm.h"
#include "SyntheticChart.h"
#include "calibration/TimeArc.h"
#include "shell/WindowTraceHost.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

// The tests share one pattern: arm with the scan button, queue any dialog answers, then click the
// image. That click runs the whole trace before it returns, so results are checked straight after
// it. An action given to DuringTrace has to be registered before the click, because it runs inside
// it.
class ScanControlTest : public ScanReadyFormTest {
protected:
    // Worked out at each call from the current start time, so it follows the calibration, and
    // rounded because a click lands on a whole pixel.
    QPoint StartPoint() const { return RoundedPoint(chart.TrueInkPoint(S_const().StartTime)); }
    const TChartState& S_const() const { return form->State; }

    // A series the operator already has.
    void GiveSeries()
    {
        // The count and the three lists must agree. The values are easy to recognise, so a later
        // check of point {1, 2} or value 9 tells whether this series survived.
        S().DataCount = 3;
        S().DataPoints = {TPoint{1, 2}, TPoint{3, 4}, TPoint{5, 6}};
        S().DataTimes = {1.0, 2.0, 3.0};
        S().DataValues = {7.0f, 8.0f, 9.0f};
    }
};

TEST_F(ScanControlTest, ScanArmsTheTraceAndShowsItsControls)
{
    // The panel is shown and the bar moved to 40 first, so that hidden and 0 afterwards can only
    // be the work of the click.
    form->TimePanel->show();
    form->ProgressBar1->setValue(40);
    form->ScanBtn->click();
    EXPECT_TRUE(S().ScanArmed);
    EXPECT_FALSE(S().TimeReadout);
    EXPECT_FALSE(S().ScanCancel);
    EXPECT_EQ(form->ProgressBar1->value(), 0);
    EXPECT_FALSE(form->TimePanel->isVisibleTo(form.get()));
    // isVisibleTo asks whether a widget would show if the form did, so the result does not depend
    // on the window being on screen.
    for (QWidget* w : {static_cast<QWidget*>(form->ProgressBar1), static_cast<QWidget*>(form->Label7),
                       static_cast<QWidget*>(form->ActionMsgPanel), static_cast<QWidget*>(form->ScanCancelBtn)})
        EXPECT_TRUE(w->isVisibleTo(form.get())) << w->objectName().toStdString();
    for (QWidget* w : {form->UndoBtn, form->EndTraceBtn, form->CancelPtBtn})
        EXPECT_FALSE(w->isVisibleTo(form.get())) << w->objectName().toStdString();
    EXPECT_EQ(form->BlinkerLbl->text(), QStringLiteral("Scanning Line..."));
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_TRUE(form->ShowHandTraceMI->isChecked());
    EXPECT_FALSE(form->ShowDataPointsMI->isChecked()); // the original image is shown
}

TEST_F(ScanControlTest, ScanDuringSeriesRecalculationOnlyResetsProgressAndTimePanel)
{
    // With this flag set the handler clears the bar and the time panel but stops short of arming.
    S().SeriesRecalc = true;
    form->TimePanel->show();
    form->ProgressBar1->setValue(40);
    // The handler is called directly: click() would do nothing on a disabled button.
    form->ScanBtnClick();
    EXPECT_EQ(form->ProgressBar1->value(), 0);
    EXPECT_FALSE(form->TimePanel->isVisibleTo(form.get()));
    EXPECT_FALSE(S().ScanArmed);
    EXPECT_FALSE(form->ActionMsgPanel->isVisibleTo(form.get()));
}

TEST_F(ScanControlTest, ScanTwiceWhileArmedStaysArmed)
{
    form->ScanBtn->click();
    // No trace is running yet, so this second press meets only the armed state, unlike a press
    // made during a trace.
    form->ScanBtn->click();
    EXPECT_TRUE(S().ScanArmed);
    EXPECT_TRUE(form->ScanCancelBtn->isVisibleTo(form.get()));
}

TEST_F(ScanControlTest, ScanWithUnknownLineColourAndNoInkSampledIsRefused)
{
    form->LineColorRG->SetItemIndex(4);
    form->LineColorRG->OnClick(); // "?" holds white until ink is sampled
    // An answer has to be queued before the click, since the message comes up while the click is
    // still being handled.
    dialogs->ExpectMessage(kNoInkSampledMessage);
    form->ScanBtn->click();
    EXPECT_TRUE(dialogs->Done());
    EXPECT_FALSE(S().ScanArmed);
    EXPECT_FALSE(form->ActionMsgPanel->isVisibleTo(form.get()));
}

TEST_F(ScanControlTest, StartClickBeginsTheSeriesAtTheClickAndStartTime)
{
    // An old series is put in place so that the checks below show it replaced, not merely a first
    // one created.
    GiveSeries();
    form->ScanBtn->click();
    const QPoint p = StartPoint();
    ClickImage(*form, p.x(), p.y());
    const TChartState& s = S();
    // An assertion that stops the test, because the lines below index into the series.
    ASSERT_GE(s.DataCount, 2);
    EXPECT_EQ(s.DataPoints[0], (TPoint{p.x(), p.y()}));
    EXPECT_EQ(s.DataTimes[0], s.StartTime);
    // The click is rounded to a pixel, so the value read there may differ a little from the truth;
    // a quarter of a value step is allowed.
    EXPECT_NEAR(s.DataValues[0], chart.TrueValueAt(s.StartTime), 0.25 * chart.Options.ValueStep);
    EXPECT_EQ(s.StartX, p.x());
    // The trace runs to the last column of the image, not to the column of the end time.
    EXPECT_EQ(s.EndX, kWidth - 1);
    EXPECT_TRUE(s.TimeReadout);
    EXPECT_FALSE(s.ScanArmed);
    EXPECT_TRUE(form->TimePanel->isVisibleTo(form.get()));
    EXPECT_TRUE(form->ShowSpreadsheetOutputMI->isEnabled());
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_FALSE(form->ScanCancelBtn->isVisibleTo(form.get()));
    // The traced line in the mark colour (red) crosses every column between start and end.
    const QImage& shown = form->Image1->Picture().Image();
    // Half way through the chart's span, well away from the start click. Thirteen rows, six either
    // side of the true ink, leave room for rounding and for the trace lying slightly off centre.
    const QPoint mid = RoundedPoint(chart.TrueInkPointAtMinute(0.5 * chart.SpanMinutes));
    int marked = 0;
    for (int y = mid.y() - 6; y <= mid.y() + 6; ++y) marked += shown.pixel(mid.x(), y) == qRgb(255, 0, 0);
    EXPECT_GE(marked, 1);
}

TEST_F(ScanControlTest, NamedLineColourTracesItsPureColour)
{
    form->LineColorRG->SetItemIndex(0); // "Red"; a sampled colour is in TraceColor
    // A colour other than pure red is planted after the choice, so finding 255, 0, 0 later proves
    // the named colour replaced it.
    S().TraceColor = RGBToColor(25, 35, 190);
    form->ScanBtn->click();
    dialogs->ExpectMessage(kLostTraceMessage);
    ClickImage(*form, 200, 15); // blank paper: the trace is lost, the colour stays chosen
    EXPECT_EQ(S().TraceColor, RGBToColor(255, 0, 0));
    EXPECT_EQ(form->LineColorImage->GetCanvas().Pixels(7, 7), RGBToColor(255, 0, 0));
}

TEST_F(ScanControlTest, StartOnBlankPaperOrAnEdgeRowIsLostWithTheMessage)
{
    // MaxSteps is the most steps a trace may make before it is lost: one from blank paper at row
    // 15, none from the first or last row or from row 5.
    const struct {
        int X, Y;
        int MaxSteps;
    } cases[] = {{200, 15, 1}, {300, 0, 0}, {300, kHeight - 1, 0}, {400, 5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.X << "," << c.Y);
        // Each pass starts again from three points, so a count of at most 2 afterwards shows that
        // the old series was dropped even though the trace failed.
        GiveSeries();
        form->ScanBtn->click();
        dialogs->ExpectMessage(kLostTraceMessage);
        ClickImage(*form, c.X, c.Y);
        EXPECT_TRUE(dialogs->Done());
        EXPECT_EQ(dialogs->LastType, TMsgDlgType::mtError);
        EXPECT_FALSE(S().TimeReadout);
        EXPECT_FALSE(S().ScanArmed);
        EXPECT_FALSE(form->ActionMsgPanel->isVisibleTo(form.get()));
        EXPECT_FALSE(form->ScanCancelBtn->isVisibleTo(form.get()));
        EXPECT_FALSE(form->TimePanel->isVisibleTo(form.get()));
        EXPECT_LE(S().DataCount, 1 + c.MaxSteps); // the new series: its start, a sample a step
        const std::string log = TraceLogText();
        // The log holds 21 'H' marks for each window searched. With MaxSteps 0 at most 21 may
        // appear, with MaxSteps 1 at most 42.
        EXPECT_LE(std::count(log.begin(), log.end(), 'H'), 21 * (c.MaxSteps + 1));
    }
}

TEST_F(ScanControlTest, StartInTheLastColumnIsOneStepAndFinishes)
{
    form->ScanBtn->click();
    // Only the row is taken from the start time's ink; the column clicked is the last one, so no
    // further column is left to trace.
    const QPoint p = RoundedPoint(chart.TrueInkPoint(S().StartTime));
    ClickImage(*form, kWidth - 1, p.y());
    EXPECT_TRUE(S().TimeReadout);
    EXPECT_LE(S().DataCount, 2); // the start, and the last column's sample if one is due
    const std::string log = TraceLogText();
    EXPECT_EQ(std::count(log.begin(), log.end(), 'H'), 21); // one window
}

TEST_F(ScanControlTest, CancelAnsweredNoLetsTheTraceGoOn)
{
    form->ScanBtn->click();
    dialogs->ExpectMessage(QStringLiteral("Confirm cancel scan?"), mrNo);
    DuringTrace([this] { form->ScanCancelBtn->click(); });
    const QPoint p = StartPoint();
    ClickImage(*form, p.x(), p.y());
    // Without this check the test would pass even if the press had never happened during the
    // trace.
    EXPECT_TRUE(sawRunningTrace);
    EXPECT_TRUE(dialogs->Done());
    EXPECT_EQ(dialogs->LastType, TMsgDlgType::mtConfirmation);
    EXPECT_FALSE(S().ScanCancel);
    EXPECT_TRUE(S().TimeReadout);
}

TEST_F(ScanControlTest, CancelAnsweredYesEndsTheTraceKeepingWhatItHas)
{
    form->ScanBtn->click();
    // Rapid repeated presses: each asks, the trace ends once.
    dialogs->ExpectMessage(QStringLiteral("Confirm cancel scan?"), mrYes);
    // Two answers are queued because both presses ask, even though the first has already been
    // answered yes.
    dialogs->ExpectMessage(QStringLiteral("Confirm cancel scan?"), mrYes);
    DuringTrace([this] {
        form->ScanCancelBtn->click();
        // The second press goes straight to the handler, so it arrives whatever state the first
        // left the button in.
        form->ScanCancelBtnClick();
    });
    const QPoint p = StartPoint();
    ClickImage(*form, p.x(), p.y());
    EXPECT_TRUE(sawRunningTrace);
    EXPECT_TRUE(dialogs->Done());
    // The flag stays set after the trace has ended; arming again is what clears it.
    EXPECT_TRUE(S().ScanCancel);
    EXPECT_FALSE(S().TimeReadout);
    EXPECT_FALSE(S().ScanArmed);
    // Only the start sample is kept: the step that was interrupted adds none.
    EXPECT_EQ(S().DataCount, 1);
    EXPECT_EQ(form->ProgressBar1->value(), 0);
    EXPECT_FALSE(form->ProgressBar1->isVisibleTo(form.get()));
    EXPECT_FALSE(form->ActionMsgPanel->isVisibleTo(form.get()));
    EXPECT_FALSE(form->TimePanel->isVisibleTo(form.get()));
    // One step ran; its log is complete.
    const std::string log = TraceLogText();
    EXPECT_EQ(std::count(log.begin(), log.end(), 'H'), 21);
    EXPECT_EQ(log.substr(log.size() - 3), "\n\n\n");
}

TEST_F(ScanControlTest, CancelBeforeTheStartClickDisarmsAndKeepsTheSeries)
{
    GiveSeries();
    form->ScanBtn->click();
    dialogs->ExpectMessage(QStringLiteral("Confirm cancel scan?"), mrYes);
    form->ScanCancelBtn->click();
    EXPECT_FALSE(S().ScanArmed);
    EXPECT_FALSE(form->ProgressBar1->isVisibleTo(form.get()));
    const QPoint p = StartPoint();
    // Once disarmed, a click on the very point that would have started a trace must leave the
    // three old samples alone.
    ClickImage(*form, p.x(), p.y());
    EXPECT_EQ(S().DataCount, 3);
    EXPECT_EQ(S().DataValues[2], 9.0f);
    // The log is created when a trace starts, so its absence shows that none did.
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("Distances.csv"))));
}

TEST_F(ScanControlTest, UnwritableTraceLogRefusesTheStartAndChangesNothing)
{
    // A folder of that name cannot be opened as a file under any account, which makes the failure
    // dependable.
    ASSERT_TRUE(QDir(Folder()).mkdir(QStringLiteral("Distances.csv"))); // a folder where the file goes
    GiveSeries();
    form->ScanBtn->click();
    dialogs->ExpectMessagePrefix(QStringLiteral("./Distances.csv: "));
    const QPoint p = StartPoint();
    ClickImage(*form, p.x(), p.y());
    EXPECT_TRUE(dialogs->Done());
    EXPECT_EQ(dialogs->LastType, TMsgDlgType::mtError);
    // The old series is intact, so the log has to be opened before the series is cleared.
    // Reversing that order would lose the operator's data on a refused start.
    EXPECT_EQ(S().DataCount, 3);
    EXPECT_EQ(S().DataPoints[0], (TPoint{1, 2}));
    EXPECT_TRUE(S().ScanArmed); // still waiting for a start the operator can cancel
    EXPECT_FALSE(form->TraceRunning());
}

// Each of these, pressed while the trace runs, ends it first as a cancel would, then happens.
TEST_F(ScanControlTest, CloseWhileTracingEndsTheTraceThenCloses)
{
    form->ScanBtn->click();
    // The close arrives from inside the image click, so the form must outlive the handler that is
    // still running on it.
    DuringTrace([this] { form->close(); });
    const QPoint p = StartPoint();
    ClickImage(*form, p.x(), p.y());
    EXPECT_TRUE(sawRunningTrace);
    EXPECT_FALSE(form->TraceRunning());
    EXPECT_FALSE(S().TimeReadout);
    EXPECT_EQ(S().DataCount, 1);
    EXPECT_TRUE(form->isVisible()); // the close waits for the click to unwind
    const std::string log = TraceLogText();
    EXPECT_EQ(log.substr(log.size() - 3), "\n\n\n");
    // Delivers the close that was put off until the click had returned.
    QApplication::processEvents();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(ScanControlTest, LoadImageWhileTracingEndsTheTraceThenLoads)
{
    // 300 pixels wide, unlike the chart, so the picture's width alone tells which image is loaded.
    QImage other(300, 200, QImage::Format_RGB32);
    other.fill(Qt::white);
    const QString otherPath = WriteImage(other, QStringLiteral("other.png"));
    form->ScanBtn->click();
    DuringTrace([this] { form->LoadImgBtn->click(); });
    const QPoint p = StartPoint();
    ClickImage(*form, p.x(), p.y());
    EXPECT_TRUE(sawRunningTrace);
    EXPECT_FALSE(S().TimeReadout);
    EXPECT_EQ(S().DataCount, 1);
    EXPECT_EQ(form->Image1->Picture().Width(), kWidth); // not yet
    // The file is queued only now because the load must not ask for it until the trace has
    // unwound.
    dialogs->ExpectFile(otherPath);
    QApplication::processEvents();
    EXPECT_TRUE(dialogs->Done());
    EXPECT_EQ(form->Image1->Picture().Width(), 300);
    EXPECT_EQ(S().ImageFileName, otherPath);
}

TEST_F(ScanControlTest, LoadSavedWhileTracingEndsTheTraceFirst)
{
    form->ScanBtn->click();
    DuringTrace([this] { form->LoadSavedBtn->click(); });
    const QPoint p = StartPoint();
    ClickImage(*form, p.x(), p.y());
    EXPECT_TRUE(sawRunningTrace);
    EXPECT_FALSE(form->TraceRunning());
    EXPECT_FALSE(S().TimeReadout);
    EXPECT_EQ(S().DataCount, 1);
    // Only once the trace has ended does Load Saved ask for its file.
    dialogs->ExpectFile(std::nullopt);
    QApplication::processEvents();
    EXPECT_FALSE(form->TraceRunning());
    EXPECT_TRUE(dialogs->Done());
}

TEST_F(ScanControlTest, ScanWhileTracingEndsTheTraceThenArmsAgain)
{
    form->ScanBtn->click();
    DuringTrace([this] { form->ScanBtn->click(); });
    const QPoint p = StartPoint();
    ClickImage(*form, p.x(), p.y());
    EXPECT_TRUE(sawRunningTrace);
    EXPECT_EQ(S().DataCount, 1);
    // The trace has ended but the new scan is still waiting in the event queue; processing events
    // arms it.
    EXPECT_FALSE(S().ScanArmed);
    QApplication::processEvents();
    EXPECT_TRUE(S().ScanArmed);
    // Left set, this flag would carry the earlier cancel into the next trace.
    EXPECT_FALSE(S().ScanCancel);
    EXPECT_TRUE(form->ScanCancelBtn->isVisibleTo(form.get()));
    // And the next click traces the whole chart.
    ClickImage(*form, p.x(), p.y());
    EXPECT_TRUE(S().TimeReadout);
    // A cancelled trace leaves 1 sample, so more than 100 shows that this one ran on.
    EXPECT_GT(S().DataCount, 100);
}

TEST_F(ScanControlTest, ClickOnTheImageDuringTheTraceDoesNotStartAnother)
{
    form->ScanBtn->click();
    const QPoint p = StartPoint();
    // Fifty columns to the right of the start: had this click begun a trace of its own, StartX
    // would read p.x() + 50.
    DuringTrace([this, p] { ClickImage(*form, p.x() + 50, p.y()); });
    ClickImage(*form, p.x(), p.y());
    EXPECT_TRUE(sawRunningTrace);
    EXPECT_TRUE(S().TimeReadout);
    EXPECT_EQ(S().StartX, p.x());
    EXPECT_GT(S().DataCount, 100);
}

} // namespace
