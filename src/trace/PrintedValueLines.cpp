#include "trace/PrintedValueLines.h"

#include "trace/ColorDistance.h"
#include "trace/PrintedGrid.h"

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
constexpr int kSmoothing = 8;          // samples on either side a line's course is smoothed over (64 px)
constexpr int kNeighbours = 4;         // samples on either side a sample is checked against
constexpr double kOffCourseRows = 0.6; // off their course by more, a sample is not the line's
constexpr double kBendPerSample = 0.1; // rows a sample a printed line's slope may leave the plane's

// How much a pixel looks like the print: how far it lies from the paper's colour towards the
// grid's (0.5 for a pixel half covered by a thin line), 0 off that way (the pen, a stain) or
// nearer the ink's colour than the grid's. Ink of the grid's own colour makes every pixel 0:
// such a print cannot be told from the pen.
double GridLikeness(TColor c, TColor back, TColor grid, TColor ink)
{
    const int ar = Red(grid) - Red(back), ag = Green(grid) - Green(back), ab = Blue(grid) - Blue(back);
    const int pr = Red(c) - Red(back), pg = Green(c) - Green(back), pb = Blue(c) - Blue(back);
    const int axis = ar * ar + ag * ag + ab * ab;
    const int along = pr * ar + pg * ag + pb * ab;
    // Most pixels are paper: nothing more to weigh.
    if (axis <= 0 || along <= 0) return 0;
    const double t = double(along) / axis;
    const double off = double(pr * pr + pg * pg + pb * pb) - t * t * axis; // squared distance from the way
    if (off > 0.35 * 0.35 * axis) return 0;
    if (ColorDistance(c, ink) <= ColorDistance(c, grid)) return 0;
    return std::min(t, 1.0);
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
                // The stroke's faint edges count too, or a line between two rows leans to the fuller one.
                double total = sum, m = moment;
                for (const int edge : {runStart - 1, endRow})
                    if (edge >= 0 && edge < Raster.Height) {
                        const double w = GridLikeness(Raster.Pixel(x, edge), Back, Grid, Ink);
                        total += w;
                        m += w * edge;
                    }
                const double c = m / total;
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

    /// The strokes down column x between rows `from` and `to`; -1 where a longer stroke (a time
    /// line along the column) hides what lies under it.
    int Strokes(int x, double from, double to) const
    {
        int count = 0, run = 0;
        for (int y = std::max(0, int(std::floor(from))); y <= std::min(Raster.Height - 1, int(std::ceil(to))) + 1;
             ++y) {
            const bool on = y <= std::min(Raster.Height - 1, int(std::ceil(to))) &&
                            GridLikeness(Raster.Pixel(x, y), Back, Grid, Ink) > 0.25;
            if (on) {
                ++run;
                continue;
            }
            if (run > MaxRun) return -1;
            if (run > 0) ++count;
            run = 0;
        }
        return count;
    }

    /// As At, but where a time line crosses column x the columns a few pixels to either side
    /// are read instead, their centre carried to x along `slope` (rows a column).
    std::optional<Stroke> Near(int x, double centre, double half, double slope, bool wide = false) const
    {
        // Steps to the side grow with the print: a heavy time line on a large scan is wider than 5.
        const double scale = std::max(1.0, MaxRun / 5.0);
        const int near = int(std::lround(3 * scale)), nearer = int(std::lround(5 * scale));
        const int far = int(std::ceil(MaxRun)), farther = int(std::ceil(1.5 * MaxRun));
        for (int dx : {0, near, -near, nearer, -nearer, far, -far, farther, -farther}) {
            if (!wide && std::abs(dx) > nearer) break;
            if (auto s = At(x + dx, centre + slope * dx, half)) {
                s->Centre -= slope * dx;
                return s;
            }
        }
        return std::nullopt;
    }
};

/// The least-squares straight line through `points`: its slope (none for a single column) and
/// its row at column 0.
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

