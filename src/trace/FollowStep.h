#pragma once
// The pieces of a follower step that both followers share: progress and cancel at the head of a
// step, and the tail after the step point is known (diagnostic line, drawing, trail, sample,
// a turn of the event loop).
#include "platform/DateTime.h"
#include "state/ChartState.h"
#include "trace/FollowState.h"
#include "trace/TraceHost.h"

#include <string>

/// 100 × (x − startX) / (endX − startX) in single precision, halves to even; 100 when the
/// trace is one column wide.
int ProgressPercent(int x, int startX, int endX);

/// The head of a step: false (the trace cancelled and done) when a cancel was asked for,
/// otherwise the progress shown at position `x`.
bool StepHead(TFollowState& f, const TChartState& s, TraceHost& host, int x);

/// The step's line of "DummyFile.txt": the time of the previous step point, then both class
/// sequences right-aligned in 15 characters.
std::string StepDiagnosticLine(TDateTime traceTime, const std::string& first, const std::string& second);

/// Ends the trace as lost: the message, and done.
void LoseTrace(TFollowState& f, TraceHost& host);

/// Ends the trace as complete: the time readout on, done.
void FinishTrace(TFollowState& f, TChartState& s, TraceHost& host);

enum class TrailOutcome { Kept, HandOver };

/// Draws the traced line on to the step point (or starts it on the first point) and moves the
/// trail on by (trailX, trailY). Full trails are shifted; the hand-over between the followers
/// is decided here when it comes.
TrailOutcome DrawAndTrail(TFollowState& f, TChartState& s, TraceHost& host, int trailX, int trailY);

/// Hands the trace to the row follower, moving `direction` (-1 up, +1 down) from the row in
/// SearchY: the trail so far to the log, the trail emptied.
void HandToRowFollower(TFollowState& f, TChartState& s, int direction);

/// The end of a step: the pointer row, the point's time and sample, the end of the log line,
/// one turn of the event loop.
void TimeRecordAndYield(TFollowState& f, TChartState& s, TraceHost& host);

/// The sequence shows a line, a gap and a line again (a pluviogram's broken line).
bool HasGapPattern(const std::string& sequence);

/// Either class sequence of the step holds a line pixel.
bool HasLine(const TFollowState& f);
