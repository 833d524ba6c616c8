#include "SyntheticChart.h"
#include "TempDir.h"
#include "trace/ColorDistance.h"

#include <QImageReader>
#include <QTransform>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>

namespace {

enum class Looks { Ink, Grid, Paper };

double Distance(QRgb px, QColor c)
{
    const double dr = qRed(px) - c.red(), dg = qGreen(px) - c.green(), db = qBlue(px) - c.blue();
    return std::sqrt(dr * dr + dg * dg + db * db);
}

QColor DrawnInk(const SyntheticChartOptions& o)
{
    auto mix = [&](int a, int b) { return int(std::lround(a + (b - a) * o.FaintInk)); };
    return QColor(mix(Red(o.InkColor), Red(o.PaperColor)), mix(Green(o.InkColor), Green(o.PaperColor)),
                  mix(Blue(o.InkColor), Blue(o.PaperColor)));
}

Looks Classify(QRgb px, const SyntheticChartOptions& o)
{
    const double ink = Distance(px, DrawnInk(o));
    const double grid = Distance(px, ColorToQColor(o.GridColor));
    const double paper = Distance(px, ColorToQColor(o.PaperColor));
    if (ink <= grid && ink <= paper) return Looks::Ink;
    return grid <= paper ? Looks::Grid : Looks::Paper;
}

bool InScan(const SyntheticChart& c, QPointF upright, QPoint& pixel)
{
    const QPointF s = c.UprightToScan(upright);
    pixel = QPoint(int(std::lround(s.x())), int(std::lround(s.y())));
    return c.Image.rect().contains(pixel);
}

double SegmentDistance(QPointF p, QPointF a, QPointF b)
{
    const QPointF ab = b - a, ap = p - a;
    const double len2 = QPointF::dotProduct(ab, ab);
    const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(ap, ab) / len2, 0.0, 1.0) : 0.0;
    const QPointF q = a + t * ab - p;
    return std::hypot(q.x(), q.y());
}

// Distance from p to the ink's centre line, from the truth alone, within ±80 px of minute m.
double InkDistance(const SyntheticChart& c, QPointF p, double m)
{
    const double window = 80.0 / c.PixelsPerMinute, step = 0.25 / c.PixelsPerMinute;
    const double from = std::max(c.InkFirstMinute, m - window), to = std::min(c.InkLastMinute, m + window);
    double best = 1e300;
    QPointF prev = c.TrueInkPointAtMinute(from);
    for (double t = from + step; t <= to; t += step) {
        const QPointF q = c.TrueInkPointAtMinute(t);
        best = std::min(best, SegmentDistance(p, prev, q));
        prev = q;
    }
    for (double s : c.SiphonMinutes)
        best = std::min(best, SegmentDistance(p, c.TimeLinePoint(s, c.HeightOfValue(10.0)),
                                              c.TimeLinePoint(s, c.HeightOfValue(0.0))));
    return best;
}

struct RenderCase {
    const char* Name;
    SyntheticChartType Type;
    double Slant;
    int Noise;
    double FaintInk;
    int JpegQuality;
    int Sideways;
    unsigned Seed;
};

const RenderCase kCases[] = {
    {"BarogramClean", SyntheticChartType::Barogram, 0.0, 0, 0.0, 0, 0, 1},
    {"BarogramRisingNoisy", SyntheticChartType::Barogram, 0.03, 6, 0.0, 0, 0, 2},
    {"BarogramFallingJpegSideways90", SyntheticChartType::Barogram, -0.025, 4, 0.0, 85, 90, 3},
    {"ThermogramFaintSideways270", SyntheticChartType::Thermogram, -0.02, 3, 0.5, 0, 270, 4},
    {"HygrogramSlanted", SyntheticChartType::Hygrogram, 0.01, 4, 0.0, 0, 0, 5},
    {"PluviogramClean", SyntheticChartType::Pluviogram, 0.0, 0, 0.0, 0, 0, 6},
    {"PluviogramSlantedJpeg", SyntheticChartType::Pluviogram, 0.02, 3, 0.0, 90, 0, 7},
};

void PrintTo(const RenderCase& rc, std::ostream* os)
{
    *os << rc.Name;
}

