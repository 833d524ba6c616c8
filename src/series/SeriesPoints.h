#pragma once
// The series as its views read it (plot, export): one record a time step, with how each value
// was obtained. Built from the chart state in one place, so a change in how the state keeps the
// series touches only SeriesPointsOf.
#include "platform/DateTime.h"
#include "platform/Types.h"
#include "state/ChartState.h"

#include <vector>

struct SeriesPoint {
    TDateTime Time = 0; ///< the time step's own time: StartTime + i steps
    float Value = 0;    ///< not finite for a slot the trace left empty
    TPoint Pixel;
    PointSource Source = PointSource::AutoTrace;
};

/// The series of `s`, point i at StartTime + i × IntervalMinutes.
std::vector<SeriesPoint> SeriesPointsOf(const TChartState& s);

/// The time of slot `index` after `start`, counted in whole milliseconds so that no rounding
/// drifts a late slot into its neighbour.
TDateTime SlotTime(TDateTime start, int intervalMinutes, long long index);
