#include "SyntheticChart.h"

#include "trace/ColorDistance.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Own generator: identical sequences on every standard library.
class SplitMix {
public:
    explicit SplitMix(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    double Uniform(double lo, double hi) { return lo + (hi - lo) * double(Next() >> 11) * 0x1.0p-53; }

private:
    std::uint64_t state_;
};

double TopValue(const SyntheticChartOptions& o)
{
    return o.BottomValue + (o.ValueLines - 1) * o.ValueStep;
}

bool IsHygrogram(const SyntheticChartOptions& o)
{
    return o.Type == SyntheticChartType::Hygrogram;
}
bool IsPluviogram(const SyntheticChartOptions& o)
{
    return o.Type == SyntheticChartType::Pluviogram;
}

// Hygrogram scale: fraction of the height (0 bottom line, 1 top line) for a fraction of the value
// range, and back. Concave, so the lines crowd towards the top.
double HygroHeightFraction(double valueFraction, double c)
{
    if (std::fabs(c) < 1e-9) return valueFraction;
    return (1.0 - std::exp(-c * valueFraction)) / (1.0 - std::exp(-c));
}

double HygroValueFraction(double heightFraction, double c)
{
    if (std::fabs(c) < 1e-9) return heightFraction;
    const double arg = 1.0 - heightFraction * (1.0 - std::exp(-c));
    return -std::log(std::max(arg, 1e-12)) / c;
}

double SmoothStep(double x)
{
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3.0 - 2.0 * x);
}

QColor Mix(TColor a, TColor b, double f)
{
    auto ch = [f](int x, int y) { return int(std::lround(x + (y - x) * f)); };
    return QColor(ch(Red(a), Red(b)), ch(Green(a), Green(b)), ch(Blue(a), Blue(b)));
}

void Validate(const SyntheticChartOptions& o)
{
    auto fail = [](const char* what) { throw std::invalid_argument(std::string("synthetic chart: ") + what); };
    if (o.Width < 16 || o.Height < 16 || o.Width > 20000 || o.Height > 20000) fail("size out of range");
    if (o.ValueLines < 2) fail("needs at least two value lines");
    if (!(o.ValueStep > 0)) fail("value step must be positive");
    if (!(o.BottomLineY > o.TopLineY)) fail("bottom line must lie below the top line");
    if (!(o.PixelsPerMinute > 0)) fail("pixels per minute must be positive");
    if (o.SpanMinutes <= 0 || o.TimeLineStepMinutes <= 0) fail("time span and step must be positive");
    if (o.ScannedSideways != 0 && o.ScannedSideways != 90 && o.ScannedSideways != 270)
        fail("sideways turn must be 0, 90 or 270");
    if (!IsPluviogram(o)) {
        const double reach = std::max(std::fabs(o.TopLineY - o.YCenter), std::fabs(o.BottomLineY - o.YCenter));
        if (!(o.RadiusY > reach) || !(o.RadiusX > 0)) fail("the time ellipse must span the value lines");
    }
}

} // namespace

SyntheticChartOptions SyntheticChartOptions::ForType(SyntheticChartType type)
{
    SyntheticChartOptions o;
    o.Type = type;
    o.ValueLines = 11;
    switch (type) {
    case SyntheticChartType::Barogram:
        o.BottomValue = 950.0;
        o.ValueStep = 10.0;
        break;
    case SyntheticChartType::Thermogram:
        o.BottomValue = -10.0;
        o.ValueStep = 5.0;
        break;
    case SyntheticChartType::Hygrogram:
        o.BottomValue = 0.0;
        o.ValueStep = 10.0;
        break;
    case SyntheticChartType::Pluviogram:
        o.BottomValue = 0.0;
        o.ValueStep = 1.0;
        break;
    }
    return o;
}

SyntheticChartOptions SyntheticChartOptions::PluviogramAt(double pixelsPerMm, double pixelsPerMinute, int spanMinutes)
{
    SyntheticChartOptions o = ForType(SyntheticChartType::Pluviogram);
    const double margin = std::max(40.0, 1.5 * pixelsPerMm);
    o.TopLineY = margin;
    o.BottomLineY = margin + 10.0 * pixelsPerMm;
    o.Height = int(std::ceil(o.BottomLineY + margin));
    o.YCenter = 0.5 * (o.TopLineY + o.BottomLineY);
    o.PixelsPerMinute = pixelsPerMinute;
    o.SpanMinutes = spanMinutes;
    o.TimeLineStepMinutes = spanMinutes <= 1440 ? 60 : 120;
    o.LeftEdgeX = 80;
    o.Width = int(std::ceil(2 * o.LeftEdgeX + spanMinutes * pixelsPerMinute));
    o.InkLeadMinutes = int(std::ceil(60 / pixelsPerMinute));
    o.InkTrailMinutes = o.InkLeadMinutes;
    // The pens of a scan: a printed line about 0.05 mm of rain, the ink 0.1 mm, never under a pixel.
    o.GridThickness = std::max(1.0, 0.045 * pixelsPerMm);
    o.InkThickness = std::max(2.0, 0.09 * pixelsPerMm);
    return o;
}