SyntheticChartOptions OptionsFor(const RenderCase& rc)
{
    SyntheticChartOptions o = SyntheticChartOptions::ForType(rc.Type);
    o.Slant = rc.Slant;
    o.Noise = rc.Noise;
    o.FaintInk = rc.FaintInk;
    o.JpegQuality = rc.JpegQuality;
    o.ScannedSideways = rc.Sideways;
    o.Seed = rc.Seed;
    return o;
}

class SyntheticChartRender : public ::testing::TestWithParam<RenderCase> {
protected:
    const SyntheticChart& Chart()
    {
        if (!chart_) chart_ = std::make_unique<SyntheticChart>(RenderSyntheticChart(OptionsFor(GetParam())));
        return *chart_;
    }

private:
    std::unique_ptr<SyntheticChart> chart_;
};

TEST_P(SyntheticChartRender, ImageHasTheScannedShape)
{
    const SyntheticChart& c = Chart();
    EXPECT_EQ(c.Image.format(), QImage::Format_RGB32);
    const bool sideways = c.Options.ScannedSideways != 0;
    EXPECT_EQ(c.Image.width(), sideways ? c.Options.Height : c.Options.Width);
    EXPECT_EQ(c.Image.height(), sideways ? c.Options.Width : c.Options.Height);
    EXPECT_EQ(c.JpegData.isEmpty(), c.Options.JpegQuality == 0);
}

TEST_P(SyntheticChartRender, InkIsDrawnAtTheTruthAndNowhereNearby)
{
    const SyntheticChart& c = Chart();
    const double half = c.Options.InkThickness / 2.0;
    int inkChecked = 0, clearChecked = 0;
    for (int i = 0; i <= 40; ++i) {
        const double m = c.InkFirstMinute + 10.0 + (c.InkLastMinute - c.InkFirstMinute - 20.0) * i / 40.0;
        const QPointF ink = c.TrueInkPointAtMinute(m);
        const QPointF offsets[] = {{0, 0},           {0, half + 4}, {0, -(half + 4)}, {half + 4, 0},
                                   {-(half + 4), 0}, {0, 12},       {0, -12}};
        for (QPointF off : offsets) {
            const QPointF probe = ink + off;
            QPoint px;
            if (!InScan(c, probe, px)) continue;
            // Judge the pixel centre the probe rounds to, not the probe itself.
            const double dist = InkDistance(c, c.ScanToUpright(QPointF(px)), m);
            const Looks looks = Classify(c.Image.pixel(px), c.Options);
            if (dist <= half - 0.75) {
                EXPECT_EQ(looks, Looks::Ink) << "minute " << m << " probe " << probe.x() << "," << probe.y();
                ++inkChecked;
            } else if (dist >= half + 2.5) {
                EXPECT_NE(looks, Looks::Ink) << "minute " << m << " probe " << probe.x() << "," << probe.y();
                ++clearChecked;
            }
        }
    }
    EXPECT_GE(inkChecked, 35);
    EXPECT_GE(clearChecked, 100);
}

TEST_P(SyntheticChartRender, InkPointLiesOnItsTimeLineAtItsValue)
{
    const SyntheticChart& c = Chart();
    for (int i = 0; i <= 50; ++i) {
        const double m = c.InkFirstMinute + (c.InkLastMinute - c.InkFirstMinute) * i / 50.0;
        const QPointF p = c.TrueInkPointAtMinute(m);
        EXPECT_NEAR(c.MinutesAt(p), m, 1e-6);
        EXPECT_NEAR(c.ValueAt(p), c.TrueValueAtMinute(m), 1e-7);
        // Through a date-time the minute carries about 1e-8 of rounding.
        const QPointF viaDate = c.TrueInkPoint(c.LeftTime + m / 1440.0);
        EXPECT_NEAR(viaDate.x(), p.x(), 1e-5);
        EXPECT_NEAR(viaDate.y(), p.y(), 1e-5);
    }
}

