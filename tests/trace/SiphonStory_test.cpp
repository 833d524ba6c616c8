// Pluviogram siphons end to end in the window, against the renderer's truth: daily charts whose
// siphon drops left no line, scanned at 8 to 40 pixels to a millimetre of rain, calibrated on
// their true intersections, traced ("Scan", or by hand) and saved. The saved file must hold the
// accumulated rain: every siphon carried on exactly once, a pen set back by hand not at all.
#include "FileBytes.h"
#include "FormActions.h"
#include "FormFixture.h"
#include "OnScreenCalibration.h"
#include "SyntheticChart.h"
#include "platform/TextFormat.h"
#include "trace/Siphon.h"

#include <QAction>
#include <QLabel>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kInterval = 15;
const TColor kBlue = RGBToColor(25, 35, 190);

QString DayText(TDateTime t)
{
    const TDateTimeParts p = DecodeDateTime(t);
    return QString::asprintf("%02d/%02d/%04d", p.Day, p.Month, p.Year);
}

/// The saved series: value by minutes after midnight of each day, read back from the file.
std::map<std::pair<QString, int>, double> ReadSaved(const QString& path)
{
    std::map<std::pair<QString, int>, double> out;
    const QStringList lines = QString::fromStdString(ReadAll(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QStringList fields = line.split(QLatin1Char(','));
        for (int j = 1; j < fields.size(); ++j) {
            double v = 0;
            if (TryParseWindowNumber(fields[j].trimmed(), v) && !fields[j].trimmed().isEmpty())
                out[{fields[0].trimmed(), (j - 1) * kInterval}] = v;
        }
    }
    return out;
}

std::optional<double> SavedAt(const std::map<std::pair<QString, int>, double>& saved, TDateTime t)
{
    const TDateTimeParts p = DecodeDateTime(t);
    const auto it = saved.find({DayText(t), p.Hour * 60 + p.Minute});
    if (it == saved.end()) return std::nullopt;
    return it->second;
}

int SiphonsBetween(const SyntheticChart& chart, TDateTime from, TDateTime to)
{
    const double a = (from - chart.LeftTime) * 1440, b = (to - chart.LeftTime) * 1440;
    return int(std::count_if(chart.SiphonMinutes.begin(), chart.SiphonMinutes.end(),
                             [&](double m) { return m > a && m <= b; }));
}

int Counted(const std::vector<TSiphonFall>& falls)
{
    return int(std::count_if(falls.begin(), falls.end(), [](const TSiphonFall& f) { return f.Counted; }));
}

class SiphonStoryTest : public FormTest {
protected:
    // Calibrated on the chart's true intersections through the window, start and end a little
    // inside the chart's day.
    void SetUpChart(const SyntheticChart& chart)
    {
        setup.ImagePath = Path(QStringLiteral("rain.png"));
        setup.LineColor = 2;
        setup.MarksColor = 3;
        setup.Start = chart.LeftTime + 60 * OneMinute;
        setup.End = chart.RightTime - 60 * OneMinute;
        CalibrateOnScreen(*form, *dialogs, chart, setup);
    }

    // "Approve and Save..." into a new file; the rain as the file holds it against the truth at
    // every step: the largest error, and the one at the end time.
    struct Compared {
        double Worst = 0, AtEnd = 0;
        int Steps = 0;
    };
    Compared SaveAndCompare(const SyntheticChart& chart, double bound)
    {
        const QString csv = Path(QStringLiteral("rain.csv"));
        dialogs->ExpectFile(csv).ExpectMessage(QStringLiteral("Saved!"));
        form->ApproveMI->trigger();
        EXPECT_TRUE(dialogs->Done());
        const auto saved = ReadSaved(csv);
        Compared c;
        const TChartState& s = S();
        // The file holds the rain of each step: summed, the rain since the start time.
        double total = 0;
        for (TDateTime t = s.StartTime; t <= s.EndTime + 1e-9; t += kInterval * OneMinute) {
            const std::optional<double> v = SavedAt(saved, t);
            EXPECT_TRUE(v.has_value()) << "no value saved for "
                                       << FormatDateTime(QStringLiteral("DD/MM/YYYY hh:mm"), t).toStdString();
            if (!v) continue;
            total += *v;
            const double truth = chart.TrueRainAt(t) - chart.TrueRainAt(s.StartTime);
            const double err = std::fabs(total - truth);
            EXPECT_LE(err, bound) << FormatDateTime(QStringLiteral("DD/MM/YYYY hh:mm"), t).toStdString() << ": saved "
                                  << total << ", truth " << truth;
            c.Worst = std::max(c.Worst, err);
            c.AtEnd = err;
            ++c.Steps;
        }
        return c;
    }

    OnScreenSetup setup;
};

struct ScanCase {
    const char* Name;
    double PixelsPerMm;
    double Slant;
    double RainMm;
    unsigned Seed;
};

void PrintTo(const ScanCase& c, std::ostream* os)
{
    *os << c.Name;
}

class SiphonScanTest : public SiphonStoryTest, public ::testing::WithParamInterface<ScanCase> {};

// "Scan" from the start to the end time: the pen is found at the bottom of the scale each time
// it vanishes at the top, however many rows the scale spans.
TEST_P(SiphonScanTest, UninkedDropsAreCarriedOnOnceEach)
{
    const ScanCase& c = GetParam();
    SyntheticChartOptions o = SyntheticChartOptions::PluviogramAt(c.PixelsPerMm);
    o.Slant = c.Slant;
    o.InkColor = kBlue;
    o.Noise = 4;
    o.UninkedSiphons = true;
    o.RainStartMm = 1.0;
    o.RainTotalMm = c.RainMm;
    o.Seed = c.Seed;
    const SyntheticChart chart = RenderSyntheticChart(o);
    SetUpChart(chart);
    if (HasFatalFailure()) return;
    const int siphons = SiphonsBetween(chart, setup.Start, setup.End);
    ASSERT_GE(siphons, 2) << "the chart must siphon during the traced day";

    form->ScanBtn->click();
    const QPoint click = RoundedPoint(chart.TrueInkPoint(setup.Start));
    ClickImage(*form, click.x(), click.y());

    const TChartState& s = S();
    ASSERT_TRUE(s.TimeReadout) << "the trace stopped at sample " << s.DataCount << " of "
                               << int(std::lround((setup.End - setup.Start) * 1440 / kInterval)) + 1;
    EXPECT_GT(s.DataTimes.back(), s.EndTime);
    EXPECT_EQ(Counted(s.SiphonFalls), siphons);
    EXPECT_FLOAT_EQ(s.SiphonOffset, 10.0f * float(siphons));
    for (const TSiphonFall& f : s.SiphonFalls) {
        // Each counted at its own siphon: the time of the fall within a few minutes of one.
        const double m = (f.Time - chart.LeftTime) * 1440;
        double nearest = 1e9;
        for (double sm : chart.SiphonMinutes) nearest = std::min(nearest, std::fabs(sm - m));
        EXPECT_LE(nearest, 5.0) << "a fall counted at minute " << m;
    }
    EXPECT_TRUE(form->SiphonFallsLbl->toolTip().startsWith(QStringLiteral("Siphons counted: %1 (").arg(siphons)))
        << form->SiphonFallsLbl->toolTip().toStdString();

    const Compared r = SaveAndCompare(chart, 1.0);
    EXPECT_LE(r.AtEnd, 0.5);
    RecordProperty("LargestError", std::to_string(r.Worst));
    std::printf("[ siphons  ] %s: %d siphons, largest error %.3f mm over %d steps, %.3f mm at the end\n", c.Name,
                siphons, r.Worst, r.Steps, r.AtEnd);
}

const ScanCase kScanCases[] = {
    {"Daily8PxPerMm", 8, 0.0, 30, 3},
    {"Daily16PxPerMm", 16, 0.0, 34, 5},
    {"Daily31PxPerMmSlanted", 31, 0.01, 40, 7},
    {"Daily40PxPerMm", 40, 0.0, 28, 11},
};

INSTANTIATE_TEST_SUITE_P(Resolutions, SiphonScanTest, ::testing::ValuesIn(kScanCases),
                         [](const ::testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.Name); });

