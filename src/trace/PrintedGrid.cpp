#include "trace/PrintedGrid.h"

#include "calibration/Spline.h"
#include "calibration/TimeArc.h"
#include "trace/ColorDistance.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

/// Past this many candidates the step is coarsened: a grid finer than a pixel is no grid.
constexpr int kMostCandidates = 4000;
/// Samples taken along each candidate line.
constexpr int kSamples = 96;
/// A candidate is printed when this share of its samples is dark.
constexpr double kValueLineShare = 0.5, kTimeLineShare = 0.6;
/// How far a value line may lie from where the calibration puts it (pixels).
constexpr int kValueSlack = 3;
/// A printed line's longest dark run that still counts as its width.
constexpr int kWidestLine = 30;

float Median(std::vector<int>& v)
{
    if (v.empty()) return 1.0f;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return float(v[v.size() / 2]);
}

struct Darkness {
    const TraceRaster& Raster;
    TColor Back, Grid;
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < Raster.Width && y < Raster.Height; }
    /// A third of the way from the paper to the grid: a thin line half a pixel off the raster's
    /// pixels shows as two half-tones, both of which count.
    bool Dark(int x, int y) const { return ColorDistance(Raster.Pixel(x, y), Back) > Third; }
    float Third = 0;
    /// Length of the dark run through (x, y) along (dx, dy), capped.
    int Run(int x, int y, int dx, int dy) const
    {
        int n = 1;
        for (int i = 1; i <= kWidestLine && Inside(x + i * dx, y + i * dy) && Dark(x + i * dx, y + i * dy); ++i) ++n;
        for (int i = 1; i <= kWidestLine && Inside(x - i * dx, y - i * dy) && Dark(x - i * dx, y - i * dy); ++i) ++n;
        return n;
    }
};

/// Tries each offset of a candidate line; the best one when enough of its samples are dark.
/// `at(offset, i, x, y)` gives the i-th sample's pixel, false when there is none.
bool BestOffset(const Darkness& d, int slack, double share, const std::function<bool(int, int, int&, int&)>& at,
                int& offset)
{
    // A quarter of the samples first: most candidates are no printed line at any offset.
    int coarseDark = 0, coarseInside = 0;
    for (int k = 0; k <= 2 * slack; ++k) {
        const int o = (k % 2 ? 1 : -1) * ((k + 1) / 2);
        int dark = 0, inside = 0;
        for (int i = 0; i < kSamples; i += 4) {
            int x = 0, y = 0;
            if (!at(o, i, x, y) || !d.Inside(x, y)) continue;
            ++inside;
            dark += d.Dark(x, y);
        }
        if (dark > coarseDark) coarseDark = dark, coarseInside = inside;
    }
    if (coarseInside == 0 || coarseDark < 0.6 * share * coarseInside) return false;

    int bestDark = -1, bestInside = 0;
    for (int k = 0; k <= 2 * slack; ++k) {
        const int o = (k % 2 ? 1 : -1) * ((k + 1) / 2); // 0, 1, -1, 2, -2, ...: the nearer first
        int dark = 0, inside = 0;
        for (int i = 0; i < kSamples; ++i) {
            int x = 0, y = 0;
            if (!at(o, i, x, y) || !d.Inside(x, y)) continue;
            ++inside;
            dark += d.Dark(x, y);
        }
        if (dark > bestDark) bestDark = dark, bestInside = inside, offset = o;
    }
    return bestInside >= 8 && bestDark >= share * bestInside;
}

} // namespace

double CommonValueStep(const std::vector<float>& values)
{
    std::vector<double> v(values.begin(), values.end());
    std::sort(v.begin(), v.end());
    std::vector<double> gaps;
    for (size_t i = 1; i < v.size(); ++i)
        if (v[i] - v[i - 1] > 1e-6 * std::max(1.0, std::fabs(v[i]))) gaps.push_back(v[i] - v[i - 1]);
    if (gaps.empty()) return 0;
    const double smallest = *std::min_element(gaps.begin(), gaps.end());
    for (int k = 1; k <= 100; ++k) {
        const double step = smallest / k;
        bool whole = true;
        for (double g : gaps) whole = whole && std::fabs(g / step - std::round(g / step)) <= 0.02;
        if (whole) return step;
    }
    return smallest / 100;
}

