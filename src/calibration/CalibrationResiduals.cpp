#include "calibration/CalibrationResiduals.h"

#include "calibration/ChartMapping.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Central differences over a pixel: the models are smooth on that scale.
constexpr double kStep = 0.5;
constexpr int kNewtonSteps = 12;
constexpr double kNewtonDone = 1e-4; // pixels

struct Gradient {
    double X = 0, Y = 0;
};

Gradient ValueGradient(const TChartState& s, double x, double y)
{
    return {(ModelValueAt(s, x + kStep, y) - ModelValueAt(s, x - kStep, y)) / (2 * kStep),
            (ModelValueAt(s, x, y + kStep) - ModelValueAt(s, x, y - kStep)) / (2 * kStep)};
}

// The point near the pick that reads `value` and lies on the time line `minutes` after LeftTime.
bool ModelPosition(const TChartState& s, int chartType, double value, double minutes, double& x, double& y)
{
    for (int i = 0; i < kNewtonSteps; ++i) {
        const double f = ModelValueAt(s, x, y) - value;
        const double g = TimeLineOffset(s, chartType, minutes, x, y);
        const Gradient fv = ValueGradient(s, x, y);
        const double gx = (TimeLineOffset(s, chartType, minutes, x + kStep, y) -
                           TimeLineOffset(s, chartType, minutes, x - kStep, y)) /
                          (2 * kStep);
        const double gy = (TimeLineOffset(s, chartType, minutes, x, y + kStep) -
                           TimeLineOffset(s, chartType, minutes, x, y - kStep)) /
                          (2 * kStep);
        const double det = fv.X * gy - fv.Y * gx;
        if (!std::isfinite(det) || det == 0) return false;
        const double dx = -(f * gy - g * fv.Y) / det;
        const double dy = -(fv.X * g - gx * f) / det;
        if (!std::isfinite(dx) || !std::isfinite(dy)) return false;
        x += dx;
        y += dy;
        if (std::hypot(dx, dy) < kNewtonDone) return true;
    }
    return false;
}

PickResidual ResidualOf(const TChartState& s, int chartType, int x, int y, float value, double minutes)
{
    PickResidual r;
    r.Pick = TPoint{x, y};
    // The pick's value as the readout and the series read that pixel.
    r.PickValue = PixelValue(s, x, y);
    r.ValueError = double(r.PickValue) - double(value);
    const Gradient grad = ValueGradient(s, x, y);
    const double slope = std::hypot(grad.X, grad.Y);
    r.ValuePixels = slope > 0 ? r.ValueError / slope : kNaN;
    r.TimePixels = TimeLineOffset(s, chartType, minutes, x, y);
    r.TimeMinutes = chartType == ctPluviogram ? ModelMinutesAt(s, x, y) - minutes : r.TimePixels * s.MinutesPerPixel;

    double mx = x, my = y;
    r.ModelFound = ModelPosition(s, chartType, double(value), minutes, mx, my);
    if (r.ModelFound) {
        r.ModelX = mx;
        r.ModelY = my;
        r.OffPixels = std::hypot(mx - x, my - y);
    } else {
        r.OffPixels = std::hypot(r.ValuePixels, r.TimePixels);
    }
    if (!std::isfinite(r.OffPixels)) r.OffPixels = std::numeric_limits<double>::infinity();
    return r;
}

double Rms(double sumSquares, std::size_t n)
{
    return n ? std::sqrt(sumSquares / double(n)) : 0.0;
}

std::size_t RowsHeld(const TChartState& s)
{
    return std::min({std::size_t(std::max(0, s.GridPointCount)), s.Rows.size()});
}

} // namespace

CalibrationResiduals ComputeCalibrationResiduals(const TChartState& s, int chartType)
{
    CalibrationResiduals out;
    out.ChartType = chartType;
    const std::size_t n = RowsHeld(s);
    double sums[6] = {};
    double worst = -1;
    for (std::size_t k = 0; k < n; ++k) {
        ResidualRow row;
        row.Value = s.Rows[k].Value;
        row.Left = ResidualOf(s, chartType, s.Rows[k].Left.X, s.Rows[k].Left.Y, row.Value, 0.0);
        row.Right = ResidualOf(s, chartType, s.Rows[k].Right.X, s.Rows[k].Right.Y, row.Value, s.SpanMinutes);
        const double column[6] = {row.Left.ValueError,  row.Right.ValueError, row.Left.TimePixels,
                                  row.Left.TimeMinutes, row.Right.TimePixels, row.Right.TimeMinutes};
        for (int c = 0; c < 6; ++c) sums[c] += column[c] * column[c];
        if (row.OffPixels() > worst) {
            worst = row.OffPixels();
            out.WorstRow = int(k);
        }
        out.Rows.push_back(row);
    }
    out.Rms = ResidualRms{Rms(sums[0], n), Rms(sums[1], n), Rms(sums[2], n),
                          Rms(sums[3], n), Rms(sums[4], n), Rms(sums[5], n)};
    return out;
}

bool ResidualsMatchRows(const CalibrationResiduals& r, const TChartState& s)
{
    if (RowsHeld(s) != r.Rows.size() || std::size_t(s.GridPointCount) != r.Rows.size()) return false;
    for (std::size_t k = 0; k < r.Rows.size(); ++k) {
        const ResidualRow& row = r.Rows[k];
        if (row.Value != s.Rows[k].Value || row.Left.Pick.X != s.Rows[k].Left.X || row.Left.Pick.Y != s.Rows[k].Left.Y ||
            row.Right.Pick.X != s.Rows[k].Right.X || row.Right.Pick.Y != s.Rows[k].Right.Y)
            return false;
    }
    return true;
}
