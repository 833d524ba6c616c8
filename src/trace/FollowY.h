#pragma once
// The row follower for steep stretches: one row up or down per step, a window of 21 columns
// around SearchX; on pluviograms it also carries the trace over the siphon drops.
#include "state/ChartState.h"
#include "trace/FollowState.h"
#include "trace/TraceHost.h"

/// Runs row steps from s.SearchY until the trace is finished, cancelled or lost (f.Done set),
/// hands back to the column follower (FollowMode 1), or returns after a siphon drop to be
/// called again from the row below it (FollowMode still 0).
void FollowY(TFollowState& f, TChartState& s, TraceHost& host);
