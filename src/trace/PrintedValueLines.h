#pragma once
// The printed value lines as the scan shows them. On real paper they bow (the chart sags on the
// drum and in the scanner) and their spacing varies from line to line, so a value line is
// followed along its length from where the solved calibration predicts it, each column's
// sample at the centre of the printed stroke.
#include "platform/TColor.h"
#include "state/ChartState.h"
#include "state/PrintedLines.h"
#include "trace/TraceHost.h"

#include <QString>

#include <vector>

/// The value step between printed lines: how many printed lines the scan shows between the
/// highest and the lowest calibrated row, counted down several columns between the picks, each
/// column crossing a time line left out. Where no count agrees with the rows' values, their
/// common step (rows 1000, 1020 and 1050: 10); 0 with fewer than two distinct rows.
double InferValueStep(const TChartState& s, const TraceRaster& raster, TColor back, TColor grid, TColor ink);

/// How much of the calibrated span of the chart the lines cover: over every printed value
/// between the lowest and the highest calibrated row, the part of its length between the rows'
/// left and right picks where it was followed. 0 to 1.
double PrintedLinesCoverage(const TChartState& s, const PrintedValueLines& lines);

/// The chart is read against its print where the print covers this much of it.
inline constexpr double kLeastPrintCoverage = 0.6;

/// After a solve of a barogram or thermogram: finds the printed value lines in the bare display
/// (BareImage), every PrintedValueStep apart or as counted when that is 0 (PrintedLines), then
/// ApplyValueReading. What the status line says of it comes back.
QString FindPrintForValues(TChartState& s, int chartType);

/// Whether values are read against the lines found (ReadAgainstPrint), from the chart's choice
/// (ReadValuesAgainst): automatically where they cover most of the chart. Finds nothing again.
/// What the status line says of it comes back (nothing for other charts when nothing was asked).
QString ApplyValueReading(TChartState& s, int chartType);

/// Follows every printed value line at the multiples of `valueStep` that the chart's value
/// plane puts on the raster, from the column of the rows' left picks (where the calibration
/// holds best) to either side, in the grid's colour against the paper's and the ink's. Nothing
/// is found where the ink has the grid's colour. Empty for a hygrogram (its lines are read
/// through the spline), for a degenerate plane or a step of 0. The lines are shared among
/// `threads` threads (at most two; 1: all on this one). Deterministic: the same raster and
/// calibration give the same lines, however many threads follow them.
PrintedValueLines FindPrintedValueLines(const TChartState& s, int chartType, const TraceRaster& raster, TColor back,
                                        TColor grid, TColor ink, double valueStep, int threads = 2);