TEST_P(SyntheticChartRender, IntersectionsLieOnTheGridAndCarryTheLineValues)
{
    const SyntheticChart& c = Chart();
    const SyntheticChartOptions& o = c.Options;
    ASSERT_EQ(int(c.ValueLines.size()), o.ValueLines);
    const double d = c.SpanMinutes * c.PixelsPerMinute;
    const double half = o.InkThickness / 2.0;
    int gridChecked = 0;
    for (std::size_t i = 0; i < c.ValueLines.size(); ++i) {
        const SyntheticValueLine& line = c.ValueLines[i];
        EXPECT_DOUBLE_EQ(line.Value, o.BottomValue + double(o.ValueLines - 1 - int(i)) * o.ValueStep);
        if (i > 0) {
            EXPECT_GT(line.Left.y(), c.ValueLines[i - 1].Left.y());
        }
        // The right time line is the left one moved along the value lines.
        EXPECT_NEAR(line.Right.x() - line.Left.x(), d, 1e-6);
        EXPECT_NEAR(line.Right.y() - line.Left.y(), -c.Slant * d, 1e-6);
        EXPECT_NEAR(c.MinutesAt(line.Left), 0.0, 1e-6);
        EXPECT_NEAR(c.MinutesAt(line.Right), c.SpanMinutes, 1e-6);
        for (QPointF p : {line.Left, line.Right}) {
            EXPECT_NEAR(c.ValueAt(p), line.Value, 1e-9);
            if (c.LinearValues) {
                EXPECT_NEAR(c.ValueC0 + c.ValueCX * p.x() + c.ValueCY * p.y(), line.Value, 1e-9);
            }
            QPoint px;
            ASSERT_TRUE(InScan(c, p, px));
            if (InkDistance(c, p, c.MinutesAt(p)) < half + 3.0) continue;
            EXPECT_EQ(Classify(c.Image.pixel(px), o), Looks::Grid) << "line " << line.Value;
            ++gridChecked;
        }
        if (o.Type != SyntheticChartType::Pluviogram) {
            // The left time line is the program's ellipse itself.
            const double r = (line.Left.y() - c.YCenter) / c.RadiusY;
            EXPECT_NEAR(line.Left.x(), c.XCenter - c.RadiusX * std::sqrt(1.0 - r * r), 1e-9);
        } else {
            EXPECT_NEAR(c.TimeC0 + c.TimeCX * line.Left.x() + c.TimeCY * line.Left.y(), 0.0, 1e-9);
            EXPECT_NEAR(c.TimeC0 + c.TimeCX * line.Right.x() + c.TimeCY * line.Right.y(), c.SpanMinutes, 1e-6);
        }
    }
    EXPECT_GE(gridChecked, 2 * o.ValueLines - 4);

    // Between the value lines the left and right time lines are printed where the truth has
    // them, and halfway between two printed time lines there is only paper.
    int timeLineChecked = 0, paperChecked = 0;
    for (std::size_t i = 0; i + 1 < c.ValueLines.size(); ++i) {
        const double u = 0.5 * (c.DeslantedHeight(c.ValueLines[i].Left) + c.DeslantedHeight(c.ValueLines[i + 1].Left));
        for (int j = 0; j < 3; ++j) {
            const double lines[] = {0.0, double(c.SpanMinutes)};
            const double halfway[] = {(j + 0.5) * o.TimeLineStepMinutes,
                                      c.SpanMinutes - (j + 0.5) * o.TimeLineStepMinutes};
            for (int side = 0; side < 2; ++side) {
                QPoint px;
                const QPointF onLine = c.TimeLinePoint(lines[side], u + (j - 1) * 0.25 * (o.BottomLineY - o.TopLineY) /
                                                                            (o.ValueLines - 1));
                if (InScan(c, onLine, px) && InkDistance(c, onLine, lines[side]) >= half + 3.0) {
                    EXPECT_EQ(Classify(c.Image.pixel(px), o), Looks::Grid)
                        << "minute " << lines[side] << " height " << u;
                    ++timeLineChecked;
                }
                const QPointF between = c.TimeLinePoint(halfway[side], u);
                if (InScan(c, between, px) && InkDistance(c, between, halfway[side]) >= half + 3.0) {
                    EXPECT_EQ(Classify(c.Image.pixel(px), o), Looks::Paper)
                        << "minute " << halfway[side] << " height " << u;
                    ++paperChecked;
                }
            }
        }
    }
    EXPECT_GE(timeLineChecked, 40);
    EXPECT_GE(paperChecked, 40);
}

INSTANTIATE_TEST_SUITE_P(Cases, SyntheticChartRender, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RenderCase>& info) { return std::string(info.param.Name); });

