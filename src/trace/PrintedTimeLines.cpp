#include "trace/PrintedTimeLines.h"

#include "calibration/ChartMapping.h"
#include "calibration/TimeArc.h"
#include "platform/TwoHalves.h"
#include "trace/PrintColours.h"
#include "trace/PrintedValueLines.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr int kSampleStep = 8; // rows between samples on a scan of a print up to 3 pixels thick
constexpr int kMaxLines = 4000;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr size_t kCourseSamples = 6;
constexpr double kLeastSpacing = 6;     // pixels between two lines, or no line can be told from the next
constexpr double kLeastStroke = 0.5;    // grid-likeness summed across a stroke
constexpr int kAcquireReach = 32;       // samples either side of the start row a line is looked for
constexpr int kSmoothing = 8;           // samples on either side a line's course is smoothed over
constexpr int kNeighbours = 4;          // samples on either side a sample is checked against
constexpr double kOffCourse = 0.6;      // off the course of its neighbours by more, a sample is not the line's
constexpr double kBendPerSample = 0.15; // pixels a sample a line may move against the arc

/// A sample of a stroke along a row: its centre and how many columns it spans.
struct Stroke {
    double Centre = 0;
    int Columns = 0;
};

struct Sampler {
    Sampler(const TraceRaster& raster, TColor back, TColor grid, TColor ink, double maxRun)
        : Raster(raster), Colours(back, grid, ink), MaxRun(maxRun)
    {
    }
    const TraceRaster& Raster;
    PrintColours Colours;
    double MaxRun; // a longer stroke along the row is a value line or a blot, not this line

    /// The centre of the printed stroke in row y nearest `centre` within ± half columns.
    std::optional<Stroke> At(int y, double centre, double half) const
    {
        if (y < 0 || y >= Raster.Height || !std::isfinite(centre) || !(std::fabs(centre) < 1e9)) return std::nullopt;
        // Only the runs that reach the window are read, each whole (a long stroke the window cuts
        // is still long), and no further than shows it too long: most of a row is never read.
        const int xa = std::max(0, int(std::floor(centre - half)) - 1);
        const int xb = std::min(Raster.Width - 1, int(std::ceil(centre + half)) + 1);
        const int cap = int(std::ceil(MaxRun)) + 1;
        const auto like = [&](int x) { return Colours.GridLikeness(Raster.Pixel(x, y)); };
        // A stroke with the pen right against it is partly under the pen: its centre is not the line's.
        const auto inky = [&](int x) {
            if (x < 0 || x >= Raster.Width) return false;
            return Colours.Inky(Raster.Pixel(x, y));
        };
        std::optional<Stroke> best;
        double w[2 * 64 + 8]; // the run's weights and its two edges, from start - 1
        const int most = std::min(cap, 64);
        for (int x = xa; x <= xb; ++x) {
            const double wx = like(x);
            if (wx <= 0.25) continue;
            // The run [start, end) through x, its weights from start - 1 to end kept as read.
            double left[66];
            int start = x, n = 0;
            double edgeLeft = 0;
            for (;;) {
                if (start == 0) break;
                const double v = like(start - 1);
                if (v <= 0.25 || x - start >= most) {
                    edgeLeft = v;
                    break;
                }
                left[n++] = v;
                --start;
            }
            const bool cutLeft = start == 0 || (x - start >= most && edgeLeft > 0.25);
            int k = 0;
            w[k++] = cutLeft ? 0 : edgeLeft;
            for (int i = n - 1; i >= 0; --i) w[k++] = left[i];
            w[k++] = wx;
            int end = x + 1;
            double edgeRight = 0;
            while (end < Raster.Width) {
                const double v = like(end);
                if (v <= 0.25 || end - start > most) {
                    edgeRight = v;
                    break;
                }
                w[k++] = v;
                ++end;
            }
            const int length = end - start;
            x = end; // the pixel after the run is off it
            // A stroke the raster's edge cuts has no centre to read.
            if (cutLeft || length > MaxRun || length > most || end >= Raster.Width || inky(start - 1) || inky(end))
                continue;
            w[k++] = edgeRight;
            // The faint edges count too, or a line between two columns leans to the fuller one.
            double sum = 0, total = 0, moment = 0;
            for (int i = 0; i < k; ++i) {
                if (i > 0 && i + 1 < k) sum += w[i];
                total += w[i];
                moment += w[i] * (start - 1 + i);
            }
            if (sum < kLeastStroke) continue;
            const double c = moment / total;
            if (std::fabs(c - centre) <= half && (!best || std::fabs(c - centre) < std::fabs(best->Centre - centre)))
                best = Stroke{c, length};
        }
        return best;
    }

