// A click on the chart image, dispatched by mode.
#include "shell/ClickDispatcher.h"

#include "platform/TextFormat.h"
#include "shell/uVellum.h"
#include "trace/ColorSampling.h"

#include <QFrame>
#include <QPushButton>


ClickCase ChooseClickCase(const TChartState& s)
{
    const bool anyMode = s.ScanArmed || s.PickLeft || s.PickRight || s.EditMode || s.EditRescan || s.HandTracing ||
                         s.MovePoint || s.HandPointEdit || s.ColorPickTarget >= 0;
    if (!anyMode) return ClickCase::None;
    if (s.MovePoint && (s.MovePointStage == 1 || s.MovePointStage == 2)) return ClickCase::MovePoint;
    if (s.HandPointEdit) return ClickCase::HandPointEdit;
    if (s.ColorPickTarget >= 0) return ClickCase::ColorSample;
    if (s.HandTracing) return ClickCase::HandTrace;
    if (s.PickLeft || s.PickRight) return ClickCase::GridPick;
    if (s.EditMode) return ClickCase::EditPoint;
    // A point move in no known stage is not a reason to start a trace.
    if (s.ScanArmed || s.EditRescan) return ClickCase::StartTrace;
    return ClickCase::None;
}

std::string GridPickLine(bool left, int x, int y, double spanMinutes)
{
    if (left) return "Left : " + FormatInt(x, 5) + FormatInt(y, 5) + "  0.0";
    return "Right: " + FormatInt(x, 5) + FormatInt(y, 5) + FormatFixed(spanMinutes, 5, 1);
}

void TForm1::Image1MouseDown(int x, int y, Qt::KeyboardModifiers shift)
{
    // The press of a click that will be ignored must not change the running one's input.
    if (clickRunning_) return;
    State.CtrlDown = shift.testFlag(Qt::ControlModifier);
    // The pixel under the pointer now: a wheel scroll since the last move shifted the image
    // under a resting pointer without a move event.
    State.MouseX = x;
    State.MouseY = y;
}

void TForm1::Image1Click()
{
    // The automatic trace runs in here and lets the event loop run: a click meanwhile is ignored.
    if (clickRunning_) return;
    clickRunning_ = true;
    const struct Release {
        bool& flag;
        ~Release() { flag = false; }
    } release{clickRunning_};
    const int x = State.MouseX, y = State.MouseY;
    switch (ChooseClickCase(State)) {
    case ClickCase::None: break;
    case ClickCase::MovePoint: MovePointClick(); break;
    case ClickCase::HandPointEdit: HandPointEditClick(); break;
    case ClickCase::ColorSample: SampleColorClick(x, y); break;
    case ClickCase::HandTrace: HandTraceClick(); break;
    case ClickCase::GridPick: GridPickClick(x, y); break;
    case ClickCase::EditPoint: EditPointClick(); break;
    case ClickCase::StartTrace: StartTrace(); break;
    }
    // The click may have ended the pick, scrolled the image or drawn where the pointer rests.
    UpdateMagnifier();
}

void TForm1::SampleColorClick(int x, int y)
{
    const TUndoStep step = Checkpoint(QStringLiteral("Color Sample"));
    TChartState& s = State;
    const Canvas& display = Image1->GetCanvas();
    switch (s.ColorPickTarget) {
    case 0:
        s.BackColor = SampleMeanColor(display, x, y);
        PaintSwatch(BGColorImage, s.BackColor);
        BGColorImage->show();
        break;
    case 1:
        s.GridColor = display.Pixels(x, y);
        PaintSwatch(GridColorImage, s.GridColor);
        GridColorImage->show();
        break;
    case 2:
        s.TraceColor = s.CtrlDown ? display.Pixels(x, y) : SampleInkColor(display, s.BackColor, s.GridColor, x, y);
        PaintSwatch(LineColorImage, s.TraceColor);
        LineColorImage->show();
        break;
    default: break;
    }
    ColorSampled(s.ColorPickTarget);
    ActionMsgPanel->hide();
    s.ColorPickTarget = -1;
}

void TForm1::GridPickClick(int x, int y)
{
    const TUndoStep step = Checkpoint(QStringLiteral("Pick"));
    TChartState& s = State;
    if (!s.GridCellSelected) {
        Dialogs().MessageDlg(QStringLiteral("Please select first a cell on the grid"), TMsgDlgType::mtError, mbOK);
        return;
    }
    TPoint p{x, y};
    if (!s.CtrlDown) {
        p = FindInkCenter(Image1->GetCanvas(), s.BackColor, x, y, QStringLiteral("pixels.csv"), [this] {
            PaintSwatch(BGColorImage, State.BackColor);
            PaintSwatch(GridColorImage, State.GridColor);
        });
    }
    const bool left = s.PickLeft;
    RecordGridPoint(p.X, p.Y);
    WriteDiagnostic(GridPickLine(left, p.X, p.Y, s.SpanMinutes));
    DrawCrossMarker(Image1->GetCanvas(), OverlayReadings(), p.X, p.Y, s.PickLeft);
    // The marker is drawn: the pick is recorded.
    s.PickLeft = s.PickRight = false;
    CancelPtBtnClick();
}

// Hides the prompt of an armed grid pick; the pick itself stays armed.
void TForm1::CancelPtBtnClick()
{
    CancelPtBtn->hide();
    ActionMsgPanel->hide();
}
