// Hand tracing: vertices clicked along the ink, undone, moved and ended.
#include "shell/uVellum.h"

void TForm1::TraceByHandMIClick() {}
void TForm1::EditHandTracePointMIClick() {}
void TForm1::EditHandTraceBtnClick() {}
void TForm1::UndoBtnClick() {}
void TForm1::EndTraceBtnClick() {}
void TForm1::CancelTraceBtnClick() {}
void TForm1::HandTraceClick() {}
void TForm1::HandPointEditClick() {}
