// Approving and saving the series into the data file.
#include "shell/uVellum.h"

void TForm1::ApproveBtnClick() {}
