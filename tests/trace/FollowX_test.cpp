// The column follower on small rasters whose every pixel is known: the classing, the window's
// moves, the ways a trace ends, the samples, and the trace log and step lines word for word.
#include "FakeTraceHost.h"
#include "FollowerRaster.h"
#include "calibration/TimeArc.h"
#include "platform/DateTime.h"
#include "trace/FollowState.h"
#include "trace/FollowStep.h"
#include "trace/FollowX.h"
#include "trace/PixelClass.h"

#include <QFile>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// A barogram whose time lines are upright, one column every 15 minutes from kLeft, and whose
// value is 1000 - y.
class FollowXTest : public FollowerTest {
protected:
    void SetUp() override
    {
        FollowerTest::SetUp();
        XCenter = 0;
        YCenter = 0;
        RadiusX = 0;
        RadiusY = 1000;
        s.SlantDX = 100;
        s.SlantDY = 0;
        s.MinutesPerPixel = 15;
        s.EndTime = kLeft + 600 * OneMinute;
        s.ValueC0 = 1000;
        s.ValueCX = 0;
        s.ValueCY = -1;
    }

    // The state as the start of a trace leaves it, the window centred on `searchY` at `startX`.
    void Start(TFollowState& f, const QImage& img, int startX, int searchY, int chartType = 0, bool named = true)
    {
        StartTrace(f, img, startX, searchY, 1, chartType, named);
    }
};

TEST(PixelClassTest, NearestReferenceWinsAndTiesGoToGridThenLine)
{
    const struct {
        float Line, Back, Grid;
        char Expected;
    } cases[] = {
        {1, 5, 9, 'L'}, {5, 1, 9, 'B'}, {5, 9, 1, 'G'},
        {3, 3, 9, 'L'}, // as far from paper as from ink, grid farther: line
        {3, 3, 3, 'G'}, // equally far from all three: grid
        {9, 3, 3, 'G'}, // paper and grid tie nearest: grid
        {3, 9, 3, 'G'}, // ink and grid tie nearest: grid
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassOf(c.Line, c.Back, c.Grid), c.Expected) << c.Line << " " << c.Back << " " << c.Grid;
}

TEST(PixelClassTest, SequenceListsRunsOfClasses)
{
    std::string seq;
    for (char c : std::string("BBBLLBGGB")) AppendPixelClass(c, seq);
    EXPECT_EQ(seq, "BLBGB");
    std::string one;
    AppendPixelClass('L', one);
    EXPECT_EQ(one, "L");
}

TEST(FollowStepTest, ProgressRoundsHalvesToEvenAndIsFullForOneColumn)
{
    const struct {
        int X, Start, End, Expected;
    } cases[] = {{0, 0, 200, 0}, {1, 0, 200, 0}, {3, 0, 200, 2}, {5, 0, 200, 2}, {7, 0, 200, 4},
                 {200, 0, 200, 100}, {15, 10, 20, 50}, {19, 19, 19, 100}};
    for (const auto& c : cases) EXPECT_EQ(ProgressPercent(c.X, c.Start, c.End), c.Expected) << c.X;
}

TEST_F(FollowXTest, PaperOnlyWindowClimbsTenRowsAStepUntilTheTraceIsLost)
{
    QImage img = Paper(30, 60);
    FakeTraceHost host(img);
    TFollowState f;
    Start(f, img, 0, 45);
    FollowX(f, s, host);
    // Centres 45, 35, 25, 15 are traced; the window around 5 would reach above the raster.
    EXPECT_EQ(host.Lost, 1);
    EXPECT_TRUE(f.Done);
    EXPECT_EQ(host.Finished, 0);
    EXPECT_EQ(host.Yields, 4);
    EXPECT_EQ(s.SearchY, 5);
    EXPECT_EQ(f.X, 4);
    EXPECT_EQ(s.DataCount, 4); // columns 1, 2 and 3 each reached the next quarter hour
    EXPECT_FALSE(s.TimeReadout);
}

TEST_F(FollowXTest, PluviogramInNamedColourIsLostAtOnceOnPaper)
{
    QImage img = Paper(30, 60);
    FakeTraceHost host(img);
    TFollowState f;
    Start(f, img, 2, 30, 3, true);
    s.ValueC0 = 5; // a rain scale: the paper reads below 9 mm, so no siphon search
    FollowX(f, s, host);
    EXPECT_EQ(host.Lost, 1);
    EXPECT_EQ(host.Yields, 0);
    EXPECT_EQ(s.DataCount, 1);
}

