#include "trace/TracePointTiming.h"

#include "calibration/ChartMapping.h"

#include <limits>

void TimeTracePoint(TFollowState& f, TChartState& s)
{
    f.TiltedY = double(DeslantedY(s, f.BestX, f.BestY));
    if (const auto t = TimeOfPixel(s, f.ChartType, f.BestX, f.BestY)) {
        s.TraceTime = *t;
        return;
    }
    s.TraceTime = std::numeric_limits<double>::quiet_NaN();
    if (f.ChartType != ctPluviogram) s.TimeCentreX = std::numeric_limits<float>::quiet_NaN();
}

float TracedValue(const TChartState& s, int x, int y, float siphonOffset)
{
    const float v = PixelValue(s, x, y);
    // Siphons empty only pluviograms, which have no spline.
    return s.SplineReady ? v : v + siphonOffset;
}

void RecordSample(TFollowState& f, TChartState& s)
{
    if (!(s.TraceTime >= s.NextTime)) return;
    if (!s.EditRescan) {
        s.DataCount += 1;
        const size_t n = size_t(s.DataCount);
        s.DataPoints.resize(n);
        s.DataTimes.resize(n);
        s.DataValues.resize(n);
        s.DataSources.resize(n, PointSource::AutoTrace);
        s.DataSources[n - 1] = PointSource::AutoTrace;
        s.DataTimes[n - 1] = s.TraceTime;
        s.DataPoints[n - 1] = TPoint{f.BestX, f.BestY};
        s.NextTime = s.NextTime + s.IntervalMinutes * OneMinute;
        s.DataValues[n - 1] = TracedValue(s, f.BestX, f.BestY, s.SiphonOffset);
        f.Log.SampleFragment(s.DataCount);
        if (s.TraceTime > s.EndTime) f.Done = true;
        return;
    }
    const int i = s.EditFirstIdx;
    // A stretch that reaches past the series has nothing more to overwrite.
    if (i < 0 || i >= s.DataCount || size_t(i) >= s.DataPoints.size() || size_t(i) >= s.DataTimes.size() ||
        size_t(i) >= s.DataValues.size()) {
        f.Done = true;
        return;
    }
    s.DataTimes[size_t(i)] = s.TraceTime;
    s.DataPoints[size_t(i)] = TPoint{f.BestX, f.BestY};
    s.DataValues[size_t(i)] = TracedValue(s, f.BestX, f.BestY, 0.0f);
    if (size_t(i) >= s.DataSources.size()) s.DataSources.resize(size_t(i) + 1, PointSource::AutoTrace);
    s.DataSources[size_t(i)] = PointSource::Retraced;
    s.NextTime = s.NextTime + s.IntervalMinutes * OneMinute;
    f.Log.RetraceFragment(i);
    s.EditFirstIdx = i + 1;
    if (s.EditFirstIdx > s.EditLastIdx) f.Done = true;
}
