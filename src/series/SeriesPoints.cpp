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
    // A series whose sources were not kept (a test series) is taken as the follower's.
    const PointSource fallback = s.HandCount > 0 ? PointSource::HandTrace : PointSource::AutoTrace;
    const size_t count = std::min(size_t(std::max(s.DataCount, 0)), s.DataValues.size());
    std::vector<SeriesPoint> out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        SeriesPoint p;
        p.Time = SlotTime(s.StartTime, s.IntervalMinutes, (long long)i);
        p.Value = s.DataValues[i];
        if (i < s.DataPoints.size()) p.Pixel = s.DataPoints[i];
        p.Source = i < s.DataSources.size() ? s.DataSources[i] : fallback;
        out.push_back(p);
    }
    return out;
}