/// Where the line runs at sample j: through its recent samples, at their slope as long as it
/// stays near the plane's (`planeSlope` rows a sample). A printed line bends slowly; a slope
/// far off the plane's is a crossing stroke taken for it, and would lead the course astray.
double Course(const std::vector<std::pair<int, double>>& recent, int j, double planeSlope)
{
    const auto& [lastJ, lastY] = recent.back();
    double slope = planeSlope;
    if (recent.size() >= 3)
        if (const auto fitted = FitLine(recent).Slope)
            slope = std::clamp(*fitted, planeSlope - kBendPerSample, planeSlope + kBendPerSample);
    return lastY + slope * (j - lastJ);
}

/// The value plane and where along it a line is looked for.
struct PlaneRows {
    double C0, CX, CY;
    int Samples;
    /// The row the plane gives `value` at sample j.
    double At(double value, int j) const { return (value - C0 - CX * double(j * kSampleStep)) / CY; }
    double Slope() const { return -CX / CY; } // rows a column
};

/// A stroke near where the plane puts `value` at sample j that goes on along the plane in the
/// next samples (the end of a time line, a mark or a speck does not), `dir` the way on.
bool GoesOn(const Sampler& sampler, const PlaneRows& plane, double value, int j, double at, int dir = 1)
{
    int seen = 0;
    for (int m = 1; m <= 4; ++m) {
        const int k = j + dir * m >= 0 && j + dir * m < plane.Samples ? j + dir * m : j - dir * m;
        if (k < 0 || k >= plane.Samples) continue;
        seen += bool(sampler.Near(k * kSampleStep, at + plane.At(value, k) - plane.At(value, j),
                                  std::max(1.0, 0.1 * sampler.MaxRun), plane.Slope()));
    }
    return seen >= 3;
}

/// The line of `value` taken up at sample `start` or the nearest sample within `reach` that
/// shows it: the sample and its stroke.
std::optional<std::pair<int, Stroke>> TakeUp(const Sampler& sampler, const PlaneRows& plane, double value, int start,
                                             int reach, double window, bool wide = false)
{
    for (int d = 0; d <= reach; ++d)
        for (int j : {start - d, start + d}) {
            if (j < 0 || j >= plane.Samples) continue;
            const auto found = sampler.Near(j * kSampleStep, plane.At(value, j), window, plane.Slope(), wide);
            if (found && GoesOn(sampler, plane, value, j, found->Centre)) return std::pair{j, *found};
        }
    return std::nullopt;
}

/// The column the rows were picked at on the left, where the plane fits the print best.
int LeftPickColumn(const TChartState& s, int width)
{
    double sumX = 0;
    int picks = 0;
    for (int r = 0; r < s.GridPointCount && r < int(s.Rows.size()); ++r)
        if (s.Rows[size_t(r)].LeftPicked) sumX += s.Rows[size_t(r)].Left.X, ++picks;
    return std::clamp(picks > 0 ? int(std::lround(sumX / picks)) : width / 2, 0, width - 1);
}

/// How many rows a printed value line spans, as the strokes beside the rows' picks show it (the
/// longest a line's stroke may be is set from it); 2 where none is seen.
double StrokeThickness(const TChartState& s, const TraceRaster& raster, TColor back, TColor grid, TColor ink)
{
    const Sampler wide{raster, back, grid, ink, 64.0};
    std::vector<int> heights;
    for (int r = 0; r < s.GridPointCount && r < int(s.Rows.size()); ++r) {
        const TCalibrationRow& row = s.Rows[size_t(r)];
        for (const TPoint& pick : {row.Left, row.Right})
            for (int dx : {-24, -12, 12, 24}) {
                const int x = pick.X + dx;
                const double y = (double(row.Value) - s.ValueC0 - s.ValueCX * x) / s.ValueCY;
                if (const auto stroke = wide.At(x, y, 3.0)) heights.push_back(stroke->Rows);
            }
    }
    if (heights.empty()) return 2;
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    return heights[heights.size() / 2];
}

} // namespace

