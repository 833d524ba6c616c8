// The series from a hand-trace polyline: one point per time step where the polyline crosses
// that step's time line, values through the calibration, siphon drops on pluviograms.
#include "CalibrationRows.h"
#include "calibration/TimeArc.h"
#include "platform/TextFormat.h"
#include "series/SeriesExtraction.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

// A barogram with round numbers: one pixel a minute, the left time line the left half of a
// circle of radius 500 about (600, 300) (so at y = 300 it passes x = 100), level value lines
// reading 1100 − 0.25·y. Start one hour after the left time, end 24 hours later.
class SeriesExtractionTest : public ::testing::Test {
protected:
    /// Upright straight time lines (minutes = x − 100); a level trace, a siphon drop at x = 600
    /// drawn as an upright-ish segment, then level again.
    void PluviogramWithOneDrop()
    {
        s.GridPointCount = 2;
        s.Rows = {PickedRow(0, 100, 100, 0, 0), PickedRow(0, 100, 500, 0, 0)};
        s.TimeC0 = -100;
        s.TimeCX = 1;
        s.TimeCY = 0;
        s.ValueC0 = 10.2f;
        s.ValueCY = -0.02f;
        Trace({{0, 10}, {597, 10}, {600, 495}, {2000, 495}});
    }

    void SetUp() override
    {
        saved_ = {XCenter, YCenter, RadiusX, RadiusY};
        XCenter = 600;
        YCenter = 300;
        RadiusX = RadiusY = 500;
        s.LeftTime = EncodeDateTime(2019, 3, 5, 8, 0);
        s.StartTime = EncodeDateTime(2019, 3, 5, 9, 0);
        s.EndTime = EncodeDateTime(2019, 3, 6, 9, 0);
        s.MinutesPerPixel = s.PixelsPerMinute = 1;
        s.SlantDX = 1000;
        s.SlantDY = 0;
        s.ValueC0 = 1100;
        s.ValueCX = 0;
        s.ValueCY = -0.25f;
        s.IntervalMinutes = 15;
    }
    void TearDown() override
    {
        XCenter = saved_[0];
        YCenter = saved_[1];
        RadiusX = saved_[2];
        RadiusY = saved_[3];
    }

    void Trace(const std::vector<TPoint>& points)
    {
        s.HandPoints = points;
        s.HandCount = int(points.size());
    }
    // x of the left time arc m minutes after the left time, at height y (overlay geometry).
    double ArcXAt(double m, double y) const
    {
        const double k = double(s.SlantDY / s.SlantDX);
        const double shift = m / s.MinutesPerPixel;
        const double u = (y - (YCenter - k * shift)) / RadiusY;
        return XCenter + shift - RadiusX * std::sqrt(1 - u * u);
    }

    TChartState s;
    std::array<double, 4> saved_{};
};

