#include "series/SeriesExtraction.h"

#include "calibration/ChartMapping.h"
#include "calibration/TimeArc.h"
#include "platform/TextFormat.h"
#include "trace/Siphon.h"

#include <algorithm>
#include <cmath>

namespace {

// Roots beyond this are no raster column.
constexpr double kMaxColumn = 32767.0;

// Rounds to a column when the value is a sane one.
std::optional<int> Column(double x)
{
    if (!std::isfinite(x) || std::fabs(x) >= kMaxColumn) return std::nullopt;
    return RoundHalfEven(x);
}

SegmentLine LineThrough(TPoint a, TPoint b)
{
    SegmentLine l;
    l.S = double(b.Y - a.Y) / double(b.X - a.X);
    l.Q = a.Y - a.X * l.S;
    return l;
}

} // namespace

int SegmentLine::Y(int x) const
{
    return RoundHalfEven(S * x + Q);
}

void AddSpikeOffsets(const TChartState& s, int x, float& value)
{
    const int count = std::min<int>(s.SpikeCount, int(s.Spikes.size()));
    for (int i = 0; i < count && s.Spikes[size_t(i)].X < x; ++i) value += s.Spikes[size_t(i)].Amount;
}

void DetectSpikes(TChartState& s, bool pluviogram, int spikeChoice)
{
    s.Spikes.clear();
    s.SpikeCount = 0;
    s.SiphonFalls.clear();
    if (!pluviogram) return;
    const int count = std::min<int>(s.HandCount, int(s.HandPoints.size()));
    for (int i = 1; i < count; ++i) {
        const TPoint top = s.HandPoints[size_t(i - 1)], foot = s.HandPoints[size_t(i)];
        const float prev = PixelValue(s, top.X, top.Y);
        const float v = PixelValue(s, foot.X, foot.Y);
        const bool siphon = IsSiphonFall(prev, v);
        if (siphon) {
            const float amount = spikeChoice == 0 ? kPluviogramScale : spikeChoice == 1 ? prev : 0.0f;
            s.Spikes.push_back(TSpikes{foot.X, amount});
        }
        // Falls of a fifth of the scale or more are listed either way: a pen set back by hand
        // is not carried on, but the operator is told about it.
        if (siphon || prev - v >= kPluviogramScale / 5.0f) {
            TSiphonFall fall;
            fall.Top = top;
            fall.Foot = foot;
            fall.Time = TimeOfPixel(s, ctPluviogram, foot.X, foot.Y).value_or(0);
            fall.From = prev;
            fall.To = v;
            fall.Counted = siphon;
            s.SiphonFalls.push_back(fall);
        }
    }
    s.SpikeCount = int(s.Spikes.size());
}

void AddDataPoint(TChartState& s, int x, int y, TDateTime t)
{
    float value = PixelValue(s, x, y);
    if (s.SpikeCount >= 1) AddSpikeOffsets(s, x, value);
    const size_t n = size_t(s.DataCount);
    s.DataPoints.resize(n + 1);
    s.DataTimes.resize(n + 1);
    s.DataValues.resize(n + 1);
    s.DataSources.resize(n + 1);
    s.DataSources[n] = PointSource::HandTrace;
    s.DataPoints[n] = TPoint{x, y};
    s.DataTimes[n] = t;
    s.DataValues[n] = value;
    s.DataCount = int(n + 1);
}

std::int64_t MinutesAfter(TDateTime t, TDateTime left)
{
    return std::llround((t - left) * 1440.0);
}