TEST_F(FollowXTest, DarkGridCrossingFaintInkIsGridButTheStepPointIsNearestTheInk)
{
    // A printed line (nearer the grid colour, yet darker than the paper) on rows 20-21, faint
    // ink just below it on row 22.
    QImage img = Paper(3, 40);
    const TColor faint = RGBToColor(90, 90, 90), printed = RGBToColor(200, 40, 40);
    for (int x = 0; x < 3; ++x) {
        Put(img, x, 20, printed);
        Put(img, x, 21, printed);
        Put(img, x, 22, faint);
    }
    FakeTraceHost host(img);
    TFollowState f;
    Start(f, img, 0, 20);
    FollowX(f, s, host);
    EXPECT_EQ(host.Finished, 1);
    EXPECT_EQ(f.BestY, 22);
    EXPECT_EQ(s.SearchY, 22);
    EXPECT_EQ(f.CountG, 2);
    EXPECT_EQ(f.CountL, 1);
    ASSERT_EQ(host.Diagnostics.size(), 3u);
    EXPECT_EQ(host.Diagnostics[0], "30/12/1899 00:00:00              B            GLB");
    EXPECT_EQ(host.Diagnostics[1], "04/03/2024 09:00:00             BG             LB");
}

TEST_F(FollowXTest, ElevenLinePixelsKeepTheCentreTenDoNot)
{
    const struct {
        int Rows;
        int ExpectedSearchY;
        int ExpectedBestY;
    } cases[] = {{10, 28, 28}, {11, 30, 30}, {12, 30, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Rows);
        QImage img = Paper(1, 60);
        for (int y = 28; y < 28 + c.Rows; ++y) Put(img, 0, y, kInk);
        FakeTraceHost host(img);
        TFollowState f;
        Start(f, img, 0, 30);
        FollowX(f, s, host);
        EXPECT_EQ(host.Finished, 1);
        EXPECT_EQ(f.CountL, c.Rows);
        EXPECT_EQ(s.SearchY, c.ExpectedSearchY);
        EXPECT_EQ(f.BestY, c.ExpectedBestY);
    }
}

TEST_F(FollowXTest, StartInTheLastColumnIsOneStep)
{
    QImage img = Paper(20, 40);
    Put(img, 19, 20, kInk);
    FakeTraceHost host(img);
    TFollowState f;
    Start(f, img, 19, 20);
    FollowX(f, s, host);
    EXPECT_EQ(host.Finished, 1);
    EXPECT_EQ(host.Yields, 1);
    EXPECT_EQ(host.Progress, std::vector<int>{100});
    EXPECT_TRUE(s.TimeReadout);
    EXPECT_EQ(f.X, 20);
}

TEST_F(FollowXTest, CancelIsSeenAtTheNextStep)
{
    QImage img = Paper(50, 40);
    for (int x = 0; x < 50; ++x) Put(img, x, 20, kInk);
    FakeTraceHost host(img);
    host.OnYield = [&] {
        if (host.Yields == 3) s.ScanCancel = true;
    };
    TFollowState f;
    Start(f, img, 0, 20);
    FollowX(f, s, host);
    EXPECT_EQ(host.Cancelled, 1);
    EXPECT_EQ(host.Finished, 0);
    EXPECT_EQ(f.X, 3);
    EXPECT_TRUE(f.Done);
    EXPECT_FALSE(s.TimeReadout);
    EXPECT_EQ(s.DataCount, 3); // samples so far stay
}

