#include "trace/PrintedValueLines.h"

#include "trace/ColorDistance.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

constexpr int kSampleStep = 8;
constexpr int kMaxLines = 4000;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr size_t kCourseSamples = 6;
constexpr double kLeastStroke = 0.5;   // grid-likeness summed across a stroke: a thin antialiased line has little
constexpr int kAcquireReach = 64;      // samples either side of the start column a line is looked for
constexpr int kNeighbours = 4;         // samples on either side a sample is checked against
constexpr double kOffCourseRows = 0.6; // off their course by more, a sample is not the line's
constexpr double kBendPerSample = 0.1; // rows a sample a printed line's slope may leave the plane's

// How much a pixel looks like the print: how far it lies from the paper's colour towards the
// grid's (0.5 for a pixel half covered by a thin line), 0 off that way (the pen, a stain) or
// nearer the ink's colour than the grid's. Ink of the grid's own colour makes every pixel 0:
// such a print cannot be told from the pen.
double GridLikeness(TColor c, TColor back, TColor grid, TColor ink)
{
    if (ColorDistance(c, ink) <= ColorDistance(c, grid)) return 0;
    const double ar = Red(grid) - Red(back), ag = Green(grid) - Green(back), ab = Blue(grid) - Blue(back);
    const double pr = Red(c) - Red(back), pg = Green(c) - Green(back), pb = Blue(c) - Blue(back);
    const double axis = ar * ar + ag * ag + ab * ab;
    if (axis <= 0) return 0;
    const double t = (pr * ar + pg * ag + pb * ab) / axis;
    const double off = pr * pr + pg * pg + pb * pb - t * t * axis; // squared distance from the way
    if (off > 0.35 * 0.35 * axis) return 0;
    return std::clamp(t, 0.0, 1.0);
}

/// A sample of a stroke across a column: its centre and how many rows it spans.
struct Stroke {
    double Centre = 0;
    int Rows = 0;
};

struct Sampler {
    const TraceRaster& Raster;
    TColor Back, Grid, Ink;
    double MaxRun; // a longer stroke across the column is a time line or a blot, not this line

    /// The centre of the printed stroke in column x nearest `centre` within ± half rows.
    std::optional<Stroke> At(int x, double centre, double half) const
    {
        if (x < 0 || x >= Raster.Width) return std::nullopt;
        // Runs are measured beyond the window too, so that a long stroke the window cuts is seen whole.
        const int reach = int(std::ceil(MaxRun));
        const int y0 = std::max(0, int(std::floor(centre - half)) - reach);
        const int y1 = std::min(Raster.Height - 1, int(std::ceil(centre + half)) + reach);
        std::optional<Stroke> best;
        double sum = 0, moment = 0;
        int runStart = -1;
        // A stroke with the pen right against it is partly under the pen: its centre is not the line's.
        const auto inky = [&](int y) {
            if (y < 0 || y >= Raster.Height) return false;
            const TColor c = Raster.Pixel(x, y);
            return ColorDistance(c, Ink) < ColorDistance(c, Back);
        };
        const auto close = [&](int endRow) {
            const int length = endRow - runStart;
            if (length <= MaxRun && sum >= kLeastStroke && !inky(runStart - 1) && !inky(endRow)) {
                const double c = moment / sum;
                if (std::fabs(c - centre) <= half &&
                    (!best || std::fabs(c - centre) < std::fabs(best->Centre - centre)))
                    best = Stroke{c, length};
            }
            sum = moment = 0;
            runStart = -1;
        };
        for (int y = y0; y <= y1; ++y) {
            const double w = GridLikeness(Raster.Pixel(x, y), Back, Grid, Ink);
            if (w > 0.25) {
                if (runStart < 0) runStart = y;
                sum += w;
                moment += w * y;
            } else if (runStart >= 0) {
                close(y);
            }
        }
        if (runStart >= 0) close(y1 + 1);
        return best;
    }

    /// As At, but where a time line crosses column x the columns a few pixels to either side
    /// are read instead, their centre carried to x along `slope` (rows a column).
    std::optional<Stroke> Near(int x, double centre, double half, double slope) const
    {
        for (int dx : {0, 3, -3, 5, -5}) {
            if (auto s = At(x + dx, centre + slope * dx, half)) {
                s->Centre -= slope * dx;
                return s;
            }
        }
        return std::nullopt;
    }
};

/// The least-squares straight line through `points`, at j.
double StraightThrough(const std::vector<std::pair<int, double>>& points, int j)
{
    double sj = 0, sy = 0, sjj = 0, sjy = 0;
    const double n = double(points.size());
    for (const auto& [k, y] : points) {
        sj += k;
        sy += y;
        sjj += double(k) * k;
        sjy += double(k) * y;
    }
    const double d = n * sjj - sj * sj;
    if (d == 0) return sy / n;
    const double slope = (n * sjy - sj * sy) / d;
    return (sy - slope * sj) / n + slope * j;
}

