#pragma once
// Where the ink crosses a time line of a solved chart: what the operator clicks to start a trace,
// found without the operator.
#include "state/ChartState.h"
#include "trace/TraceHost.h"

#include <optional>

/// The pixel of the time line `t` on `raster` where the ink crosses it: along the line between
/// the lowest and the highest calibrated value (and a fifth of that span beyond each), the rows
/// whose pixel near the line is nearer `ink` than both `paper` and `grid`; of their runs, the
/// middle of the longest. Nothing when no pixel there classes as ink, or the line has no column.
std::optional<TPoint> FindInkOnTimeLine(const TChartState& s, int chartType, const TraceRaster& raster, TDateTime t,
                                        TColor ink, TColor paper, TColor grid);