    /// As At, but where a value line runs along row y the rows a few pixels above and below are
    /// read instead, their centre carried to y along `slope` (columns a row).
    std::optional<Stroke> Near(int y, double centre, double half, double slope) const
    {
        const double scale = std::max(1.0, MaxRun / 6.0);
        const int near = int(std::lround(3 * scale)), nearer = int(std::lround(5 * scale));
        for (int dy : {0, near, -near, nearer, -nearer})
            if (auto s = At(y + dy, centre + slope * dy, half)) {
                s->Centre -= slope * dy;
                return s;
            }
        return std::nullopt;
    }
};

struct FittedLine {
    std::optional<double> Slope;
    double At0 = 0;
};
FittedLine FitLine(const std::vector<std::pair<int, double>>& points)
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
    if (d == 0) return {std::nullopt, sy / n};
    const double slope = (n * sjy - sj * sy) / d;
    return {slope, (sy - slope * sj) / n};
}

double StraightThrough(const std::vector<std::pair<int, double>>& points, int j)
{
    const FittedLine f = FitLine(points);
    return f.At0 + f.Slope.value_or(0.0) * j;
}

/// The calibrated arc of one time line, sampled down the rows: its column at each sample (NaN
/// above and below the ellipse). A printed line is followed by how far it lies off this, which
/// changes slowly where the arc itself curves.
struct ModelArc {
    std::vector<double> X;
    int Step = kSampleStep;
    double At(int j) const { return j >= 0 && size_t(j) < X.size() ? X[size_t(j)] : std::nan(""); }
    /// Columns a row the arc leans by at sample j.
    double Slope(int j) const
    {
        const double a = At(j - 1), b = At(j + 1), c = At(j);
        if (std::isfinite(a) && std::isfinite(b)) return (b - a) / (2.0 * Step);
        if (std::isfinite(a) && std::isfinite(c)) return (c - a) / Step;
        if (std::isfinite(b) && std::isfinite(c)) return (b - c) / Step;
        return 0;
    }
    /// A stroke `columns` wide along the row at sample j, measured square to the arc: near its
    /// top and bottom a line leans, and crosses a row wider than it is printed.
    float Square(int j, int columns) const
    {
        const double k = Slope(j);
        return float(columns / std::sqrt(1 + k * k));
    }
};

/// The column at row y of the calibrated time line `minutes` after LeftTime: the left arc moved
/// right by the minutes, met at the row's de-slanted height (which moves a little with the
/// column on a slanted chart, so it is settled in a few rounds); NaN above or below the ellipse.
double ModelColumn(const TChartState& s, double minutes, double y)
{
    const double k = s.SlantDX == 0 ? 0.0 : double(s.SlantDY / s.SlantDX);
    const double centre = XCenter + minutes / s.MinutesPerPixel;
    double x = centre - RadiusX;
    for (int i = 0; i < 12; ++i) {
        const double u = ((x - double(s.SlantX0)) * k + y - YCenter) / RadiusY;
        if (!(std::fabs(u) <= 1)) return std::nan("");
        const double next = centre - RadiusX * std::sqrt(1 - u * u);
        if (std::fabs(next - x) < 1e-4) return next;
        x = next;
    }
    return x;
}

/// The row the rows were picked at on the left, where the arc fits the print best.
int LeftPickRow(const TChartState& s, int height)
{
    double sumY = 0;
    int picks = 0;
    for (int r = 0; r < s.GridPointCount && r < int(s.Rows.size()); ++r)
        if (s.Rows[size_t(r)].LeftPicked) sumY += s.Rows[size_t(r)].Left.Y, ++picks;
    return std::clamp(picks > 0 ? int(std::lround(sumY / picks)) : height / 2, 0, height - 1);
}