SyntheticChartOptions SyntheticChartOptions::ScaledTo(int width, int height) const
{
    SyntheticChartOptions o = *this;
    const double sx = double(width) / Width;
    const double sy = double(height) / Height;
    o.Width = width;
    o.Height = height;
    o.LeftEdgeX *= sx;
    o.RadiusX *= sx;
    o.PixelsPerMinute *= sx;
    o.BottomLineY *= sy;
    o.TopLineY *= sy;
    o.YCenter *= sy;
    o.RadiusY *= sy;
    o.Slant *= sy / sx;
    o.BowPx *= sy;
    const double pen = 0.5 * (sx + sy);
    o.GridThickness *= pen;
    o.InkThickness *= pen;
    return o;
}

SyntheticChartOptions SyntheticChartOptions::AtResolution(double pixelsPerMm, double widthMm, double heightMm) const
{
    SyntheticChartOptions o =
        ScaledTo(int(std::lround(widthMm * pixelsPerMm)), int(std::lround(heightMm * pixelsPerMm)));
    o.GridThickness = 0.15 * pixelsPerMm;
    o.InkThickness = 0.3 * pixelsPerMm;
    return o;
}

// ---------------------------------------------------------------- truth

double SyntheticChart::PaperMinute(double m) const
{
    const std::vector<double>& p = PrintedLineMinutes;
    if (p.size() < 2) return m;
    const double step = Options.TimeLineStepMinutes;
    if (m <= 0) return m;
    const double last = step * double(p.size() - 1);
    if (m >= last) return p.back() + (m - last);
    const auto j = size_t(m / step);
    const double f = (m - step * double(j)) / step;
    return p[j] + f * (p[j + 1] - p[j]);
}

double SyntheticChart::TimeOfPaperMinute(double q) const
{
    const std::vector<double>& p = PrintedLineMinutes;
    if (p.size() < 2) return q;
    const double step = Options.TimeLineStepMinutes;
    if (q <= 0) return q;
    if (q >= p.back()) return step * double(p.size() - 1) + (q - p.back());
    const auto j = size_t(std::upper_bound(p.begin(), p.end(), q) - p.begin()) - 1;
    return step * (double(j) + (q - p[j]) / (p[j + 1] - p[j]));
}

double SyntheticChart::DeslantedHeight(QPointF p) const
{
    return p.y() + Slant * (p.x() - SlantX0);
}

double SyntheticChart::HeightOfValue(double value) const
{
    const SyntheticChartOptions& o = Options;
    double f = (value - o.BottomValue) / (TopValue(o) - o.BottomValue);
    if (IsHygrogram(o)) f = HygroHeightFraction(f, o.HygroCurvature);
    return o.BottomLineY - f * (o.BottomLineY - o.TopLineY);
}

double SyntheticChart::PrintedLineHeight(int line, double x) const
{
    const SyntheticChartOptions& o = Options;
    const double half = 0.5 * o.Width;
    const double bow = o.BowPx * ((x - half) / half) * ((x - half) / half);
    const double offset =
        line >= 0 && size_t(line) < PrintedValueOffsets.size() ? PrintedValueOffsets[size_t(line)] : 0.0;
    return HeightOfValue(o.BottomValue + line * o.ValueStep) + offset + bow;
}

double SyntheticChart::PrintedHeightOfValue(double value, double x) const
{
    if (EvenPrint()) return HeightOfValue(value);
    const SyntheticChartOptions& o = Options;
    const double f = (value - o.BottomValue) / o.ValueStep;
    const int i = std::clamp(int(std::floor(f)), 0, o.ValueLines - 2);
    const double a = PrintedLineHeight(i, x), b = PrintedLineHeight(i + 1, x);
    return a + (f - i) * (b - a);
}

double SyntheticChart::PrintedLineY(int line, double x) const
{
    return PrintedLineHeight(line, x) - Slant * (x - SlantX0);
}

QPointF SyntheticChart::PrintedPoint(double minutesAfterLeft, double value) const
{
    QPointF p = TimeLinePoint(minutesAfterLeft, HeightOfValue(value));
    if (EvenPrint()) return p;
    // The print's height moves little with the column, so a few rounds settle the point.
    for (int i = 0; i < 8; ++i) p = TimeLinePoint(minutesAfterLeft, PrintedHeightOfValue(value, p.x()));
    return p;
}

