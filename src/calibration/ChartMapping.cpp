#include "calibration/ChartMapping.h"

#include "calibration/Spline.h"
#include "calibration/TimeArc.h"

#include <algorithm>
#include <cmath>

namespace {

std::optional<double> SplineAt(const TChartState& s, double yDeslanted)
{
    double v = 0;
    if (NaturalSplineValue(s.SplineCount, s.SplineX, s.SplineY, s.SplineD2, yDeslanted, v) != kSplineOk)
        return std::nullopt;
    return v;
}

// The order of the terms is part of every data file written so far: keep it.
float PlaneValue(const TChartState& s, int x, int y)
{
    return (float(x) * s.ValueCX + s.ValueC0) + float(y) * s.ValueCY;
}

} // namespace

float DeslantedY(const TChartState& s, int x, int y)
{
    if (s.SlantDX == 0) return float(y); // no calibration yet: no slant known
    return (float(x) - s.SlantX0) * (s.SlantDY / s.SlantDX) + float(y);
}

namespace {

// Where the chart is read against its print: the value between the printed lines on either side.
std::optional<double> PrintValue(const TChartState& s, double x, double y)
{
    if (!s.ReadAgainstPrint || !s.PrintedLines || s.SplineReady) return std::nullopt;
    return s.PrintedLines->ValueAt(x, y);
}

} // namespace

float PixelValue(const TChartState& s, int x, int y)
{
    if (const auto v = PrintValue(s, x, y)) return float(*v);
    if (s.SplineReady) {
        if (const auto v = SplineAt(s, DeslantedY(s, x, y))) return float(*v);
    }
    return PlaneValue(s, x, y);
}

std::optional<float> CalibratedValue(const TChartState& s, int chartType, int x, int y)
{
    if (chartType == ctHygrogram) {
        if (!s.SplineReady) return std::nullopt;
        if (const auto v = SplineAt(s, DeslantedY(s, x, y))) return float(*v);
        return std::nullopt;
    }
    if (s.ValueC0 == 0) return std::nullopt;
    if (const auto v = PrintValue(s, x, y)) return float(*v);
    return PlaneValue(s, x, y);
}

double ModelValueAt(const TChartState& s, double x, double y)
{
    if (const auto v = PrintValue(s, x, y)) return *v;
    if (s.SplineReady) {
        const double k = s.SlantDX == 0 ? 0.0 : double(s.SlantDY / s.SlantDX);
        if (const auto v = SplineAt(s, (x - double(s.SlantX0)) * k + y)) return *v;
    }
    return double(s.ValueC0) + double(s.ValueCX) * x + double(s.ValueCY) * y;
}

std::optional<double> ArcMinutesAt(const TChartState& s, double x, double y)
{
    if (!(RadiusY > 0)) return std::nullopt;
    const double k = s.SlantDX == 0 ? 0.0 : double(s.SlantDY / s.SlantDX);
    const double u = ((x - double(s.SlantX0)) * k + y - YCenter) / RadiusY;
    if (!(std::fabs(u) <= 1)) return std::nullopt;
    return (x + RadiusX * std::sqrt(1 - u * u) - XCenter) * s.MinutesPerPixel;
}

// Where the chart is read against its print: the time between the printed time lines on either
// side at this row. The arc's own shape is kept between them, moved by how far each line lies
// off it, so that a line the scan did not show between two found ones costs little.
std::optional<double> PrintMinutesAt(const TChartState& s, int chartType, double x, double y)
{
    if (!s.ReadAgainstPrint || !s.PrintedTimes || chartType == ctPluviogram) return std::nullopt;
    const auto around = s.PrintedTimes->Bracket(x, y);
    if (!around) return std::nullopt;
    const auto here = ArcMinutesAt(s, x, y), before = ArcMinutesAt(s, around->XBefore, y),
               after = ArcMinutesAt(s, around->XAfter, y);
    if (!here || !before || !after) return std::nullopt;
    const double offBefore = s.PrintedTimes->Lines[around->Before].Minutes - *before;
    const double offAfter = s.PrintedTimes->Lines[around->After].Minutes - *after;
    const double f = (x - around->XBefore) / (around->XAfter - around->XBefore);
    return *here + offBefore + f * (offAfter - offBefore);
}

std::optional<TDateTime> TimeOfPixel(const TChartState& s, int chartType, int x, int y)
{
    if (const auto m = PrintMinutesAt(s, chartType, x, y)) return s.LeftTime + *m * OneMinute;
    if (chartType == ctPluviogram) {
        // Single precision and this order are what every traced sample's time was written with.
        const float minutes = (float(x) * s.TimeCX + s.TimeC0) + float(y) * s.TimeCY;
        return s.LeftTime + double(minutes) / 1440.0;
    }
    if (!(RadiusY > 0)) return std::nullopt;
    const double u = (double(DeslantedY(s, x, y)) - YCenter) / RadiusY;
    if (std::fabs(u) > 1) return std::nullopt;
    const float centreX = float(x + RadiusX * std::sqrt(1 - u * u));
    return (double(centreX) - XCenter) * s.MinutesPerPixel * OneMinute + s.LeftTime;
}

std::optional<double> ColumnOfTime(const TChartState& s, double minutes, double y)
{
    if (s.TimeCX == 0) return std::nullopt;
    return (minutes - double(s.TimeC0) - double(s.TimeCY) * y) / double(s.TimeCX);
}

double TimeLineLift(const TChartState& s, double minutes)
{
    const float k = s.SlantDY / s.SlantDX;
    return double(k) * minutes * s.PixelsPerMinute;
}

TimeLineCentre TimeLineCentreAt(const TChartState& s, double minutes)
{
    const float k = s.SlantDY / s.SlantDX;
    const double shiftX = minutes / s.MinutesPerPixel;
    // k pixels up per pixel to the right: k times the minutes would mix units.
    return TimeLineCentre{XCenter + shiftX, YCenter - double(k) * shiftX};
}

double ModelMinutesAt(const TChartState& s, double x, double y)
{
    return double(s.TimeC0) + double(s.TimeCX) * x + double(s.TimeCY) * y;
}

double TimeLineOffset(const TChartState& s, int chartType, double minutes, double x, double y)
{
    if (chartType == ctPluviogram) return (ModelMinutesAt(s, x, y) - minutes) / double(s.TimeCX);
    const TimeLineCentre c = TimeLineCentreAt(s, minutes);
    const double u = (y - c.Y) / RadiusY;
    return x - (c.X - RadiusX * std::sqrt(1 - std::min(1.0, u * u)));
}
