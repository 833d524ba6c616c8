// Scan control: arming, cancelling and running the automatic trace.
#include "shell/uVellum.h"

void TForm1::ScanBtnClick() {}
void TForm1::ScanCancelBtnClick() {}
void TForm1::StartTrace() {}
