// The printed value lines followed in the scan, against the renderer's truth: bowed and unevenly
// printed lines, crossed by the pen and the time lines, found to their centre along their length.
#include "SyntheticChart.h"
#include "SamePrintedLines.h"
#include "TruthCalibration.h"
#include "trace/PrintedValueLines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <vector>

namespace {

/// Calibrated as an operator would: three rows picked at the two end time lines.
TChartState CalibratedOnThreeRows(const SyntheticChart& chart)
{
    const size_t n = chart.ValueLines.size();
    return PlaneCalibratedOnRows(chart, {1, n / 2, n - 2});
}

struct PrintCase {
    const char* Name;
    double BowPx, Uneven;
    int JpegQuality;
};

class PrintedValueLinesTest : public ::testing::TestWithParam<PrintCase> {};

TEST_P(PrintedValueLinesTest, EveryLineIsFoundAtItsCentreAlongItsLength)
{
    const PrintCase& pc = GetParam();
    // A week's barogram 3,600 pixels wide with a line every 2.5 hPa, some 17 pixels apart.
    SyntheticChartOptions o = FinelyPrintedBarogram(3600, 1000, pc.BowPx, pc.Uneven);
    o.JpegQuality = pc.JpegQuality;
    const SyntheticChart chart = RenderSyntheticChart(o);
    const TChartState s = CalibratedOnThreeRows(chart);
    const PrintedValueLines found =
        FindPrintedValueLines(s, int(SyntheticChartType::Barogram), TraceRaster::Of(&chart.Image), o.PaperColor,
                              o.GridColor, o.InkColor, 2.5);
    ASSERT_EQ(found.Lines.size(), size_t(o.ValueLines)) << "every printed line, and nothing else";

    double worst = 0;
    int bridged = 0;
    for (const PrintedValueLine& line : found.Lines) {
        const int i = int(std::lround((line.Value - o.BottomValue) / o.ValueStep));
        ASSERT_GE(i, 0);
        ASSERT_LT(i, o.ValueLines);
        bridged += line.Bridged;
        // Along the chart between its end time lines, sample by sample.
        const size_t k = size_t(o.ValueLines - 1 - i);
        const int from = int(std::ceil(chart.ValueLines[k].Left.x())), to = int(chart.ValueLines[k].Right.x());
        int open = 0, samples = 0;
        for (size_t j = 0; j < line.Y.size(); ++j) {
            const int x = found.X0 + int(j) * found.Step;
            if (x < from || x > to) continue;
            ++samples;
            if (std::isnan(line.Y[j])) {
                ++open;
                continue;
            }
            const double off = std::fabs(line.Y[j] - chart.PrintedLineY(i, x));
            worst = std::max(worst, off);
            EXPECT_LE(off, 1.0) << "line " << line.Value << " at column " << x;
        }
        EXPECT_EQ(open, 0) << "line " << line.Value << " followed all along (" << samples << " samples)";
    }
    EXPECT_GT(bridged, 0) << "the pen crosses the lines: some samples are bridged";
    std::cout << "[ printed lines ] " << pc.Name << ": worst centre " << worst << " px, " << bridged
              << " samples bridged\n";
}

const PrintCase kPrints[] = {
    {"Even", 0, 0, 0},
    {"BowedUneven", 8, 0.2, 0},
    {"BowedUnevenJpeg75", 8, 0.2, 75},
};

INSTANTIATE_TEST_SUITE_P(Prints, PrintedValueLinesTest, ::testing::ValuesIn(kPrints),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(PrintedValueLines, TwoThreadsFindTheLinesOneFinds)
{
    // Bowed, unevenly printed, crossed by the pen and the time lines, through a JPEG: lines that
    // are bridged and lines that stray, shared between the two threads.
    SyntheticChartOptions o = FinelyPrintedBarogram(3600, 1000, 8, 0.2);
    o.JpegQuality = 75;
    const SyntheticChart chart = RenderSyntheticChart(o);
    const TChartState s = CalibratedOnThreeRows(chart);
    const TraceRaster scan = TraceRaster::Of(&chart.Image);
    const auto find = [&](int threads) {
        return FindPrintedValueLines(s, 0, scan, o.PaperColor, o.GridColor, o.InkColor, o.ValueStep, threads);
    };
    const PrintedValueLines alone = find(1);
    ASSERT_EQ(alone.Lines.size(), size_t(o.ValueLines));
    for (int run = 0; run < 3; ++run) ExpectSameLines(alone, find(2));
}

TEST(PrintedValueLines, NothingIsFoundOnABlankPageAHygrogramOrWithoutAStep)
{
    SyntheticChartOptions o = SyntheticChartOptions::ForType(SyntheticChartType::Barogram).ScaledTo(1200, 500);
    const SyntheticChart chart = RenderSyntheticChart(o);
    const TChartState s = CalibratedOnThreeRows(chart);
    QImage blank(chart.Image.size(), QImage::Format_RGB32);
    blank.fill(ColorToQColor(o.PaperColor));
    const TraceRaster scan = TraceRaster::Of(&chart.Image);
    EXPECT_TRUE(FindPrintedValueLines(s, 0, TraceRaster::Of(&blank), o.PaperColor, o.GridColor, o.InkColor, o.ValueStep)
                    .Lines.empty());
    EXPECT_TRUE(FindPrintedValueLines(s, 2, scan, o.PaperColor, o.GridColor, o.InkColor, o.ValueStep).Lines.empty());
    EXPECT_TRUE(FindPrintedValueLines(s, 0, scan, o.PaperColor, o.GridColor, o.InkColor, 0).Lines.empty());
    EXPECT_TRUE(
        FindPrintedValueLines(TChartState{}, 0, scan, o.PaperColor, o.GridColor, o.InkColor, o.ValueStep).Lines.empty())
        << "no calibration";
    // The same raster and calibration give the same lines.
    const PrintedValueLines a = FindPrintedValueLines(s, 0, scan, o.PaperColor, o.GridColor, o.InkColor, o.ValueStep);
    const PrintedValueLines b = FindPrintedValueLines(s, 0, scan, o.PaperColor, o.GridColor, o.InkColor, o.ValueStep);
    ASSERT_EQ(a.Lines.size(), size_t(o.ValueLines));
    ExpectSameLines(a, b);
}

} // namespace