/// The rows' height range: the highest and the lowest pick.
std::pair<double, double> RowsSpan(const TChartState& s)
{
    double top = 1e300, bottom = -1e300;
    for (int r = 0; r < s.GridPointCount && r < int(s.Rows.size()); ++r)
        for (const TPoint& p : {s.Rows[size_t(r)].Left, s.Rows[size_t(r)].Right}) {
            top = std::min(top, double(p.Y));
            bottom = std::max(bottom, double(p.Y));
        }
    return {top, bottom};
}

/// How many columns a printed time line spans across a row, as the left time line shows it
/// beside the rows' picks; 2 where none is seen.
double StrokeThickness(const TChartState& s, const TraceRaster& raster, TColor back, TColor grid, TColor ink)
{
    const Sampler wide{raster, back, grid, ink, 64.0};
    std::vector<int> widths;
    for (int r = 0; r < s.GridPointCount && r < int(s.Rows.size()); ++r) {
        const TCalibrationRow& row = s.Rows[size_t(r)];
        for (int dy : {-9, -5, 5, 9}) {
            const int y = row.Left.Y + dy;
            const double x = ModelColumn(s, 0.0, y);
            if (const auto stroke = wide.At(y, x, 3.0)) widths.push_back(stroke->Columns);
        }
    }
    if (widths.empty()) return 2;
    std::nth_element(widths.begin(), widths.begin() + widths.size() / 2, widths.end());
    return widths[widths.size() / 2];
}

} // namespace

