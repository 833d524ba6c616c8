// The automatic route on scans harder than clean ones: faint ink, ink the grid's colour, bilevel
// scans, resolutions from 8 to 40 pixels a millimetre and unevenly printed hour lines. Each chart
// is set up and calibrated in the window on its true intersections, traced with "Scan" from a
// click on the ink, saved with "Approve and Save...", and the saved file compared with the truth.
#include "FileBytes.h"
#include "FormActions.h"
#include "FormFixture.h"
#include "OnScreenCalibration.h"
#include "SyntheticChart.h"
#include "output/DataFile.h"
#include "trace/ColorDistance.h"
#include "trace/InkReference.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iostream>
#include <optional>
#include <sstream>

namespace {

struct HardScanCase {
    const char* Name;
    SyntheticChartType Type;
    int SpanMinutes;
    double PixelsPerMm, WidthMm, HeightMm;
    int ValueLines; ///< printed value lines (the usual step divided to fit)
    TColor Ink;
    int LineColor;   ///< "Line Color" item: 0-3 named, 4 "?" (sampled on the ink)
    double Contrast; ///< ink's distance from the paper as a share of the grid's; 0: full ink
    bool InkAsGrid;
    bool Bilevel;
    double Uneven; ///< hour lines' spacing off by up to ± this share
    int Noise;
    double Tolerance; ///< of a value-line step
    bool ByGeometry;  ///< ink and grid cannot be told apart by colour: the program says so
    double RainMm;    ///< pluviograms: the rain over the day; 0: 24 mm
    bool UninkedSiphons;
};

void PrintTo(const HardScanCase& c, std::ostream* os)
{
    *os << c.Name;
}

const TColor kBlue = RGBToColor(25, 35, 190), kRed = RGBToColor(185, 30, 40), kViolet = RGBToColor(95, 60, 200),
             kBlack = RGBToColor(10, 10, 10), kGreenGrid = RGBToColor(90, 170, 110), kDarkGrid = RGBToColor(40, 40, 40);

SyntheticChart Render(const HardScanCase& c)
{
    SyntheticChartOptions base = SyntheticChartOptions::ForType(c.Type);
    if (c.ValueLines != base.ValueLines) {
        base.ValueStep = base.ValueStep * (base.ValueLines - 1) / (c.ValueLines - 1);
        base.ValueLines = c.ValueLines;
    }
    SyntheticChartOptions o = base.AtResolution(c.PixelsPerMm, c.WidthMm, c.HeightMm);
    const double spanPixels = o.PixelsPerMinute * o.SpanMinutes;
    o.SpanMinutes = c.SpanMinutes;
    o.PixelsPerMinute = spanPixels / c.SpanMinutes;
    o.InkColor = c.Ink;
    o.InkContrastOfGrid = c.Contrast;
    o.InkAsGrid = c.InkAsGrid;
    o.Bilevel = c.Bilevel;
    o.Noise = c.Noise;
    o.UnevenTimeLines = c.Uneven;
    o.InkLeadMinutes = o.InkTrailMinutes = c.SpanMinutes / 24;
    if (c.Type == SyntheticChartType::Pluviogram) {
        o.TimeLineStepMinutes = 60;
        o.GridColor = kGreenGrid;
        o.RainStartMm = 1.0;
        o.RainTotalMm = c.RainMm > 0 ? c.RainMm : 24.0;
        o.UninkedSiphons = c.UninkedSiphons;
        o.Downpour = false;
        o.RainMinutesFrom = 0.15 * c.SpanMinutes;
        o.RainMinutesTo = 0.19 * c.SpanMinutes;
    }
    if (c.Bilevel || c.InkAsGrid) o.GridColor = kDarkGrid;
    return RenderSyntheticChart(o);
}

/// The saved file's fields in order from the series' start: one per slot.
std::vector<std::optional<double>> SavedFields(const std::string& text, TDateTime start, int interval)
{
    std::vector<std::optional<double>> out;
    const int perDay = 1440 / interval;
    const auto startSlot = std::int64_t(std::llround(start * perDay));
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        SavedDayLine day;
        if (!ReadSavedDayLine(line, day)) continue;
        for (size_t i = 0; i < day.Fields.size(); ++i) {
            const std::int64_t slot = day.Day * perDay + std::int64_t(i) - startSlot;
            if (slot < 0) continue;
            if (out.size() <= size_t(slot)) out.resize(size_t(slot) + 1);
            double v = 0;
            const std::string_view f = day.Fields[i];
            if (!f.empty() && std::from_chars(f.data(), f.data() + f.size(), v).ec == std::errc())
                out[size_t(slot)] = v;
        }
    }
    return out;
}