/// Where the line runs at sample j: through its recent samples, at their slope as long as it
/// stays near the plane's (`planeSlope` rows a sample). A printed line bends slowly; a slope
/// far off the plane's is a crossing stroke taken for it, and would lead the course astray.
double Course(const std::vector<std::pair<int, double>>& recent, int j, double planeSlope)
{
    const auto& [lastJ, lastY] = recent.back();
    double slope = planeSlope;
    if (recent.size() >= 3) {
        double sj = 0, sy = 0, sjj = 0, sjy = 0;
        const double n = double(recent.size());
        for (const auto& [k, y] : recent) {
            sj += k;
            sy += y;
            sjj += double(k) * k;
            sjy += double(k) * y;
        }
        if (const double d = n * sjj - sj * sj; d != 0)
            slope = std::clamp((n * sjy - sj * sy) / d, planeSlope - kBendPerSample, planeSlope + kBendPerSample);
    }
    return lastY + slope * (j - lastJ);
}

} // namespace

double PrintedValueLines::RowAt(size_t k, double x) const
{
    if (k >= Lines.size() || Step <= 0) return std::nan("");
    const std::vector<float>& y = Lines[k].Y;
    const double j = (x - X0) / Step;
    if (!(j >= 0) || j > double(y.size() - 1)) return std::nan("");
    const size_t a = size_t(std::floor(j)), b = std::min(a + 1, y.size() - 1);
    const double f = j - double(a);
    return y[a] + f * (y[b] - y[a]);
}

