#pragma once
// The printed value lines as the scan shows them. On real paper they bow (the chart sags on the
// drum and in the scanner) and their spacing varies from line to line, so a value line is
// followed along its length from where the solved calibration predicts it, each column's
// sample at the centre of the printed stroke.
#include "platform/TColor.h"
#include "state/ChartState.h"
#include "trace/TraceHost.h"

#include <vector>

/// One printed value line: its value and the row of its centre at the columns of the grid's
/// samples (NaN where it was not followed: beyond its ends, or lost for good).
struct PrintedValueLine {
    double Value = 0;
    std::vector<float> Y;
    int Seen = 0;    ///< samples read on the stroke itself
    int Bridged = 0; ///< samples filled in between two seen stretches (ink, a stain, a gap)
};

struct PrintedValueLines {
    int X0 = 0;                          ///< column of the first sample
    int Step = 8;                        ///< columns between samples
    std::vector<PrintedValueLine> Lines; ///< highest value first
    double ValueStep = 0;

    /// The row of line `k` at column x, interpolated between its samples; NaN off the line.
    double RowAt(size_t k, double x) const;
};

/// Follows every printed value line at the multiples of `valueStep` that the chart's value
/// plane puts on the raster, from the column of the rows' left picks (where the calibration
/// holds best) to either side, in the grid's colour against the paper's and the ink's. Nothing
/// is found where the ink has the grid's colour. Deterministic: the
/// same raster and calibration give the same lines. Empty for a hygrogram (its lines are read
/// through the spline), for a degenerate plane or a step of 0.
PrintedValueLines FindPrintedValueLines(const TChartState& s, int chartType, const TraceRaster& raster, TColor back,
                                        TColor grid, TColor ink, double valueStep);
