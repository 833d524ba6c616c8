// The operator's hand trace, end to end in the offscreen window on synthetic charts: calibrate
// through the real clicks, click a vertex every 30 minutes along the true ink line (and at the
// top and bottom of every siphon drop), end on the last vertex. The series must then match the
// chart's truth at every step.
#include "FormActions.h"
#include "FormFixture.h"
#include "SyntheticChart.h"
#include "calibration/BasicDataFile.h"
#include "calibration/CalibrationSolve.h"
#include "calibration/Spline.h"
#include "platform/TextFormat.h"

#include <QFile>
#include <QtTest/QTest>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

struct TraceStory {
    const char* Name;
    SyntheticChartType Type;
    double Slant;
    int SpanMinutes;
    int LineColor; // the "Line Color" item
    int Interval;  // IntervalMinutes
};

void PrintTo(const TraceStory& c, std::ostream* os) { *os << c.Name; }

const int kPickedLines[] = {0, 3, 5, 7, 10};
constexpr int kWidth = 1600, kHeight = 700;
constexpr double kVertexMinutes = 30;

QPoint Rounded(QPointF p) { return QPoint(RoundHalfEven(p.x()), RoundHalfEven(p.y())); }

QString DateText(TDateTime t)
{
    const TDateTimeParts p = DecodeDateTime(t);
    return QString::asprintf("%02d/%02d/%04d %02d:%02d", p.Day, p.Month, p.Year, p.Hour, p.Minute);
}

std::string ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

class HandTraceStoryTest : public FormTest, public ::testing::WithParamInterface<TraceStory> {
protected:
    SyntheticChart Render(const TraceStory& c)
    {
        SyntheticChartOptions o = SyntheticChartOptions::ForType(c.Type).ScaledTo(kWidth, kHeight);
        const double spanPixels = o.PixelsPerMinute * o.SpanMinutes;
        o.Slant = c.Slant;
        o.LeftTime = EncodeDateTime(2021, 7, 12, 6, 0);
        o.SpanMinutes = c.SpanMinutes;
        o.PixelsPerMinute = spanPixels / c.SpanMinutes;
        o.InkColor = RGBToColor(25, 35, 190);
        return RenderSyntheticChart(o);
    }

    // Load, choose, sample, date and calibrate as the operator does; the solve writes the
    // basic-data file and opens "Trace By Hand".
    void Calibrate(const TraceStory& c, const SyntheticChart& chart, const QString& imagePath)
    {
        dialogs->ExpectFile(imagePath);
        form->LoadImgBtn->click();
        ASSERT_TRUE(S().ImageLoaded);
        form->ChartTypeRG->SetItemIndex(int(c.Type));
        form->ChartTypeRG->OnClick();
        form->LineColorRG->SetItemIndex(c.LineColor);
        form->LineColorRG->OnClick();
        // Any non-white samples open the dates; hand tracing does not use them.
        for (TImageView* swatch : {form->BGColorImage, form->GridColorImage, form->LineColorImage}) {
            swatch->OnClick();
            ClickImage(*form, 3, 3, true);
        }
        ASSERT_TRUE(form->DoneDatesBtn->isEnabled());
        const TDateTime dates[4] = {chart.LeftTime, chart.RightTime, Start(chart), End(chart)};
        TMaskEdit* fields[4] = {form->MaskEdit1, form->MaskEdit2, form->MaskEdit3, form->MaskEdit4};
        for (int i = 0; i < 4; ++i) {
            fields[i]->selectAll();
            QTest::keyClicks(fields[i], DateText(dates[i]));
            form->LeftDateTimeEdtExit(fields[i]);
        }
        form->DoneDatesBtn->click();
        ASSERT_TRUE(form->StringGrid1->isEnabled());
        TStringGrid& grid = *form->StringGrid1;
        for (int r = 1; r <= int(std::size(kPickedLines)); ++r) {
            const SyntheticValueLine& l = chart.ValueLines[size_t(kPickedLines[r - 1])];
            TypeIntoCell(grid, 1, r, QString::number(l.Value));
            for (int col : {2, 3}) {
                const QPoint at = Rounded(col == 2 ? l.Left : l.Right);
                grid.SetCurrent(col, r);
                form->StringGrid1Click();
                ClickImage(*form, at.x(), at.y(), true);
            }
        }
        ASSERT_TRUE(S().GridComplete);
        if (c.Type != SyntheticChartType::Pluviogram) dialogs->ExpectMessage(kVerifyCirclesMessage);
        form->DoneGridBtn->click();
        ASSERT_TRUE(dialogs->Done());
        ASSERT_TRUE(form->TraceByHandMI->isEnabled());
    }

    static TDateTime Start(const SyntheticChart& chart)
    {
        return chart.LeftTime + std::floor(chart.SpanMinutes / 8.0) * OneMinute;
    }
    static TDateTime End(const SyntheticChart& chart)
    {
        return chart.RightTime - std::floor(chart.SpanMinutes / 9.0) * OneMinute;
    }
};

