#pragma once
// The start of an automatic trace, the same for the window and the batch program: the first
// sample, the ink colour and how ink is told from grid, the follower set on its way. FollowLine
// runs it from there.
#include "platform/Canvas.h"
#include "state/ChartState.h"
#include "trace/FollowState.h"
#include "trace/InkReference.h"

/// The choices of the window a trace reads: "Chart Type", "Line Color" and "Mark Color" items.
struct TraceChoices {
    int ChartType = -1;
    int LineColor = -1;  ///< 0..3 a named colour, anything else the sampled s.TraceColor
    int MarksColor = -1; ///< 0..3, anything else the first named colour
};

/// Readies `s` and `f` for a trace on `display`: a new trace starts at (s.MouseX, s.MouseY) with
/// its first sample and runs to the last column; a re-trace (s.EditRescan) goes on from StartX,
/// StartY. Sets the trace colour from a named line colour and the display's pen to the mark
/// colour. `f.Log` is left as the caller opened it. The returned reference says whether ink is
/// told from grid by geometry (the window tells the operator so).
InkReference BeginTrace(TFollowState& f, TChartState& s, const TraceChoices& c, Canvas& display);