double SyntheticChart::ValueAt(QPointF p) const
{
    const SyntheticChartOptions& o = Options;
    if (!EvenPrint()) {
        // Read between the printed lines above and below, at this column.
        const double u = DeslantedHeight(p);
        int i = 0;
        while (i < o.ValueLines - 2 && PrintedLineHeight(i + 1, p.x()) >= u) ++i;
        const double a = PrintedLineHeight(i, p.x()), b = PrintedLineHeight(i + 1, p.x());
        return o.BottomValue + (i + (u - a) / (b - a)) * o.ValueStep;
    }
    double f = (o.BottomLineY - DeslantedHeight(p)) / (o.BottomLineY - o.TopLineY);
    if (IsHygrogram(o)) f = HygroValueFraction(f, o.HygroCurvature);
    return o.BottomValue + f * (TopValue(o) - o.BottomValue);
}

double SyntheticChart::TimeBowAt(double q, double u) const
{
    const SyntheticChartOptions& o = Options;
    if (o.TimeBowPx == 0 || IsPluviogram(o) || !(q > 0) || !(q < SpanMinutes)) return 0;
    const double mid = 0.5 * (o.TopLineY + o.BottomLineY), half = 0.5 * (o.BottomLineY - o.TopLineY);
    const double h = (u - mid) / half;
    return o.TimeBowPx * std::sin(std::numbers::pi * q / SpanMinutes) * (1 - h * h);
}

QPointF SyntheticChart::TimeLinePoint(double minutesAfterLeft, double u) const
{
    const double d = PaperMinute(minutesAfterLeft) * PixelsPerMinute;
    const double bow = TimeBowAt(PaperMinute(minutesAfterLeft), u);
    const double k = Slant;
    // The line's point moves only slightly with the height it is met at (|k| is small), so a
    // fixed-point iteration on x converges in a few rounds.
    double x = XCenter + d - RadiusX;
    double y = u;
    for (int i = 0; i < 200; ++i) {
        y = u - k * (x - SlantX0);
        double next;
        if (IsPluviogram(Options)) {
            next = Options.LeftEdgeX + d + k * (y - (YCenter - k * d));
        } else {
            const double r = (y - (YCenter - k * d)) / RadiusY;
            next = XCenter + d - RadiusX * std::sqrt(1.0 - std::min(1.0, r * r)) + bow;
        }
        const bool settled = std::fabs(next - x) < 1e-11;
        x = next;
        if (settled) break;
    }
    return QPointF(x, u - k * (x - SlantX0));
}

double SyntheticChart::MinutesAt(QPointF p) const
{
    if (IsPluviogram(Options)) return TimeOfPaperMinute(TimeC0 + TimeCX * p.x() + TimeCY * p.y());
    const double k = Slant;
    const double u = DeslantedHeight(p);
    double d = p.x() - XCenter + RadiusX;
    for (int i = 0; i < 200; ++i) {
        const double r = (p.y() - YCenter + k * d) / RadiusY;
        const double next =
            p.x() - XCenter + RadiusX * std::sqrt(1.0 - std::min(1.0, r * r)) - TimeBowAt(d / PixelsPerMinute, u);
        const bool settled = std::fabs(next - d) < 1e-11;
        d = next;
        if (settled) break;
    }
    return TimeOfPaperMinute(d / PixelsPerMinute);
}

double SyntheticChart::TrueValueAtMinute(double m) const
{
    if (!IsPluviogram(Options)) {
        double v = TraceMean;
        for (const SyntheticWave& w : Waves) v += w.Amplitude * std::sin(kTwoPi * m / w.PeriodMinutes + w.Phase);
        return v;
    }
    return PenReadingAtMinute(m, m);
}

double SyntheticChart::PenReadingAtMinute(double m, double fallsThrough) const
{
    double level = RainStartMm;
    for (const SyntheticRainEvent& e : RainEvents)
        level += e.TotalMm * SmoothStep((m - e.StartMinute) / e.DurationMinutes);
    if (PenResetMinute >= 0 && PenResetMinute <= fallsThrough) level -= PenResetMm;
    const auto siphons =
        std::upper_bound(SiphonMinutes.begin(), SiphonMinutes.end(), fallsThrough) - SiphonMinutes.begin();
    return std::clamp(level - 10.0 * double(siphons), 0.0, 10.0);
}

double SyntheticChart::PixelsPerMm() const
{
    return std::fabs(HeightOfValue(0.0) - HeightOfValue(1.0));
}

double SyntheticChart::TrueValueAt(TDateTime t) const
{
    return TrueValueAtMinute((t - LeftTime) * 1440.0);
}