TEST(SyntheticChart, SidewaysScanIsTheUprightChartTurnedAndTheProgramsTurnRestoresIt)
{
    SyntheticChartOptions o = SyntheticChartOptions().ScaledTo(640, 300);
    o.Slant = 0.02;
    const SyntheticChart upright = RenderSyntheticChart(o);
    for (int turn : {90, 270}) {
        SCOPED_TRACE(turn);
        o.ScannedSideways = turn;
        const SyntheticChart scan = RenderSyntheticChart(o);
        ASSERT_EQ(scan.Image.size(), upright.Image.size().transposed());
        int mismatches = 0;
        for (int y = 0; y < upright.Image.height(); ++y)
            for (int x = 0; x < upright.Image.width(); ++x) {
                const QPointF s = scan.UprightToScan(QPointF(x, y));
                mismatches += scan.Image.pixel(int(s.x()), int(s.y())) != upright.Image.pixel(x, y);
                if (x % 97 == 0 && y % 31 == 0) {
                    EXPECT_EQ(scan.ScanToUpright(s), QPointF(x, y));
                }
            }
        EXPECT_EQ(mismatches, 0);
        // The turn named in the options, done the way the program does a quarter turn.
        EXPECT_EQ(scan.Image.transformed(QTransform().rotate(turn)), upright.Image);
        ASSERT_EQ(scan.ValueLines.size(), upright.ValueLines.size());
        for (std::size_t i = 0; i < scan.ValueLines.size(); ++i) {
            EXPECT_EQ(scan.ValueLines[i].Left, upright.ValueLines[i].Left);
            EXPECT_EQ(scan.ValueLines[i].Right, upright.ValueLines[i].Right);
        }
        EXPECT_EQ(scan.TrueInkPointAtMinute(1234.5), upright.TrueInkPointAtMinute(1234.5));
    }
}

TEST(SyntheticChart, PluviogramClimbsToTenAndDropsToZeroAtEachSiphon)
{
    for (unsigned seed : {1u, 2u, 3u, 11u}) {
        SCOPED_TRACE(seed);
        SyntheticChartOptions o = SyntheticChartOptions::ForType(SyntheticChartType::Pluviogram);
        o.Seed = seed;
        o.Noise = 0;
        const SyntheticChart c = RenderSyntheticChart(o);
        ASSERT_GE(c.SiphonMinutes.size(), 1u);
        ASSERT_TRUE(std::is_sorted(c.SiphonMinutes.begin(), c.SiphonMinutes.end()));
        for (double s : c.SiphonMinutes) {
            EXPECT_GT(s, c.InkFirstMinute);
            EXPECT_LT(s, c.InkLastMinute);
            EXPECT_GT(c.TrueValueAtMinute(s - 0.01), 9.99);
            EXPECT_LT(c.TrueValueAtMinute(s), 1e-6);
            EXPECT_LT(c.TrueValueAtMinute(s + 0.01), 0.01);
            // The accumulated rain does not jump at a siphon.
            EXPECT_NEAR(c.TrueRainAt(c.LeftTime + (s + 0.01) / 1440.0), c.TrueRainAt(c.LeftTime + (s - 0.01) / 1440.0),
                        0.02);
            // The fall is inked all the way down its time line.
            for (double v : {2.0, 5.0, 8.0}) {
                QPoint px;
                ASSERT_TRUE(InScan(c, c.TimeLinePoint(s, c.HeightOfValue(v)), px));
                EXPECT_EQ(Classify(c.Image.pixel(px), o), Looks::Ink) << "siphon " << s << " value " << v;
            }
        }
        const std::vector<double> values = c.TrueValues(c.LeftTime, 5, c.SpanMinutes / 5 + 1);
        for (std::size_t i = 0; i < values.size(); ++i) {
            EXPECT_GE(values[i], 0.0);
            EXPECT_LE(values[i], 10.0);
            if (i == 0) continue;
            const double m = 5.0 * double(i);
            const bool siphonBetween = std::any_of(c.SiphonMinutes.begin(), c.SiphonMinutes.end(),
                                                   [&](double s) { return s > m - 5 && s <= m; });
            if (siphonBetween) {
                EXPECT_LT(values[i], values[i - 1]);
            } else {
                EXPECT_GE(values[i], values[i - 1] - 1e-12);
            }
        }
    }
}