const PrintedGrid::Line* PrintedGrid::Near(const std::vector<Line>& lines, double at, double pixelsPerUnit)
{
    if (lines.empty()) return nullptr;
    const auto it = std::lower_bound(lines.begin(), lines.end(), at, [](const Line& l, double a) { return l.At < a; });
    if (it != lines.end() && (it->At - at) * pixelsPerUnit <= it->Half) return &*it;
    if (it != lines.begin() && (at - std::prev(it)->At) * pixelsPerUnit <= std::prev(it)->Half) return &*std::prev(it);
    return nullptr;
}

bool PrintedGrid::OnValueLine(int x, int y) const { return Near(values_, double(y) - slopeB_ * double(x), 1.0) != nullptr; }

float PrintedGrid::ValueLineWidthAt(int x, int y) const
{
    const Line* l = Near(values_, double(y) - slopeB_ * double(x), 1.0);
    return l ? 2 * (l->Half - 1) : 0.0f;
}

bool PrintedGrid::TimeOf(double x, double y, double& minutes) const
{
    if (plane_) {
        minutes = c0_ + cx_ * x + cy_ * y;
        return true;
    }
    if (!(radiusY_ > 0)) return false;
    const double d = (y + slant_ * (x - x0_) - yCenter_) / radiusY_;
    if (std::fabs(d) > 1) return false;
    minutes = (x + radiusX_ * std::sqrt(1 - d * d) - xCenter_) * minutesPerPixel_;
    return true;
}

bool PrintedGrid::OnTimeLine(int x, int y) const
{
    double m = 0;
    return !times_.empty() && TimeOf(x, y, m) && Near(times_, m, pixelsPerMinute_) != nullptr;
}