PrintedValueLines FindPrintedValueLines(const TChartState& s, int chartType, const TraceRaster& raster, TColor back,
                                        TColor grid, TColor ink, double valueStep)
{
    PrintedValueLines out;
    out.Step = kSampleStep;
    out.ValueStep = valueStep;
    const double c0 = s.ValueC0, cx = s.ValueCX, cy = s.ValueCY;
    if (chartType == ctHygrogram || !(valueStep > 0) || raster.Width < 2 || raster.Height < 2 || !std::isfinite(cy) ||
        !std::isfinite(cx) || !std::isfinite(c0) || std::fabs(cy) < 1e-12)
        return out;
    const double spacing = std::fabs(valueStep / cy); // rows between two printed lines
    if (!(spacing >= 4)) return out;

    // The values the plane puts on the raster's corners bound the lines to look for.
    double lo = 1e300, hi = -1e300;
    for (double x : {0.0, double(raster.Width - 1)})
        for (double y : {0.0, double(raster.Height - 1)}) {
            const double v = c0 + cx * x + cy * y;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    const double first = std::ceil(lo / valueStep - 1e-9), last = std::floor(hi / valueStep + 1e-9);
    if (!(last - first < kMaxLines)) return out;

    // Where the rows were picked the plane fits the print best: the lines are taken up there.
    double sumX = 0;
    int picks = 0;
    for (int r = 0; r < s.GridPointCount && r < int(s.Rows.size()); ++r)
        if (s.Rows[size_t(r)].LeftPicked) sumX += s.Rows[size_t(r)].Left.X, ++picks;
    const int startX = std::clamp(picks > 0 ? int(std::lround(sumX / picks)) : raster.Width / 2, 0, raster.Width - 1);

    const int samples = (raster.Width - 1) / kSampleStep + 1;
    const int start = std::clamp(int(std::lround(double(startX) / kSampleStep)), 0, samples - 1);
    const Sampler sampler{raster, back, grid, ink, std::max(5.0, 0.4 * spacing)};
    const double track = std::max(2.0, 0.3 * spacing), acquire = 0.45 * spacing;
    const int maxMisses = std::max(8, 320 / kSampleStep); // ink laid along a line for so long loses it

    for (double n = last; n >= first; n -= 1) {
        const double value = n * valueStep;
        const auto predicted = [&](int j) { return (value - c0 - cx * double(j * kSampleStep)) / cy; };
        PrintedValueLine line;
        line.Value = value;
        line.Y.assign(size_t(samples), kNaN);

        // Taken up at the start column or the nearest column beside it that shows it, on a stroke
        // that goes on along the plane in the next columns (the end of a time line, a mark or a
        // speck does not).
        std::vector<int> rows(size_t(samples), 0); // each sample's stroke height
        const auto goesOn = [&](int j, double at, int dir = 1) {
            int seen = 0;
            for (int m = 1; m <= 4; ++m) {
                const int k = j + dir * m >= 0 && j + dir * m < samples ? j + dir * m : j - dir * m;
                if (k < 0 || k >= samples) continue;
                seen += bool(sampler.Near(k * kSampleStep, at + predicted(k) - predicted(j), 1.0, -cx / cy));
            }
            return seen >= 3;
        };
        std::optional<Stroke> y;
        int j0 = start;
        for (int d = 0; d <= kAcquireReach && !y; ++d)
            for (int j : {start - d, start + d}) {
                if (y || j < 0 || j >= samples) continue;
                const auto found = sampler.Near(j * kSampleStep, predicted(j), acquire, -cx / cy);
                if (found && goesOn(j, found->Centre)) y = found, j0 = j;
            }
        if (!y) continue;
        line.Y[size_t(j0)] = float(y->Centre);
        rows[size_t(j0)] = y->Rows;

        // Followed to either side, each sample looked for where the line's last few samples lead
        // (a printed line bends slowly): a stroke off that course is something crossing it, not
        // the line, and the window widens only as a gap grows.
        for (int dir : {1, -1}) {
            std::vector<std::pair<int, double>> recent{{j0, y->Centre}};
            int misses = 0;
            for (int j = j0 + dir; j >= 0 && j < samples; j += dir) {
                // Across a gap the line is carried on at the plane's slope: a slope fitted to a few
                // samples would carry it off over a long one.
                const double planeSlope = predicted(j) - predicted(j - dir);
                const bool lost = misses > maxMisses;
                // Lost for long, it is looked for afresh where the plane puts it, as far off as it last was.
                const double at = misses == 0 ? Course(recent, j, planeSlope * dir)
                                  : lost      ? predicted(j) + recent.back().second - predicted(recent.back().first)
                                              : recent.back().second + planeSlope * std::abs(j - recent.back().first);
                if (at < -track || at > raster.Height - 1 + track) break;
                const double window = lost ? acquire : std::min(track, 1.0 + 0.15 * misses);
                auto found = sampler.Near(j * kSampleStep, at, window, -cx / cy);
                // After a gap the wider window may take up another stroke: it must go on as the line does.
                if (found && misses > 2 && !goesOn(j, found->Centre, dir)) found.reset();
                if (found) {
                    line.Y[size_t(j)] = float(found->Centre);
                    rows[size_t(j)] = found->Rows;
                    recent.emplace_back(j, found->Centre);
                    if (recent.size() > kCourseSamples) recent.erase(recent.begin());
                    misses = 0;
                } else {
                    ++misses;
                }
            }
        }

        // A stroke much taller than the line's own is a crossing (a time line's bend, an
        // annotation) that pulls the centre off: it is bridged like a gap.
        std::vector<int> heights;
        for (int r : rows)
            if (r > 0) heights.push_back(r);
        if (heights.empty()) continue;
        std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
        const int typical = heights[heights.size() / 2];
        for (size_t j = 0; j < rows.size(); ++j)
            if (rows[j] > typical + 1) line.Y[j] = kNaN;

        // A sample off the straight course of its neighbours on both sides is a crossing stroke
        // merged with the line's: bridged too.
        {
            std::vector<float> kept = line.Y;
            for (int j = 0; j < samples; ++j) {
                if (std::isnan(line.Y[size_t(j)])) continue;
                std::vector<std::pair<int, double>> around;
                for (int k = std::max(0, j - kNeighbours); k <= std::min(samples - 1, j + kNeighbours); ++k)
                    if (k != j && !std::isnan(line.Y[size_t(k)])) around.emplace_back(k, line.Y[size_t(k)]);
                if (around.size() < 4) continue;
                if (std::fabs(line.Y[size_t(j)] - StraightThrough(around, j)) > kOffCourseRows) kept[size_t(j)] = kNaN;
            }
            line.Y = std::move(kept);
        }

        out.Lines.push_back(std::move(line));
    }

    // A line that strayed onto its neighbour has samples where the neighbour's are: at such a
    // sample the one further from where the plane puts it is not there.
    for (size_t k = 0; k + 1 < out.Lines.size(); ++k) {
        PrintedValueLine &a = out.Lines[k], &b = out.Lines[k + 1];
        if (std::fabs(a.Value - b.Value - valueStep) > 1e-6 * valueStep) continue;
        for (int j = 0; j < samples; ++j) {
            float &ya = a.Y[size_t(j)], &yb = b.Y[size_t(j)];
            if (std::isnan(ya) || std::isnan(yb) || std::fabs(ya - yb) >= 0.5 * spacing) continue;
            const double x = double(j * kSampleStep);
            const double offA = std::fabs(ya - (a.Value - c0 - cx * x) / cy),
                         offB = std::fabs(yb - (b.Value - c0 - cx * x) / cy);
            (offA > offB ? ya : yb) = kNaN;
        }
    }

    // Gaps between two seen stretches are bridged straight; the ends stay open. A few stray
    // samples are not a line.
    std::vector<PrintedValueLine> kept;
    for (PrintedValueLine& line : out.Lines) {
        int prev = -1;
        for (int j = 0; j < samples; ++j) {
            if (std::isnan(line.Y[size_t(j)])) continue;
            ++line.Seen;
            if (prev >= 0 && j - prev > 1) {
                for (int k = prev + 1; k < j; ++k) {
                    const double f = double(k - prev) / double(j - prev);
                    line.Y[size_t(k)] = float(line.Y[size_t(prev)] + f * (line.Y[size_t(j)] - line.Y[size_t(prev)]));
                    ++line.Bridged;
                }
            }
            prev = j;
        }
        if (line.Seen >= 4) kept.push_back(std::move(line));
    }
    out.Lines = std::move(kept);
    return out;
}