// Daily pluviograms at the resolutions of real scans: the 10 mm scale spans 10 × the pixels per
// millimetre; an uninked siphon leaves paper along its fall while the pen's line stays.
TEST(SyntheticChart, PluviogramAtAResolutionWithUninkedDrops)
{
    for (const double ppm : {8.0, 16.0, 31.0, 40.0}) {
        SCOPED_TRACE(ppm);
        SyntheticChartOptions o = SyntheticChartOptions::PluviogramAt(ppm);
        o.Noise = 0;
        o.UninkedSiphons = true;
        o.RainStartMm = 1;
        o.RainTotalMm = 30;
        const SyntheticChart c = RenderSyntheticChart(o);
        EXPECT_NEAR(c.PixelsPerMm(), ppm, 1e-9);
        EXPECT_NEAR(std::fabs(c.ValueCY), 1 / ppm, 1e-12);
        EXPECT_EQ(c.SpanMinutes, 1440);
        ASSERT_GE(c.SiphonMinutes.size(), 2u);
        for (const double s : c.SiphonMinutes) {
            for (const double v : {3.0, 5.0, 7.0}) {
                QPoint px;
                ASSERT_TRUE(InScan(c, c.TimeLinePoint(s, c.HeightOfValue(v)), px));
                EXPECT_NE(Classify(c.Image.pixel(px), o), Looks::Ink) << "siphon " << s << " value " << v;
            }
            // The pen is there just before the fall, near the top, and just after, at the bottom.
            for (const double m : {s - 3, s + 3}) {
                QPoint px;
                ASSERT_TRUE(InScan(c, c.TrueInkPointAtMinute(m), px));
                EXPECT_EQ(Classify(c.Image.pixel(px), o), Looks::Ink) << "minute " << m;
            }
        }
    }
}

// A pen set back by hand falls to 0 where the operator set it, which is no siphon: the siphons
// come later by the same amount of rain, and no rain is lost.
TEST(SyntheticChart, PluviogramPenSetBackByHand)
{
    SyntheticChartOptions o = SyntheticChartOptions::PluviogramAt(16);
    o.Noise = 0;
    o.RainStartMm = 1;
    o.RainTotalMm = 24;
    const SyntheticChart plain = RenderSyntheticChart(o);
    double at = -1;
    for (double m = 120; m < 1200 && at < 0; m += 1)
        if (std::fabs(plain.TrueValueAtMinute(m) - 2.2) < 0.05) at = m;
    ASSERT_GE(at, 0);
    o.PenResetMinute = at;
    const SyntheticChart c = RenderSyntheticChart(o);
    EXPECT_NEAR(c.PenResetMm, plain.TrueValueAtMinute(at), 1e-9);
    EXPECT_NEAR(c.TrueValueAtMinute(at - 0.01), c.PenResetMm, 0.01);
    EXPECT_LT(c.TrueValueAtMinute(at + 0.01), 0.01);
    EXPECT_NEAR(c.TrueRainAt(c.LeftTime + (at + 0.01) / 1440), c.TrueRainAt(c.LeftTime + (at - 0.01) / 1440), 0.02);
    // The same rain by the end of the day.
    EXPECT_NEAR(c.TrueRainAt(c.RightTime), plain.TrueRainAt(plain.RightTime), 1e-9);
    for (const double s : c.SiphonMinutes) {
        EXPECT_GT(s, at);
        EXPECT_GT(c.TrueValueAtMinute(s - 0.01), 9.99);
    }
    // Drawn, the fall runs down its time line like a siphon's.
    QPoint px;
    ASSERT_TRUE(InScan(c, c.TimeLinePoint(at, c.HeightOfValue(1.1)), px));
    EXPECT_EQ(Classify(c.Image.pixel(px), o), Looks::Ink);
}

TEST(SyntheticChart, StraightPluviogramTimeLinesFollowTheTimePlane)
{
    SyntheticChartOptions o = SyntheticChartOptions::ForType(SyntheticChartType::Pluviogram);
    o.Slant = 0.02;
    const SyntheticChart c = RenderSyntheticChart(o);
    for (double m : {-30.0, 0.0, 777.0, 10080.0})
        for (double u : {100.0, 450.0, 800.0}) {
            const QPointF p = c.TimeLinePoint(m, u);
            EXPECT_NEAR(c.TimeC0 + c.TimeCX * p.x() + c.TimeCY * p.y(), m, 1e-7);
            EXPECT_NEAR(c.DeslantedHeight(p), u, 1e-9);
        }
    // Square to the value lines: one step down the time line moves Slant to the right.
    const QPointF a = c.TimeLinePoint(300.0, 200.0), b = c.TimeLinePoint(300.0, 700.0);
    EXPECT_NEAR((b.x() - a.x()) / (b.y() - a.y()), o.Slant, 1e-9);
}