PrintedTimeLines FindPrintedTimeLines(const TChartState& s, int chartType, const TraceRaster& raster, TColor back,
                                      TColor grid, TColor ink, double stepMinutes)
{
    PrintedTimeLines out;
    out.TimeStepMinutes = stepMinutes;
    if (chartType == ctPluviogram || !(stepMinutes > 0) || raster.Width < 2 || raster.Height < 2 || !(RadiusX > 0) ||
        !(RadiusY > 0) || !std::isfinite(XCenter) || !std::isfinite(YCenter) || !(s.MinutesPerPixel > 0) ||
        !std::isfinite(s.MinutesPerPixel))
        return out;
    if (ColorDistance(ink, grid) < 0.25f * ColorDistance(back, grid)) return out;
    const double spacing = stepMinutes / s.MinutesPerPixel; // columns between two lines
    if (!(spacing >= kLeastSpacing)) return out;

    // A line through the raster has its arc's centre between the left edge and a radius past the right.
    const double mLo = (0 - XCenter) * s.MinutesPerPixel,
                 mHi = (raster.Width - 1 + RadiusX - XCenter) * s.MinutesPerPixel;
    const double first = std::ceil(mLo / stepMinutes - 1e-9), last = std::floor(mHi / stepMinutes + 1e-9);
    if (!(last - first < kMaxLines)) return out;

    // A heavier print is a finer scan: its lines are sampled as often along the paper, not the pixels.
    const double thickness = StrokeThickness(s, raster, back, grid, ink);
    const int step = kSampleStep * std::max(1, int(std::floor(thickness / 3)));
    out.Step = step;
    const int samples = (raster.Height - 1) / step + 1;
    const int start = std::clamp(int(std::lround(double(LeftPickRow(s, raster.Height)) / step)), 0, samples - 1);
    // Midnight lines are printed heavier, and a line leaning across a row is wider on it.
    const Sampler sampler{raster, back, grid, ink, std::max(6.0, 3.0 * thickness)};
    const double track = std::max(2.0, 0.25 * spacing), acquire = 0.4 * spacing;
    // Past so long a gap the line has ended: the print stops short of the paper's edges, and no
    // pen runs along a time line for long.
    const int maxMisses = std::max(8, 320 / step);

    // Lines are taken up from the left time line outwards, each where the one before it was
    // found against its arc: paper stretched on the drum moves a run of lines together, by more
    // than a line's own window far from where the calibration was picked.
    const double n0 = std::clamp(0.0, first, last);
    std::vector<double> order;
    for (double n = n0; n <= last; n += 1) order.push_back(n);
    for (double n = n0 - 1; n >= first; n -= 1) order.push_back(n);
    struct Found {
        PrintedTimeLine Line;
        ModelArc Arc;
        std::vector<float> Widths; // each sample's stroke width square to the line
        int J0 = 0;                // the sample it was taken up at
        // While followed one way: its last few samples, and how many samples since one was seen.
        std::vector<std::pair<int, double>> Recent;
        int Misses = 0;
        bool Ended = false;
    };
    // Its course through the rows, as an offset from the arc.
    const auto strokeAt = [&](const ModelArc& arc, int j, double offset, double window) -> std::optional<Stroke> {
        const double x = arc.At(j);
        if (!std::isfinite(x)) return std::nullopt;
        auto found = sampler.Near(j * step, x + offset, window, arc.Slope(j));
        if (found) found->Centre -= x;
        return found;
    };
    // A stroke that goes on along the arc in the next samples (the end of a value line, a mark
    // or a speck does not), `dir` the way on.
    const auto goesOn = [&](const ModelArc& arc, int j, double offset, int dir) {
        int seen = 0;
        for (int m = 1; m <= 4; ++m) {
            const int k = j + dir * m >= 0 && j + dir * m < samples ? j + dir * m : j - dir * m;
            seen += bool(strokeAt(arc, k, offset, std::max(1.0, 0.1 * sampler.MaxRun)));
        }
        return seen >= 3;
    };

    std::vector<Found> all;
    double firstOffset = 0;
    double carried = 0; // the last line's offset from its arc where it was taken up
    for (const double n : order) {
        if (n == n0 - 1) carried = firstOffset;
        Found f;
        f.Line.Minutes = n * stepMinutes;
        f.Arc.Step = step;
        f.Arc.X.resize(size_t(samples));
        for (int j = 0; j < samples; ++j) f.Arc.X[size_t(j)] = ModelColumn(s, f.Line.Minutes, double(j * step));
        std::optional<std::pair<int, Stroke>> taken;
        for (int d = 0; d <= kAcquireReach && !taken; ++d)
            for (int j : {start - d, start + d}) {
                if (j < 0 || j >= samples || (d == 0 && j != start)) continue;
                const auto found = strokeAt(f.Arc, j, carried, acquire);
                if (found && goesOn(f.Arc, j, found->Centre, 1)) {
                    taken = std::pair{j, *found};
                    break;
                }
            }
        if (!taken) continue;
        f.J0 = taken->first;
        f.Line.X.assign(size_t(samples), kNaN);
        f.Widths.assign(size_t(samples), 0.0f);
        f.Line.X[size_t(f.J0)] = float(taken->second.Centre);
        f.Widths[size_t(f.J0)] = f.Arc.Square(f.J0, taken->second.Columns);
        carried = taken->second.Centre;
        if (n == n0) firstOffset = carried;
        all.push_back(std::move(f));
    }

    // Followed up and down, each sample looked for where the line's last few samples lead
    // (against the arc a printed line bends slowly): a stroke off that course is something
    // crossing it, and the window widens only as a gap grows. All lines step down (and up) the
    // rows together, so that the raster is read a band of rows at a time.
    // Each half of the lines on its own core: the lines are independent of each other here.
    RunInTwoHalves(int(all.size()), 1, 16, [&](int first, int last) {
        const size_t begin = size_t(first), end = size_t(last);
        for (int dir : {1, -1}) {
            int from = dir > 0 ? samples : -1;
            for (size_t i = begin; i < end; ++i) {
                Found& f = all[i];
                f.Recent.assign(1, {f.J0, double(f.Line.X[size_t(f.J0)])});
                f.Misses = 0;
                f.Ended = false;
                from = dir > 0 ? std::min(from, f.J0 + 1) : std::max(from, f.J0 - 1);
            }
            for (int j = from; j >= 0 && j < samples; j += dir)
                for (size_t i = begin; i < end; ++i) {
                    Found& f = all[i];
                    if (f.Ended || (j - f.J0) * dir <= 0) continue;
                    if (!std::isfinite(f.Arc.At(j)) || f.Misses > maxMisses) {
                        f.Ended = true;
                        continue;
                    }
                    double at = f.Recent.back().second;
                    if (f.Misses == 0 && f.Recent.size() >= 3)
                        if (const auto slope = FitLine(f.Recent).Slope)
                            at += std::clamp(*slope, -kBendPerSample, kBendPerSample) * (j - f.Recent.back().first);
                    const double x = f.Arc.At(j) + at;
                    if (x < -track || x > raster.Width - 1 + track) {
                        f.Ended = true;
                        continue;
                    }
                    const double window = std::min(track, 1.5 + 0.15 * f.Misses);
                    auto found = strokeAt(f.Arc, j, at, window);
                    if (found && f.Misses > 2 && !goesOn(f.Arc, j, found->Centre, dir)) found.reset();
                    if (found) {
                        f.Line.X[size_t(j)] = float(found->Centre);
                        f.Widths[size_t(j)] = f.Arc.Square(j, found->Columns);
                        f.Recent.emplace_back(j, found->Centre);
                        if (f.Recent.size() > kCourseSamples) f.Recent.erase(f.Recent.begin());
                        f.Misses = 0;
                    } else {
                        ++f.Misses;
                    }
                }
        }
    });

    for (Found& f : all) {
        std::vector<float>& off = f.Line.X; // offsets from the arc until it is added back below
        const std::vector<float>& widths = f.Widths;
        // A stroke much wider than the line's own is a crossing merged with it: bridged like a gap.
        std::vector<float> seenWidths;
        for (float w : widths)
            if (w > 0) seenWidths.push_back(w);
        std::nth_element(seenWidths.begin(), seenWidths.begin() + seenWidths.size() / 2, seenWidths.end());
        const float typical = seenWidths[seenWidths.size() / 2];
        for (size_t j = 0; j < widths.size(); ++j)
            if (widths[j] > typical + 1.5f) off[j] = kNaN;

        // A sample off the straight course of its neighbours on both sides is not the line's.
        std::vector<std::pair<int, double>> around;
        {
            std::vector<float> kept = off;
            for (int j = 0; j < samples; ++j) {
                if (std::isnan(off[size_t(j)])) continue;
                around.clear();
                for (int k = std::max(0, j - kNeighbours); k <= std::min(samples - 1, j + kNeighbours); ++k)
                    if (k != j && !std::isnan(off[size_t(k)])) around.emplace_back(k, off[size_t(k)]);
                if (around.size() < 4) continue;
                if (std::fabs(off[size_t(j)] - StraightThrough(around, j)) > kOffCourse) kept[size_t(j)] = kNaN;
            }
            off = std::move(kept);
        }
        // Each centre carries noise and JPEG ringing; the line's course through its neighbours is
        // steadier, and a printed line is smooth.
        {
            std::vector<float> smooth = off;
            for (int j = 0; j < samples; ++j) {
                if (std::isnan(off[size_t(j)])) continue;
                around.clear();
                for (int k = std::max(0, j - kSmoothing); k <= std::min(samples - 1, j + kSmoothing); ++k)
                    if (!std::isnan(off[size_t(k)])) around.emplace_back(k, off[size_t(k)]);
                if (around.size() >= 3) smooth[size_t(j)] = float(StraightThrough(around, j));
            }
            off = std::move(smooth);
        }
    }
    std::sort(all.begin(), all.end(), [](const Found& a, const Found& b) { return a.Line.Minutes < b.Line.Minutes; });
    std::vector<ModelArc> arcs;
    for (Found& f : all) {
        out.Lines.push_back(std::move(f.Line));
        arcs.push_back(std::move(f.Arc));
    }

    // Two neighbouring lines on one stroke: at such a sample the one further off its arc is not there.
    for (size_t k = 0; k + 1 < out.Lines.size(); ++k) {
        PrintedTimeLine &a = out.Lines[k], &b = out.Lines[k + 1];
        if (std::fabs(b.Minutes - a.Minutes - stepMinutes) > 1e-6 * stepMinutes) continue;
        for (int j = 0; j < samples; ++j) {
            float &oa = a.X[size_t(j)], &ob = b.X[size_t(j)];
            if (std::isnan(oa) || std::isnan(ob)) continue;
            if (std::fabs((arcs[k].At(j) + oa) - (arcs[k + 1].At(j) + ob)) >= 0.5 * spacing) continue;
            (std::fabs(oa) > std::fabs(ob) ? oa : ob) = kNaN;
        }
    }

    // Gaps between two seen stretches are bridged (straight against the arc); the ends stay
    // open. A few stray samples are not a line.
    std::vector<PrintedTimeLine> kept;
    for (size_t i = 0; i < out.Lines.size(); ++i) {
        PrintedTimeLine& line = out.Lines[i];
        std::vector<float>& off = line.X;
        int prev = -1;
        for (int j = 0; j < samples; ++j) {
            if (std::isnan(off[size_t(j)])) continue;
            ++line.Seen;
            for (int k = prev + 1; prev >= 0 && k < j; ++k) {
                const double f = double(k - prev) / double(j - prev);
                off[size_t(k)] = float(off[size_t(prev)] + f * (off[size_t(j)] - off[size_t(prev)]));
                ++line.Bridged;
            }
            prev = j;
        }
        for (int j = 0; j < samples; ++j)
            if (!std::isnan(off[size_t(j)])) off[size_t(j)] = float(arcs[i].At(j) + off[size_t(j)]);
        if (line.Seen >= 4) kept.push_back(std::move(line));
    }
    out.Lines = std::move(kept);
    return out;
}

