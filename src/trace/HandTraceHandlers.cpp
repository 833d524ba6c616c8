// Hand tracing: vertices clicked along the ink, undone, moved and ended.
#include "display/Overlays.h"
#include "shell/uVellum.h"
#include "trace/HandTrace.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <optional>

#include <algorithm>

namespace {

// The pen of a new segment: the current line colour, or the trace's own colour while the
// choice reads "?" (which names no colour).
TColor SegmentColor(const TChartState& s, int lineChoice)
{
    return lineChoice >= 0 && lineChoice < 4 ? s.ColorTable[size_t(lineChoice)].ToColor() : s.HandPenColor;
}

} // namespace

void TForm1::TraceByHandMIClick()
{
    rubberBands_.Forget();
    CopyBareImage(Image1->GetCanvas(), State.BareImage.Image());
    ReTraceBtnClick();
    State.TimeReadout = false;
}

void TForm1::ReTraceBtnClick()
{
    TChartState& s = State;
    const int line = LineColorRG->ItemIndex();
    if (line < 0 || line >= 4) {
        Dialogs().MessageDlg(QStringLiteral("Error: Please choose a color different from '?'"), TMsgDlgType::mtError,
                             mbOK);
        return;
    }
    s.HandPenColor = s.MarkColors[size_t(line)];
    Canvas& display = Image1->GetCanvas();
    display.Pen.Width = 3;
    display.Pen.Color = s.HandPenColor;
    BlinkerLbl->setText(QStringLiteral("Hand-Tracing Line..."));
    UndoBtn->show();
    EndTraceBtn->show();
    CancelTraceBtn->show();
    s.HandTracing = true;
    s.HandTraceFirst = true;
    ScanBtn->setEnabled(false);
    ActionMsgPanel->show();
    Timer1->start();
}

void TForm1::HandTraceClick()
{
    const TUndoStep step = Checkpoint(QStringLiteral("Hand Trace Point"));
    TChartState& s = State;
    const TPoint p{s.MouseX, s.MouseY};
    const TPoint from = s.LastHandPoint;
    Canvas& display = Image1->GetCanvas();
    // Off before the segment is drawn where the band lay.
    HideRubberBands();
    switch (HandTraceStep(s, p)) {
    case HandClick::FirstVertex: display.MoveTo(p.X, p.Y); break;
    case HandClick::Ends:
        EndTraceBtnClick();
        display.Pen.Mode = TPenMode::pmCopy;
        break;
    case HandClick::AddsVertex:
        display.MoveTo(from.X, from.Y);
        display.Pen.Color = SegmentColor(s, LineColorRG->ItemIndex());
        display.Pen.Mode = TPenMode::pmCopy;
        display.Pen.Width = 3;
        display.LineTo(p.X, p.Y);
        ScrollBox1->horizontalScrollBar()->setValue(HandTraceScrollTarget(Image1->ToView(QPoint(s.MouseX, 0)).x()));
        break;
    }
}

void TForm1::UndoBtnClick()
{
    const TUndoStep step = Checkpoint(QStringLiteral("Hand Trace Undo"));
    UndoHandVertex(State);
    Redisplay();
}

void TForm1::CancelTraceBtnClick()
{
    if (Dialogs().MessageDlg(QStringLiteral("Cancel Hand Trace?"), TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    TChartState& s = State;
    HideRubberBands();
    s.HandCount = 0;
    s.HandPoints.clear();
    UndoBtn->hide();
    EndTraceBtn->hide();
    s.HandTracing = false;
    CancelTraceBtn->hide();
    ActionMsgPanel->hide();
    Timer1->stop();
    Redisplay();
}

void TForm1::EditHandTraceBtnClick()
{
    TChartState& s = State;
    Canvas& display = Image1->GetCanvas();
    display.Pen = TPen{clBlack, 2, TPenMode::pmCopy};
    display.Brush = TBrush{clWhite, TBrushStyle::bsSolid};
    const int count = std::min<int>(s.HandCount, int(s.HandPoints.size()));
    for (int i = 0; i < count; ++i) {
        const TPoint p = s.HandPoints[size_t(i)];
        display.Rectangle(p.X - 4, p.Y - 4, p.X + 4, p.Y + 4);
    }
    if (count < 1) return;
    s.HandPointEdit = true;
    s.FirstPass = true;
    s.SelectedIdx = -1;
}

void TForm1::HandPointEditClick()
{
    TChartState& s = State;
    // Choosing the vertex is half of the move; the click that places it is the step.
    std::optional<TUndoStep> step;
    if (!s.FirstPass) step.emplace(this, QStringLiteral("Move Vertex"));
    const TPoint p{s.MouseX, s.MouseY};
    Canvas& display = Image1->GetCanvas();
    HideRubberBands();
    if (s.FirstPass) {
        if (!SelectHandVertex(s, p)) return;
        const TPoint v = s.HandPoints[size_t(s.SelectedIdx)];
        display.Pen.Color = clBlack;
        display.Pen.Mode = TPenMode::pmCopy;
        display.Brush = TBrush{clBlack, TBrushStyle::bsSolid};
        display.Rectangle(v.X - 3, v.Y - 3, v.X + 3, v.Y + 3);
        return;
    }
    if (!PlaceHandVertex(s, p)) return;
    ShowHandTraceMI->setChecked(true);
    display.Brush.Color = clWhite;
    display.Pen.Color = SegmentColor(s, LineColorRG->ItemIndex());
    Redisplay();
    display.Pen.Mode = TPenMode::pmCopy;
    ShowDataPointsMI->setChecked(true);
    // Without a calibration there are no time lines to cross.
    if (s.GridComplete) ComputeSeries();
    Redisplay();
}
