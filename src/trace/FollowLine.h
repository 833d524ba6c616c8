#pragma once
// The whole trace: the column and row followers taking turns as the line asks.
#include "state/ChartState.h"
#include "trace/FollowState.h"
#include "trace/TraceHost.h"

/// Runs the follower s.FollowMode names (1 columns, 0 rows), then the one it hands over to,
/// until f.Done. Returns how many times a follower was called.
int FollowLine(TFollowState& f, TChartState& s, TraceHost& host);