double PrintedTimeLinesCoverage(const TChartState& s, const PrintedTimeLines& lines)
{
    if (!(lines.TimeStepMinutes > 0) || s.GridPointCount < 2 || !(s.SpanMinutes > 0)) return 0;
    const auto [top, bottom] = RowsSpan(s);
    if (!(bottom > top)) return 0;
    double covered = 0;
    int expected = 0;
    const double step = lines.TimeStepMinutes;
    for (double m = 0; m <= s.SpanMinutes + 1e-9 * step; m += step) {
        ++expected;
        for (size_t k = 0; k < lines.Lines.size(); ++k) {
            if (std::fabs(lines.Lines[k].Minutes - m) > 1e-6 * step) continue;
            int in = 0, known = 0;
            for (double y = top; y <= bottom; y += lines.Step) {
                ++in;
                known += !std::isnan(lines.ColumnAt(k, y));
            }
            if (in > 0) covered += double(known) / in;
        }
    }
    return expected > 0 ? covered / expected : 0;
}

QString FindPrintForTimes(TChartState& s, int chartType)
{
    s.PrintedTimes.reset();
    if (chartType == ctPluviogram) return QString();
    // The value lines have said why: the ink cannot be told from the print.
    if (ColorDistance(s.TraceColor, s.GridColor) < 0.25f * ColorDistance(s.BackColor, s.GridColor)) return QString();
    const TraceRaster raster = TraceRaster::Of(&s.BareImage.Image());
    auto lines = std::make_shared<PrintedTimeLines>(FindPrintedTimeLines(
        s, chartType, raster, s.BackColor, s.GridColor, s.TraceColor, double(std::max(0, s.IntervalMinutes))));
    if (lines->Lines.empty())
        return QStringLiteral("The printed time lines were not found: times are read from the calibration");
    const double coverage = PrintedTimeLinesCoverage(s, *lines);
    if (coverage < kLeastPrintCoverage)
        return QStringLiteral("The printed time lines were found over only %1% of the chart: times are read from the "
                              "calibration")
            .arg(int(std::floor(coverage * 100)));
    const size_t count = lines->Lines.size();
    s.PrintedTimes = std::move(lines);
    // A hygrogram's values come from its spline whatever the print: its time lines alone decide.
    if (chartType == ctHygrogram) s.ReadAgainstPrint = s.ReadValuesAgainst != ValueReading::Model;
    if (!s.ReadAgainstPrint) return QString();
    return QStringLiteral("Times are read against the printed time lines (%1 lines, every %2 minutes)")
        .arg(count)
        .arg(s.IntervalMinutes);
}
