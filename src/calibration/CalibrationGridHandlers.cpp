// The calibration grid: typed values, armed picks and recorded intersections.
#include "calibration/CalibrationGrid.h"
#include "platform/TextFormat.h"
#include "shell/uVellum.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace {

const QString kDone = QStringLiteral("done!");
const QString kLoadedDone = QStringLiteral("Done!");
const QString kProposed = QStringLiteral("proposed");

// Rows restored from elsewhere may arrive without their patch bitmaps.
void EnsurePatches(TBitMapSaved& e, bool labels)
{
    if (!e.MarkPatch) {
        auto patch = std::make_shared<TBitmap>();
        patch->SetSize(32, 32);
        e.MarkPatch = std::move(patch);
    }
    if (labels && !e.LeftLabelPatch) e.LeftLabelPatch = std::make_shared<const TBitmap>();
    if (labels && !e.RightLabelPatch) e.RightLabelPatch = std::make_shared<const TBitmap>();
}

} // namespace

void TForm1::StringGrid1EditingDone()
{
    const TUndoStep step = Checkpoint(QStringLiteral("Grid Value"));
    const int c = StringGrid1->EditCol();
    const int r = StringGrid1->EditRow();
    // Whatever the edit did, the "Value" cell ends up showing what is stored for its row.
    const auto showStored = [&] { StringGrid1->SetCells(kValueCol, r, StoredGridValueText(State, r)); };
    if (State.SkipEditCheck) {
        if (c == kValueCol) showStored();
        return;
    }
    const QString t = StringGrid1->Cells(c, r);
    if (t.isEmpty()) {
        Timer1->start();
        if (c == kValueCol) showStored();
        return;
    }
    if (c != kValueCol) return;

    switch (AcceptGridValue(State, r, t)) {
    case GridValueResult::Empty: Timer1->start(); break;
    case GridValueResult::NotANumber:
        Dialogs().MessageDlg(QStringLiteral("Input is not a valid number!"), TMsgDlgType::mtError, mbOK);
        Timer1->start();
        break;
    case GridValueResult::NotNextRow:
        Dialogs().MessageDlg(QStringLiteral("Rows are filled from the top: please type this value into row %1.")
                                 .arg(State.GridPointCount + 1),
                             TMsgDlgType::mtError, mbOK);
        break;
    case GridValueResult::Added: Label1->setText(QString::number(State.GridPointCount)); break;
    case GridValueResult::Replaced: break;
    }
    showStored();
}

void TForm1::StringGrid1Click()
{
    TChartState& s = State;
    const int c = StringGrid1->Col();
    const int r = StringGrid1->Row();
    s.SkipEditCheck = c > kValueCol;
    if (c <= kValueCol || r > s.GridPointCount) return;

    s.SelCol = c;
    s.SelRow = r;
    StringGrid1->SetCells(c, r, QStringLiteral("Select..."));
    s.PickLeft = c == kLeftCol;
    s.PickRight = c == kRightCol;
    s.GridCellSelected = true;
    Image1->setCursor(Qt::CrossCursor);

    ActionMsgPanel->show();
    CancelPtBtn->setText(QStringLiteral("Cancel Selection"));
    CancelPtBtn->show();
    for (QPushButton* b : {UndoBtn, EndTraceBtn, CancelTraceBtn}) b->hide();
    // A steady prompt while the pick is pending.
    Timer1->stop();
    BlinkerLbl->show();
    BlinkerLbl->setText(GridPickPrompt(StringGrid1->Cells(kValueCol, r), s.PickLeft ? s.LeftTime : s.RightTime));
}

void TForm1::StringGrid1KeyDown(int key, Qt::KeyboardModifiers)
{
    // Set before moving: moving the selection ends the edit, which reads the flag. Tab ends an
    // edit as Enter does, checked and stored; only Esc and Ctrl leave it unchecked.
    State.SkipEditCheck = key == VK_ESCAPE || key == VK_CONTROL;
    if (key == VK_RETURN || key == VK_TAB) {
        // Enter walks down the column being typed into; the last row keeps the selection.
        const int next = StringGrid1->Row() + 1;
        if (next < StringGrid1->RowCount()) StringGrid1->SetCurrent(StringGrid1->Col(), next);
    }
}

