#pragma once
// The hand trace as a polyline of clicked vertices: adding, undoing and moving them.
#include "state/ChartState.h"

/// What a click while hand tracing did.
enum class HandClick {
    FirstVertex, ///< started the polyline
    Ends,        ///< fell on the last vertex: the trace is to end, nothing added
    AddsVertex,  ///< appended a vertex; the segment runs from the previous LastHandPoint
};

/// The click at `p` while hand tracing. The first click (also the first after "Undo" removed
/// every vertex) starts the polyline; a click on the last vertex's pixel ends it; any other
/// appends a vertex. LastClickX/Y always become the click.
HandClick HandTraceStep(TChartState& s, TPoint p);

/// Removes the last vertex; false when there was none. The rubber band then starts from the
/// vertex that is last now; with none left, the next click is the first vertex again.
bool UndoHandVertex(TChartState& s);

/// Selects the vertex nearest to `p` for moving and records its neighbours: NeighbourCase 0
/// (first vertex: NextPoint), 1 (last: PrevPoint), 2 (inner: both), -1 (the only vertex: none).
/// False, and nothing selected, when there is no vertex.
bool SelectHandVertex(TChartState& s, TPoint p);

/// Moves the selected vertex to `p` and ends the move; false when none is selected.
bool PlaceHandVertex(TChartState& s, TPoint p);

/// Where the image's scroll box goes after a vertex at x: 200 pixels of trace stay in view to
/// its left (the scroll bar clamps the position).
inline int HandTraceScrollTarget(int x) { return x - 200; }
