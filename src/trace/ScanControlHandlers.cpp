// Scan control: arming, cancelling and running the automatic trace.
#include "shell/WindowTraceHost.h"
#include "shell/uVellum.h"
#include "trace/FollowLine.h"
#include "trace/FollowState.h"
#include "trace/InkReference.h"
#include "trace/TraceChart.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {

const QString kTraceLogPath = QStringLiteral("./Distances.csv");
constexpr int kUnknownLineColor = 4; // the "?" item of "Line Color"

} // namespace

const QString kNoInkSampledMessage =
    QStringLiteral("Please pick the line colour on the chart first (click the \"Line\" swatch, then the ink),\n"
                   "or choose one of the named line colours.");

bool TForm1::EndTraceFirst(std::function<void()> then)
{
    if (!traceRunning_) return false;
    State.ScanCancel = true;
    afterTrace_.push_back(std::move(then));
    return true;
}

void TForm1::closeEvent(QCloseEvent* e)
{
    // The trace runs further down this very call stack: let it end, then close.
    if (EndTraceFirst([this] { close(); })) {
        e->ignore();
        return;
    }
    QMainWindow::closeEvent(e);
}

void TForm1::ScanBtnClick()
{
    if (EndTraceFirst([this] { ScanBtnClick(); })) return;
    TChartState& s = State;
    // White is what "?" holds until ink is sampled: a trace would follow the paper.
    if (!s.SeriesRecalc && LineColorRG->ItemIndex() == kUnknownLineColor && s.TraceColor == clWhite) {
        Dialogs().MessageDlg(kNoInkSampledMessage, TMsgDlgType::mtError, mbOK);
        return;
    }
    ProgressBar1->setValue(0);
    TimePanel->hide();
    if (s.SeriesRecalc) return;
    BareImgMIClick();
    s.ScanArmed = true;
    s.TimeReadout = false;
    ProgressBar1->show();
    Label7->show();
    ActionMsgPanel->show();
    Timer1->start();
    UndoBtn->hide();
    EndTraceBtn->hide();
    ScanCancelBtn->show();
    s.ScanCancel = false;
    BlinkerLbl->setText(QStringLiteral("Scanning Line..."));
    CancelPtBtn->hide();
    ShowHandTraceMI->setChecked(true);
    DrawHandTrace(Image1->GetCanvas(), s, OverlayReadings(), 1);
}

void TForm1::ScanCancelBtnClick()
{
    if (Dialogs().MessageDlg(QStringLiteral("Confirm cancel scan?"), TMsgDlgType::mtConfirmation, mbYes | mbNo) !=
        mrYes)
        return;
    TChartState& s = State;
    ScanCancelBtn->hide();
    s.ScanCancel = true;
    ActionMsgPanel->hide();
    Timer1->stop();
    Image1->unsetCursor();
    unsetCursor();
    // Cancelled before the start click: no trace is wanted, so the next click on the image
    // must not start one (it would throw away the series).
    if (!traceRunning_ && s.ScanArmed) {
        s.ScanArmed = false;
        ProgressBar1->hide();
        Label7->hide();
    }
}

void TForm1::StartTrace()
{
    if (traceRunning_) return;
    const TUndoStep step = Checkpoint(QStringLiteral("Scan"));
    TChartState& s = State;
    TFollowState f;
    // The log first: a trace that cannot write it leaves everything as it was.
    QString error;
    if (!f.Log.Open(kTraceLogPath, error)) {
        Dialogs().MessageDlg(error, TMsgDlgType::mtError, mbOK);
        return;
    }

    Image1->setCursor(Qt::WaitCursor);
    const TraceChoices choices{ChartTypeRG->ItemIndex(), LineColorRG->ItemIndex(), MarksColorRG->ItemIndex()};
    const InkReference ink = BeginTrace(f, s, choices, Image1->GetCanvas());
    PaintSwatch(LineColorImage, s.TraceColor);
    // Said before the trace runs, so the operator knows how the ink is told from the grid.
    if (ink.ByGeometry) Dialogs().MessageDlg(kInkLikeGridMessage, TMsgDlgType::mtInformation, mbOK);

    WindowTraceHost host(*this);
    traceRunning_ = true;
    FollowLine(f, s, host);
    traceRunning_ = false;
    ShowSiphonFalls();

    s.ScanArmed = false;
    s.EditRescan = false;
    f.Log.Close();
    DrawDataOverlay(Image1->GetCanvas(), s, OverlayReadings());
    ProgressBar1->hide();
    Label7->hide();
    ActionMsgPanel->hide();
    Timer1->stop();
    ScanCancelBtn->hide();
    Image1->unsetCursor();

    if (!afterTrace_.empty()) {
        // Run once this click has unwound completely.
        QTimer::singleShot(0, this, [this, pending = std::move(afterTrace_)] {
            for (const auto& action : pending) action();
        });
        afterTrace_.clear();
    }
}
