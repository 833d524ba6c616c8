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

/// The first of the traced samples (DataPoints) from which on at least `run` samples in a row lie
/// on no ink: none of the pixels within `reach` rows and a column is a tone between paper and
/// `ink` rather than between paper and `grid` (paper itself and pixels of `mark`, the colour the
/// trace is drawn in, left out). Where a
/// follower has lost the pen and gone on along a printed line, that is where its values stop
/// being the pen's. DataCount when every sample lies on ink.
int FirstSampleOffInk(const TChartState& s, const TraceRaster& raster, TColor ink, TColor paper, TColor grid,
                      TColor mark, int reach = 3, int run = 4);
