// Handlers bound to their controls whose work arrives with later subsystems.
// Each moves to its subsystem's handler file when it is built.
#include "shell/uVellum.h"

void TForm1::ScanBtnClick() {}
void TForm1::ScanCancelBtnClick() {}
void TForm1::TraceByHandMIClick() {}
void TForm1::EditHandTracePointMIClick() {}
void TForm1::EditHandTraceBtnClick() {}
void TForm1::UndoBtnClick() {}
void TForm1::EndTraceBtnClick() {}
void TForm1::CancelTraceBtnClick() {}
void TForm1::CancelPtBtnClick() {}

// Click steps the image dispatcher already routes to.
void TForm1::MovePointClick() {}
void TForm1::HandPointEditClick() {}
void TForm1::HandTraceClick() {}
void TForm1::EditPointClick() {}
void TForm1::StartTrace() {}

void TForm1::EditSinglePointMIClick() {}
void TForm1::EditBtnClick() {}
void TForm1::EditRGClick() {}
void TForm1::CancelBtnClick() {}
void TForm1::DoneBtnClick() {}

void TForm1::ApproveBtnClick() {}
void TForm1::LoadSavedBtnClick() {}
void TForm1::NextImageMIClick() {}
void TForm1::ShowSpreadsheetOutputMIClick() {}
void TForm1::Button1Click() {}
void TForm1::BitBtn1Click() {}