// The minutes at which the operator clicks: every 30 from the ink's start, and just before and
// after each siphon drop, where the pen's line stands upright.
std::vector<double> VertexMinutes(const SyntheticChart& chart)
{
    std::vector<double> m;
    for (double t = chart.InkFirstMinute; t <= chart.InkLastMinute; t += kVertexMinutes) m.push_back(t);
    for (double s : chart.SiphonMinutes) {
        m.push_back(s - 1e-6);
        m.push_back(s + 1e-6);
    }
    std::sort(m.begin(), m.end());
    return m;
}

// The value a series point should show: the pen on most charts, the rain with its siphons added
// back on a pluviogram.
double TruthAt(const SyntheticChart& chart, double minute)
{
    if (chart.Options.Type == SyntheticChartType::Pluviogram) return chart.TrueRainAt(chart.LeftTime + minute / 1440);
    return chart.TrueValueAtMinute(minute);
}

TEST_P(HandTraceStoryTest, SeriesFollowsTheTrueCurve)
{
    const TraceStory& c = GetParam();
    const SyntheticChart chart = Render(c);
    const QString imagePath = Path(QStringLiteral("chart.png"));
    ASSERT_TRUE(SavePng(chart, imagePath));
    Calibrate(c, chart, imagePath);
    if (HasFatalFailure()) return;
    S().IntervalMinutes = c.Interval;
    const bool pluviogram = c.Type == SyntheticChartType::Pluviogram;
    if (pluviogram) {
        ASSERT_FALSE(chart.SiphonMinutes.empty()) << "the chart must show a drop";
        EXPECT_EQ(form->SpikeValueRG->ItemIndex(), 0);
    }

    // The trace: the true ink at each vertex minute, as pixels; a vertex that rounds onto the
    // previous one is not clicked (that would end the trace).
    std::vector<double> minutes;
    std::vector<QPoint> clicks;
    for (double m : VertexMinutes(chart)) {
        const QPoint p = Rounded(chart.TrueInkPointAtMinute(m));
        if (!clicks.empty() && p == clicks.back()) continue;
        minutes.push_back(m);
        clicks.push_back(p);
    }
    form->TraceByHandMI->trigger();
    ASSERT_TRUE(S().HandTracing);
    for (QPoint p : clicks) ClickImage(*form, p.x(), p.y());
    ASSERT_TRUE(S().HandTracing);
    ClickImage(*form, clicks.back().x(), clicks.back().y()); // the last vertex again ends it
    ASSERT_TRUE(dialogs->Done()) << "unexpected message";
    ASSERT_FALSE(S().HandTracing);
    ASSERT_EQ(S().HandCount, int(clicks.size()));

    // The basic-data file: the solve's lines, then the trace block.
    const std::string file = ReadAll(Path(QStringLiteral("chart.pngWXD")));
    std::string block = fmt::format("{}{}", clicks.size(), kBasicDataLineEnd);
    for (QPoint p : clicks) block += fmt::format("{:>7}{:>7}", p.x(), p.y());
    block += kBasicDataLineEnd;
    ASSERT_GT(file.size(), block.size());
    EXPECT_EQ(file.substr(file.size() - block.size()), block);
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 13 + 5 + 2);

    // One point per step from start to end, at exactly StartTime + i steps.
    const TChartState& s = S();
    const int steps = int(std::llround((End(chart) - Start(chart)) * 1440)) / c.Interval;
    ASSERT_EQ(s.DataCount, steps + 1);
    ASSERT_EQ(s.DataSources.size(), size_t(s.DataCount));
    for (PointSource source : s.DataSources) EXPECT_EQ(int(source), int(PointSource::HandTrace));
    EXPECT_TRUE(s.TimeReadout);
    EXPECT_FALSE(form->TimePanel->isHidden());
    const double vpp = std::fabs(s.ValueCY); // value per pixel of height
    double worst = 0, worstRatio = 0, worstLate = 0;
    for (int i = 0; i < s.DataCount; ++i) {
        const TDateTime t = s.StartTime + double(i * c.Interval) * OneMinute;
        ASSERT_EQ(s.DataTimes[size_t(i)], t) << i;
        const double m = std::round((s.StartTime - chart.LeftTime) * 1440) + double(i) * c.Interval;

        // The bound. Interpolation: between two clicked vertices the trace is their chord, which
        // departs from the true curve by up to its largest gap over the chord's minutes. On a
        // pluviogram the rain with its siphons added back runs on smoothly across a drop.
        const size_t k = size_t(std::upper_bound(minutes.begin(), minutes.end(), m) - minutes.begin()) - 1;
        ASSERT_LT(k + 1, minutes.size());
        double interpolation = 0;
        const double v0 = TruthAt(chart, minutes[k]), v1 = TruthAt(chart, minutes[k + 1]);
        for (double q = minutes[k]; q <= minutes[k + 1]; q += 0.25) {
            const double chord = v0 + (q - minutes[k]) / (minutes[k + 1] - minutes[k]) * (v1 - v0);
            interpolation = std::max(interpolation, std::fabs(chord - TruthAt(chart, q)));
        }
        // An upright drop is read on the line of the segment before it.
        size_t a = k, b = k + 1;
        if (pluviogram && k > 0 && std::abs(clicks[b].x() - clicks[a].x()) <= std::abs(clicks[b].y() - clicks[a].y()))
            a = k - 1, b = k;
        // Pixels: each vertex rounded (half a pixel, plus the chord's slope times half a pixel
        // across), the crossing column rounded (the slope times half a pixel) and its height
        // rounded (half a pixel), the time line placed within a pixel sideways by the fitted
        // arc or plane (the slope times one pixel), the value scale solved from rounded picks
        // (half a pixel). The slant of the value lines adds its share of every sideways error.
        const double slope = std::fabs(double(clicks[b].y() - clicks[a].y()) / (clicks[b].x() - clicks[a].x())) +
                             std::fabs(c.Slant);
        double bound = interpolation + (0.5 + 0.5 * slope + 0.5 * slope + 0.5 + 1.0 * slope + 0.5) * vpp;
        if (c.Type == SyntheticChartType::Hygrogram) {
            // The spline bends away from the true scale between its knots: as far as a spline
            // through the true knots does.
            std::vector<double> u, v, d2;
            for (int line : kPickedLines) {
                u.push_back(chart.DeslantedHeight(chart.ValueLines[size_t(line)].Left));
                v.push_back(chart.ValueLines[size_t(line)].Value);
            }
            ASSERT_EQ(NaturalSplineSetup(int(u.size()) - 1, u, v, d2), kSplineOk);
            const QPointF p(s.DataPoints[size_t(i)].X, s.DataPoints[size_t(i)].Y);
            double reference = 0;
            NaturalSplineValue(int(u.size()) - 1, u, v, d2, chart.DeslantedHeight(p), reference);
            const double local = std::fabs(chart.ValueAt(p + QPointF(0, 0.5)) - chart.ValueAt(p - QPointF(0, 0.5)));
            bound = interpolation + std::fabs(reference - chart.ValueAt(p)) +
                    (0.5 + 0.5 * slope + 0.5 * slope + 0.5 + 1.0 * slope + 0.5) * local;
        }
        const double error = std::fabs(double(s.DataValues[size_t(i)]) - TruthAt(chart, m));
        EXPECT_LE(error, bound) << "step " << i << " at minute " << m << ", point " << s.DataPoints[size_t(i)].X << ","
                                << s.DataPoints[size_t(i)].Y;
        worst = std::max(worst, error);
        worstRatio = std::max(worstRatio, error / bound);

        // The point lies on its step's true time line, sideways within: the column's rounding
        // (half a pixel), the fitted arc or plane (a pixel), the height's rounding moved along
        // the leaning line (half a pixel times its lean), and the scale and slant solved from
        // rounded picks (each up to a pixel over the whole span, the slant's moved by the lean).
        const QPointF at(s.DataPoints[size_t(i)].X, s.DataPoints[size_t(i)].Y);
        const double u = chart.DeslantedHeight(at);
        const QPointF up = chart.TimeLinePoint(m, u - 1), down = chart.TimeLinePoint(m, u + 1);
        const double lean = std::fabs((down.x() - up.x()) / (down.y() - up.y()));
        const double sideways = 0.5 + 1.0 + 0.5 * lean + m / chart.SpanMinutes * (1 + lean);
        const double late = chart.MinutesAt(at) - m;
        EXPECT_LE(std::fabs(late), sideways / chart.PixelsPerMinute) << "step " << i;
        worstLate = std::max(worstLate, std::fabs(late));
    }
    RecordProperty("LargestError", fmt::format("{:.4f}", worst));
    std::printf("[ %s ] %d points; largest value error %.4f (%.2f pixels of height, %.0f%% of its bound); "
                "largest time error %.2f min (%.2f px)\n",
                c.Name, s.DataCount, worst, worst / vpp, 100 * worstRatio, worstLate, worstLate * chart.PixelsPerMinute);
}

const TraceStory kStories[] = {
    {"Barogram", SyntheticChartType::Barogram, 0.0, 10080, 2, 15},
    {"SlantedThermogram", SyntheticChartType::Thermogram, 0.012, 10080, 0, 15},
    {"DailyHygrogram", SyntheticChartType::Hygrogram, -0.006, 1440, 1, 15},
    {"PluviogramWithDrops", SyntheticChartType::Pluviogram, 0.0, 10080, 2, 15},
    {"SlantedPluviogramHourly", SyntheticChartType::Pluviogram, 0.01, 10080, 3, 60},
};

INSTANTIATE_TEST_SUITE_P(Charts, HandTraceStoryTest, ::testing::ValuesIn(kStories),
                         [](const ::testing::TestParamInfo<TraceStory>& info) { return std::string(info.param.Name); });

} // namespace
