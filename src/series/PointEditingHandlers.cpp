// Editing series points: moving one, re-tracing a stretch.
#include "calibration/ChartMapping.h"
#include "platform/NearestPoint.h"
#include "series/PointEditing.h"
#include "series/SeriesExtraction.h"
#include "shell/uVellum.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <optional>

namespace {

constexpr int kBlackEntry = 3; // of the colour table

void CircleAround(Canvas& display, TPoint p)
{
    display.Ellipse(p.X - 3, p.Y - 3, p.X + 3, p.Y + 3);
}

} // namespace

void TForm1::EditSinglePointMIClick()
{
    // A trace running inside a click owns the series until it ends.
    if (traceRunning_) return;
    TChartState& s = State;
    if (EditablePointCount(s) == 0) {
        Dialogs().MessageDlg(kNoPointsToEditMessage, TMsgDlgType::mtError, mbOK);
        return;
    }
    s.MovePoint = true;
    s.MovePointStage = 1;
    BlinkerLbl->setText(QStringLiteral("Select Point to Move"));
    ActionMsgPanel->show();
    // A point chosen on the series plot is the one to move.
    if (plotChosenPoint_ >= 0 && plotChosenPoint_ < EditablePointCount(s)) SelectPointToMove(plotChosenPoint_);
    plotChosenPoint_ = -1;
}

void TForm1::SelectPointToMove(int index)
{
    TChartState& s = State;
    s.SelectedIdx = index;
    Canvas& display = Image1->GetCanvas();
    display.Pen.Color = clBlack;
    CircleAround(display, s.DataPoints[size_t(s.SelectedIdx)]);
    s.MovePointStage = 2;
}

void TForm1::MovePointClick()
{
    TChartState& s = State;
    const int count = EditablePointCount(s);
    if (s.MovePointStage == 1) {
        // The series may have gone since the move was armed.
        if (count == 0) {
            s.MovePoint = false;
            ActionMsgPanel->hide();
            Dialogs().MessageDlg(kNoPointsToEditMessage, TMsgDlgType::mtError, mbOK);
            return;
        }
        SelectPointToMove(NearestPointIndex(s.DataPoints, count, s.MouseX, s.MouseY));
        return;
    }
    const TUndoStep step = Checkpoint(QStringLiteral("Move Point"));
    s.MovePoint = false;
    ActionMsgPanel->hide();
    if (s.SelectedIdx < 0 || s.SelectedIdx >= count) return;
    const size_t i = size_t(s.SelectedIdx);
    s.DataPoints[i] = TPoint{s.MouseX, s.MouseY};
    // The plain reading of the pixel: a pluviogram's siphon offsets are not added back.
    s.DataValues[i] = PixelValue(s, s.MouseX, s.MouseY);
    if (i >= s.DataSources.size()) s.DataSources.resize(i + 1, PointSource::AutoTrace);
    s.DataSources[i] = PointSource::Moved;
    ShowDataPointsMI->setChecked(true);
    Redisplay();
}

void TForm1::EditBtnClick()
{
    if (traceRunning_) return;
    TChartState& s = State;
    EditPanel->show();
    s.EditMode = true;
    s.EditFirstSet = s.EditLastSet = s.EditStartSet = false;
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    Label7->show();
    EditRG->SetItemCaption(0, QStringLiteral("First Point: "));
    EditRG->SetItemCaption(1, QStringLiteral("Last Point: "));
    EditRG->SetItemIndex(-1);
}

void TForm1::EditRGClick()
{
    ActionMsgPanel->show();
    ScanCancelBtn->show();
    UndoBtn->hide();
    EndTraceBtn->hide();
    Timer1->start();
    State.ScanCancel = false;
}

