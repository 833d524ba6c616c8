#pragma once
// A synthetic chart loaded into the window and solved there as the operator does it: rows typed
// and picked (Ctrl, no snapping) at the chart's true intersections, each optionally moved by a
// few pixels, then the grid's "Done". What the residual tests start from.
#include "SyntheticChart.h"
#include "WindowCalibration.h"

#include <QPointF>
#include <QString>

#include <vector>

class TForm1;
class ScriptedDialogs;

/// A chart of `type` at 1600 × 700 with value lines rising by `slant` per pixel.
SyntheticChart RenderSolvableChart(SyntheticChartType type, double slant = 0.0);

/// The rows of the value lines `lines` (0 is the top line), in that order.
WindowCalibration CalibrationOf(const SyntheticChart& chart, const std::vector<int>& lines);

/// Saves the chart as `imagePath`, loads it, calibrates `c` and presses "Done"; fails the test
/// (fatally) when the solve does not go through.
void SolveInWindow(TForm1& form, ScriptedDialogs& dialogs, const SyntheticChart& chart, const QString& imagePath,
                   const WindowCalibration& c);