class HardScanStoryTest : public FormTest, public ::testing::WithParamInterface<HardScanCase> {};

TEST_P(HardScanStoryTest, ScanSaveAndCompareWithTheTruth)
{
    const HardScanCase& c = GetParam();
    const SyntheticChart chart = Render(c);
    const bool rain = c.Type == SyntheticChartType::Pluviogram;
    const int interval = 15;
    OnScreenSetup setup;
    setup.ImagePath = Path(QStringLiteral("chart.png"));
    // "?" is chosen after the set-up, and the Line swatch sampled again on the ink where it
    // crosses the printed lines.
    setup.LineColor = c.LineColor == 4 ? 0 : c.LineColor;
    setup.MarksColor = 3;
    if (c.ValueLines != 11) {
        const int last = c.ValueLines - 1;
        setup.PickedLines = {0, last / 4, last / 2, 3 * last / 4 + 1, last};
    }
    setup.Start = chart.LeftTime + std::ceil(0.02 * c.SpanMinutes / interval) * interval * OneMinute;
    setup.End = chart.RightTime - std::floor(0.05 * c.SpanMinutes / interval) * interval * OneMinute;
    CalibrateOnScreen(*form, *dialogs, chart, setup);
    if (HasFatalFailure()) return;
    if (c.LineColor == 4) {
        form->LineColorRG->SetItemIndex(4);
        form->LineColorRG->OnClick();
        form->LineColorImage->OnClick();
        const QPoint ink = RoundedPoint(chart.TrueInkPointAtMinute(0.3 * chart.SpanMinutes));
        ClickImage(*form, ink.x(), ink.y());
        ASSERT_NE(S().TraceColor, clWhite);
    }
    if (c.LineColor == 4 && !c.ByGeometry) {
        // The Line sample on the ink gives the ink, not the grid it crosses.
        EXPECT_LT(ColorDistance(S().TraceColor, chart.DrawnInkColor), ColorDistance(S().TraceColor, S().GridColor))
            << std::hex << S().TraceColor;
    }

    if (c.ByGeometry) dialogs->ExpectMessage(kInkLikeGridMessage);
    form->ScanBtn->click();
    const QPoint click = RoundedPoint(chart.TrueInkPoint(setup.Start));
    ClickImage(*form, click.x(), click.y());
    ASSERT_TRUE(dialogs->Done()) << "the program did not say how it told ink from grid";

    const TChartState& s = S();
    EXPECT_TRUE(s.TimeReadout) << "the trace stopped at sample " << s.DataCount << " of about "
                               << (s.EndTime - s.StartTime) / (interval * OneMinute);
    ASSERT_GE(s.DataCount, 2);
    EXPECT_GT(s.DataTimes.back(), s.EndTime)
        << "last sample at " << s.DataPoints.back().X << "," << s.DataPoints.back().Y << ", the ink at "
        << chart.TrueInkPoint(s.DataTimes.back()).x() << "," << chart.TrueInkPoint(s.DataTimes.back()).y();

    if (rain) {
        // Each siphon of the traced stretch counted once, at its own fall.
        int siphons = 0;
        for (double m : chart.SiphonMinutes) {
            const TDateTime t = chart.LeftTime + m * OneMinute;
            if (t > s.StartTime && t < s.DataTimes.back()) ++siphons;
        }
        const auto counted = std::count_if(s.SiphonFalls.begin(), s.SiphonFalls.end(),
                                           [](const TSiphonFall& fall) { return fall.Counted; });
        EXPECT_EQ(counted, siphons);
        for (const TSiphonFall& fall : s.SiphonFalls) {
            const double m = (fall.Time - chart.LeftTime) * 1440;
            double nearest = 1e9;
            for (double sm : chart.SiphonMinutes) nearest = std::min(nearest, std::fabs(sm - m));
            EXPECT_LE(nearest, 5.0) << "a fall counted at minute " << m;
        }
    }

    const QString csv = Path(QStringLiteral("series.csv"));
    dialogs->ExpectFile(csv).ExpectMessage(QStringLiteral("Saved!"));
    form->ApproveBtnClick();
    ASSERT_TRUE(dialogs->Done());
    const std::vector<std::optional<double>> saved = SavedFields(ReadAll(csv), s.StartTime, interval);
    ASSERT_EQ(saved.size(), size_t(s.DataCount));

    // Each saved value against the truth on the time line of its pixel: where the pen was when
    // it drew that point, so that what is measured is where on its time line the sample is read.
    // Against the truth at the sample's own time (its time from the calibration, which on a steep
    // stretch is a pixel or so off) the bound is doubled.
    const double step = chart.Options.ValueStep;
    double worst = 0, worstAtOwnTime = 0, worstRain = 0, worstFileRain = 0, total = 0;
    int worstAt = -1;
    for (int i = 0; i < s.DataCount; ++i) {
        ASSERT_TRUE(saved[size_t(i)].has_value()) << "field " << i;
        const TDateTime t = s.DataTimes[size_t(i)];
        const QPointF pixel(s.DataPoints[size_t(i)].X, s.DataPoints[size_t(i)].Y);
        const TDateTime drawn = chart.LeftTime + chart.MinutesAt(pixel) * OneMinute;
        if (rain) {
            // The series' rise since the start is the rain; the file holds each step's rise rounded
            // to a tenth, so its sum drifts from the series by those roundings.
            total += *saved[size_t(i)];
            const double truth = chart.TrueRainAt(t) - chart.TrueRainAt(s.DataTimes[0]);
            const double traced = double(s.DataValues[size_t(i)]) - double(s.DataValues[0]);
            worstRain = std::max(worstRain, std::fabs(traced - truth));
            worstFileRain = std::max(worstFileRain, std::fabs(total - truth));
            EXPECT_LE(std::fabs(traced - truth), 1.0) << "rain to sample " << i;
            EXPECT_LE(std::fabs(total - truth), 1.0) << "rain to sample " << i << " as saved";
            if (i == s.DataCount - 1) {
                EXPECT_LE(std::fabs(traced - truth), 0.5) << "the whole rain";
            }
        }
        const double value = rain ? s.DataValues[size_t(i)] : *saved[size_t(i)];
        const double truth = rain ? chart.TrueRainAt(drawn) : chart.TrueValueAt(drawn);
        const double err = std::fabs(value - truth);
        if (err > worst) worst = err, worstAt = i;
        EXPECT_LE(err, c.Tolerance * step)
            << "sample " << i << " at " << pixel.x() << "," << pixel.y() << ": " << value << " against " << truth;
        const double atOwnTime = std::fabs(value - (rain ? chart.TrueRainAt(t) : chart.TrueValueAt(t)));
        worstAtOwnTime = std::max(worstAtOwnTime, atOwnTime);
        EXPECT_LE(atOwnTime, 2 * c.Tolerance * step) << "sample " << i << " at its own time";
    }
    RecordProperty("WorstError", std::to_string(worst));
    std::cout << "[ trace    ] " << c.Name << ": worst error " << worst << " (" << worst / step
              << " of a line step) at sample " << worstAt << " of " << s.DataCount << "; at the samples' own times "
              << worstAtOwnTime << " (" << worstAtOwnTime / step << ")";
    if (rain)
        std::cout << ", worst accumulated rain error " << worstRain << " mm (" << worstFileRain << " mm as saved)";
    std::cout << "\n";
}