PrintedGrid FindPrintedGrid(const TChartState& s, int chartType, const TraceRaster& raster, TColor back, TColor grid)
{
    PrintedGrid g;
    if (raster.Width <= 0 || raster.Height <= 0 || s.GridPointCount < 2) return g;
    Darkness dark{raster, back, grid};
    dark.Third = ColorDistance(grid, back) / 3;
    const int w = raster.Width, h = raster.Height;
    const double k = s.SlantDX != 0 ? double(s.SlantDY / s.SlantDX) : 0.0;
    const double x0 = s.SlantX0;

    // ---- Value lines, as y = A + B·x for every printed value.
    std::vector<float> rowValues;
    for (size_t k = 0; k < s.Rows.size() && k < size_t(std::max(0, s.GridPointCount)); ++k) rowValues.push_back(s.Rows[k].Value);
    const double step = CommonValueStep(rowValues);
    std::vector<double> candidates;
    if (step > 0 && s.SplineReady) {
        // Hygrograms: the value is the spline of the de-slanted height; find each printed value's height.
        g.slopeB_ = -k;
        const double uFrom = std::min(0.0, k * (0 - x0)) + std::min(0.0, k * (w - x0)) - 10;
        const double uTo = h + std::max(0.0, k * (0 - x0)) + std::max(0.0, k * (w - x0)) + 10;
        auto index = [&](double u) {
            double v = 0;
            NaturalSplineValue(s.SplineCount, s.SplineX, s.SplineY, s.SplineD2, u, v);
            return (v - rowValues[0]) / step;
        };
        double prevU = uFrom, prev = index(uFrom);
        for (double u = uFrom + 0.5; u <= uTo && candidates.size() < size_t(kMostCandidates); u += 0.5) {
            const double r = index(u);
            const double n = std::floor(std::max(prev, r));
            if (std::floor(std::min(prev, r)) != n && r != prev)
                candidates.push_back(prevU + (n - prev) / (r - prev) * (u - prevU) + k * x0);
            prev = r, prevU = u;
        }
    } else if (step > 0 && s.ValueCY != 0) {
        g.slopeB_ = -double(s.ValueCX) / s.ValueCY;
        double lo = 1e300, hi = -1e300;
        for (int cx : {0, w - 1})
            for (int cy : {0, h - 1}) {
                const double v = double(s.ValueC0) + double(s.ValueCX) * cx + double(s.ValueCY) * cy;
                lo = std::min(lo, v), hi = std::max(hi, v);
            }
        const double n0 = std::ceil((lo - rowValues[0]) / step), n1 = std::floor((hi - rowValues[0]) / step);
        if (n1 - n0 < kMostCandidates)
            for (double n = n0; n <= n1; ++n) candidates.push_back((rowValues[0] + n * step - s.ValueC0) / s.ValueCY);
    }
    for (const double a : candidates) {
        auto at = [&](int o, int i, int& x, int& y) {
            x = int(std::lround((i + 0.5) * w / kSamples - 0.5));
            y = int(std::lround(a + o + g.slopeB_ * x));
            return true;
        };
        int o = 0;
        if (!BestOffset(dark, kValueSlack, kValueLineShare, at, o)) continue;
        std::vector<int> runs;
        for (int i = 0; i < kSamples; ++i) {
            int x = 0, y = 0;
            at(o, i, x, y);
            if (dark.Inside(x, y) && dark.Dark(x, y)) runs.push_back(dark.Run(x, y, 0, 1));
        }
        g.values_.push_back({a + o, 0.5f * Median(runs) + 1.0f});
    }
    std::sort(g.values_.begin(), g.values_.end(), [](const auto& a, const auto& b) { return a.At < b.At; });

    // ---- Time lines.
    g.slant_ = k;
    g.x0_ = x0;
    if (chartType == ctPluviogram) {
        if (s.TimeCX == 0) return g;
        g.plane_ = true;
        g.c0_ = s.TimeC0, g.cx_ = s.TimeCX, g.cy_ = s.TimeCY;
        g.pixelsPerMinute_ = 1.0 / std::fabs(double(s.TimeCX));
    } else {
        if (!(RadiusY > 0) || !(s.MinutesPerPixel > 0)) return g;
        g.xCenter_ = XCenter, g.yCenter_ = YCenter, g.radiusX_ = RadiusX, g.radiusY_ = RadiusY;
        g.minutesPerPixel_ = s.MinutesPerPixel;
        g.pixelsPerMinute_ = 1.0 / s.MinutesPerPixel;
    }
    // Heights to look along: the calibrated span, clear of the value lines.
    double uLo = 1e300, uHi = -1e300;
    for (size_t i = 0; i < size_t(s.GridPointCount) && i < s.Rows.size() && i < s.Rows.size() &&
                       i < s.Rows.size() && i < s.Rows.size();
         ++i)
        for (const auto& [px, py] : {std::pair{s.Rows[i].Left.X, s.Rows[i].Left.Y}, std::pair{s.Rows[i].Right.X, s.Rows[i].Right.Y}}) {
            const double u = py + k * (px - x0);
            uLo = std::min(uLo, u), uHi = std::max(uHi, u);
        }
    if (!(uHi > uLo)) return g;
    std::vector<double> heights;
    for (int i = 0; i < 4 * kSamples && int(heights.size()) < kSamples; ++i) {
        const double u = uLo + (uHi - uLo) * (i + 0.5) / (4 * kSamples);
        if (!g.OnValueLine(int(std::lround(x0)), int(std::lround(u))) &&
            !g.OnValueLine(int(std::lround(x0)), int(std::lround(u)) - 1) &&
            !g.OnValueLine(int(std::lround(x0)), int(std::lround(u)) + 1))
            heights.push_back(u);
    }
    if (heights.size() < 8) return g;
    // Every kSamples-th height would do for a sample; spread them over the span instead.
    std::vector<double> spread;
    for (int i = 0; i < kSamples; ++i) spread.push_back(heights[size_t(i) * heights.size() / kSamples]);

    // The pixel of the time line `m` at de-slanted height u.
    auto point = [&](double m, double u, int& x, int& y) {
        double fx = 0;
        if (g.plane_) {
            const double denom = g.cx_ - g.cy_ * k;
            if (denom == 0) return false;
            fx = (m - g.c0_ - g.cy_ * (u + k * x0)) / denom;
        } else {
            const double d = (u - g.yCenter_) / g.radiusY_;
            if (std::fabs(d) > 1) return false;
            fx = g.xCenter_ + m / g.minutesPerPixel_ - g.radiusX_ * std::sqrt(1 - d * d);
        }
        x = int(std::lround(fx));
        y = int(std::lround(u - k * (fx - x0)));
        return true;
    };
    double mLo = 1e300, mHi = -1e300;
    if (g.plane_) {
        for (int cx : {0, w - 1})
            for (int cy : {0, h - 1}) {
                double m = 0;
                g.TimeOf(cx, cy, m);
                mLo = std::min(mLo, m), mHi = std::max(mHi, m);
            }
    } else {
        // An arc through the image has its centre between the left edge and a radius past the right.
        mLo = (0 - g.xCenter_) * g.minutesPerPixel_;
        mHi = (w - 1 + g.radiusX_ - g.xCenter_) * g.minutesPerPixel_;
    }
    double every = s.IntervalMinutes > 0 ? s.IntervalMinutes : 15;
    while ((mHi - mLo) / every > kMostCandidates) every *= 2;
    const int slack = std::clamp(int(std::ceil(0.5 * every * g.pixelsPerMinute_)), 1, 15);
    for (double n = std::ceil(mLo / every); n <= std::floor(mHi / every); ++n) {
        const double m = n * every;
        auto at = [&](int o, int i, int& x, int& y) { return point(m + o / g.pixelsPerMinute_, spread[size_t(i)], x, y); };
        int o = 0;
        if (!BestOffset(dark, slack, kTimeLineShare, at, o)) continue;
        std::vector<int> runs;
        for (int i = 0; i < kSamples; ++i) {
            int x = 0, y = 0;
            if (at(o, i, x, y) && dark.Inside(x, y) && dark.Dark(x, y)) runs.push_back(dark.Run(x, y, 1, 0));
        }
        const double found = m + o / g.pixelsPerMinute_;
        // Two candidates can find the same printed line.
        if (!g.times_.empty() && (found - g.times_.back().At) * g.pixelsPerMinute_ < 1.5) continue;
        g.times_.push_back({found, 0.5f * Median(runs) + 1.0f});
    }
    // A pen stroke along a time line (a siphon's drop) looks like one: printed lines come at the
    // printed step, so a line without a neighbour about one step away is not printed.
    if (g.times_.size() >= 3) {
        std::vector<double> gaps;
        for (size_t i = 1; i < g.times_.size(); ++i) gaps.push_back(g.times_[i].At - g.times_[i - 1].At);
        std::nth_element(gaps.begin(), gaps.begin() + std::ptrdiff_t(gaps.size() / 2), gaps.end());
        const double printedStep = gaps[gaps.size() / 2];
        auto stepAway = [&](size_t i, size_t j) {
            const double d = std::fabs(g.times_[i].At - g.times_[j].At);
            return d > 0.93 * printedStep && d < 1.07 * printedStep;
        };
        std::vector<PrintedGrid::Line> kept;
        for (size_t i = 0; i < g.times_.size(); ++i) {
            bool near = false;
            for (size_t j = i > 2 ? i - 3 : 0; j < std::min(g.times_.size(), i + 4); ++j) near = near || (j != i && stepAway(i, j));
            if (near) kept.push_back(g.times_[i]);
        }
        g.times_ = std::move(kept);
    }
    return g;
}