TEST_F(SeriesExtractionTest, TraceShapesGiveOnePointPerStep)
{
    // Start 60 minutes after the left time: x = 160 at y = 300; end at x = 1600.
    struct Case {
        const char* Name;
        std::vector<TPoint> Vertices;
        SeriesOutcome Outcome;
        int Count;
    };
    const Case cases[] = {
        {"one long segment", {{0, 300}, {2000, 300}}, SeriesOutcome::Complete, 97},
        {"a vertex every 10 pixels", {}, SeriesOutcome::Complete, 97},
        {"a vertex every pixel", {}, SeriesOutcome::Complete, 97},
        {"ends exactly on the end curve", {{0, 300}, {800, 300}, {1600, 300}}, SeriesOutcome::Complete, 97},
        {"ends a pixel before it", {{0, 300}, {800, 300}, {1599, 300}}, SeriesOutcome::EndsBeforeLastDate, 96},
        {"upright segment skipped", {{0, 300}, {500, 300}, {500, 340}, {2000, 340}}, SeriesOutcome::Complete, 97},
        {"runs leftward only", {{2000, 300}, {0, 300}}, SeriesOutcome::StartsAfterFirstDate, 0},
        {"starts right of the start curve", {{161, 300}, {2000, 300}}, SeriesOutcome::StartsAfterFirstDate, 0},
        {"lies left of the start curve", {{0, 300}, {159, 300}}, SeriesOutcome::StartsAfterFirstDate, 0},
        {"one vertex", {{0, 300}}, SeriesOutcome::StartsAfterFirstDate, 0},
        {"no vertex", {}, SeriesOutcome::StartsAfterFirstDate, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<TPoint> v = c.Vertices;
        if (std::string(c.Name) == "a vertex every 10 pixels")
            for (int x = 0; x <= 2000; x += 10) v.push_back({x, 300});
        if (std::string(c.Name) == "a vertex every pixel")
            for (int x = 0; x <= 2000; ++x) v.push_back({x, 300});
        Trace(v);
        EXPECT_EQ(ExtractSeries(s, false), c.Outcome);
        ASSERT_EQ(s.DataCount, c.Count);
        ASSERT_GE(s.DataPoints.size(), size_t(c.Count));
        for (int i = 0; i < c.Count; ++i) {
            // Exactly StartTime + i steps; at x = 160 + 15 i on the arc's middle height.
            EXPECT_EQ(s.DataTimes[size_t(i)], s.StartTime + double(i * 15) * OneMinute) << i;
            // Right of the upright segment the trace runs lower, where the arc bends right.
            const int y = 160 + 15 * i > 500 && c.Vertices.size() == 4 ? 340 : 300;
            EXPECT_EQ(s.DataPoints[size_t(i)].X, RoundHalfEven(ArcXAt(60 + 15 * i, y))) << i;
            EXPECT_EQ(s.DataPoints[size_t(i)].Y, y) << i;
            EXPECT_EQ(s.DataValues[size_t(i)], (0.0f * s.DataPoints[size_t(i)].X + 1100.0f) + float(y) * -0.25f);
        }
        if (c.Outcome == SeriesOutcome::Complete) {
            EXPECT_EQ(s.DataTimes.back(), s.EndTime);
        }
    }
}

TEST_F(SeriesExtractionTest, TwentyFourHoursAtAwkwardMinutes)
{
    // Day counts of these times are not exact in binary; the count must not lose a step.
    for (int hour : {0, 7, 13, 23})
        for (int minute : {0, 1, 17, 59}) {
            s.LeftTime = EncodeDateTime(2021, 7, 12, hour, minute);
            s.StartTime = s.LeftTime + 60 * OneMinute;
            s.EndTime = s.StartTime + 1440 * OneMinute;
            Trace({{0, 300}, {2000, 300}});
            ASSERT_EQ(ExtractSeries(s, false), SeriesOutcome::Complete) << hour << ":" << minute;
            EXPECT_EQ(s.DataCount, 97) << hour << ":" << minute;
        }
}

TEST_F(SeriesExtractionTest, LongSlopedSegmentCrossesEveryStepOnTheLeftArc)
{
    // One segment across the whole day, rising 300 pixels: every step found on it, each point
    // on its step's left time line (never the right half of the ellipse, which also crosses it).
    s.SlantDY = 100; // value lines rising 0.1 a pixel: the time lines move up with them
    s.MinutesPerPixel = 2;
    s.PixelsPerMinute = 0.5;
    Trace({{0, 600}, {2000, 300}});
    ASSERT_EQ(ExtractSeries(s, false), SeriesOutcome::Complete);
    ASSERT_EQ(s.DataCount, 97);
    for (int i = 0; i < s.DataCount; ++i) {
        const TPoint p = s.DataPoints[size_t(i)];
        EXPECT_EQ(p.Y, RoundHalfEven(600 - 0.15 * p.X)) << i;
        const double m = 60 + 15.0 * i;
        // The column is rounded (half a pixel), and so is the height on the line (half a pixel
        // plus 0.15 of the column's rounding), which moves the arc sideways by its own slope.
        const double k = 0.1, shift = m / 2;
        const double u = (p.Y - (YCenter - k * shift)) / RadiusY;
        const double arcSlope = std::fabs(RadiusX * u / (RadiusY * std::sqrt(1 - u * u)));
        EXPECT_NEAR(p.X, ArcXAt(m, p.Y), 0.5 + (0.5 + 0.15 * 0.5) * arcSlope) << "step " << i;
        if (i > 0) {
            EXPECT_GT(p.X, s.DataPoints[size_t(i - 1)].X);
        }
    }
}

TEST_F(SeriesExtractionTest, CrossingLiftsTheTimeLineByTheSlantOverPixelsNotMinutes)
{
    // Far from the ellipse's middle a lift of the time line moves the crossing sideways, so a
    // lift of k·m instead of k·m/MinutesPerPixel would land several pixels off.
    s.SlantDY = 50;
    s.MinutesPerPixel = 4;
    s.PixelsPerMinute = 0.25;
    const int y = 700;
    const double m = 60 + 15.0 * 40;
    const CurveCrossings c = CrossTimeCurve(s, m, {0, y}, {2000, y});
    ASSERT_EQ(c.Count, 1);
    EXPECT_NEAR(c.X[0], ArcXAt(m, y), 0.5);
    const double wrongLift =
        XCenter + m / 4 - RadiusX * std::sqrt(1 - std::pow((y - (YCenter - 0.05 * m)) / RadiusY, 2));
    EXPECT_GT(std::fabs(c.X[0] - wrongLift), 3.0);
}

TEST_F(SeriesExtractionTest, PointsDrawnAsTheyComeLookAsIfAllWereRedrawnEachTime)
{
    // Points four pixels apart overlap, and a fill unlike the pen shows which circle lies on top.
    s.MinutesPerPixel = 60.0 / 4; // 15 minutes: 1 pixel; a step every pixel
    s.PixelsPerMinute = 1 / s.MinutesPerPixel;
    s.IntervalMinutes = 60;
    Trace({{0, 250}, {300, 350}});
    s.EditRescan = true; // a stretch being re-traced is left out either way
    s.EditFirstIdx = 5;
    s.EditLastIdx = 9;
    const auto fresh = [] {
        QImage img(400, 400, QImage::Format_RGB32);
        img.fill(Qt::white);
        return img;
    };
    QImage once = fresh(), again = fresh();
    Canvas a(&once), b(&again);
    for (Canvas* c : {&a, &b}) c->Brush = TBrush{clLime, TBrushStyle::bsSolid};
    SeriesHooks incremental;
    incremental.PointAdded = [&](int i) {
        if (!(s.EditFirstIdx <= i && i <= s.EditLastIdx)) DrawDataPoint(a, s.DataPoints[size_t(i)]);
    };
    incremental.Completed = [&] { DrawDataPoints(a, s, clRed); };
    SetDataPointPen(a, clRed);
    ASSERT_EQ(ExtractSeries(s, false, incremental), SeriesOutcome::Complete);
    ASSERT_EQ(s.DataCount, 25);
    SeriesHooks everyTime;
    everyTime.PointAdded = [&](int) { DrawDataPoints(b, s, clRed); };
    everyTime.Completed = [&] { DrawDataPoints(b, s, clRed); };
    ASSERT_EQ(ExtractSeries(s, false, everyTime), SeriesOutcome::Complete);
    EXPECT_EQ(once, again);
    EXPECT_NE(once, fresh());
}

TEST_F(SeriesExtractionTest, SplineValuesOnHygrograms)
{
    s.SplineReady = true;
    s.SplineCount = 2;
    s.SplineX = {100, 300, 500};
    s.SplineY = {100, 50, 0};
    s.SplineD2 = {0};
    Trace({{0, 200}, {2000, 200}});
    ASSERT_EQ(ExtractSeries(s, false), SeriesOutcome::Complete);
    EXPECT_FLOAT_EQ(s.DataValues[0], 75.0f);
}

// A pluviogram: value lines reading C0 + CY·y, spike choice, vertex heights → spikes.
struct SpikeCase {
    const char* Name;
    bool Pluviogram;
    float C0, CY;
    std::vector<int> Ys; // vertex heights, x = 100, 200, 300, ...
    int Choice;
    std::vector<TSpikes> Expected;
};

// A fall from the top fifth of the 10 mm scale to the bottom fifth is a siphon, however short of
// the top the operator clicked; a smaller fall is a pen set back by hand.
TEST(DetectSpikes, OnlyPluviogramFallsFromTheTopFifthToTheBottomFifth)
{
    const SpikeCase cases[] = {
        // 1.0, 10.2, 0.3: one siphon at the third vertex.
        {"climb to 10.2, drop to 0.3, 10 mm", true, 10.2f, -0.02f, {460, 0, 495}, 0, {{300, 10.0f}}},
        {"climb to 10.2, drop to 0.3, as read", true, 10.2f, -0.02f, {460, 0, 495}, 1, {{300, 10.2f}}},
        {"no spike choice adds nothing", true, 10.2f, -0.02f, {460, 0, 495}, -1, {{300, 0.0f}}},
        // 9.5 → 0.5, a fall of exactly 9.0 in binary: still a siphon.
        {"a drop of exactly 9.0", true, 16.0f, -0.03125f, {208, 208 + 288}, 0, {{200, 10.0f}}},
        // 10.2 → 8.9 → 0.2: the top vertex at 8.9 mm.
        {"top vertex at 8.9", true, 10.2f, -0.02f, {460, 65, 500}, 0, {{300, 10.0f}}},
        {"top vertex at 8.0 exactly", true, 10.0f, -0.03125f, {288, 64, 288}, 0, {{300, 10.0f}}},
        {"top vertex at 7.9", true, 10.2f, -0.02f, {460, 115, 500}, 0, {}},
        {"foot at 2.0 exactly", true, 10.0f, -0.03125f, {288, 0, 256}, 0, {{300, 10.0f}}},
        {"foot at 2.1", true, 10.2f, -0.02f, {460, 0, 405}, 0, {}},
        {"pen set back from 2.2", true, 10.2f, -0.02f, {460, 400, 510}, 0, {}},
        // The first vertex comes after no fall, whatever it reads.
        {"first vertex below -9", true, 0.0f, -0.02f, {500, 490}, 0, {}},
        {"two siphons", true, 10.2f, -0.02f, {460, 10, 495, 10, 495}, 0, {{300, 10.0f}, {500, 10.0f}}},
        // The same shapes on a barogram and a thermogram are weather.
        {"barogram fall of 10", false, 1100.0f, -0.25f, {100, 140}, 0, {}},
        {"thermogram below -9", false, 0.0f, -0.02f, {500, 490}, 0, {}},
    };
    for (const SpikeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TChartState s;
        s.ValueC0 = c.C0;
        s.ValueCY = c.CY;
        s.Spikes = {{5, 99.0f}}; // from an earlier trace: must go
        s.SpikeCount = 1;
        for (size_t i = 0; i < c.Ys.size(); ++i) s.HandPoints.push_back({int(100 * (i + 1)), c.Ys[i]});
        s.HandCount = int(s.HandPoints.size());
        DetectSpikes(s, c.Pluviogram, c.Choice);
        ASSERT_EQ(s.SpikeCount, int(c.Expected.size()));
        ASSERT_EQ(s.Spikes.size(), c.Expected.size());
        for (size_t i = 0; i < c.Expected.size(); ++i) {
            EXPECT_EQ(s.Spikes[i].X, c.Expected[i].X);
            EXPECT_EQ(s.Spikes[i].Amount, c.Expected[i].Amount);
        }
    }
}

TEST(AddSpikeOffsets, AddsEverySiphonStrictlyLeftOfThePoint)
{
    TChartState s;
    s.Spikes = {{300, 10.0f}, {500, 10.2f}};
    s.SpikeCount = 2;
    const struct {
        int X;
        float Expected;
    } cases[] = {{299, 1.0f}, {300, 1.0f}, {301, 11.0f}, {500, 11.0f}, {501, 1.0f + 10.0f + 10.2f}};
    for (const auto& c : cases) {
        float v = 1.0f;
        AddSpikeOffsets(s, c.X, v);
        EXPECT_EQ(v, c.Expected) << c.X;
    }
}

TEST_F(SeriesExtractionTest, PluviogramValuesRiseBySiphonsRightOfTheDrop)
{
    PluviogramWithOneDrop();
    DetectSpikes(s, true, 0);
    ASSERT_EQ(s.SpikeCount, 1);
    std::vector<std::string> lines;
    SeriesHooks hooks;
    hooks.Diagnostic = [&](const std::string& l) { lines.push_back(l); };
    ASSERT_EQ(ExtractSeries(s, true, hooks), SeriesOutcome::Complete);
    ASSERT_EQ(s.DataCount, 97);
    ASSERT_EQ(lines.size(), 97u);
    EXPECT_EQ(lines[0], "09:00:00       160        10");
    for (int i = 0; i < s.DataCount; ++i) {
        const TPoint p = s.DataPoints[size_t(i)];
        EXPECT_EQ(p.X, 160 + 15 * i);
        // Within the drop the level line before it is read on (the steep segment has no value
        // of its own); from the drop's vertex on, the bottom line plus the siphon's 10.
        const float expected = p.X <= 600 ? (10.2f + 10 * -0.02f) : (10.2f + 495 * -0.02f) + 10.0f;
        EXPECT_FLOAT_EQ(s.DataValues[size_t(i)], expected) << p.X;
    }
}

TEST_F(SeriesExtractionTest, RecomputeFindsTheDropsAnewAndHandsBackTheCrossingLines)
{
    // The pluviogram of the test above, recomputed from a state an earlier series left behind.
    PluviogramWithOneDrop();
    TChartState expected = s;
    DetectSpikes(expected, true, 0);
    std::vector<std::string> expectedLines;
    SeriesHooks hooks;
    hooks.Diagnostic = [&](const std::string& l) { expectedLines.push_back(l); };
    ASSERT_EQ(ExtractSeries(expected, true, hooks), SeriesOutcome::Complete);

    s.SpikeCount = 0;
    s.Spikes.clear();
    s.SiphonOffset = 4;
    s.DataCount = 1;
    s.DataValues = {99};
    std::vector<std::string> lines;
    EXPECT_EQ(RecomputeSeries(s, true, 0, lines), SeriesOutcome::Complete);
    EXPECT_EQ(s.SpikeCount, 1);
    EXPECT_EQ(s.SiphonOffset, expected.SiphonOffset);
    EXPECT_EQ(s.DataCount, 97);
    EXPECT_EQ(s.DataValues, expected.DataValues);
    EXPECT_EQ(s.DataPoints, expected.DataPoints);
    EXPECT_EQ(lines, expectedLines);
    ASSERT_EQ(lines.size(), 97u);

    // A barogram's crossings write no lines; a trace ending early keeps the points before it.
    lines.clear();
    Trace({{0, 10}, {597, 10}});
    EXPECT_EQ(RecomputeSeries(s, false, 0, lines), SeriesOutcome::EndsBeforeLastDate);
    EXPECT_TRUE(lines.empty());
    EXPECT_GT(s.DataCount, 0);
    EXPECT_EQ(s.SpikeCount, 0);
}

TEST_F(SeriesExtractionTest, PluviogramTraceStartingSteeplySkipsToItsFirstLine)
{
    s.GridPointCount = 2;
    s.Rows = {PickedRow(0, 100, 100, 0, 0), PickedRow(0, 100, 500, 0, 0)};
    s.TimeC0 = -100;
    s.TimeCX = 1;
    s.TimeCY = 0.001f; // time lines leaning a little
    Trace({{100, 10}, {120, 400}, {2000, 400}});
    ASSERT_EQ(ExtractSeries(s, true), SeriesOutcome::Complete);
    EXPECT_EQ(s.DataCount, 97);
    for (int i = 0; i < s.DataCount; ++i) EXPECT_EQ(s.DataPoints[size_t(i)].Y, 400) << i;
}

TEST(MinutesAfter, WholeMinutesEvenWhenTheDayCountsAreNotExact)
{
    const TDateTime left = EncodeDateTime(2019, 3, 5, 8, 0);
    for (int m : {-1441, -1, 0, 1, 15, 1439, 10080})
        EXPECT_EQ(MinutesAfter(EncodeDateTime(2019, 3, 5, 8, 0) + m * OneMinute, left), m) << m;
}

} // namespace
