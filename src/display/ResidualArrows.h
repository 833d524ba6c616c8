#pragma once
// Calibration residuals on the display: from each pick an arrow towards where the solved
// calibration puts it, kResidualArrowScale times longer than the residual so that a pixel or
// two shows.
#include "calibration/CalibrationResiduals.h"
#include "platform/Canvas.h"

inline constexpr TColor kResidualArrowColor = RGBToColor(255, 0, 255);

/// Draws one arrow per pick whose scaled residual is long enough to see, in kResidualArrowColor;
/// the pen and its position are as they were before.
void DrawResidualArrows(Canvas& display, const CalibrationResiduals& r);