// Hand traces: a vertex every half hour along the ink, and one either side of every fall. Where
// the operator puts the top of a siphon short of the top of the scale the fall still counts; a
// pen set back by hand from 2.2 mm is no siphon.
struct HandCase {
    const char* Name;
    double SiphonTopMm; // where the vertex before each siphon is clicked
    bool PenReset;      // the pen set back by hand where it reads about 2.2 mm
    double RainMm;
};

void PrintTo(const HandCase& c, std::ostream* os)
{
    *os << c.Name;
}

class SiphonHandTest : public SiphonStoryTest, public ::testing::WithParamInterface<HandCase> {};

TEST_P(SiphonHandTest, CountsSiphonsNotAPenSetBack)
{
    const HandCase& c = GetParam();
    SyntheticChartOptions o = SyntheticChartOptions::PluviogramAt(16);
    o.InkColor = kBlue;
    o.Noise = 4;
    o.UninkedSiphons = true;
    o.RainStartMm = 1.0;
    o.RainTotalMm = c.RainMm;
    // Showers of hours: a chord every half hour follows them (a downpour would need more clicks).
    o.Downpour = false;
    o.Seed = 9;
    SyntheticChart chart = RenderSyntheticChart(o);
    if (c.PenReset) {
        // The same rain set back by hand where the pen reads 2.2 mm, an hour or more into the day.
        double at = -1;
        for (double m = 120; m < chart.SpanMinutes - 240 && at < 0; m += 1)
            if (std::fabs(chart.TrueValueAtMinute(m) - 2.2) < 0.05) at = m;
        ASSERT_GE(at, 0) << "the pen never reads 2.2 mm";
        o.PenResetMinute = at;
        chart = RenderSyntheticChart(o);
        ASSERT_NEAR(chart.PenResetMm, 2.2, 0.06);
    }
    SetUpChart(chart);
    if (HasFatalFailure()) return;

    // The falls' minutes: siphons, and the reset.
    std::vector<double> falls(chart.SiphonMinutes);
    if (c.PenReset) falls.push_back(chart.PenResetMinute);
    std::sort(falls.begin(), falls.end());
    std::vector<QPoint> clicks;
    auto add = [&](QPointF p) {
        const QPoint q = RoundedPoint(p);
        if (clicks.empty() || q != clicks.back()) clicks.push_back(q);
    };
    size_t next = 0;
    for (double m = chart.InkFirstMinute; m <= chart.InkLastMinute; m += 30) {
        for (; next < falls.size() && falls[next] < m; ++next) {
            const double f = falls[next];
            const bool siphon = !(c.PenReset && f == chart.PenResetMinute);
            // The top of a siphon clicked low on its time line; the foot where the pen stands after.
            add(siphon ? chart.TimeLinePoint(f, chart.HeightOfValue(c.SiphonTopMm))
                       : chart.TrueInkPointAtMinute(f - 1e-6));
            add(chart.TrueInkPointAtMinute(f + 1e-6));
        }
        add(chart.TrueInkPointAtMinute(m));
    }
    form->TraceByHandMI->trigger();
    ASSERT_TRUE(S().HandTracing);
    for (const QPoint p : clicks) ClickImage(*form, p.x(), p.y());
    form->EndTraceBtn->click();
    ASSERT_TRUE(dialogs->Done()) << "unexpected message";

    const TChartState& s = S();
    ASSERT_TRUE(s.TimeReadout);
    const int siphons = int(chart.SiphonMinutes.size());
    EXPECT_EQ(s.SpikeCount, siphons);
    EXPECT_EQ(Counted(s.SiphonFalls), siphons);
    const int uncounted = int(s.SiphonFalls.size()) - Counted(s.SiphonFalls);
    EXPECT_EQ(uncounted, c.PenReset ? 1 : 0);
    if (c.PenReset) {
        EXPECT_TRUE(form->SiphonFallsLbl->toolTip().contains(QStringLiteral("Falls not counted as siphons: 1 (")))
            << form->SiphonFallsLbl->toolTip().toStdString();
        for (const TSiphonFall& f : s.SiphonFalls)
            if (!f.Counted) {
                EXPECT_NEAR(f.From, 2.2, 0.15);
            }
    }

    // Between a siphon's low top vertex and the vertex before it the chord runs below the pen by
    // up to the 1.1 mm the top was clicked short: a step there may be that far off.
    const Compared r = SaveAndCompare(chart, std::max(1.0, 10.0 - c.SiphonTopMm + 0.2));
    EXPECT_LE(r.AtEnd, 0.5);
    RecordProperty("LargestError", std::to_string(r.Worst));
    std::printf("[ siphons  ] hand, %s: %d counted, %d not; largest error %.3f mm, %.3f mm at the end\n", c.Name,
                Counted(s.SiphonFalls), uncounted, r.Worst, r.AtEnd);
}

const HandCase kHandCases[] = {
    {"SiphonTopAt8.9mm", 8.9, false, 28},
    {"SiphonTopAt9.9mm", 9.9, false, 28},
    {"PenSetBackFrom2.2mmOnly", 9.9, true, 6},
    {"PenSetBackAndSiphons", 8.9, true, 24},
};

INSTANTIATE_TEST_SUITE_P(HandTraces, SiphonHandTest, ::testing::ValuesIn(kHandCases),
                         [](const ::testing::TestParamInfo<HandCase>& info) {
                             std::string n = info.param.Name;
                             std::replace(n.begin(), n.end(), '.', '_');
                             return n;
                         });

} // namespace