double InferValueStep(const TChartState& s, const TraceRaster& raster, TColor back, TColor grid, TColor ink)
{
    std::vector<float> values;
    const TCalibrationRow *low = nullptr, *high = nullptr;
    for (int r = 0; r < s.GridPointCount && r < int(s.Rows.size()); ++r) {
        const TCalibrationRow& row = s.Rows[size_t(r)];
        values.push_back(row.Value);
        if (!low || row.Value < low->Value) low = &row;
        if (!high || row.Value > high->Value) high = &row;
    }
    const double common = CommonValueStep(values);
    if (!low || !high || !(high->Value > low->Value) || !(std::fabs(s.ValueCY) > 1e-12)) return common;

    // The printed lines between the highest and the lowest row, counted beside the left picks
    // (where the plane through the picks holds): every few rows a line is looked for, and each
    // stroke taken up that goes on along the plane (a time line does not) is one line, however
    // many probes found it. Counted in six places: a line the pen hides in one shows in another.
    if (!(common > 0)) return common;
    const PlaneRows plane{s.ValueC0, s.ValueCX, s.ValueCY, (raster.Width - 1) / kSampleStep + 1};
    const int start =
        std::clamp(int(std::lround(double(LeftPickColumn(s, raster.Width)) / kSampleStep)), 0, plane.Samples - 1);
    const double perRow = std::fabs(double(s.ValueCY)); // value a row
    const double lowV = low->Value, highV = high->Value;
    const double thickness = StrokeThickness(s, raster, back, grid, ink);
    const Sampler sampler{raster, back, grid, ink, std::max(5.0, 2.5 * thickness)};
    std::vector<std::vector<double>> columns; // each column's strokes, as values along the plane
    std::vector<double> gaps;                 // between neighbouring strokes
    for (const int at : {start, start + 3, start + 6, start + 9, start + 12, start + 15}) {
        if (at >= plane.Samples) continue;
        std::vector<double> found;
        for (double v = lowV + 3 * perRow; v < highV - 3 * perRow; v += 2 * perRow) {
            // Looked for past a heavy time line to either side; confirmed along the line as ever.
            const auto taken = TakeUp(sampler, plane, v, at, 0, 1.5, true);
            if (!taken) continue;
            const int x = taken->first * kSampleStep;
            found.push_back(s.ValueC0 + s.ValueCX * x + s.ValueCY * taken->second.Centre);
        }
        std::sort(found.begin(), found.end());
        std::vector<double> strokes; // each stroke once, however many probes found it
        for (const double v : found) {
            if (!strokes.empty() && v - strokes.back() <= std::max(2.5, thickness) * perRow) continue;
            if (!strokes.empty()) gaps.push_back(v - strokes.back());
            strokes.push_back(v);
        }
        columns.push_back(std::move(strokes));
    }
    if (gaps.size() < 3) return common;
    std::nth_element(gaps.begin(), gaps.begin() + std::ptrdiff_t(gaps.size() / 2), gaps.end());
    const double usual = gaps[gaps.size() / 2];
    if (!(usual > 0)) return common;
    // The usual gap is near the step but no more: lines are spaced unevenly, a figure beside a
    // line splits a gap, a line the pen hides joins two. Of the steps near it that divide the
    // rows' differences into whole steps, the one whose lines the strokes fall on best: each line
    // with a stroke on it counts, each line without one and each stroke off every line counts
    // against (a half step would put a line between every two strokes, a wrong step drifts off
    // them).
    const double lowProbe = lowV + 3 * perRow, highProbe = highV - 3 * perRow;
    double best = common, bestScore = -1e300;
    const int fewest = std::max(1, int(std::floor(0.6 * common / usual)));
    const int most = std::max(fewest, int(std::ceil(1.6 * common / usual)));
    for (int parts = fewest; parts <= most; ++parts) {
        const double step = common / parts;
        if (step < 3 * perRow) break; // lines closer than a few pixels are no printed lines
        double score = 0;
        for (const std::vector<double>& strokes : columns) {
            const long first = long(std::ceil((lowProbe - lowV) / step)),
                       last = long(std::floor((highProbe - lowV) / step));
            std::vector<char> lineHit(size_t(std::max(0L, last - first + 1)), 0);
            for (const double v : strokes) {
                const double k = (v - lowV) / step;
                const long nearest = std::lround(k);
                if (std::fabs(k - double(nearest)) > 0.3 || nearest < first || nearest > last) {
                    score -= 1;
                    continue;
                }
                lineHit[size_t(nearest - first)] = 1;
            }
            for (const char hit : lineHit) score += hit ? 1 : -0.5;
        }
        if (score > bestScore) bestScore = score, best = step;
    }
    return best;
}

