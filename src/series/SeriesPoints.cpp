#include "series/SeriesPoints.h"

#include "output/SeriesSlots.h"
#include "state/ChartState.h"

#include <algorithm>

TDateTime SlotTime(TDateTime start, int intervalMinutes, long long index)
{
    const std::int64_t ms = SplitDayTime(start).Total() + std::int64_t(index) * intervalMinutes * 60000;
    TDateTime t = start;
    DateTimeFromMs(ms, t);
    return t;
}

std::vector<SeriesPoint> SeriesPointsOf(const TChartState& s)
{
    // The state does not yet say how each value was obtained: a series computed from a hand
    // trace is hand-traced, any other came from the follower.
    const PointSource source = s.HandCount > 0 ? PointSource::HandTrace : PointSource::AutoTrace;
    const size_t count = std::min(size_t(std::max(s.DataCount, 0)), s.DataValues.size());
    std::vector<SeriesPoint> out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        SeriesPoint p;
        p.Time = SlotTime(s.StartTime, s.IntervalMinutes, (long long)i);
        p.Value = s.DataValues[i];
        if (i < s.DataPoints.size()) p.Pixel = s.DataPoints[i];
        p.Source = source;
        out.push_back(p);
    }
    return out;
}
