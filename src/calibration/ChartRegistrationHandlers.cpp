// "Propose Picks" and "Accept Proposed Picks" under the grid: the chart on screen registered
// against the last one calibrated, its intersections proposed, and accepted as picks.
#include "calibration/CalibrationGrid.h"
#include "calibration/ChartRegistration.h"
#include "display/Overlays.h"
#include "shell/ClickDispatcher.h"
#include "shell/uVellum.h"
#include "window/ResidualsPanel.h"

#include <QAction>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

#include <algorithm>

// Settles on one reference chart, then hands it to ProposePicksFrom. Cancelling either dialog, or
// failing to read the chosen file, returns before the grid or its proposals are touched.
void TForm1::ProposePicksBtnClick()
{
    // Sharing ownership here keeps the chart alive while the dialogs are open, even if
    // LastCalibrated is replaced in the meantime.
    std::shared_ptr<const CalibratedChart> reference = LastCalibrated;
    if (reference) {
        const int answer = Dialogs().MessageDlg(
            QStringLiteral("Propose picks from the last chart calibrated, %1?\n(No: choose a basic-data file instead.)")
                .arg(QFileInfo(reference->ImagePath).fileName()),
            TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel);
        if (answer == mrCancel) return;
        // Only the local pointer is dropped, so LastCalibrated is still offered next time and the
        // file branch below runs.
        if (answer != mrYes) reference.reset();
    }
    if (!reference) {
        OpenDialog1.Filter = QStringLiteral("Tracewise Basic Data|*.WXD");
        if (!OpenDialog1.Execute()) return;
        auto fromFile = std::make_shared<CalibratedChart>();
        QString error;
        if (!ReadCalibratedChart(OpenDialog1.FileName, *fromFile, error)) {
            Dialogs().MessageDlg(error, TMsgDlgType::mtError, mbOK);
            return;
        }
        reference = std::move(fromFile);
    }
    ProposePicksFrom(*reference);
}

void TForm1::ProposePicksFrom(const CalibratedChart& reference)
{
    const TUndoStep step = Checkpoint(QStringLiteral("Propose Picks"));
    TChartState& s = State;
    if (!s.ImageLoaded) return;
    // Every check before anything changes: a refusal leaves the chart as it was.
    const ChartRegistration reg = RegisterChart(reference.Raster, reference.Rows, s.BareImage.Image());
    const GridProposals plan = ProposalsForGrid(s, reference.Rows, reg);
    if (!plan.Message.isEmpty()) {
        Dialogs().MessageDlg(plan.Message, TMsgDlgType::mtInformation, mbOK);
        return;
    }
    // NewRows goes in before the proposals are stored, because their row numbers count these rows.
    // Each write relies on AddGridRow having raised GridPointCount: on an empty grid the first
    // value lands in Rows[0], the second in Rows[1].
    for (const float value : plan.NewRows) {
        AddGridRow(s);
        s.Rows[size_t(s.GridPointCount - 1)].Value = value;
    }
    if (!plan.NewRows.empty()) {
        ShowCalibrationRows();
        Label1->setText(QString::number(s.GridPointCount));
    }
    // Replaces proposals left from an earlier run; the two sets are not merged.
    s.Proposals = plan.Proposals;
    double worst = 0;
    for (const TProposedPick& p : s.Proposals) worst = std::max(worst, p.Residual);
    ShowProposals();
    statusBar()->showMessage(QStringLiteral("%1 picks proposed from %2 (grids correlate %3; turned %4 degrees, "
                                            "scaled %5; largest residual %6 px)")
                                 .arg(s.Proposals.size())
                                 .arg(QFileInfo(reference.ImagePath).fileName())
                                 .arg(reg.Score, 0, 'f', 3)
                                 .arg(reg.Transform.RotationDegrees(), 0, 'f', 2)
                                 .arg(reg.Transform.Scale(), 0, 'f', 4)
                                 .arg(worst, 0, 'f', 1));
}

// Brings the display into line with State.Proposals, whether the list was just filled or just
// emptied, so callers must change the list first.
void TForm1::ShowProposals()
{
    // Grid rows are numbered from 1 here, while TProposedPick::Row counts from 0.
    for (int r = 1; r <= State.GridPointCount; ++r) ShowGridRowStatus(r);
    AcceptProposedBtn->setEnabled(!State.Proposals.empty());
    rubberBands_.Forget(); // the copy of the bare image takes them off
    const OverlayControls c = OverlayReadings();
    // A pick in progress ends only if the overlays were really drawn; otherwise
    // ControlPointsEndPick is not asked and both flags stay.
    if (RedisplayOverlays(Image1->GetCanvas(), State.BareImage.Image(), State, c) == RedisplayOutcome::Drawn &&
        ControlPointsEndPick(State, c))
        State.PickLeft = State.PickRight = false;
    if (ResidualsPanel && ResidualsPanel->isVisible()) RefreshResidualsPanel();
}

void TForm1::AcceptProposedBtnClick()
{
    const TUndoStep step = Checkpoint(QStringLiteral("Accept Proposed Picks"));
    TChartState& s = State;
    if (s.Proposals.empty()) return;
    // ShowProposals must see an empty list while the loop below still needs the entries, hence the
    // move to a local first.
    const std::vector<TProposedPick> proposals = std::move(s.Proposals);
    s.Proposals.clear();
    ShowProposals(); // the proposed marks off the display
    // Each as a click on it would record it: the pick, its marker, its diagnostic line.
    for (const TProposedPick& p : proposals) {
        // Rows outside the grid are skipped: with five grid rows, 0 to 4 pass, and Row 4 becomes
        // SelRow 5.
        if (p.Row < 0 || p.Row >= s.GridPointCount) continue;
        s.SelRow = p.Row + 1;
        s.SelCol = p.Right ? kRightCol : kLeftCol;
        s.PickLeft = !p.Right;
        s.PickRight = p.Right;
        s.GridCellSelected = true;
        // Receives the coordinates alone, so the selected cell and the pick flags must be set
        // beforehand.
        RecordGridPoint(p.At.X, p.At.Y);
        WriteDiagnostic(GridPickLine(!p.Right, p.At.X, p.At.Y, s.SpanMinutes));
        DrawCrossMarker(Image1->GetCanvas(), OverlayReadings(), p.At.X, p.At.Y, s.PickLeft);
        // Cleared only after the marker is drawn, since DrawCrossMarker is passed PickLeft to tell
        // the sides apart.
        s.PickLeft = s.PickRight = false;
    }
    s.GridCellSelected = false;
    AcceptProposedBtn->setEnabled(false);
    // The refresh inside ShowProposals ran before these picks were recorded, so the panel needs
    // another.
    if (ResidualsPanel && ResidualsPanel->isVisible()) RefreshResidualsPanel();
}