double PrintedLinesCoverage(const TChartState& s, const PrintedValueLines& lines)
{
    if (!(lines.ValueStep > 0) || s.GridPointCount < 2) return 0;
    double lo = 1e300, hi = -1e300, left = 0, right = 0;
    int n = 0;
    for (int r = 0; r < s.GridPointCount && r < int(s.Rows.size()); ++r) {
        const TCalibrationRow& row = s.Rows[size_t(r)];
        lo = std::min(lo, double(row.Value));
        hi = std::max(hi, double(row.Value));
        left += row.Left.X;
        right += row.Right.X;
        ++n;
    }
    left /= n;
    right /= n;
    if (!(hi > lo) || !(right > left)) return 0;
    double covered = 0;
    int expected = 0;
    for (double v = std::ceil(lo / lines.ValueStep - 1e-9) * lines.ValueStep; v <= hi + 1e-9 * lines.ValueStep;
         v += lines.ValueStep) {
        ++expected;
        for (size_t k = 0; k < lines.Lines.size(); ++k) {
            if (std::fabs(lines.Lines[k].Value - v) > 1e-6 * lines.ValueStep) continue;
            int in = 0, known = 0;
            for (double x = left; x <= right; x += lines.Step) {
                ++in;
                known += !std::isnan(lines.RowAt(k, x));
            }
            if (in > 0) covered += double(known) / in;
        }
    }
    return expected > 0 ? covered / expected : 0;
}

namespace {

// A hygrogram is read through its spline. A pluviogram's siphon search reads the pen against the
// calibrated full scale, which a reading that changes model at the print's last line would
// upset: both keep the model until they are read against the print as well.
bool ReadsAgainstPrint(int chartType)
{
    return chartType == ctBarogram || chartType == ctThermogram;
}

// Ink of nearly the grid's colour (a bilevel scan, a pen of the print's colour) cannot be told from it.
bool InkLikeGrid(const TChartState& s)
{
    return ColorDistance(s.TraceColor, s.GridColor) < 0.25f * ColorDistance(s.BackColor, s.GridColor);
}

} // namespace

QString FindPrintForValues(TChartState& s, int chartType)
{
    s.PrintedLines.reset();
    s.ReadAgainstPrint = false;
    if (!ReadsAgainstPrint(chartType) || InkLikeGrid(s)) return ApplyValueReading(s, chartType);
    const TraceRaster raster = TraceRaster::Of(&s.BareImage.Image());
    const TColor ink = s.TraceColor;
    const double step =
        s.PrintedValueStep > 0 ? s.PrintedValueStep : InferValueStep(s, raster, s.BackColor, s.GridColor, ink);
    auto lines = std::make_shared<PrintedValueLines>(
        FindPrintedValueLines(s, chartType, raster, s.BackColor, s.GridColor, ink, step));
    if (!lines->Lines.empty()) s.PrintedLines = std::move(lines);
    return ApplyValueReading(s, chartType);
}

