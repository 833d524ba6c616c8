// The spreadsheet view of the series, the test series, and the next chart of a sequence.
#include "shell/uVellum.h"

void TForm1::NextImageMIClick()
{
    if (EndTraceFirst([this] { NextImageMIClick(); })) return;
}
void TForm1::ShowSpreadsheetOutputMIClick() {}
void TForm1::Button1Click() {}
void TForm1::BitBtn1Click() {}
