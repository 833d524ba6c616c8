#pragma once
// Calibration rows for tests that set a chart state up by hand.
#include "state/ChartState.h"

/// A row with both intersections picked.
inline TCalibrationRow PickedRow(float value, int leftX, int leftY, int rightX, int rightY)
{
    TCalibrationRow r;
    r.Value = value;
    r.Left = TPoint{leftX, leftY};
    r.Right = TPoint{rightX, rightY};
    r.LeftPicked = r.RightPicked = true;
    return r;
}