double SyntheticChart::TrueRainAt(TDateTime t) const
{
    const double m = (t - LeftTime) * 1440.0;
    const auto siphons = std::upper_bound(SiphonMinutes.begin(), SiphonMinutes.end(), m) - SiphonMinutes.begin();
    const double setBack = PenResetMinute >= 0 && PenResetMinute <= m ? PenResetMm : 0.0;
    return TrueValueAtMinute(m) + 10.0 * double(siphons) + setBack;
}

std::vector<double> SyntheticChart::TrueValues(TDateTime start, int stepMinutes, int count) const
{
    std::vector<double> out;
    out.reserve(std::max(count, 0));
    const double m0 = (start - LeftTime) * 1440.0;
    for (int i = 0; i < count; ++i) out.push_back(TrueValueAtMinute(m0 + double(i) * stepMinutes));
    return out;
}

QPointF SyntheticChart::TrueInkPointAtMinute(double m) const
{
    return PrintedPoint(m, TrueValueAtMinute(m));
}

QPointF SyntheticChart::TrueInkPoint(TDateTime t) const
{
    return TrueInkPointAtMinute((t - LeftTime) * 1440.0);
}

QPointF SyntheticChart::ScanToUpright(QPointF s) const
{
    const double w = Options.Width, h = Options.Height;
    switch (Options.ScannedSideways) {
    case 90:
        return QPointF(w - 1.0 - s.y(), s.x());
    case 270:
        return QPointF(s.y(), h - 1.0 - s.x());
    default:
        return s;
    }
}

QPointF SyntheticChart::UprightToScan(QPointF p) const
{
    const double w = Options.Width, h = Options.Height;
    switch (Options.ScannedSideways) {
    case 90:
        return QPointF(p.y(), w - 1.0 - p.x());
    case 270:
        return QPointF(h - 1.0 - p.y(), p.x());
    default:
        return p;
    }
}

// ---------------------------------------------------------------- rendering

