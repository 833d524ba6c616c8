// The printed time lines followed in the scan, against the renderer's truth: lines printed
// unevenly and bowed against the calibrated arcs, crossed by the pen, the value lines, a pencil
// mark and a stain, found to their centre along their length.
#include "ArcGlobalsGuard.h"
#include "SyntheticChart.h"
#include "TruthCalibration.h"
#include "calibration/ChartMapping.h"
#include "trace/PrintedTimeLines.h"
#include "trace/PrintedValueLines.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iostream>
#include <vector>

namespace {

/// A week's barogram 3,600 pixels wide, time lines every hour some 18 pixels apart.
SyntheticChartOptions HourlyBarogram(double uneven, double bowPx)
{
    SyntheticChartOptions o = FinelyPrintedBarogram(3600, 1000);
    o.TimeLineStepMinutes = 60;
    o.UnevenTimeLines = uneven;
    o.TimeBowPx = bowPx;
    return o;
}

/// Calibrated on three rows at the end time lines, the arcs those of the left time line: what
/// a solve through picks there gives where the end lines are printed where the model puts them.
TChartState Calibrated(const SyntheticChart& chart)
{
    TChartState s;
    ApplyTruthCalibration(chart, s);
    const int n = int(chart.ValueLines.size());
    AddTruthRows(chart, {1, n / 2, n - 2}, s);
    s.SpanMinutes = chart.SpanMinutes;
    return s;
}

/// The printed time line `minutes` after LeftTime as the renderer drew it: its column at row y
/// (the charts here are not slanted).
double TrueColumn(const SyntheticChart& chart, double minutes, double y)
{
    return chart.TimeLinePoint(minutes, y).x();
}

struct TimeCase {
    const char* Name;
    double Uneven, BowPx;
    int JpegQuality;
    bool Marks;           ///< a pencil mark and a stain over one line
    double GridThickness; ///< the print's pen; 0: the chart's own (some 2 pixels), and the grid
                          ///< coarser with a heavier pen: a line every 10 hPa and two hours
};

void PrintTo(const TimeCase& c, std::ostream* os)
{
    *os << c.Name;
}

class PrintedTimeLinesTest : public ::testing::TestWithParam<TimeCase> {
protected:
    ArcGlobalsGuard arcs;
};

TEST_P(PrintedTimeLinesTest, EveryLineIsFoundAtItsCentreAlongItsLength)
{
    const TimeCase& c = GetParam();
    SyntheticChartOptions o = HourlyBarogram(c.Uneven, c.BowPx);
    o.JpegQuality = c.JpegQuality;
    if (c.GridThickness > 0) {
        o.GridThickness = c.GridThickness;
        o.ValueLines = 11;
        o.ValueStep = 10;
        o.TimeLineStepMinutes = 120;
    }
    SyntheticChart chart = RenderSyntheticChart(o);
    const TChartState s = Calibrated(chart);
    const double top = chart.ValueLines.front().Left.y(), bottom = chart.ValueLines.back().Left.y();

    // The pencil mark covers the line at mid-span over 120 rows; the stain, in a tint near the
    // grid's, another line lower down; a stroke of the pen runs down a third line for 90 rows.
    const double marked = 0.5 * o.SpanMinutes, stained = 0.25 * o.SpanMinutes, inked = 0.75 * o.SpanMinutes;
    const double markY = 0.5 * (top + bottom), stainY = top + 0.75 * (bottom - top), inkY = top + 0.3 * (bottom - top);
    if (c.Marks) {
        QPainter p(&chart.Image);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(118, 118, 122));
        p.drawEllipse(QPointF(TrueColumn(chart, marked, markY), markY), 9, 60);
        p.setBrush(QColor(232, 214, 170));
        p.drawEllipse(QPointF(TrueColumn(chart, stained, stainY), stainY), 40, 36);
        p.setPen(QPen(ColorToQColor(o.InkColor), 2 * o.GridThickness + 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(TrueColumn(chart, inked, inkY - 45), inkY - 45),
                   QPointF(TrueColumn(chart, inked, inkY + 45), inkY + 45));
    }

    const PrintedTimeLines found = FindPrintedTimeLines(s, ctBarogram, TraceRaster::Of(&chart.Image), o.PaperColor,
                                                        o.GridColor, o.InkColor, o.TimeLineStepMinutes);
    // Every line from the left to the right time line, on the rows between the top and the bottom value line.
    int expected = 0, bridged = 0;
    double worst = 0, worstModel = 0;
    for (int m = 0; m <= o.SpanMinutes; m += o.TimeLineStepMinutes) {
        ++expected;
        const PrintedTimeLine* line = nullptr;
        for (const PrintedTimeLine& l : found.Lines)
            if (l.Minutes == m) line = &l;
        ASSERT_NE(line, nullptr) << "the line " << m << " minutes after the left one";
        bridged += line->Bridged;
        int open = 0;
        for (size_t j = 0; j < line->X.size(); ++j) {
            const int y = found.Y0 + int(j) * found.Step;
            if (y < top || y > bottom) continue;
            // Its ends stay open where the last sample before them is lost (the pen, a value line).
            if (std::isnan(line->X[j]) && y > top + found.Step && y < bottom - found.Step) {
                ++open;
                continue;
            }
            if (std::isnan(line->X[j])) continue;
            const double truth = TrueColumn(chart, m, y);
            const double off = std::fabs(line->X[j] - truth);
            worst = std::max(worst, off);
            // The model: the left arc moved right by the minutes.
            worstModel = std::max(
                worstModel,
                std::fabs(chart.XCenter + m * chart.PixelsPerMinute -
                          chart.RadiusX * std::sqrt(1 - std::pow((y - chart.YCenter) / chart.RadiusY, 2)) - truth));
            EXPECT_LE(off, 1.0) << "line " << m << " at row " << y;
        }
        EXPECT_EQ(open, 0) << "line " << m << " followed all along";
    }
    // Nothing but printed lines: every found line lies on the print wherever it was seen.
    for (const PrintedTimeLine& line : found.Lines)
        for (size_t j = 0; j < line.X.size(); ++j) {
            const int y = found.Y0 + int(j) * found.Step;
            if (y < top || y > bottom || std::isnan(line.X[j])) continue;
            ASSERT_LE(std::fabs(line.X[j] - TrueColumn(chart, line.Minutes, y)), 1.0)
                << "line " << line.Minutes << " at row " << y;
        }
    if (c.Marks)
        for (const double m : {marked, stained, inked}) {
            const PrintedTimeLine* line = nullptr;
            for (const PrintedTimeLine& l : found.Lines)
                if (l.Minutes == m) line = &l;
            ASSERT_NE(line, nullptr);
            // Read a little above and below where it hides the line, and bridged between.
            EXPECT_GE(line->Bridged, 3) << "the mark over line " << m << " is bridged, not read";
        }
    if (c.Uneven > 0) {
        EXPECT_GT(worstModel, 1.5) << "the print is off the model";
    }
    std::cout << "[ printed time lines ] " << c.Name << ": " << found.Lines.size() << " lines, worst centre " << worst
              << " px (the model's " << worstModel << "), " << bridged << " samples bridged\n";
}

const TimeCase kTimeCases[] = {
    {"Even", 0, 0, 0, false, 0},
    {"UnevenBowed", 0.05, 4, 0, false, 0},
    {"UnevenBowedMarked", 0.05, 4, 0, true, 0},
    {"UnevenBowedJpeg75", 0.05, 4, 75, true, 0},
    // The print of a fine scan, its lines sampled further apart down the rows.
    {"HeavyPrintJpeg75", 0.03, 4, 75, true, 6.5},
};

INSTANTIATE_TEST_SUITE_P(Prints, PrintedTimeLinesTest, ::testing::ValuesIn(kTimeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(PrintedTimeLines, NothingIsFoundOnABlankPageAPluviogramOrAtAStepTooFine)
{
    ArcGlobalsGuard arcs;
    SyntheticChartOptions o = HourlyBarogram(0, 0).ScaledTo(1800, 600);
    const SyntheticChart chart = RenderSyntheticChart(o);
    const TChartState s = Calibrated(chart);
    QImage blank(chart.Image.size(), QImage::Format_RGB32);
    blank.fill(ColorToQColor(o.PaperColor));
    const TraceRaster scan = TraceRaster::Of(&chart.Image);
    const auto find = [&](const TChartState& state, int type, const TraceRaster& r, TColor ink, double step) {
        return FindPrintedTimeLines(state, type, r, o.PaperColor, o.GridColor, ink, step);
    };
    EXPECT_TRUE(find(s, ctBarogram, TraceRaster::Of(&blank), o.InkColor, 60).Lines.empty());
    EXPECT_TRUE(find(s, ctPluviogram, scan, o.InkColor, 60).Lines.empty());
    EXPECT_TRUE(find(s, ctBarogram, scan, o.InkColor, 15).Lines.empty()) << "lines 2 pixels apart";
    EXPECT_TRUE(find(s, ctBarogram, scan, o.InkColor, 0).Lines.empty());
    EXPECT_TRUE(find(s, ctBarogram, scan, o.GridColor, 60).Lines.empty()) << "ink of the grid's colour";
    TChartState unsolved = s;
    unsolved.MinutesPerPixel = 0;
    EXPECT_TRUE(find(unsolved, ctBarogram, scan, o.InkColor, 60).Lines.empty());
    // The same raster and calibration give the same lines.
    const PrintedTimeLines a = find(s, ctBarogram, scan, o.InkColor, 60), b = find(s, ctBarogram, scan, o.InkColor, 60);
    ASSERT_GE(a.Lines.size(), size_t(o.SpanMinutes / 60 + 1));
    ASSERT_EQ(a.Lines.size(), b.Lines.size());
    for (size_t k = 0; k < a.Lines.size(); ++k) {
        EXPECT_EQ(a.Lines[k].Minutes, b.Lines[k].Minutes);
        EXPECT_EQ(std::memcmp(a.Lines[k].X.data(), b.Lines[k].X.data(), a.Lines[k].X.size() * sizeof(float)), 0);
    }
}

// The operator's time step finer than the print: the steps between printed lines find nothing,
// and no printed line is taken for the step beside it.
TEST(PrintedTimeLines, AStepFinerThanThePrintFindsOnlyThePrintedLines)
{
    ArcGlobalsGuard arcs;
    SyntheticChartOptions o = HourlyBarogram(0.05, 0);
    o.TimeLineStepMinutes = 120; // some 37 pixels apart, found at a step of 30 minutes
    const SyntheticChart chart = RenderSyntheticChart(o);
    const TChartState s = Calibrated(chart);
    const PrintedTimeLines found =
        FindPrintedTimeLines(s, ctBarogram, TraceRaster::Of(&chart.Image), o.PaperColor, o.GridColor, o.InkColor, 30);
    int printed = 0;
    for (const PrintedTimeLine& line : found.Lines) {
        EXPECT_EQ(std::fmod(line.Minutes, 120.0), 0) << "a line at " << line.Minutes << " minutes";
        printed += line.Minutes >= 0 && line.Minutes <= o.SpanMinutes;
    }
    EXPECT_EQ(printed, o.SpanMinutes / 120 + 1);
}

// A pixel's time read against the found lines, over the chart between its value lines: the
// print's time within a fiftieth of a step, later to the right along every row; on an even
// print the arcs' own time; beyond the outer lines, unread or on a pluviogram, the arcs' or the
// plane's time as before, to the bit.
TEST(PrintedTimeLines, APixelIsTimedBetweenTheLinesEitherSide)
{
    ArcGlobalsGuard arcs;
    for (const bool even : {true, false}) {
        SCOPED_TRACE(even ? "even" : "uneven and bowed");
        const SyntheticChartOptions o = even ? HourlyBarogram(0, 0) : HourlyBarogram(0.05, 4);
        const SyntheticChart chart = RenderSyntheticChart(o);
        TChartState s = Calibrated(chart);
        const auto lines = std::make_shared<PrintedTimeLines>(FindPrintedTimeLines(
            s, ctBarogram, TraceRaster::Of(&chart.Image), o.PaperColor, o.GridColor, o.InkColor, 60));
        ASSERT_FALSE(lines->Lines.empty());
        const TChartState model = s;
        s.PrintedTimes = lines;
        s.ReadAgainstPrint = true;
        const auto minutes = [](const TChartState& state, int type, int x, int y) {
            return (*TimeOfPixel(state, type, x, y) - state.LeftTime) * 1440.0;
        };
        const double top = chart.ValueLines.front().Left.y(), bottom = chart.ValueLines.back().Left.y();
        const double step = 60;
        double worst = 0, worstFromModel = 0;
        int read = 0;
        for (int y = int(top); y <= bottom; y += 37) {
            double before = -1e300;
            for (int x = 0; x < chart.Image.width(); x += 5) {
                if (!TimeOfPixel(s, ctBarogram, x, y)) continue;
                const double t = minutes(s, ctBarogram, x, y);
                EXPECT_GT(t, before) << "at " << x << ", " << y;
                before = t;
                if (!lines->Bracket(x, y)) {
                    EXPECT_EQ(*TimeOfPixel(s, ctBarogram, x, y), *TimeOfPixel(model, ctBarogram, x, y));
                    continue;
                }
                ++read;
                worst = std::max(worst, std::fabs(t - chart.MinutesAt(QPointF(x, y))));
                worstFromModel = std::max(worstFromModel, std::fabs(t - minutes(model, ctBarogram, x, y)));
            }
        }
        EXPECT_GT(read, 10000);
        EXPECT_LE(worst, 0.02 * step);
        if (even) {
            EXPECT_LE(worstFromModel, 0.01 * step) << "an even print times as the arcs do";
        } else {
            EXPECT_GT(worstFromModel, 0.1 * step);
        }
        std::cout << "[ printed time lines ] " << (even ? "even" : "uneven") << ": worst " << worst / step
                  << " of a step from the print, " << worstFromModel / step << " from the arcs\n";

        TChartState unread = s;
        unread.ReadAgainstPrint = false;
        const int x = int(chart.Image.width() / 2), y = int(0.5 * (top + bottom));
        EXPECT_EQ(*TimeOfPixel(unread, ctBarogram, x, y), *TimeOfPixel(model, ctBarogram, x, y));
        s.TimeC0 = 5, s.TimeCX = 0.25f, s.TimeCY = 0.01f; // a pluviogram's plane, never its print
        EXPECT_EQ(*TimeOfPixel(s, ctPluviogram, x, y),
                  s.LeftTime + double((float(x) * 0.25f + 5.0f) + float(y) * 0.01f) / 1440.0);
    }
}

// After a solve: the lines are kept where they cover the chart. A barogram reads its times
// against them only with its values (the value lines decide); a hygrogram, whose values come
// from its spline whatever the print, is read against its time lines alone; a pluviogram keeps
// its time plane.
TEST(PrintedTimeLines, AfterASolveTheChartTypeDecidesWhatReadsThem)
{
    ArcGlobalsGuard arcs;
    struct Case {
        const char* Name;
        SyntheticChartType Type;
        bool ValuesReadAgainstPrint; // as the value lines left it
        bool Kept, Read;
    };
    const Case cases[] = {
        {"barogram read against its print", SyntheticChartType::Barogram, true, true, true},
        {"barogram read from its plane", SyntheticChartType::Barogram, false, true, false},
        {"hygrogram", SyntheticChartType::Hygrogram, false, true, true},
        {"pluviogram", SyntheticChartType::Pluviogram, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SyntheticChartOptions o = SyntheticChartOptions::ForType(c.Type).ScaledTo(2400, 800);
        if (c.Type == SyntheticChartType::Pluviogram) o = SyntheticChartOptions::PluviogramAt(60, 1.0, 1440);
        const SyntheticChart chart = RenderSyntheticChart(o);
        TChartState s = Calibrated(chart);
        s.BareImage.Assign(chart.Image);
        s.BackColor = o.PaperColor, s.GridColor = o.GridColor, s.TraceColor = o.InkColor;
        s.IntervalMinutes = o.TimeLineStepMinutes;
        s.ReadAgainstPrint = c.ValuesReadAgainstPrint;
        const QString note = FindPrintForTimes(s, int(c.Type));
        EXPECT_EQ(bool(s.PrintedTimes), c.Kept) << note.toStdString();
        EXPECT_EQ(s.ReadAgainstPrint, c.Read) << note.toStdString();
        EXPECT_EQ(note.startsWith(QStringLiteral("Times are read against the printed time lines")), c.Kept && c.Read)
            << note.toStdString();
        if (c.Kept) {
            EXPECT_GE(PrintedTimeLinesCoverage(s, *s.PrintedTimes), kLeastPrintCoverage);
            EXPECT_GE(s.PrintedTimes->Lines.size(), size_t(o.SpanMinutes / o.TimeLineStepMinutes + 1));
        }
        EXPECT_FALSE(s.PrintedLines) << "the value lines are not the time lines' to find";
    }
    // Lines too close to tell apart at the series' step: the model, and the status line says so.
    SyntheticChartOptions o = SyntheticChartOptions::ForType(SyntheticChartType::Barogram).ScaledTo(2400, 800);
    const SyntheticChart chart = RenderSyntheticChart(o);
    TChartState s = Calibrated(chart);
    s.BareImage.Assign(chart.Image);
    s.BackColor = o.PaperColor, s.GridColor = o.GridColor, s.TraceColor = o.InkColor;
    s.IntervalMinutes = 15;
    s.ReadAgainstPrint = true;
    EXPECT_EQ(FindPrintForTimes(s, ctBarogram),
              QStringLiteral("The printed time lines were not found: times are read from the calibration"));
    EXPECT_FALSE(s.PrintedTimes);
}

} // namespace
