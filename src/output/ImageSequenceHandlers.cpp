// The spreadsheet view of the series, the test series, and the next chart of a sequence.
#include "shell/uVellum.h"

void TForm1::NextImageMIClick() {}
void TForm1::ShowSpreadsheetOutputMIClick() {}
void TForm1::Button1Click() {}
void TForm1::BitBtn1Click() {}