// Weekly and two-day charts at a scanner's resolutions, ink 0.3 mm and printed lines 0.15 mm wide.
const HardScanCase kCases[] = {
    // A weekly barogram printed every 2 hPa, 10.7 pixels apart, dark ink 2.4 pixels wide: samples
    // in the middle of the stroke, within a tenth of a line step.
    {"DarkInkWeeklyBarogram", SyntheticChartType::Barogram, 10080, 8, 280, 90, 51, kBlue, 2, 0, false, false, 0, 4, 0.1,
     false, 0, false},
    {"DarkInkBarogram8PxPerMm", SyntheticChartType::Barogram, 2880, 8, 160, 60, 21, kBlue, 2, 0, false, false, 0, 4,
     0.1, false, 0, false},
    {"DarkInkBarogram20PxPerMm", SyntheticChartType::Barogram, 2880, 20, 80, 35, 21, kBlue, 2, 0, false, false, 0, 4,
     0.1, false, 0, false},
    {"DarkInkBarogram40PxPerMm", SyntheticChartType::Barogram, 2880, 40, 50, 25, 21, kBlue, 2, 0, false, false, 0, 4,
     0.1, false, 0, false},
    // Ink a third as far from the paper as the grid: sampled on the ink with "?", and named.
    {"FaintInkSampledBarogram", SyntheticChartType::Barogram, 2880, 8, 160, 60, 21, kViolet, 4, 1.0 / 3, false, false,
     0, 4, 0.25, false, 0, false},
    {"FaintInkNamedBlueThermogram", SyntheticChartType::Thermogram, 2880, 12, 120, 50, 21, kBlue, 2, 1.0 / 3, false,
     false, 0, 4, 0.25, false, 0, false},
    // Ink of the grid's colour, and a bilevel scan of black ink on a black grid.
    {"GridColouredInkBarogram", SyntheticChartType::Barogram, 2880, 8, 160, 60, 21, kBlack, 4, 0, true, false, 0, 4,
     0.25, true, 0, false},
    {"BilevelBlackInkThermogram", SyntheticChartType::Thermogram, 2880, 8, 160, 60, 21, kBlack, 3, 0, false, true, 0, 4,
     0.25, true, 0, false},
    // A daily pluviogram with its hour lines printed unevenly (±2 %), the drops inked.
    {"FaintInkDailyPluviogram31PxPerMm", SyntheticChartType::Pluviogram, 1440, 31, 60, 30, 11, kViolet, 4, 1.0 / 3,
     false, false, 0.02, 4, 0.25, false, 0, false},
    // A pluviogram inked in the grid's colour, and a bilevel scan of one: the pen climbs steeply
    // across the printed value lines and reaches the top of the scale on one, its siphon drops
    // inked through them.
    {"GridColouredInkPluviogram", SyntheticChartType::Pluviogram, 1440, 12, 100, 40, 11, kBlack, 4, 0, true, false, 0,
     4, 0.25, true, 0, false},
    {"BilevelPluviogram", SyntheticChartType::Pluviogram, 1440, 12, 100, 40, 11, kBlack, 3, 0, false, true, 0, 4, 0.25,
     true, 0, false},
    // The operator's chart: a day at 31 pixels a millimetre, faint ink, about 49 mm in four fills
    // with the siphon drops not inked, the Line colour sampled on the ink with "?".
    {"FaintInkUninkedSiphonsPluviogram31PxPerMm", SyntheticChartType::Pluviogram, 1440, 31, 60, 30, 11, kViolet, 4,
     1.0 / 3, false, false, 0, 4, 0.25, false, 48, true},
};

INSTANTIATE_TEST_SUITE_P(Scans, HardScanStoryTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HardScanCase>& info) {
                             return std::string(info.param.Name);
                         });

} // namespace
