// The dates panel: the four date-time fields and their "Done".
#include "calibration/DateEntry.h"
#include "shell/uVellum.h"

#include <QFrame>

void TForm1::LeftDateTimeEdtExit(TMaskEdit* field)
{
    TDateTime t = 0;
    if (!ReadDateField(field->Text(), t)) {
        Dialogs().MessageDlg(QStringLiteral("Invalid Date. Please re-enter"), TMsgDlgType::mtError, mbOK);
        field->SetFocusBack();
        return;
    }
    switch (field->Tag) {
    case 0: State.LeftTime = t; break;
    case 1: State.RightTime = t; break;
    case 2: State.StartTime = t; break;
    case 3: State.EndTime = t; break;
    default: break;
    }
}

void TForm1::DoneDatesBtnClick()
{
    const TUndoStep step = Checkpoint(QStringLiteral("Accept Dates"));
    // The dates are taken as the fields show them: a field left invalid, or never left at
    // all, must not let an older date go into the solve and the basic-data file.
    TMaskEdit* const fields[4] = {MaskEdit1, MaskEdit2, MaskEdit3, MaskEdit4};
    TDateTime shown[4] = {};
    for (int i = 0; i < 4; ++i) {
        if (!ReadDateField(fields[i]->Text(), shown[i])) {
            Dialogs().MessageDlg(QStringLiteral("Invalid Date. Please re-enter"), TMsgDlgType::mtError, mbOK);
            fields[i]->SetFocusBack();
            return;
        }
    }
    TChartState& s = State;
    s.LeftTime = shown[0];
    s.RightTime = shown[1];
    s.StartTime = shown[2];
    s.EndTime = shown[3];
    const QString failed = CheckDateOrder(s.LeftTime, s.RightTime, s.StartTime, s.EndTime);
    if (!failed.isEmpty()) {
        Dialogs().MessageDlg(failed, TMsgDlgType::mtError, mbOK);
        return;
    }
    Panel3->setEnabled(true);
    StringGrid1->setEnabled(true);
}
