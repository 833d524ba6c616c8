#include "trace/PrintedValueLines.h"

#include "platform/TwoHalves.h"
#include "trace/ColorDistance.h"
#include "trace/PrintColours.h"
#include "trace/PrintedGrid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>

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
constexpr int kAhead = 4;              // samples ahead a line's rows are fetched
constexpr int kClearSamples = 4;       // found in a row, so clear that fewer samples will do
constexpr int kMostStride = 4;         // samples a clear line is stepped along
constexpr double kClearOffCourse = 0.5; // rows off its course a stroke is a doubt

/// The grid-likeness of the pixels of a few columns, each pixel's worked out once: the count of
/// the value step probes the same columns every third row.
class ColumnMemo {
public:
    explicit ColumnMemo(int height) : height_(height) {}
    /// Column x's likenesses, row by row; negative where not yet worked out.
    double* Column(int x)
    {
        std::vector<double>& column = columns_[x];
        if (column.empty()) column.assign(size_t(height_), -1.0);
        return column.data();
    }

private:
    int height_;
    std::unordered_map<int, std::vector<double>> columns_;
};

/// A sample of a stroke across a column: its centre and how many rows it spans.
struct Stroke {
    double Centre = 0;
    int Rows = 0;
};

struct Sampler {
    const TraceRaster& Raster;
    PrintColours Colours;
    double MaxRun;              // a longer stroke across the column is a time line or a blot, not this line
    ColumnMemo* Memo = nullptr; // where set, each pixel is weighed once

    Sampler(const TraceRaster& raster, TColor back, TColor grid, TColor ink, double maxRun)
        : Raster(raster), Colours(back, grid, ink), MaxRun(maxRun), reach_(int(std::ceil(maxRun))),
          margin_(int(std::ceil(0.3 * maxRun)) + 1)
    {
        // Steps to the side grow with the print: a heavy time line on a large scan is wider than 5.
        const double scale = std::max(1.0, maxRun / 5.0);
        const int near = int(std::lround(3 * scale)), nearer = int(std::lround(5 * scale));
        const int far = int(std::ceil(maxRun)), farther = int(std::ceil(1.5 * maxRun));
        sideSteps_ = {0, near, -near, nearer, -nearer, far, -far, farther, -farther};
        nearer_ = nearer;
    }

    /// The pixel at (x, y) of the raster, both within it.
    TColor PixelIn(int x, int y) const
    {
        return QRgbToColor(reinterpret_cast<const QRgb*>(Raster.Bits + qsizetype(y) * Raster.BytesPerLine)[x]);
    }