namespace {

// Where the segment's ends are both timed between printed time lines, it is read against them
// (Read), and meets time m at most once: the column where the print puts m, halved down to a
// hundredth of a pixel. Not read where the model times either end or a gap in the print lies
// between them.
struct PrintCrossing {
    bool Read = false;
    std::optional<int> X;
};
PrintCrossing CrossPrintedTime(const TChartState& s, double m, TPoint a, TPoint b)
{
    const SegmentLine l = LineThrough(a, b);
    // Any chart type with curved time lines reads the print alike.
    const auto at = [&](double x) { return PrintMinutesAt(s, ctBarogram, x, l.S * x + l.Q); };
    const auto ta = at(a.X), tb = at(b.X);
    if (!ta || !tb) return {};
    if (!(*ta <= m && m <= *tb)) return {true, std::nullopt};
    double lo = a.X, hi = b.X;
    while (hi - lo > 0.01) {
        const double mid = 0.5 * (lo + hi);
        const auto t = at(mid);
        if (!t) return {};
        (*t < m ? lo : hi) = mid;
    }
    return {true, RoundHalfEven(0.5 * (lo + hi))};
}

} // namespace

CurveCrossings CrossTimeCurve(const TChartState& s, double m, TPoint a, TPoint b)
{
    CurveCrossings out;
    if (b.X <= a.X) return out; // leftward or vertical: no crossing is ever taken from it
    // Read against the print, the time line m is where the print puts it, and nowhere else.
    if (const PrintCrossing p = CrossPrintedTime(s, m, a, b); p.Read) {
        if (p.X) out.X[out.Count++] = *p.X;
        return out;
    }
    // The very ellipse the time-line overlay draws.
    const TimeLineCentre centre = TimeLineCentreAt(s, m);
    const double xc = centre.X, yc = centre.Y;
    const SegmentLine l = LineThrough(a, b);
    const double e = l.Q - yc;
    const double alpha = RadiusX * RadiusX, beta = RadiusY * RadiusY;
    const double A = l.S * l.S * alpha + beta;
    const double B = 2 * (alpha * l.S * e - beta * xc);
    const double C = e * e * alpha + xc * xc * beta - alpha * beta;
    const double D = B * B - 4 * A * C;
    if (!(D > 0)) return out;
    const double roots[2] = {(-B + std::sqrt(D)) / (2 * A), (-B - std::sqrt(D)) / (2 * A)};
    for (double r : roots) {
        // The right half of the ellipse is no time line: it lies hours later on the chart.
        if (!(r > 0 && r < kMaxColumn) || r > xc) continue;
        const int xi = RoundHalfEven(r);
        if (a.X <= xi && xi <= b.X) out.X[out.Count++] = xi;
    }
    return out;
}

std::optional<int> CrossTimeLine(const TChartState& s, double m, TPoint a, TPoint b,
                                 std::optional<SegmentLine>& lastLine)
{
    if (b.Y - a.Y < b.X - a.X) lastLine = LineThrough(a, b);
    if (!lastLine) return std::nullopt; // steep from the start: no line to read it on
    const int n = std::min<int>(s.GridPointCount, int(s.Rows.size()));
    if (n < 1) return std::nullopt;
    const SegmentLine l = *lastLine;

    // Two points of the time line, on the first and the last row, lifted along the slant. The
    // second is held in single precision, as every series crossed so far was.
    const double lift = TimeLineLift(s, m);
    const double yA = s.Rows[0].Left.Y - lift;
    const float yB = float(s.Rows[size_t(n - 1)].Left.Y - lift);
    const std::optional<double> columnA = ColumnOfTime(s, m, yA), columnB = ColumnOfTime(s, m, double(yB));
    if (!columnA || !columnB) return std::nullopt; // the time plane does not run across the chart
    const double xA = *columnA;
    const float xB = float(*columnB);
    // x along the time line as a function of y: time lines stand nearly upright, where y as a
    // function of x has no finite slope.
    if (double(yB) == yA) return std::nullopt;
    const double g = (double(xB) - xA) / (double(yB) - yA);
    const double denominator = 1 - l.S * g;
    if (denominator == 0) return std::nullopt; // parallel
    const auto xi = Column((xA + (l.Q - yA) * g) / denominator);
    if (!xi || *xi < a.X || *xi > b.X) return std::nullopt;
    return xi;
}

std::string CrossingDiagnosticLine(TDateTime t, int x, int y)
{
    return TimeToStr(t).toStdString() + FormatInt(x, 10) + FormatInt(y, 10);
}

