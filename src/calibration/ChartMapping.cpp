#include "calibration/ChartMapping.h"

#include "calibration/Spline.h"
#include "calibration/TimeArc.h"

#include <cmath>

namespace {

std::optional<float> SplineAt(const TChartState& s, float yDeslanted)
{
    double v = 0;
    if (NaturalSplineValue(s.SplineCount, s.SplineX, s.SplineY, s.SplineD2, yDeslanted, v) != kSplineOk)
        return std::nullopt;
    return float(v);
}

float PlaneValue(const TChartState& s, int x, int y)
{
    return s.ValueCY * float(y) + s.ValueCX * float(x) + s.ValueC0;
}

} // namespace

float DeslantedY(const TChartState& s, int x, int y)
{
    if (s.SlantDX == 0) return float(y); // no calibration yet: no slant known
    return (float(x) - s.SlantX0) * (s.SlantDY / s.SlantDX) + float(y);
}

std::optional<float> CalibratedValue(const TChartState& s, int chartType, int x, int y)
{
    if (chartType == ctHygrogram) {
        if (!s.SplineReady) return std::nullopt;
        return SplineAt(s, DeslantedY(s, x, y));
    }
    if (s.ValueC0 == 0) return std::nullopt;
    return PlaneValue(s, x, y);
}

float SeriesValue(const TChartState& s, int x, int y)
{
    if (s.SplineReady) {
        if (const auto v = SplineAt(s, DeslantedY(s, x, y))) return *v;
    }
    return PlaneValue(s, x, y);
}

std::optional<TDateTime> PointerTime(TChartState& s, int chartType, int x, int y)
{
    if (chartType == ctPluviogram) {
        // The same plane and order as a traced point's time: minutes after LeftTime.
        const float minutes = (float(x) * s.TimeCX + s.TimeC0) + float(y) * s.TimeCY;
        return s.LeftTime + double(minutes) / 1440.0;
    }
    if (!(RadiusY > 0)) return std::nullopt;
    const double u = (double(DeslantedY(s, x, y)) - YCenter) / RadiusY;
    if (std::fabs(u) > 1) return std::nullopt;
    s.TimeCentreX = float(x + RadiusX * std::sqrt(1 - u * u));
    return (double(s.TimeCentreX) - XCenter) * s.MinutesPerPixel * OneMinute + s.LeftTime;
}

TimeLineCentre TimeLineCentreAt(const TChartState& s, double minutes)
{
    const float k = s.SlantDY / s.SlantDX;
    const double shiftX = minutes / s.MinutesPerPixel;
    // k pixels up per pixel to the right: k times the minutes would mix units.
    return TimeLineCentre{XCenter + shiftX, YCenter - double(k) * shiftX};
}