    /// The centre of the printed stroke in column x nearest `centre` within ± half rows.
    std::optional<Stroke> At(int x, double centre, double half) const
    {
        if (x < 0 || x >= Raster.Width) return std::nullopt;
        // Runs are measured beyond the window too, so that a long stroke the window cuts is seen whole.
        const int reach = reach_;
        const int y0 = std::max(0, int(std::floor(centre - half)) - reach);
        const int y1 = std::min(Raster.Height - 1, int(std::ceil(centre + half)) + reach);
        // A stroke's centre lies within a row of its ends, so only a stroke with a row in the
        // window widened by one can be the one: the column is read only there and along the
        // strokes that reach into it.
        const int z0 = std::max(y0, int(std::floor(centre - half)) - 1);
        const int z1 = std::min(y1, int(std::ceil(centre + half)) + 1);
        if (z0 > z1) return std::nullopt;
        // The rows are far apart in memory: the ones the strokes most likely cover are fetched
        // all at once, not each when it is reached.
        constexpr int kFetched = 64;
        TColor fetched[kFetched];
        const int margin = margin_;
        const int f0 = std::max(y0, z0 - margin);
        const int f1 = Memo ? f0 - 1 : std::min({y1, z1 + margin, f0 + kFetched - 1});
        for (int y = f0; y <= f1; ++y) fetched[y - f0] = PixelIn(x, y);
        const auto pixel = [&](int y) { return y >= f0 && y <= f1 ? fetched[y - f0] : PixelIn(x, y); };
        double* const memo = Memo ? Memo->Column(x) : nullptr;
        const auto likeness = [&](int y) {
            if (!memo) return Colours.GridLikeness(pixel(y));
            if (memo[y] < 0) memo[y] = Colours.GridLikeness(pixel(y));
            return memo[y];
        };
        // A fetched row is weighed when it is first reached, and once: the strokes seldom
        // reach all of them.
        double weighed[kFetched];
        for (int y = f0; y <= f1; ++y) weighed[y - f0] = -1;
        // Only over 0.25 is a weight used, and there it is the likeness.
        const auto weight = [&](int y) __attribute__((always_inline))
        {
            if (memo) return likeness(y);
            if (y < f0 || y > f1) return Colours.StrokeWeight(PixelIn(x, y));
            double& w = weighed[y - f0];
            if (w < 0) w = Colours.StrokeWeight(fetched[y - f0]);
            return w;
        };
        std::optional<Stroke> best;
        double sum = 0, moment = 0;
        int runStart = -1;
        bool tooLong = false; // the stroke begun is longer than a value line's, though its start is not known
        // A stroke with the pen right against it is partly under the pen: its centre is not the line's.
        const auto inky = [&](int y) { return y >= 0 && y < Raster.Height && Colours.Inky(pixel(y)); };
        const auto close = [&](int endRow) {
            const int length = endRow - runStart;
            if (!tooLong && length <= MaxRun && sum >= kLeastStroke && !inky(runStart - 1) && !inky(endRow)) {
                // The stroke's faint edges count too, or a line between two rows leans to the fuller one.
                double total = sum, m = moment;
                for (const int edge : {runStart - 1, endRow})
                    if (edge >= 0 && edge < Raster.Height) {
                        const double w = likeness(edge);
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
            tooLong = false;
        };
        // From the start of the stroke the window begins in, if it begins in one; not further up
        // than shows it too long (a time line along the column): its start does not matter then.
        int y = z0;
        if (weight(y) > 0.25)
            while (y > y0 && weight(y - 1) > 0.25)
                if (z0 - --y + 1 > MaxRun) {
                    tooLong = true;
                    break;
                }
        for (; y <= y1; ++y) {
            const double w = weight(y);
            if (w > 0.25) {
                if (runStart < 0) runStart = y;
                // A stroke too long to be the line's that reaches past the window hides the rest.
                if (y >= z1 && (tooLong || y + 1 - runStart > MaxRun)) return best;
                sum += w;
                moment += w * y;
            } else {
                if (runStart >= 0) close(y);
                if (y >= z1) break; // any stroke further down lies wholly beyond the window
            }
        }
        if (runStart >= 0) close(y1 + 1);
        return best;
    }

    /// Asks for the rows At(x, centre, half) reads to be brought in ahead of it: along a line
    /// each sample's rows lie a page apart, and fetched one by one they leave the core waiting.
    void Prefetch(int x, double centre, double half) const
    {
        if (x < 0 || x >= Raster.Width) return;
        // The rows At fetches at once; the few it may read beyond them come as they are reached.
        const int y0 = std::max(0, int(std::floor(centre - half)) - 1 - margin_);
        const int y1 = std::min(Raster.Height - 1, int(std::ceil(centre + half)) + 1 + margin_);
        for (int y = y0; y <= y1; ++y) {
            __builtin_prefetch(Raster.Bits + qsizetype(y) * Raster.BytesPerLine + qsizetype(x) * 4);
            asm volatile(""); // or the compiler drops a loop that does nothing else
        }
    }

    /// Prefetch for every column Near(x, centre, half, slope, true) may read, about centre.
    void PrefetchAround(int x, double centre, double half) const
    {
        for (const int dx : sideSteps_) Prefetch(x + dx, centre, half);
    }

    /// As At, but where a time line crosses column x the columns a few pixels to either side
    /// are read instead, their centre carried to x along `slope` (rows a column).
    std::optional<Stroke> Near(int x, double centre, double half, double slope, bool wide = false) const
    {
        for (const int dx : sideSteps_) {
            if (!wide && std::abs(dx) > nearer_) break;
            if (auto s = At(x + dx, centre + slope * dx, half)) {
                s->Centre -= slope * dx;
                return s;
            }
        }
        return std::nullopt;
    }

private:
    int reach_, margin_;             // rows a stroke is followed past the window; rows fetched past it
    std::array<int, 9> sideSteps_{}; // the columns to either side Near reads, nearest first
    int nearer_ = 0;                 // the farthest of them but across a heavy time line
};

/// The least-squares straight line through `points`: its slope (none for a single column) and
/// its row at column 0.
struct FittedLine {
    std::optional<double> Slope;
    double At0 = 0;
};
/// The sums a least-squares line is fitted from, the points added one by one.
struct LineSums {
    int Count = 0;
    double Sj = 0, Sy = 0, Sjj = 0, Sjy = 0;

    void Add(int k, double y)
    {
        ++Count;
        Sj += k;
        Sy += y;
        Sjj += double(k) * k;
        Sjy += double(k) * y;
    }

    FittedLine Fit() const
    {
        const double n = double(Count);
        const double d = n * Sjj - Sj * Sj;
        if (d == 0) return {std::nullopt, Sy / n};
        const double slope = (n * Sjy - Sj * Sy) / d;
        return {slope, (Sy - slope * Sj) / n};
    }

    /// The fitted line's row at sample j.
    double At(int j) const
    {
        const FittedLine f = Fit();
        return f.At0 + f.Slope.value_or(0.0) * j;
    }
};

FittedLine FitLine(const std::vector<std::pair<int, double>>& points)
{
    LineSums sums;
    for (const auto& [k, y] : points) sums.Add(k, y);
    return sums.Fit();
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
    // Each place is probed on its own, two threads sharing them: the strokes are the same
    // whoever probes which.
    const std::array<int, 6> places{start, start + 3, start + 6, start + 9, start + 12, start + 15};
    std::array<std::optional<std::vector<double>>, 6> probed;
    const auto probe = [&](const Sampler& sampler, int at) {
        std::vector<double> found; // where each stroke lies, as a value along the plane
        // Each probe takes up a stroke centred within 1.5 rows of it: probes 3 rows apart miss none.
        for (double v = lowV + 3 * perRow; v < highV - 3 * perRow; v += 3 * perRow) {
            // The probes walk down the columns a few rows at a time: the rows a few probes on
            // are asked for now.
            sampler.PrefetchAround(at * kSampleStep, plane.At(v + 12 * perRow, at), 1.5);
            // Looked for past a heavy time line to either side; confirmed along the line as ever.
            const auto taken = TakeUp(sampler, plane, v, at, 0, 1.5, true);
            if (!taken) continue;
            const int x = taken->first * kSampleStep;
            found.push_back(s.ValueC0 + s.ValueCX * x + s.ValueCY * taken->second.Centre);
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    RunInTwoHalves(int(places.size()), 1, 2, [&](int begin, int end) {
        ColumnMemo memo(raster.Height);
        Sampler sampler{raster, back, grid, ink, std::max(5.0, 2.5 * thickness)};
        sampler.Memo = &memo;
        for (int i = begin; i < end; ++i)
            if (places[size_t(i)] < plane.Samples) probed[size_t(i)] = probe(sampler, places[size_t(i)]);
    });
    std::vector<std::vector<double>> columns; // each column's strokes, as values along the plane
    std::vector<double> gaps;                 // between neighbouring strokes
    for (const std::optional<std::vector<double>>& found : probed) {
        if (!found) continue;
        std::vector<double> strokes; // each stroke once, however many probes found it
        for (const double v : *found) {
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
                                        TColor grid, TColor ink, double valueStep, int threads)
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

    // Each line is followed on its own, from the raster and the plane alone: the lines are
    // shared between two threads and come out the same whoever follows which.
    // `skipped` marks the samples not looked at, where the line ran clear.
    const auto follow = [&](double n, std::vector<char>& skipped) -> std::optional<PrintedValueLine> {
        const double value = n * valueStep;
        const auto predicted = [&](int j) { return (value - c0 - cx * double(j * kSampleStep)) / cy; };
        PrintedValueLine line;
        line.Value = value;
        line.Y.assign(size_t(samples), kNaN);

        std::vector<int> rows(size_t(samples), 0); // each sample's stroke height
        skipped.assign(size_t(samples), 0);
        const auto taken = TakeUp(sampler, plane, value, start, kAcquireReach, acquire);
        if (!taken) return std::nullopt;
        const int j0 = taken->first;
        const std::optional<Stroke> y = taken->second;
        line.Y[size_t(j0)] = float(y->Centre);
        rows[size_t(j0)] = y->Rows;

        // Followed to either side, each sample looked for where the line's last few samples lead
        // (a printed line bends slowly): a stroke off that course is something crossing it, not
        // the line, and the window widens only as a gap grows. Where the line runs clear only
        // every few samples are looked at (the skipped ones are bridged with the gaps); at the
        // first doubt (nothing there, a stroke too tall or off the course) the ones skipped are
        // looked at too, and every sample until the line runs clear again.
        for (int dir : {1, -1}) {
            std::vector<std::pair<int, double>> recent{{j0, y->Centre}};
            int misses = 0, clear = 0, last = j0, stride = 1;
            for (int j = j0 + dir; j >= 0 && j < samples;) {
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
                sampler.Prefetch((j + stride * kAhead * dir) * kSampleStep, at + planeSlope * stride * kAhead, window);
                auto found = sampler.Near(j * kSampleStep, at, window, -cx / cy);
                // After a gap the wider window may take up another stroke: it must go on as the line does.
                if (found && misses > 2 && !GoesOn(sampler, plane, value, j, found->Centre, dir)) found.reset();
                const bool doubtful =
                    !found || found->Rows > y->Rows + 1 || std::fabs(found->Centre - at) > kClearOffCourse;
                if (doubtful && std::abs(j - last) > 1) {
                    j = last + dir; // the samples skipped first
                    stride = 1;
                    clear = 0;
                    continue;
                }
                if (found) {
                    line.Y[size_t(j)] = float(found->Centre);
                    rows[size_t(j)] = found->Rows;
                    recent.emplace_back(j, found->Centre);
                    if (recent.size() > kCourseSamples) recent.erase(recent.begin());
                    misses = 0;
                } else {
                    ++misses;
                }
                clear = doubtful ? 0 : clear + 1;
                stride = clear >= kClearSamples ? kMostStride : 1;
                for (int k = last + dir; k != j; k += dir) skipped[size_t(k)] = 1;
                last = j;
                // The last sample is looked at whatever the stride.
                const int next = j + stride * dir;
                j = next >= 0 && next < samples ? next : j + dir;
            }
        }

        // A stroke much taller than the line's own is a crossing (a time line's bend, an
        // annotation) that pulls the centre off: it is bridged like a gap.
        std::vector<int> heights;
        for (int r : rows)
            if (r > 0) heights.push_back(r);
        if (heights.empty()) return std::nullopt;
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
                LineSums around;
                for (int k = std::max(0, j - kNeighbours); k <= std::min(samples - 1, j + kNeighbours); ++k)
                    if (k != j && !std::isnan(line.Y[size_t(k)])) around.Add(k, line.Y[size_t(k)]);
                if (around.Count < 4) continue;
                if (std::fabs(line.Y[size_t(j)] - around.At(j)) > kOffCourseRows) kept[size_t(j)] = kNaN;
            }
            line.Y = std::move(kept);
        }
        // Each sample's centre is a few pixels' worth of noise, pen shadow and JPEG ringing: the
        // line's own course through its neighbours is steadier, and a printed line is smooth.
        {
            std::vector<float> smooth = line.Y;
            for (int j = 0; j < samples; ++j) {
                if (std::isnan(line.Y[size_t(j)])) continue;
                LineSums around;
                for (int k = std::max(0, j - kSmoothing); k <= std::min(samples - 1, j + kSmoothing); ++k)
                    if (!std::isnan(line.Y[size_t(k)])) around.Add(k, line.Y[size_t(k)]);
                if (around.Count >= 3) smooth[size_t(j)] = float(around.At(j));
            }
            line.Y = std::move(smooth);
        }
        return line;
    };
    const int count = last >= first ? int(last - first) + 1 : 0;
    std::vector<std::optional<PrintedValueLine>> followed(static_cast<size_t>(count));
    std::vector<std::vector<char>> skippedIn(static_cast<size_t>(count));
    // Every other line to each thread: some stretches of the chart cost more to follow (a
    // heavy time line, the pen along a line), and halves of the chart would not share them.
    const int evens = (count + 1) / 2;
    RunInTwoHalves(count, 1, threads > 1 ? 2 : count + 1, [&](int begin, int end) {
        for (int i = begin; i < end; ++i) {
            const int k = i < evens ? 2 * i : 2 * (i - evens) + 1;
            followed[size_t(k)] = follow(last - k, skippedIn[size_t(k)]);
        }
    });
    std::vector<std::vector<char>> skipped;
    for (size_t k = 0; k < followed.size(); ++k)
        if (followed[k]) {
            out.Lines.push_back(std::move(*followed[k]));
            skipped.push_back(std::move(skippedIn[k]));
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
    for (size_t n = 0; n < out.Lines.size(); ++n) {
        PrintedValueLine& line = out.Lines[n];
        int prev = -1;
        for (int j = 0; j < samples; ++j) {
            if (std::isnan(line.Y[size_t(j)])) continue;
            ++line.Seen;
            if (prev >= 0 && j - prev > 1) {
                for (int k = prev + 1; k < j; ++k) {
                    const double f = double(k - prev) / double(j - prev);
                    line.Y[size_t(k)] = float(line.Y[size_t(prev)] + f * (line.Y[size_t(j)] - line.Y[size_t(prev)]));
                    line.Bridged += !skipped[n][size_t(k)];
                }
            }
            prev = j;
        }
        if (line.Seen >= 4) kept.push_back(std::move(line));
    }
    out.Lines = std::move(kept);
    return out;
}