SeriesOutcome ExtractSeries(TChartState& s, bool pluviogram, const SeriesHooks& hooks)
{
    s.DataCount = 0;
    s.DataPoints.clear();
    s.DataTimes.clear();
    s.DataValues.clear();
    s.DataSources.clear();

    const int vertices = std::min<int>(s.HandCount, int(s.HandPoints.size()));
    const std::int64_t step = std::max(1, s.IntervalMinutes);
    const std::int64_t startMinute = MinutesAfter(s.StartTime, s.LeftTime);
    const std::int64_t endMinute = MinutesAfter(s.EndTime, s.LeftTime);
    std::optional<SegmentLine> lastLine;
    int first = 0;
    for (std::int64_t i = 0;; ++i) {
        const std::int64_t minute = startMinute + i * step;
        const double m = double(minute);
        const TDateTime t = s.StartTime + double(i * step) * OneMinute;
        bool found = false;
        for (int seg = first; seg + 1 < vertices && !found; ++seg) {
            const TPoint a = s.HandPoints[size_t(seg)], b = s.HandPoints[size_t(seg + 1)];
            if (a.X == b.X) continue;
            int xi = 0, yi = 0;
            if (pluviogram) {
                const auto x = CrossTimeLine(s, m, a, b, lastLine);
                if (!x) continue;
                xi = *x;
                yi = lastLine->Y(xi);
            } else {
                // Of two crossings with one time line, one point: the other belongs to the
                // same time, not to the next step.
                const CurveCrossings c = CrossTimeCurve(s, m, a, b);
                if (c.Count == 0) continue;
                xi = c.X[0];
                yi = LineThrough(a, b).Y(xi);
            }
            first = seg;
            AddDataPoint(s, xi, yi, t);
            if (hooks.PointAdded) hooks.PointAdded(s.DataCount - 1);
            if (pluviogram && hooks.Diagnostic) hooks.Diagnostic(CrossingDiagnosticLine(t, xi, yi));
            found = true;
        }
        if (s.DataCount == 0) return SeriesOutcome::StartsAfterFirstDate;
        if (!found) return SeriesOutcome::EndsBeforeLastDate;
        if (minute + step > endMinute) {
            if (hooks.Completed) hooks.Completed();
            return SeriesOutcome::Complete;
        }
    }
}

SeriesOutcome RecomputeSeries(TChartState& s, bool pluviogram, int spikeValue, std::vector<std::string>& diagnostics)
{
    DetectSpikes(s, pluviogram, spikeValue);
    s.SiphonOffset = 0;
    SeriesHooks hooks;
    hooks.Diagnostic = [&](const std::string& line) { diagnostics.push_back(line); };
    return ExtractSeries(s, pluviogram, hooks);
}

void RereadSeriesValues(TChartState& s, int chartType)
{
    if (chartType == ctPluviogram) return;
    const size_t n = std::min({size_t(std::max(s.DataCount, 0)), s.DataPoints.size(), s.DataValues.size()});
    for (size_t i = 0; i < n; ++i) s.DataValues[i] = PixelValue(s, s.DataPoints[i].X, s.DataPoints[i].Y);
}

void SetDataPointPen(Canvas& display, TColor markColor)
{
    display.Pen.Color = markColor;
    display.Pen.Width = 3;
    // Circles drawn again over themselves must come out the same.
    display.Pen.Mode = TPenMode::pmCopy;
}

void DrawDataPoint(Canvas& display, TPoint p)
{
    display.Ellipse(p.X - 3, p.Y - 3, p.X + 3, p.Y + 3);
}

void DrawDataPoints(Canvas& display, const TChartState& s, TColor markColor)
{
    SetDataPointPen(display, markColor);
    const int count = std::min<int>(s.DataCount, int(s.DataPoints.size()));
    for (int i = 0; i < count; ++i) {
        if (s.EditRescan && s.EditFirstIdx <= i && i <= s.EditLastIdx) continue;
        DrawDataPoint(display, s.DataPoints[size_t(i)]);
    }
}