namespace {

void MakeTrace(SyntheticChart& c, SplitMix& rng)
{
    const SyntheticChartOptions& o = c.Options;
    if (IsPluviogram(o)) {
        c.RainStartMm = rng.Uniform(1.0, 4.0);
        if (o.RainStartMm >= 0) c.RainStartMm = o.RainStartMm;
        const int events = 5;
        std::vector<double> weights;
        double sum = 0;
        for (int i = 0; i < events; ++i) sum += weights.emplace_back(rng.Uniform(0.3, 1.0));
        double total = rng.Uniform(22.0, 29.0);
        if (o.RainTotalMm >= 0) total = o.RainTotalMm;
        const double first = c.InkFirstMinute + 60.0;
        const double room = c.InkLastMinute - 60.0 - first;
        for (int i = 0; i < events; ++i) {
            SyntheticRainEvent e;
            // One short downpour among slower rain, so the pen climbs steeply somewhere.
            e.DurationMinutes =
                i == 0 && o.Downpour ? rng.Uniform(30.0, 60.0) : rng.Uniform(o.RainMinutesFrom, o.RainMinutesTo);
            e.DurationMinutes = std::min(e.DurationMinutes, room / events);
            const double slot = room / events;
            e.StartMinute = first + slot * i + rng.Uniform(0.0, std::max(0.0, slot - e.DurationMinutes));
            e.TotalMm = total * weights[i] / sum;
            c.RainEvents.push_back(e);
        }
        auto rawLevel = [&](double m) {
            double v = c.RainStartMm;
            for (const SyntheticRainEvent& e : c.RainEvents)
                v += e.TotalMm * SmoothStep((m - e.StartMinute) / e.DurationMinutes);
            return v;
        };
        if (o.PenResetMinute >= 0) {
            // Set back by hand from the reading it had then: the siphons before it took the tens.
            c.PenResetMinute = o.PenResetMinute;
            c.PenResetMm = std::fmod(rawLevel(o.PenResetMinute), 10.0);
        }
        // Siphon instants: where the level (never falling but at a reset by hand) reaches each
        // multiple of 10. Below the reset's level the mark is reached before it, above it after.
        for (double mark = 10.0; mark <= c.RainStartMm + total; mark += 10.0) {
            auto level = [&](double m) {
                return rawLevel(m) - (c.PenResetMinute >= 0 && m >= c.PenResetMinute ? c.PenResetMm : 0.0);
            };
            double lo = c.InkFirstMinute, hi = c.InkLastMinute;
            if (level(hi) < mark) break;
            for (int i = 0; i < 200 && hi - lo > 1e-9; ++i) {
                const double mid = 0.5 * (lo + hi);
                (level(mid) < mark ? lo : hi) = mid;
            }
            c.SiphonMinutes.push_back(hi);
        }
        return;
    }
    const double bottom = o.BottomValue, range = TopValue(o) - o.BottomValue;
    struct Shape {
        double amplitude, periodMinutes;
    };
    std::vector<Shape> shapes;
    switch (o.Type) {
    case SyntheticChartType::Barogram:
        shapes = {{0.22, 6480.0}, {0.09, 2300.0}, {0.02, 720.0}};
        break;
    case SyntheticChartType::Thermogram:
        shapes = {{0.18, 1440.0}, {0.10, 7200.0}, {0.04, 720.0}};
        break;
    default:
        shapes = {{0.20, 1440.0}, {0.10, 5000.0}, {0.03, 480.0}};
        break;
    }
    c.TraceMean = bottom + range * (0.5 + rng.Uniform(-0.05, 0.05));
    for (const Shape& s : shapes)
        c.Waves.push_back({range * s.amplitude, s.periodMinutes * rng.Uniform(0.85, 1.2), rng.Uniform(0.0, kTwoPi)});
}

// The ink line as polylines fine enough that no segment is longer than about a pixel and a
// half: one, unless the pen's falls leave no line.
std::vector<std::vector<QPointF>> InkPieces(const SyntheticChart& c)
{
    std::vector<std::vector<QPointF>> pieces(1);
    const double step = 0.75 / c.PixelsPerMinute;
    auto refine = [&](auto&& self, double m0, QPointF p0, double m1, QPointF p1, auto&& at, int depth) -> void {
        if (depth < 20 && std::hypot(p1.x() - p0.x(), p1.y() - p0.y()) > 1.5) {
            const double mm = 0.5 * (m0 + m1);
            const QPointF pm = at(mm);
            self(self, m0, p0, mm, pm, at, depth + 1);
            self(self, mm, pm, m1, p1, at, depth + 1);
            return;
        }
        pieces.back().push_back(p1);
    };
    auto stretch = [&](double from, double to, auto&& at) {
        QPointF prev = at(from);
        pieces.back().push_back(prev);
        double m = from;
        while (m < to) {
            const double next = std::min(to, m + step);
            const QPointF p = at(next);
            refine(refine, m, prev, next, p, at, 0);
            m = next;
            prev = p;
        }
    };
    if (!IsPluviogram(c.Options)) {
        stretch(c.InkFirstMinute, c.InkLastMinute, [&](double m) { return c.TrueInkPointAtMinute(m); });
        return pieces;
    }
    // Between falls the pen follows its reading; at a siphon it falls straight down its time
    // line from 10 to 0, at a reset by hand from where it stood. Each stretch ends at the
    // height the pen had just before the fall that ends it.
    std::vector<double> falls(c.SiphonMinutes);
    if (c.PenResetMinute >= c.InkFirstMinute && c.PenResetMinute < c.InkLastMinute) falls.push_back(c.PenResetMinute);
    std::sort(falls.begin(), falls.end());
    double from = c.InkFirstMinute;
    for (std::size_t k = 0; k <= falls.size(); ++k) {
        const double to = k < falls.size() ? std::min(falls[k], c.InkLastMinute) : c.InkLastMinute;
        const double fallsThrough = from;
        auto at = [&](double m) { return c.PrintedPoint(m, c.PenReadingAtMinute(m, fallsThrough)); };
        if (k > 0 && c.Options.UninkedSiphons) pieces.emplace_back();
        stretch(from, to, at);
        from = to;
    }
    return pieces;
}

void DrawGrid(QPainter& p, const SyntheticChart& c)
{
    const SyntheticChartOptions& o = c.Options;
    QPen pen(ColorToQColor(o.GridColor), o.GridThickness, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    p.setPen(pen);

    const double k = c.Slant;
    for (int i = 0; i < o.ValueLines; ++i) {
        const double x0 = -2.0, x1 = o.Width + 2.0;
        if (c.EvenPrint()) {
            const double u = c.HeightOfValue(o.BottomValue + i * o.ValueStep);
            p.drawLine(QPointF(x0, u - k * (x0 - c.SlantX0)), QPointF(x1, u - k * (x1 - c.SlantX0)));
            continue;
        }
        std::vector<QPointF> line;
        for (double x = x0; x < x1 + 4.0; x += 4.0) line.emplace_back(x, c.PrintedLineY(i, x));
        p.drawPolyline(line.data(), int(line.size()));
    }

    // Every time line is the left one translated, so build that one once.
    const double spacing = (o.BottomLineY - o.TopLineY) / (o.ValueLines - 1);
    const double uTop = o.TopLineY - 0.25 * spacing, uBottom = o.BottomLineY + 0.25 * spacing;
    std::vector<QPointF> arc;
    const int n = std::max(2, int(std::ceil((uBottom - uTop) / 2.0)) + 1);
    double minX = 1e300, maxX = -1e300;
    for (int i = 0; i < n; ++i) {
        const QPointF q = c.TimeLinePoint(0.0, uTop + (uBottom - uTop) * i / (n - 1));
        minX = std::min(minX, q.x());
        maxX = std::max(maxX, q.x());
        arc.push_back(q);
    }
    auto drawTimeLine = [&](long long minutes) {
        const double d = c.PaperMinute(double(minutes)) * c.PixelsPerMinute;
        if (maxX + d < -10.0 || minX + d > o.Width + 10.0) return;
        // Midnight lines are printed heavier, as on the real charts.
        const long long ofDay = std::llround(std::fmod(o.LeftTime, 1.0) * 1440.0) + minutes;
        QPen linePen = pen;
        if (((ofDay % 1440) + 1440) % 1440 == 0) linePen.setWidthF(o.GridThickness * 1.8);
        p.setPen(linePen);
        std::vector<QPointF> moved(arc);
        for (QPointF& q : moved) q += QPointF(d, -k * d);
        // A bowed line is no longer the left one moved: each point is placed on its own.
        if (o.TimeBowPx != 0)
            for (int i = 0; i < n; ++i)
                moved[size_t(i)] = c.TimeLinePoint(double(minutes), uTop + (uBottom - uTop) * i / (n - 1));
        p.drawPolyline(moved.data(), int(moved.size()));
    };
    const long long stepMin = o.TimeLineStepMinutes;
    const long long before = (long long)std::ceil((maxX + 10.0) / (stepMin * c.PixelsPerMinute)) + 1;
    const long long after = (long long)std::ceil((o.Width + 10.0 - minX) / (stepMin * c.PixelsPerMinute)) + 1;
    for (long long j = -before; j <= after; ++j) drawTimeLine(j * stepMin);
    if (o.SpanMinutes % o.TimeLineStepMinutes != 0) drawTimeLine(o.SpanMinutes);
}

void AddNoise(QImage& img, int amplitude, unsigned seed)
{
    if (amplitude <= 0) return;
    const std::uint32_t span = 2u * std::uint32_t(amplitude) + 1u;
    for (int y = 0; y < img.height(); ++y) {
        SplitMix rng((std::uint64_t(seed) << 32) ^ std::uint64_t(y) * 0x2545F4914F6CDD1DULL);
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const std::uint64_t r = rng.Next();
            auto jiggle = [&](int v, int shift) {
                const int delta = int(std::uint32_t((r >> shift) & 0xFFFFu) % span) - amplitude;
                return std::clamp(v + delta, 0, 255);
            };
            const QRgb q = line[x];
            line[x] = qRgb(jiggle(qRed(q), 0), jiggle(qGreen(q), 16), jiggle(qBlue(q), 32));
        }
    }
}

TColor ToColor(const QColor& q)
{
    return RGBToColor(q.red(), q.green(), q.blue());
}

/// The colour between `ink` and `paper` that is `fraction` as far from the paper as `grid` is.
TColor InkAtContrast(TColor ink, TColor paper, TColor grid, double fraction)
{
    const double target = fraction * ColorDistance(grid, paper);
    double lo = 0, hi = 1; // share of the paper in the mix
    for (int i = 0; i < 40; ++i) {
        const double mid = 0.5 * (lo + hi);
        (ColorDistance(ToColor(Mix(ink, paper, mid)), paper) > target ? lo : hi) = mid;
    }
    return ToColor(Mix(ink, paper, 0.5 * (lo + hi)));
}

int Luminance(QRgb q)
{
    return (299 * qRed(q) + 587 * qGreen(q) + 114 * qBlue(q)) / 1000;
}

void Threshold(QImage& img, int threshold)
{
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            line[x] = Luminance(line[x]) < threshold ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    }
}

