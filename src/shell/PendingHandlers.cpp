// Handlers bound to their controls whose work arrives with later subsystems.
// Each moves to its subsystem's handler file when it is built.
#include "shell/uVellum.h"

void TForm1::Image1Click() {}
void TForm1::Image1MouseDown(int, int, Qt::KeyboardModifiers) {}
void TForm1::Image1MouseMove(int, int) {}

void TForm1::RotateLeftMIClick() {}
void TForm1::RotateRightMIClick() {}
void TForm1::ZoomOutMIClick() {}
void TForm1::ScrollLeftBtnClick() {}
void TForm1::ScrollRightBtn1Click() {}
void TForm1::Timer1Timer() {}
void TForm1::ReDisplayImageMIClick() {}
void TForm1::BareImgMIClick() {}
void TForm1::ShowHandTraceMIClick() {}
void TForm1::ShowControlPointsMIClick() {}
void TForm1::ShowDataPointsMIClick() {}
void TForm1::GridOverlayVisibleMIClick() {}
void TForm1::GridSettingsMIClick() {}
void TForm1::BGColorImageClick(TImageView*) {}
void TForm1::LineColorRGClick() {}
void TForm1::ChartTypeRGClick() {}

void TForm1::LeftDateTimeEdtExit(TMaskEdit*) {}
void TForm1::DoneDatesBtnClick() {}
void TForm1::StringGrid1Click() {}
void TForm1::StringGrid1EditingDone() {}
void TForm1::StringGrid1KeyDown(int, Qt::KeyboardModifiers) {}
void TForm1::StringGrid1MouseDown(int, int, Qt::KeyboardModifiers) {}
void TForm1::DoneGridBtnClick() {}

void TForm1::ScanBtnClick() {}
void TForm1::ScanCancelBtnClick() {}
void TForm1::TraceByHandMIClick() {}
void TForm1::EditHandTracePointMIClick() {}
void TForm1::EditHandTraceBtnClick() {}
void TForm1::UndoBtnClick() {}
void TForm1::EndTraceBtnClick() {}
void TForm1::CancelTraceBtnClick() {}
void TForm1::CancelPtBtnClick() {}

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
