// Resuming a chart from its basic-data file.
#include "shell/uVellum.h"

void TForm1::LoadSavedBtnClick()
{
    if (EndTraceFirst([this] { LoadSavedBtnClick(); })) return;
}