TEST(SyntheticChart, HygrogramScaleIsSmoothNonLinearAndMonotone)
{
    const SyntheticChart c = RenderSyntheticChart(SyntheticChartOptions::ForType(SyntheticChartType::Hygrogram));
    EXPECT_FALSE(c.LinearValues);
    // The lines crowd towards the top.
    for (std::size_t i = 0; i + 2 < c.ValueLines.size(); ++i)
        EXPECT_LT(c.ValueLines[i + 1].Left.y() - c.ValueLines[i].Left.y(),
                  c.ValueLines[i + 2].Left.y() - c.ValueLines[i + 1].Left.y() - 0.5);
    double previous = c.ValueAt(QPointF(500, 90));
    for (double y = 91; y <= 810; y += 1) {
        const double v = c.ValueAt(QPointF(500, y));
        EXPECT_LT(v, previous);
        EXPECT_NEAR(c.HeightOfValue(v), y, 1e-7);
        previous = v;
    }
}

TEST(SyntheticChart, ScaledChartScalesItsGeometry)
{
    const SyntheticChartOptions base;
    const SyntheticChart small = RenderSyntheticChart(base);
    const SyntheticChart large = RenderSyntheticChart(base.ScaledTo(3000, 1800));
    ASSERT_EQ(large.Image.size(), QSize(3000, 1800));
    ASSERT_EQ(small.ValueLines.size(), large.ValueLines.size());
    for (std::size_t i = 0; i < small.ValueLines.size(); ++i) {
        EXPECT_NEAR(large.ValueLines[i].Left.x(), 1.5 * small.ValueLines[i].Left.x(), 1e-9);
        EXPECT_NEAR(large.ValueLines[i].Left.y(), 2.0 * small.ValueLines[i].Left.y(), 1e-9);
        EXPECT_NEAR(large.ValueLines[i].Right.x(), 1.5 * small.ValueLines[i].Right.x(), 1e-6);
    }
    EXPECT_DOUBLE_EQ(large.TrueValueAtMinute(4321.0), small.TrueValueAtMinute(4321.0));
}

TEST(SyntheticChart, DefaultsCoverTheWeekOfTheExampleChart)
{
    const SyntheticChart c = RenderSyntheticChart();
    EXPECT_EQ(c.Image.size(), QSize(2000, 900));
    EXPECT_EQ(FormatDateTime("DD/MM/YYYY hh:mm", c.LeftTime), "05/03/2019 08:00");
    EXPECT_EQ(FormatDateTime("DD/MM/YYYY hh:mm", c.RightTime), "12/03/2019 08:00");
    for (const SyntheticValueLine& l : c.ValueLines) {
        EXPECT_TRUE(QRectF(0, 0, 2000, 900).contains(l.Left));
        EXPECT_TRUE(QRectF(0, 0, 2000, 900).contains(l.Right));
    }
    const std::vector<double> v = c.TrueValues(c.LeftTime, 15, 673);
    ASSERT_EQ(v.size(), 673u);
    for (double x : v) {
        EXPECT_GT(x, 955.0);
        EXPECT_LT(x, 1045.0);
    }
}

TEST(SyntheticChart, RejectsImpossibleOptions)
{
    SyntheticChartOptions o;
    o.ValueLines = 1;
    EXPECT_THROW(RenderSyntheticChart(o), std::invalid_argument);
    o = {};
    o.ScannedSideways = 180;
    EXPECT_THROW(RenderSyntheticChart(o), std::invalid_argument);
    o = {};
    o.RadiusY = 300; // the value lines reach 340 px from the centre
    EXPECT_THROW(RenderSyntheticChart(o), std::invalid_argument);
}

class SyntheticChartFiles : public TempDirTest {};