QByteArray EncodeJpeg(const QImage& img, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(img)) throw std::runtime_error("synthetic chart: JPEG encoding failed");
    return bytes;
}

} // namespace

SyntheticChart RenderSyntheticChart(const SyntheticChartOptions& options)
{
    Validate(options);
    SyntheticChart c;
    c.Options = options;
    const SyntheticChartOptions& o = c.Options;
    const double k = o.Slant;

    c.RadiusX = o.RadiusX;
    c.RadiusY = o.RadiusY;
    c.YCenter = o.YCenter;
    c.XCenter = o.LeftEdgeX + o.RadiusX;
    c.PixelsPerMinute = o.PixelsPerMinute;
    c.Slant = k;
    c.SlantX0 = o.LeftEdgeX;
    c.LeftTime = o.LeftTime;
    c.RightTime = o.RightTime();
    c.SpanMinutes = o.SpanMinutes;
    c.InkFirstMinute = -double(o.InkLeadMinutes);
    c.InkLastMinute = double(o.SpanMinutes + o.InkTrailMinutes);

    c.LinearValues = !IsHygrogram(o);
    {
        // value = Bottom + s·(BottomLineY − u), u = y + k·(x − X0); a hygrogram gets the plane
        // through its bottom and top lines, which is not its scale.
        const double s = (TopValue(o) - o.BottomValue) / (o.BottomLineY - o.TopLineY);
        c.ValueC0 = o.BottomValue + s * (o.BottomLineY + k * c.SlantX0);
        c.ValueCX = -s * k + 0.0; // no "-0" in the truth file
        c.ValueCY = -s;
    }
    if (IsPluviogram(o)) {
        // Time lines x − k·y = LeftEdgeX − k·YCenter + d·(1 + k²).
        const double f = 1.0 / ((1.0 + k * k) * o.PixelsPerMinute);
        c.TimeC0 = (k * o.YCenter - o.LeftEdgeX) * f;
        c.TimeCX = f;
        c.TimeCY = -k * f + 0.0;
    }

    if (o.UnevenValueLines > 0) {
        SplitMix print(0xB0E5ULL ^ std::uint64_t(o.Seed));
        const double spacing = (o.BottomLineY - o.TopLineY) / (o.ValueLines - 1);
        c.PrintedValueOffsets.assign(size_t(o.ValueLines), 0.0);
        for (int i = 1; i + 1 < o.ValueLines; ++i)
            c.PrintedValueOffsets[size_t(i)] = spacing * print.Uniform(-o.UnevenValueLines, o.UnevenValueLines);
    }
    if (!c.EvenPrint()) c.LinearValues = false;
    for (int i = o.ValueLines - 1; i >= 0; --i) {
        SyntheticValueLine line;
        line.Value = o.BottomValue + i * o.ValueStep;
        line.Left = c.PrintedPoint(0.0, line.Value);
        line.Right = c.PrintedPoint(double(o.SpanMinutes), line.Value);
        c.ValueLines.push_back(line);
    }

    SplitMix rng(0xC0FFEEULL ^ (std::uint64_t(o.Seed) * 0x9E3779B97F4A7C15ULL));
    if (o.UnevenTimeLines > 0) {
        // Spacings drawn at random, then stretched together so the right time line stays put.
        SplitMix print(0x5EEDULL ^ std::uint64_t(o.Seed));
        const int lines = o.SpanMinutes / o.TimeLineStepMinutes;
        std::vector<double> gaps;
        double sum = 0;
        for (int j = 0; j < lines; ++j)
            sum +=
                gaps.emplace_back(o.TimeLineStepMinutes * (1.0 + print.Uniform(-o.UnevenTimeLines, o.UnevenTimeLines)));
        c.PrintedLineMinutes.push_back(0.0);
        const double stretch = double(lines) * o.TimeLineStepMinutes / sum;
        for (double g : gaps) c.PrintedLineMinutes.push_back(c.PrintedLineMinutes.back() + g * stretch);
    }
    MakeTrace(c, rng);

    QImage img(o.Width, o.Height, QImage::Format_RGB32);
    img.fill(ColorToQColor(o.PaperColor));
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, true);
        // Truth puts a pixel's centre on its integer coordinate; the painter puts it at +0.5.
        p.translate(0.5, 0.5);
        DrawGrid(p, c);
        TColor inkColor = o.InkAsGrid ? o.GridColor : o.InkColor;
        inkColor = o.InkContrastOfGrid > 0 ? InkAtContrast(inkColor, o.PaperColor, o.GridColor, o.InkContrastOfGrid)
                                           : ToColor(Mix(inkColor, o.PaperColor, std::clamp(o.FaintInk, 0.0, 1.0)));
        c.DrawnInkColor = inkColor;
        p.setPen(QPen(ColorToQColor(inkColor), o.InkThickness, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (const std::vector<QPointF>& ink : InkPieces(c)) p.drawPolyline(ink.data(), int(ink.size()));
    }
    AddNoise(img, o.Noise, o.Seed);
    if (o.Bilevel) {
        const int paper = Luminance(ColorToQRgb(o.PaperColor)), grid = Luminance(ColorToQRgb(o.GridColor));
        Threshold(img, o.BilevelThreshold > 0 ? o.BilevelThreshold : (paper + grid + 1) / 2);
    }

    // The scan is the upright chart turned back by the quarter turn that restores it.
    if (o.ScannedSideways != 0) img = img.transformed(QTransform().rotate(-o.ScannedSideways));

    if (o.JpegQuality > 0) {
        c.JpegData = EncodeJpeg(img, o.JpegQuality);
        img = QImage(); // free it before decoding a copy of the same size
        QBuffer buffer(&c.JpegData);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "jpeg");
        img = reader.read();
        if (img.isNull())
            throw std::runtime_error("synthetic chart: JPEG decoding failed (allocation limit?): " +
                                     reader.errorString().toStdString());
    }
    c.Image = img.format() == QImage::Format_RGB32 ? img : img.convertToFormat(QImage::Format_RGB32);
    return c;
}

