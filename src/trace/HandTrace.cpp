#include "trace/HandTrace.h"

#include "platform/NearestPoint.h"

#include <algorithm>

namespace {

int VertexCount(const TChartState& s) { return std::min<int>(s.HandCount, int(s.HandPoints.size())); }

} // namespace

HandClick HandTraceStep(TChartState& s, TPoint p)
{
    s.LastClickX = p.X;
    s.LastClickY = p.Y;
    if (s.HandTraceFirst || VertexCount(s) == 0) {
        s.HandPoints.assign(1, p);
        s.HandCount = 1;
        s.LastHandPoint = p;
        s.HandTraceFirst = false;
        return HandClick::FirstVertex;
    }
    if (p == s.HandPoints[size_t(VertexCount(s) - 1)]) return HandClick::Ends;
    s.HandPoints.resize(size_t(VertexCount(s)));
    s.HandPoints.push_back(p);
    s.HandCount = int(s.HandPoints.size());
    s.LastHandPoint = p;
    return HandClick::AddsVertex;
}

bool UndoHandVertex(TChartState& s)
{
    const int count = VertexCount(s);
    if (count <= 0) return false;
    s.HandCount = count - 1;
    s.HandPoints.resize(size_t(s.HandCount));
    if (s.HandCount > 0) {
        s.RubberEnd = s.LastHandPoint = s.HandPoints.back();
    } else if (s.HandTracing) {
        s.HandTraceFirst = true;
    }
    return true;
}

bool SelectHandVertex(TChartState& s, TPoint p)
{
    const int count = VertexCount(s);
    if (count <= 0) return false;
    const int i = NearestPointIndex(s.HandPoints, count, p.X, p.Y);
    s.SelectedIdx = i;
    s.RubberEnd = s.HandPoints[size_t(i)];
    if (count == 1) {
        s.NeighbourCase = -1;
    } else if (i == 0) {
        s.NextPoint = s.HandPoints[1];
        s.NeighbourCase = 0;
    } else if (i == count - 1) {
        s.PrevPoint = s.HandPoints[size_t(i - 1)];
        s.NeighbourCase = 1;
    } else {
        s.PrevPoint = s.HandPoints[size_t(i - 1)];
        s.NextPoint = s.HandPoints[size_t(i + 1)];
        s.NeighbourCase = 2;
    }
    s.FirstPass = false;
    return true;
}

bool PlaceHandVertex(TChartState& s, TPoint p)
{
    if (s.SelectedIdx < 0 || s.SelectedIdx >= VertexCount(s)) return false;
    s.HandPoints[size_t(s.SelectedIdx)] = p;
    s.HandPointEdit = false;
    s.SelectedIdx = -1;
    return true;
}