void TForm1::RecordGridPoint(int x, int y)
{
    TChartState& s = State;
    const int i = s.SelRow - 1;
    if (i < 0 || i >= s.GridPointCount || size_t(i) >= s.Rows.size()) return;
    TCalibrationRow& row = s.Rows[size_t(i)];
    // A pick made replaces the proposal for the same intersection.
    const bool right = s.PickRight && !s.PickLeft;
    if (s.PickLeft || s.PickRight)
        std::erase_if(s.Proposals, [&](const TProposedPick& p) { return p.Row == i && p.Right == right; });

    if (s.PickLeft) {
        row.Left = TPoint{x, y};
        row.LeftPicked = true;
        TBitMapSaved& e = row.LeftMark;
        EnsurePatches(e, true);
        if (e.Saved) {
            RestoreMarkPatch(Image1->GetCanvas(), e);
            RestoreLabelPatches(Image1->GetCanvas(), e);
        }
        SaveMarkPatch(Image1->GetCanvas(), e, x, y);
        e.X = x;
        e.Y = y;
        e.Saved = true;
        SaveLabelPatches(Image1->GetCanvas(), e, StringGrid1->Cells(kValueCol, s.SelRow), Image1->Picture().Width());
    } else if (s.PickRight) {
        row.Right = TPoint{x, y};
        row.RightPicked = true;
        TBitMapSaved& e = row.RightMark;
        EnsurePatches(e, false);
        if (e.Saved) RestoreMarkPatch(Image1->GetCanvas(), e);
        SaveMarkPatch(Image1->GetCanvas(), e, x, y);
        e.X = x;
        e.Y = y;
        e.Saved = true;
    }
    if (s.PickLeft || s.PickRight) ShowGridRowStatus(s.SelRow);

    if (GridRowsComplete(s)) {
        s.GridComplete = true;
        DoneGridBtn->setEnabled(true);
        ShowControlPointsMI->setEnabled(true);
    }

    s.GridCellSelected = false;
    Image1->unsetCursor();
}

void TForm1::ShowGridRowStatus(int r, GridCaptions captions)
{
    const TChartState& s = State;
    const bool used = r >= 1 && r <= s.GridPointCount && size_t(r - 1) < s.Rows.size();
    const TCalibrationRow* row = used ? &s.Rows[size_t(r - 1)] : nullptr;
    const QString& done = captions == GridCaptions::Loaded ? kLoadedDone : kDone;
    const auto proposed = [&](bool right) {
        return row && std::any_of(s.Proposals.begin(), s.Proposals.end(),
                                  [&](const TProposedPick& p) { return p.Row == r - 1 && p.Right == right; });
    };
    const auto status = [&](bool picked, bool right) {
        return picked ? done : proposed(right) ? kProposed : QStringLiteral("?");
    };
    StringGrid1->SetCells(kLeftCol, r, status(row && row->LeftPicked, false));
    StringGrid1->SetCells(kRightCol, r, status(row && row->RightPicked, true));
}

void TForm1::ShowCalibrationRows(GridCaptions captions)
{
    const TChartState& s = State;
    for (int r = 1; r < StringGrid1->RowCount(); ++r) {
        const bool used = r <= s.GridPointCount && size_t(r - 1) < s.Rows.size();
        // A loaded chart shows its values to one decimal, as they were written.
        const QString value = !used || captions == GridCaptions::Typed
                                  ? StoredGridValueText(s, r)
                                  : WindowFormat("%6.1f", double(s.Rows[size_t(r - 1)].Value));
        StringGrid1->SetCells(kValueCol, r, value);
        ShowGridRowStatus(r, captions);
    }
}
