// The series from a hand trace: extraction, the trace block of the basic-data file, drawing.
#include "shell/uVellum.h"

void TForm1::ComputeSeries() {}
bool TForm1::SaveHandTrace() { return false; }
void TForm1::DrawDataPoints() {}