TEST_F(FollowXTest, TraceLogAndStepLinesWordForWord)
{
    // Ink rows 20-22, 21-22, 22 in columns 0, 1, 2; a printed line on row 25.
    QImage img = Paper(3, 40);
    for (int y : {20, 21, 22}) Put(img, 0, y, kInk);
    for (int y : {21, 22}) Put(img, 1, y, kInk);
    Put(img, 2, 22, kInk);
    for (int x = 0; x < 3; ++x) Put(img, x, 25, kGrid);
    s.EndTime = kLeft + 20 * OneMinute; // the sample of column 2 (09:30) ends the trace
    FakeTraceHost host(img);
    TFollowState f;
    Start(f, img, 0, 20);
    FollowX(f, s, host);
    ASSERT_EQ(host.Finished, 1);

    const auto row = [](int x, int y, char cls) {
        switch (cls) {
        case 'B': return fmt::format("{},{},   765,     0,   625,  H\n", x, y);
        case 'L': return fmt::format("{},{},     0,   765,   403,  H\n", x, y);
        default: return fmt::format("{},{},   403,   625,     0,  H\n", x, y);
        }
    };
    const auto window = [&](int x, int centre, std::initializer_list<int> ink) {
        std::string out;
        for (int y = centre - 10; y <= centre + 10; ++y) {
            char cls = y == 25 ? 'G' : 'B';
            for (int i : ink)
                if (i == y) cls = 'L';
            out += row(x, y, cls);
        }
        return out;
    };
    const std::string expected = window(0, 20, {20, 21, 22}) + "xp: 0. yp: 20. Distance: 0.00, B LBGB\n\n" + "\n" +
                                 window(1, 20, {21, 22}) + "xp: 1. yp: 21. Distance: 0.00, B BLBGB\n\n" +
                                 ",    2\n" + window(2, 21, {22}) + "xp: 2. yp: 22. Distance: 0.00, B BLBGB\n\n" +
                                 ",Seq:,     0,     0,    3\n";
    EXPECT_EQ(LogText(f), expected);

    const std::vector<std::string> steps = {
        "30/12/1899 00:00:00              B           LBGB",
        "04/03/2024 09:00:00              B          BLBGB",
        "04/03/2024 09:15:00              B          BLBGB",
    };
    EXPECT_EQ(host.Diagnostics, steps);

    // The series: the start, then one sample per quarter hour read at the step points.
    ASSERT_EQ(s.DataCount, 3);
    EXPECT_EQ(s.DataPoints[1], (TPoint{1, 21}));
    EXPECT_EQ(s.DataPoints[2], (TPoint{2, 22}));
    EXPECT_DOUBLE_EQ(s.DataTimes[1], kLeft + 15 * OneMinute);
    EXPECT_FLOAT_EQ(s.DataValues[2], 978.0f);
    // The line drawn in the mark colour up to, not including, the last point.
    EXPECT_EQ(host.Image().pixel(0, 20), ColorToQRgb(f.MarkColor));
    EXPECT_EQ(host.Image().pixel(1, 21), ColorToQRgb(f.MarkColor));
    EXPECT_EQ(s.LastClickX, 0);
    EXPECT_EQ(s.LastClickY, 20);
    EXPECT_EQ(s.MouseY, 12);
}

} // namespace

namespace {

TEST(PixelClassTest, ByGeometryDarkIsInkOffThePrintedLinesOnly)
{
    const struct {
        float Line, Back, Grid;
        bool OnLine;
        char Expected;
    } cases[] = {
        {0, 765, 0, false, 'L'},  // black on a bilevel scan, off the printed lines
        {0, 765, 0, true, 'G'},   // the same on a printed line: no evidence of ink
        {765, 0, 765, false, 'B'}, {765, 0, 765, true, 'B'},
        {20, 300, 25, false, 'L'}, // nearer ink or grid than paper
        {300, 300, 300, false, 'B'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassByGeometry(c.Line, c.Back, c.Grid, c.OnLine), c.Expected) << c.Line << " " << c.Back << " " << c.OnLine;
}

TEST_F(FollowXTest, SampleIsTakenAtTheMiddleOfTheStroke)
{
    const struct {
        const char* What;
        int First, Last; // ink rows in every column
        int SampleY;     // where the samples are read
        int WindowY;     // where the window goes on from: the stroke's pixel nearest the ink colour
    } cases[] = {
        {"four rows", 28, 31, 29, 28},
        {"one row", 33, 33, 33, 33},
        {"past the window's top", 12, 33, 22, 30}, // 11 or more line pixels: the window keeps its centre
        {"longer than any stroke", 0, 79, 30, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        QImage img = Paper(3, 80);
        for (int x = 0; x < 3; ++x)
            for (int y = c.First; y <= c.Last; ++y) Put(img, x, y, kInk);
        FakeTraceHost host(img);
        TFollowState f;
        Start(f, img, 0, 30);
        FollowX(f, s, host);
        EXPECT_EQ(host.Finished, 1);
        ASSERT_EQ(s.DataCount, 3);
        EXPECT_EQ(s.DataPoints[1], (TPoint{1, c.SampleY}));
        EXPECT_FLOAT_EQ(s.DataValues[2], 1000.0f - float(c.SampleY));
        EXPECT_EQ(s.SearchY, c.WindowY);
    }
}

} // namespace
