// Editing series points: moving one, re-tracing a stretch.
#include "shell/uVellum.h"

void TForm1::EditSinglePointMIClick() {}
void TForm1::EditBtnClick() {}
void TForm1::EditRGClick() {}
void TForm1::CancelBtnClick() {}
void TForm1::DoneBtnClick() {}
void TForm1::MovePointClick() {}
void TForm1::EditPointClick() {}