bool SaveJpeg(const SyntheticChart& chart, const QString& path, int quality)
{
    if (quality < 0 && !chart.JpegData.isEmpty()) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(chart.JpegData) == chart.JpegData.size() &&
               f.flush();
    }
    QImageWriter writer(path, "jpeg");
    writer.setQuality(quality < 0 ? 90 : quality);
    return writer.write(chart.Image);
}

bool SavePng(const SyntheticChart& chart, const QString& path)
{
    QImageWriter writer(path, "png");
    return writer.write(chart.Image);
}

QString SyntheticChartTruthText(const SyntheticChart& c)
{
    static const char* const kTypeNames[] = {"Barogram", "Thermogram", "Hygrogram", "Pluviogram"};
    const SyntheticChartOptions& o = c.Options;
    std::string s;
    s += fmt::format("Synthetic {}, {} x {} pixels upright\n", kTypeNames[int(o.Type)], o.Width, o.Height);
    s += fmt::format("Left time:  {}\n", FormatDateTime("DD/MM/YYYY hh:mm", c.LeftTime).toStdString());
    s += fmt::format("Right time: {}  ({} minutes)\n", FormatDateTime("DD/MM/YYYY hh:mm", c.RightTime).toStdString(),
                     c.SpanMinutes);
    s += fmt::format("Printed time lines every {} minutes\n", o.TimeLineStepMinutes);
    if (o.ScannedSideways != 0)
        s += fmt::format("Scanned sideways: turn {} degrees clockwise to restore\n", o.ScannedSideways);
    s += fmt::format("Pixels per minute: {:.6f}  (minutes per pixel {:.6f})\n", c.PixelsPerMinute,
                     1.0 / c.PixelsPerMinute);
    s += fmt::format("Value-line slant: {:.6f} rise per pixel, de-slanted at x = {:.3f}\n", c.Slant, c.SlantX0);
    if (o.Type == SyntheticChartType::Pluviogram) {
        s += fmt::format("Time lines straight: minutes = {:.6f} {:+.8f}*x {:+.8f}*y\n", c.TimeC0, c.TimeCX, c.TimeCY);
    } else {
        s += fmt::format("Left time line: XCenter {:.3f}  YCenter {:.3f}  RadiusX {:.3f}  RadiusY {:.3f}\n", c.XCenter,
                         c.YCenter, c.RadiusX, c.RadiusY);
    }
    if (c.LinearValues)
        s += fmt::format("Value plane: value = {:.6f} {:+.8f}*x {:+.8f}*y\n", c.ValueC0, c.ValueCX, c.ValueCY);
    else
        s += "Value scale: non-linear in height\n";
    s += "\nValue lines (value, left x, left y, right x, right y):\n";
    for (const SyntheticValueLine& l : c.ValueLines)
        s += fmt::format("{:>10.2f} {:>10.3f} {:>10.3f} {:>10.3f} {:>10.3f}\n", l.Value, l.Left.x(), l.Left.y(),
                         l.Right.x(), l.Right.y());
    if (!c.SiphonMinutes.empty()) {
        s += "\nSiphons at:\n";
        for (double m : c.SiphonMinutes)
            s += fmt::format("  {}\n", FormatDateTime("DD/MM/YYYY hh:mm", c.LeftTime + m / 1440.0).toStdString());
    }
    s += "\nTrue values every hour (date time, value, ink x, ink y):\n";
    for (int m = 0; m <= c.SpanMinutes; m += 60) {
        const QPointF p = c.TrueInkPointAtMinute(m);
        s += fmt::format("{} {:>10.3f} {:>10.3f} {:>10.3f}\n",
                         FormatDateTime("DD/MM/YYYY hh:mm", c.LeftTime + m / 1440.0).toStdString(),
                         c.TrueValueAtMinute(m), p.x(), p.y());
    }
    return QString::fromStdString(s);
}

SyntheticChartOptions FinelyPrintedBarogram(int width, int height, double bowPx, double uneven)
{
    SyntheticChartOptions o = SyntheticChartOptions::ForType(SyntheticChartType::Barogram).ScaledTo(width, height);
    o.ValueLines = 41;
    o.ValueStep = 2.5;
    o.BowPx = bowPx;
    o.UnevenValueLines = uneven;
    return o;
}