void TForm1::EditPointClick()
{
    TChartState& s = State;
    const EditChoice choice = EditChoiceOf(EditRG->ItemIndex());
    if (choice == EditChoice::None) return;
    const int count = EditablePointCount(s);
    if (count == 0) {
        Dialogs().MessageDlg(kNoPointsToEditMessage, TMsgDlgType::mtError, mbOK);
        return;
    }
    // The click that completes the three choices re-traces the stretch: one step with it.
    std::optional<TUndoStep> step;
    if ((choice == EditChoice::FirstPoint || s.EditFirstSet) && (choice == EditChoice::LastPoint || s.EditLastSet) &&
        (choice == EditChoice::NewStart || s.EditStartSet))
        step.emplace(this, QStringLiteral("Re-Trace"));
    Canvas& display = Image1->GetCanvas();
    const TColor black = s.ColorTable[kBlackEntry].ToColor();
    switch (choice) {
    case EditChoice::FirstPoint: {
        const int i = NearestPointIndex(s.DataPoints, count, s.MouseX, s.MouseY);
        s.EditFirstIdx = i;
        s.TraceTime = s.DataTimes[size_t(i)];
        s.NextTime = s.TraceTime;
        EditRG->SetItemCaption(0, EditPointCaption(choice, i, s.DataTimes[size_t(i)]));
        s.EditFirstSet = true;
        display.Pen.Color = black;
        CircleAround(display, s.DataPoints[size_t(i)]);
        break;
    }
    case EditChoice::LastPoint: {
        const int i = NearestPointIndex(s.DataPoints, count, s.MouseX, s.MouseY);
        const int x = s.DataPoints[size_t(i)].X;
        // A refused point leaves the last point chosen before it in force.
        if (x <= s.StartX) {
            Dialogs().MessageDlg(kEditEndLeftOfStartMessage, TMsgDlgType::mtError, mbOK);
            return;
        }
        s.EditLastIdx = i;
        s.EndX = x;
        EditRG->SetItemCaption(1, EditPointCaption(choice, i, s.DataTimes[size_t(i)]));
        s.EditLastSet = true;
        display.Pen.Color = black;
        CircleAround(display, s.DataPoints[size_t(i)]);
        break;
    }
    case EditChoice::NewStart:
        // A start at or beyond the chosen end would re-trace nothing.
        if (s.EditLastSet && s.MouseX >= s.EndX) {
            Dialogs().MessageDlg(kEditEndLeftOfStartMessage, TMsgDlgType::mtError, mbOK);
            return;
        }
        BareImgMIClick();
        s.StartX = s.SearchX = s.MouseX;
        s.StartY = s.SearchY = s.MouseY;
        s.EditStartSet = true;
        break;
    case EditChoice::None: return;
    }
    if (s.EditFirstSet && s.EditLastSet && s.EditStartSet) {
        // Decided once both ends are known: the first point may be chosen after the start.
        s.FollowMode = ReTraceFollowMode(s, s.EditFirstIdx, s.StartY, s.FollowMode);
        ProgressBar1->setValue(0);
        DoneBtnClick();
    }
}

void TForm1::DoneBtnClick()
{
    TChartState& s = State;
    if (traceRunning_ || !(s.EditFirstSet && s.EditLastSet && s.EditStartSet)) return;
    const TUndoStep step = Checkpoint(QStringLiteral("Re-Trace"));
    s.EditRescan = true;
    s.EditMode = false;
    // The follower reads the display: the circles of choices made after the start was chosen
    // must not lie on its way.
    BareImgMIClick();
    DrawDataPoints();
    EditPanel->hide();
    StartTrace();
    // Also when the trace could not start: the next click must not take it for a re-trace.
    s.EditRescan = false;
}

void TForm1::CancelBtnClick()
{
    TChartState& s = State;
    // A re-trace under way keeps replacing points until it ends; only "Cancel Scan" stops it.
    if (!traceRunning_) s.EditRescan = false;
    s.EditMode = false;
    EditPanel->hide();
    ProgressBar1->hide();
    if (traceRunning_) return;
    // The prompt and its "Cancel Scan" belonged to the edit just given up.
    ActionMsgPanel->hide();
    Timer1->stop();
}
