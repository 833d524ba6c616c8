#pragma once
// What a click on the chart image does, decided from the mode fields alone.
#include "platform/Types.h"
#include "state/ChartState.h"

#include <string>

/// The click steps, in the order the modes are tested.
enum class ClickCase {
    None,
    MovePoint,     ///< move one series point
    HandPointEdit, ///< move one hand-trace vertex
    ColorSample,   ///< sample the paper, grid or ink colour
    HandTrace,     ///< add a hand-trace vertex
    GridPick,      ///< record a calibration intersection
    EditPoint,     ///< choose the points of a stretch to re-trace
    StartTrace,    ///< start the automatic trace (or a re-trace)
};

/// The first active mode wins when several are set.
ClickCase ChooseClickCase(const TChartState& s);

/// The diagnostic line of a recorded intersection: "Left :  x y  0.0" or "Right:  x y span".
std::string GridPickLine(bool left, int x, int y, double spanMinutes);
