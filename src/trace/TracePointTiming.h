#pragma once
// The time of a traced point and the samples of the series it becomes.
#include "state/ChartState.h"
#include "trace/FollowState.h"

/// TiltedY and TraceTime of (BestX, BestY). A point above or below the time arc
/// gets a not-a-number time (and TimeCentreX): it records nothing and cannot end the trace.
void TimeTracePoint(TFollowState& f, TChartState& s);

/// The value a traced point reads: the pixel's value, with `siphonOffset` added where there is
/// no spline (the rain the siphons emptied before it).
float TracedValue(const TChartState& s, int x, int y, float siphonOffset);

/// Records (or, in a re-trace, overwrites) a sample when TraceTime has reached NextTime, writing
/// its fragment to the trace log; sets f.Done after the last sample.
void RecordSample(TFollowState& f, TChartState& s);
