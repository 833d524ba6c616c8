#pragma once
// The printed time lines as the scan shows them. The calibration puts the time line of a moment
// where the left arc lands when moved right by the minutes since the left time; on real paper
// the lines are printed a little unevenly, and the paper stretches on the drum and in the
// scanner, so a printed line lies a few pixels off that arc and bends against it. Each line is
// followed down its length from where the solved calibration predicts it, each row's sample at
// the centre of the printed stroke.
#include "platform/TColor.h"
#include "state/ChartState.h"
#include "state/PrintedLines.h"
#include "trace/TraceHost.h"

#include <QString>

/// Follows every printed time line at the multiples of `stepMinutes` after LeftTime that the
/// calibrated arcs put on the raster, from the height of the rows' left picks up and down, in
/// the grid's colour against the paper's and the ink's. Empty for a pluviogram (straight time
/// lines from a time plane), without a solved arc, where the lines would lie under 6 pixels
/// apart, and where the ink has the grid's colour. Deterministic: the same raster and
/// calibration give the same lines.
PrintedTimeLines FindPrintedTimeLines(const TChartState& s, int chartType, const TraceRaster& raster, TColor back,
                                      TColor grid, TColor ink, double stepMinutes);

/// How much of the calibrated span the lines cover: over every printed time from the left to the
/// right time line, the part of the rows' height where it was followed. 0 to 1.
double PrintedTimeLinesCoverage(const TChartState& s, const PrintedTimeLines& lines);

/// After a solve: finds the printed time lines in the bare display (BareImage) at the grid's
/// time step (IntervalMinutes) and keeps them beside the value lines (PrintedTimes) when they
/// cover most of the chart; times are read against them where the chart is read against its
/// print. A hygrogram, whose values are read through its spline, is read against its print when
/// its time lines cover most of it. What the status line says of it comes back (nothing for a
/// pluviogram, or where the value lines already said why the print is not used).
QString FindPrintForTimes(TChartState& s, int chartType);
