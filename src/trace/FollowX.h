#pragma once
// The column follower: one column to the right per step, a window of 21 rows around SearchY,
// the step point the pixel nearest in colour to the ink.
#include "state/ChartState.h"
#include "trace/FollowState.h"
#include "trace/TraceHost.h"

/// Runs steps from f.X until the trace is finished (right edge or end time), cancelled or lost
/// (each with f.Done set), or hands over to the row follower (FollowMode changed, not done).
void FollowX(TFollowState& f, TChartState& s, TraceHost& host);
