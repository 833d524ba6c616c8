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
    const TChartState& s = State;
    const QString failed = CheckDateOrder(s.LeftTime, s.RightTime, s.StartTime, s.EndTime);
    if (!failed.isEmpty()) {
        Dialogs().MessageDlg(failed, TMsgDlgType::mtError, mbOK);
        return;
    }
    Panel3->setEnabled(true);
    StringGrid1->setEnabled(true);
}