TEST_F(SyntheticChartFiles, SavedFilesDecodeToTheImage)
{
    SyntheticChartOptions o = SyntheticChartOptions().ScaledTo(800, 360);
    o.JpegQuality = 80;
    const SyntheticChart jpeg = RenderSyntheticChart(o);
    ASSERT_TRUE(SaveJpeg(jpeg, Path("chart.jpg")));
    EXPECT_EQ(QImageReader(Path("chart.jpg")).read().convertToFormat(QImage::Format_RGB32), jpeg.Image);

    o.JpegQuality = 0;
    const SyntheticChart plain = RenderSyntheticChart(o);
    ASSERT_TRUE(SavePng(plain, Path("chart.png")));
    EXPECT_EQ(QImageReader(Path("chart.png")).read().convertToFormat(QImage::Format_RGB32), plain.Image);
    ASSERT_TRUE(SaveJpeg(plain, Path("plain.jpg"), 95));
    const QImage reread = QImageReader(Path("plain.jpg")).read();
    EXPECT_EQ(reread.size(), plain.Image.size());

    EXPECT_FALSE(SaveJpeg(plain, Path("no/such/folder/x.jpg")));
}

} // namespace

namespace {

TEST(SyntheticChart, FaintInkIsAThirdOfTheGridsContrastAndGridColouredInkIsTheGrids)
{
    SyntheticChartOptions o = SyntheticChartOptions::ForType(SyntheticChartType::Barogram).ScaledTo(400, 200);
    o.InkContrastOfGrid = 1.0 / 3;
    const SyntheticChart faint = RenderSyntheticChart(o);
    EXPECT_NEAR(ColorDistance(faint.DrawnInkColor, o.PaperColor), ColorDistance(o.GridColor, o.PaperColor) / 3, 3.0);
    o.InkContrastOfGrid = 0;
    o.InkAsGrid = true;
    EXPECT_EQ(RenderSyntheticChart(o).DrawnInkColor, o.GridColor);
}

TEST(SyntheticChart, BilevelScanIsBlackAndWhiteWithGridAndInkBlack)
{
    SyntheticChartOptions o = SyntheticChartOptions::ForType(SyntheticChartType::Thermogram).ScaledTo(800, 360);
    o.Bilevel = true;
    o.GridColor = RGBToColor(40, 40, 40);
    o.InkColor = RGBToColor(10, 10, 10);
    o.GridThickness = 2.0;
    o.InkThickness = 3.0;
    const SyntheticChart c = RenderSyntheticChart(o);
    int black = 0;
    for (int y = 0; y < c.Image.height(); ++y)
        for (int x = 0; x < c.Image.width(); ++x) {
            const QRgb p = c.Image.pixel(x, y) & 0xFFFFFF;
            ASSERT_TRUE(p == 0 || p == 0xFFFFFF) << x << "," << y;
            black += p == 0;
        }
    EXPECT_GT(black, 1000);
    const QPoint ink = c.TrueInkPointAtMinute(0.5 * c.SpanMinutes).toPoint();
    EXPECT_EQ(c.Image.pixel(ink) & 0xFFFFFF, 0u);
    const QPointF line = c.ValueLines[3].Left;
    EXPECT_EQ(c.Image.pixel(int(std::lround(line.x() + 200)), int(std::lround(line.y()))) & 0xFFFFFF, 0u);
}

TEST(SyntheticChart, ResolutionScalesTheChartAndItsPens)
{
    const SyntheticChartOptions base = SyntheticChartOptions::ForType(SyntheticChartType::Barogram);
    for (double ppm : {8.0, 20.0, 40.0}) {
        const SyntheticChartOptions o = base.AtResolution(ppm, 50, 25);
        EXPECT_EQ(o.Width, int(std::lround(50 * ppm)));
        EXPECT_EQ(o.Height, int(std::lround(25 * ppm)));
        EXPECT_NEAR(o.GridThickness, 0.15 * ppm, 1e-9);
        EXPECT_NEAR(o.InkThickness, 0.3 * ppm, 1e-9);
        EXPECT_NEAR(o.PixelsPerMinute / base.PixelsPerMinute, o.Width / double(base.Width), 1e-9);
    }
}

TEST(SyntheticChart, UnevenHourLinesAreWhereTheTruthReadsTheirHours)
{
    SyntheticChartOptions o = SyntheticChartOptions::ForType(SyntheticChartType::Pluviogram);
    o.SpanMinutes = 1440;
    o.PixelsPerMinute = 1.2;
    o.TimeLineStepMinutes = 60;
    o.UnevenTimeLines = 0.02;
    const SyntheticChart c = RenderSyntheticChart(o);
    ASSERT_EQ(c.PrintedLineMinutes.size(), 25u);
    EXPECT_DOUBLE_EQ(c.PrintedLineMinutes.front(), 0.0);
    EXPECT_NEAR(c.PrintedLineMinutes.back(), 1440.0, 1e-9);
    double off = 0;
    for (size_t j = 1; j < c.PrintedLineMinutes.size(); ++j) {
        const double gap = c.PrintedLineMinutes[j] - c.PrintedLineMinutes[j - 1];
        EXPECT_NEAR(gap, 60.0, 60.0 * 0.021) << j;
        off = std::max(off, std::fabs(c.PrintedLineMinutes[j] - 60.0 * double(j)));
    }
    EXPECT_GT(off, 0.5) << "the print is uneven";
    // Each hour is printed where its line lies, and a point of the line reads as its hour.
    const double u = c.HeightOfValue(5.0);
    for (int hour = 0; hour <= 24; ++hour) {
        const QPointF p = c.TimeLinePoint(60.0 * hour, u);
        EXPECT_NEAR(p.x(), c.TimeLinePoint(0, u).x() + c.PrintedLineMinutes[size_t(hour)] * c.PixelsPerMinute, 1e-6);
        EXPECT_NEAR(c.MinutesAt(p), 60.0 * hour, 1e-6);
        const QPoint px = p.toPoint();
        EXPECT_LT(Distance(c.Image.pixel(px), ColorToQColor(o.GridColor)),
                  Distance(c.Image.pixel(px), ColorToQColor(o.PaperColor)))
            << hour;
    }
    // The pen between two lines is read between them.
    const double m = 60.0 * 7 + 25;
    EXPECT_NEAR(c.MinutesAt(c.TrueInkPointAtMinute(m)), m, 1e-6);
}

TEST(SyntheticChart, BowedUnevenValueLinesArePrintedWhereTheTruthReadsTheirValues)
{
    SyntheticChartOptions o = SyntheticChartOptions::ForType(SyntheticChartType::Barogram);
    o.ValueLines = 41;
    o.ValueStep = 2.5;
    o.BowPx = 7;
    o.UnevenValueLines = 0.2;
    const SyntheticChart c = RenderSyntheticChart(o);
    ASSERT_FALSE(c.EvenPrint());
    ASSERT_EQ(c.PrintedValueOffsets.size(), 41u);
    const double spacing = (o.BottomLineY - o.TopLineY) / 40;
    double most = 0;
    for (double off : c.PrintedValueOffsets) {
        EXPECT_LE(std::fabs(off), 0.2 * spacing + 1e-9);
        most = std::max(most, std::fabs(off));
    }
    EXPECT_GT(most, 0.1 * spacing) << "the print is uneven";
    // Lower at the edges than in the middle by the bow.
    EXPECT_NEAR(c.PrintedLineY(20, 0) - c.PrintedLineY(20, o.Width / 2.0), o.BowPx, 1e-9);
    for (int line : {0, 7, 20, 33, 40}) {
        for (double x : {150.0, 700.0, 1000.0, 1800.0}) {
            const QPointF onLine(x, c.PrintedLineY(line, x));
            EXPECT_NEAR(c.ValueAt(onLine), o.BottomValue + line * o.ValueStep, 1e-6) << line << " at " << x;
            const QPoint px = onLine.toPoint();
            EXPECT_LT(Distance(c.Image.pixel(px), ColorToQColor(o.GridColor)),
                      Distance(c.Image.pixel(px), ColorToQColor(o.PaperColor)))
                << line << " at " << x;
        }
    }
    // The pen is read between the printed lines, and each intersection lies on its line.
    for (double m : {100.0, 3000.0, 7777.0}) {
        const QPointF ink = c.TrueInkPointAtMinute(m);
        EXPECT_NEAR(c.ValueAt(ink), c.TrueValueAtMinute(m), 1e-6) << m;
        EXPECT_NEAR(c.MinutesAt(ink), m, 1e-6) << m;
    }
    for (size_t k = 0; k < c.ValueLines.size(); ++k) {
        const int line = int(c.ValueLines.size() - 1 - k);
        EXPECT_NEAR(c.ValueLines[k].Left.y(), c.PrintedLineY(line, c.ValueLines[k].Left.x()), 1e-6);
        EXPECT_NEAR(c.ValueLines[k].Right.y(), c.PrintedLineY(line, c.ValueLines[k].Right.x()), 1e-6);
    }
}

} // namespace