QString ApplyValueReading(TChartState& s, int chartType)
{
    s.ReadAgainstPrint = false;
    if (chartType == ctHygrogram) {
        // Its values come from the spline whatever the print: its time lines alone are read.
        if (s.ReadValuesAgainst == ValueReading::Model)
            return QStringLiteral("Times are read from the calibration, as chosen for this chart");
        s.ReadAgainstPrint = bool(s.PrintedTimes);
        return QString();
    }
    if (!ReadsAgainstPrint(chartType)) {
        if (s.ReadValuesAgainst != ValueReading::PrintedLines) return QString();
        return QStringLiteral("Pluviograms are read from the calibration");
    }
    if (s.ReadValuesAgainst == ValueReading::Model)
        return QStringLiteral("Values are read from the calibration, as chosen for this chart");
    if (InkLikeGrid(s))
        return QStringLiteral("The ink has the printed lines' colour: values are read from the calibration");
    if (!s.PrintedLines || s.PrintedLines->Lines.empty())
        return QStringLiteral("The printed value lines were not found: values are read from the calibration");
    const double coverage = PrintedLinesCoverage(s, *s.PrintedLines);
    if (s.ReadValuesAgainst == ValueReading::Automatic && coverage < kLeastPrintCoverage)
        return QStringLiteral("The printed value lines were found over only %1% of the chart: values are read from the "
                              "calibration")
            .arg(int(std::floor(coverage * 100)));
    s.ReadAgainstPrint = true;
    return QStringLiteral("Values are read against the printed lines (%1 lines, every %2)")
        .arg(s.PrintedLines->Lines.size())
        .arg(s.PrintedLines->ValueStep);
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
    const int startX = LeftPickColumn(s, raster.Width);
    const int samples = (raster.Width - 1) / kSampleStep + 1;
    const PlaneRows plane{c0, cx, cy, samples};
    const int start = std::clamp(int(std::lround(double(startX) / kSampleStep)), 0, samples - 1);
    const Sampler sampler{raster, back, grid, ink,
                          std::max({5.0, 0.4 * spacing, 1.8 * StrokeThickness(s, raster, back, grid, ink)})};
    const double track = std::max(2.0, 0.3 * spacing), acquire = 0.45 * spacing;
    const int maxMisses = std::max(8, 320 / kSampleStep); // ink laid along a line for so long loses it

    for (double n = last; n >= first; n -= 1) {
        const double value = n * valueStep;
        const auto predicted = [&](int j) { return (value - c0 - cx * double(j * kSampleStep)) / cy; };
        PrintedValueLine line;
        line.Value = value;
        line.Y.assign(size_t(samples), kNaN);

        std::vector<int> rows(size_t(samples), 0); // each sample's stroke height
        const auto taken = TakeUp(sampler, plane, value, start, kAcquireReach, acquire);
        if (!taken) continue;
        const int j0 = taken->first;
        const std::optional<Stroke> y = taken->second;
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
                if (found && misses > 2 && !GoesOn(sampler, plane, value, j, found->Centre, dir)) found.reset();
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
        // Each sample's centre is a few pixels' worth of noise, pen shadow and JPEG ringing: the
        // line's own course through its neighbours is steadier, and a printed line is smooth.
        {
            std::vector<float> smooth = line.Y;
            for (int j = 0; j < samples; ++j) {
                if (std::isnan(line.Y[size_t(j)])) continue;
                std::vector<std::pair<int, double>> around;
                for (int k = std::max(0, j - kSmoothing); k <= std::min(samples - 1, j + kSmoothing); ++k)
                    if (!std::isnan(line.Y[size_t(k)])) around.emplace_back(k, line.Y[size_t(k)]);
                if (around.size() >= 3) smooth[size_t(j)] = float(StraightThrough(around, j));
            }
            line.Y = std::move(smooth);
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
