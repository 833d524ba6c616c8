// The grid overlay's time lines on calibrated synthetic charts, in the window: whatever order
// the rows were typed in and whatever the century, each drawn time line lies on the printed one
// between the picked rows, and nowhere beyond them.
#include "FormFixture.h"
#include "SyntheticChart.h"
#include "WindowCalibration.h"
#include "calibration/BasicDataFile.h"
#include "calibration/CalibrationSolve.h"
#include "platform/TextFormat.h"
#include "window/uTimeInterval.h"

#include <QFile>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr QRgb kMark = 0xFFFF0000u; // "Mark Color" red

struct TimeLineCase {
    const char* Name;
    SyntheticChartType Type;
    int Year, Month, Day, Hour, Minute; // the left time line
    int SpanMinutes;
    std::vector<int> Lines; // the value lines picked, in typing order (0 is the top line)
};

void PrintTo(const TimeLineCase& c, std::ostream* os) { *os << c.Name; }

class TimeLinesOnChartTest : public FormTest, public ::testing::WithParamInterface<TimeLineCase> {};

// How far left or right of p the nearest pixel of the mark colour lies, up to `reach`;
// reach + 1 when there is none that near.
int MarkDistance(const QImage& img, QPointF p, int reach)
{
    const int y = RoundHalfEven(p.y()), x = RoundHalfEven(p.x());
    if (y < 0 || y >= img.height()) return reach + 1;
    for (int d = 0; d <= reach; ++d)
        for (int xx : {x - d, x + d})
            if (xx >= 0 && xx < img.width() && img.pixel(xx, y) == kMark) return d;
    return reach + 1;
}

bool MarkNear(const QImage& img, QPointF p, int reach) { return MarkDistance(img, p, reach) <= reach; }

TEST_P(TimeLinesOnChartTest, TimeLinesLieOnThePrintedOnesBetweenTheRows)
{
    const TimeLineCase& c = GetParam();
    SyntheticChartOptions o = SyntheticChartOptions::ForType(c.Type).ScaledTo(1200, 540);
    const double spanPixels = o.PixelsPerMinute * o.SpanMinutes;
    o.LeftTime = EncodeDateTime(c.Year, c.Month, c.Day, c.Hour, c.Minute);
    o.SpanMinutes = c.SpanMinutes;
    o.PixelsPerMinute = spanPixels / c.SpanMinutes;
    o.TimeLineStepMinutes = 120;
    const SyntheticChart chart = RenderSyntheticChart(o);
    const QString image = Path(QStringLiteral("chart.png"));
    ASSERT_TRUE(SavePng(chart, image));
    LoadImage(image);
    ASSERT_TRUE(S().ImageLoaded);

    WindowCalibration cal;
    cal.ChartType = int(c.Type);
    cal.Left = chart.LeftTime;
    cal.Right = chart.RightTime;
    cal.Start = chart.LeftTime + 1.0 / 24;
    cal.End = chart.RightTime - 1.0 / 24;
    for (int line : c.Lines) cal.Rows.push_back(chart.ValueLines[size_t(line)]);
    CalibrateInWindow(*form, cal);
    dialogs->ExpectMessage(kVerifyCirclesMessage);
    form->DoneGridBtn->click();
    ASSERT_TRUE(dialogs->Done());
    EXPECT_EQ(S().SpanMinutes, double(c.SpanMinutes));

    // The dates go into the file as calendar fields.
    QFile file(BasicDataFileName(image));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_GT(lines.size(), 7);
    for (int i : {0, 1}) {
        const TDateTimeParts p = DecodeDateTime(i == 0 ? chart.LeftTime : chart.RightTime);
        EXPECT_EQ(lines[5 + i].toStdString(),
                  fmt::format("{:>3}{:>3}{:>5}{:>5}{:>5}", p.Day, p.Month, p.Year, p.Hour, p.Minute));
    }

    // Time lines every two hours, the printed step.
    form->RunTimeIntervalDialog = [](TTimeIntervalFrm& f) {
        f.TimeIntervalRG->SetItemIndex(3);
        return int(QDialog::Accepted);
    };
    form->GridSettingsMIClick();
    ASSERT_EQ(S().IntervalMinutes, 120);
    form->Redisplay();
    const QImage& shown = form->Image1->Picture().Image();

    double top = 1e9, bottom = -1e9;
    std::vector<double> rows;
    for (int line : c.Lines) {
        rows.push_back(chart.DeslantedHeight(chart.ValueLines[size_t(line)].Left));
        top = std::min(top, rows.back());
        bottom = std::max(bottom, rows.back());
    }
    // Heights between the rows, away from the drawn value lines and their markers.
    std::vector<double> between;
    for (double f = 0.05; f < 1; f += 0.1) {
        const double u = top + f * (bottom - top);
        if (std::all_of(rows.begin(), rows.end(), [u](double r) { return std::fabs(u - r) > 14; })) between.push_back(u);
    }
    ASSERT_GE(between.size(), 3u);
    int drawn = 0, missing = 0, beyond = 0, worst = 0;
    for (int m = 0; m <= c.SpanMinutes; m += 120) {
        for (double u : between) {
            // The fitted arc and the scale put a line within a pixel of the printed one.
            const int d = MarkDistance(shown, chart.TimeLinePoint(m, u), 2);
            drawn += d <= 2;
            missing += d > 2;
            if (d <= 2) worst = std::max(worst, d);
        }
        for (double u : {top - 16, bottom + 16}) beyond += MarkNear(shown, chart.TimeLinePoint(m, u), 3);
    }
    EXPECT_EQ(missing, 0) << drawn << " points of time lines drawn";
    RecordProperty("worst_offset_pixels", worst);
    EXPECT_EQ(beyond, 0);
}

const TimeLineCase kCases[] = {
    {"HygrogramTypedTopDown", SyntheticChartType::Hygrogram, 2020, 2, 28, 9, 30, 10080, {0, 3, 5, 7, 10}},
    {"BarogramTypedBottomUp", SyntheticChartType::Barogram, 2019, 3, 5, 8, 0, 10080, {10, 7, 5, 3, 0}},
    {"BarogramTypedInAnyOrder", SyntheticChartType::Barogram, 2019, 3, 5, 8, 0, 10080, {5, 0, 10, 3, 7}},
    {"ADayIn1800", SyntheticChartType::Barogram, 1800, 1, 1, 8, 0, 720, {0, 3, 5, 7, 10}},
    {"AcrossTheLastDaysOf1899", SyntheticChartType::Thermogram, 1899, 12, 29, 12, 0, 2160, {10, 7, 5, 3, 0}},
};

INSTANTIATE_TEST_SUITE_P(Charts, TimeLinesOnChartTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TimeLineCase>& info) { return std::string(info.param.Name); });

} // namespace
