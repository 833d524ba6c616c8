// The row follower and the pluviogram paths of both followers on small rasters whose every
// pixel is known: stepping down a line, handing back, reversing, the siphon drops, the edges.
#include "FakeTraceHost.h"
#include "FollowerRaster.h"
#include "platform/DateTime.h"
#include "trace/FollowState.h"
#include "trace/FollowStep.h"
#include "trace/FollowX.h"
#include "trace/FollowY.h"

#include <QFile>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

void Column(QImage& img, int x, int fromY, int toY)
{
    for (int y = fromY; y <= toY; ++y) Put(img, x, y, kInk);
}

// A pluviogram whose value is 20 - y / 8 (9.5 on row 84, 9.0 on row 88) and whose time runs
// 15 minutes a row after kLeft, traced in a named colour.
class FollowYTest : public FollowerTest {
protected:
    void SetUp() override
    {
        FollowerTest::SetUp();
        s.EndTime = kLeft + 100000 * OneMinute;
        s.ValueC0 = 20;
        s.ValueCX = 0;
        s.ValueCY = -0.125f;
        s.TimeC0 = 0;
        s.TimeCX = 0;
        s.TimeCY = 15;
    }

    // The state as a trace entering a follower leaves it: window on (searchX, searchY).
    void Start(TFollowState& f, const QImage& img, int searchX, int searchY, int direction, int mode = 0,
               int chartType = 3)
    {
        s.SearchX = searchX;
        s.SiphonOffset = 0;
        s.SiphonFalls.clear();
        f.Direction = direction;
        StartTrace(f, img, searchX, searchY, mode, chartType, true);
    }

    // The scan's loop: the follower FollowMode names until the trace is done.
    void RunTrace(TFollowState& f, TraceHost& host)
    {
        for (int calls = 0; !f.Done && calls < 100; ++calls) {
            s.TrailCount = 0;
            if (s.FollowMode == 0)
                FollowY(f, s, host);
            else
                FollowX(f, s, host);
        }
        ASSERT_TRUE(f.Done);
    }
};

TEST_F(FollowYTest, OnePixelLineMovingDownKeepsTheWindowOnIt)
{
    QImage img = Paper(41, 60);
    Column(img, 17, 0, 59);
    FakeTraceHost host(img);
    TFollowState f;
    Start(f, img, 20, 10, +1);
    FollowY(f, s, host);
    // Down to the last row, then the window would leave the raster.
    EXPECT_EQ(host.Lost, 1);
    EXPECT_EQ(f.Y, 60);
    EXPECT_EQ(s.SearchX, 17);
    EXPECT_EQ(f.Direction, 1);
    ASSERT_EQ(s.DataCount, 51); // the start and one sample a row, rows 10 to 59
    for (int i = 1; i < s.DataCount; ++i) EXPECT_EQ(s.DataPoints[size_t(i)], (TPoint{17, 9 + i}));
}

TEST_F(FollowYTest, EmptyRowMovingDownHandsBackAfterARunOrReverses)
{
    const struct {
        int RunFrom, RunTo;
        bool HandsBack;
    } cases[] = {{18, 22, true}, {20, 22, true}, {20, 21, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.RunTo - c.RunFrom + 1);
        QImage img = Paper(41, 60);
        Column(img, 20, 0, 29);
        for (int x = c.RunFrom; x <= c.RunTo; ++x) Put(img, x, 30, kInk);
        FakeTraceHost host(img);
        TFollowState f;
        Start(f, img, 20, 25, +1);
        FollowY(f, s, host);
        if (c.HandsBack) {
            // At the run's row and the step point found before its last pixel was compared.
            EXPECT_FALSE(f.Done);
            EXPECT_EQ(s.FollowMode, 1);
            EXPECT_EQ(s.TrailCount, 0);
            EXPECT_EQ(f.X, c.RunFrom);
            EXPECT_EQ(f.BestX, c.RunFrom);
            EXPECT_EQ(f.Y, 30);
            EXPECT_EQ(f.BestY, 30);
        } else {
            // Turned upwards two rows above the empty one and followed the line to the top.
            EXPECT_EQ(host.Lost, 1);
            EXPECT_EQ(f.Direction, -1);
            EXPECT_EQ(f.Y, -1);
            EXPECT_EQ(s.FollowMode, 0);
        }
    }
}

// The bottom of the scale (0 mm) is row 160, whatever row the pen vanishes on: the search looks
// there, not a fixed number of rows lower.
TEST_F(FollowYTest, PenVanishingNearTheTopIsFoundAtTheBottomOfTheScale)
{
    const struct {
        int VanishRow; // the first row above the line
        bool Siphon;
    } cases[] = {{84, true}, {94, true}, {97, false}}; // values 9.5, 8.25 and 7.875
    for (const auto& c : cases) {
        SCOPED_TRACE(c.VanishRow);
        QImage img = Paper(440, 300);
        Column(img, 410, c.VanishRow + 1, 150);
        for (int x = 404; x <= 407; ++x) Put(img, x, 160, kInk);
        Column(img, 405, 161, 299);
        FakeTraceHost host(img);
        TFollowState f;
        Start(f, img, 410, 120, -1);
        FollowY(f, s, host);
        const std::string log = LogText(f);
        if (!c.Siphon) {
            // No search; the empty row has no middle and the trace is lost.
            EXPECT_EQ(host.Lost, 1);
            EXPECT_EQ(log.find("Search:"), std::string::npos);
            EXPECT_FLOAT_EQ(s.SiphonOffset, 0.0f);
            continue;
        }
        EXPECT_FALSE(f.Done);
        EXPECT_EQ(host.Lost, 0);
        EXPECT_EQ(s.FollowMode, 0);
        EXPECT_EQ(f.Direction, 1);
        EXPECT_EQ(f.Y, 160);
        EXPECT_EQ(s.SearchY, 160);
        EXPECT_EQ(f.X, 405);
        EXPECT_EQ(s.SearchX, 395);
        EXPECT_FLOAT_EQ(s.SiphonOffset, 10.0f);
        EXPECT_NE(log.find("\tSearch:, 395,160,   765,     0,   625,  V, B\n"), std::string::npos);
        EXPECT_NE(log.find("\tSearch:, 404,160,     0,   765,   403,  V, L\n"), std::string::npos);
        // The fall is in the series' list of counted siphons, from where the pen vanished.
        ASSERT_EQ(s.SiphonFalls.size(), 1u);
        EXPECT_TRUE(s.SiphonFalls[0].Counted);
        EXPECT_EQ(s.SiphonFalls[0].Foot, (TPoint{405, 160}));
        EXPECT_FLOAT_EQ(s.SiphonFalls[0].From, 20.0f - 0.125f * float(c.VanishRow));

        // Called again it goes down from there, every value 10 higher.
        const int before = s.DataCount;
        FollowY(f, s, host);
        EXPECT_EQ(host.Lost, 1); // at the bottom of the raster
        ASSERT_GT(s.DataCount, before + 50);
        for (int i = before; i < s.DataCount; ++i) {
            const TPoint p = s.DataPoints[size_t(i)];
            EXPECT_GE(p.Y, 160);
            EXPECT_FLOAT_EQ(s.DataValues[size_t(i)], 20.0f - 0.125f * float(p.Y) + 10.0f);
        }
    }
}

TEST_F(FollowYTest, WindowOneColumnPastTheRightEdgeReadsBlackTwoIsLost)
{
    const struct {
        int SearchX;
        int Steps;
    } cases[] = {{19, 1}, {20, 1}, {21, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.SearchX);
        QImage img = Paper(30, 40);
        FakeTraceHost host(img);
        TFollowState f;
        Start(f, img, c.SearchX, 39, +1, 0, 0);
        FollowY(f, s, host);
        EXPECT_EQ(host.Lost, 1);
        EXPECT_EQ(host.Yields, c.Steps);
        const std::string log = LogText(f);
        // The column past the edge was read, as black (ink here), the next one never.
        EXPECT_EQ(log.find("30,39,     0,   765,   403,  V") != std::string::npos, c.SearchX >= 20);
        EXPECT_EQ(log.find("31,39,"), std::string::npos);
    }
}

TEST_F(FollowYTest, ColumnFollowerHandsASteepPluviogramToTheRowFollower)
{
    const struct {
        int Rise;
        int ChartType;
        bool HandsOver;
    } cases[] = {{21, 3, true}, {20, 3, false}, {21, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Rise);
        QImage img = Paper(22, 200);
        // Column 1 at row 100, column 20 `Rise` rows higher, evenly between.
        for (int x = 0; x < 22; ++x) {
            const int up = x <= 1 ? 0 : x >= 20 ? c.Rise : ((x - 1) * c.Rise + 9) / 19;
            Put(img, x, 100 - up, kInk);
        }
        FakeTraceHost host(img);
        TFollowState f;
        Start(f, img, 0, 100, -1, 1, c.ChartType);
        FollowX(f, s, host);
        if (c.HandsOver) {
            EXPECT_FALSE(f.Done);
            EXPECT_EQ(s.FollowMode, 0);
            EXPECT_EQ(s.TrailCount, 0);
            EXPECT_EQ(f.X, 21);
            EXPECT_EQ(s.SearchY, 100 - c.Rise);
            const std::string log = LogText(f);
            EXPECT_NE(log.find("     1,   100,H\n"), std::string::npos);
            EXPECT_NE(log.find(fmt::format("    20,{:>6},H\n", 100 - c.Rise)), std::string::npos);
        } else {
            EXPECT_EQ(host.Finished, 1);
            EXPECT_EQ(s.FollowMode, 1);
        }
    }
}

TEST_F(FollowYTest, RowFollowerHandsASidewaysLineBack)
{
    const struct {
        int Drift;
        bool HandsBack;
    } cases[] = {{21, true}, {20, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Drift);
        QImage img = Paper(80, 23);
        for (int y = 0; y < 23; ++y) {
            const int right = y <= 1 ? 0 : y >= 20 ? c.Drift : ((y - 1) * c.Drift + 9) / 19;
            Put(img, 30 + right, y, kInk);
        }
        FakeTraceHost host(img);
        TFollowState f;
        Start(f, img, 30, 0, +1);
        FollowY(f, s, host);
        if (c.HandsBack) {
            EXPECT_FALSE(f.Done);
            EXPECT_EQ(s.FollowMode, 1);
            EXPECT_EQ(f.X, 30 + c.Drift + 1);
            EXPECT_NE(LogText(f).find(fmt::format("{:>6},    20,V\n", 30 + c.Drift)), std::string::npos);
        } else {
            EXPECT_EQ(host.Lost, 1); // went on down to the bottom
            EXPECT_EQ(s.FollowMode, 0);
        }
    }
}

TEST_F(FollowYTest, ColumnFollowerSiphonGoesOnDownwardsInTheRowFollower)
{
    // A flat line at 10 mm (row 80) that stops at column 10; the pen is next seen at the bottom
    // of the scale (row 160) and runs on down from there.
    QImage img = Paper(40, 260);
    for (int x = 0; x <= 10; ++x) Put(img, x, 80, kInk);
    Column(img, 12, 160, 259);
    FakeTraceHost host(img);
    TFollowState f;
    Start(f, img, 0, 80, -1, 1);
    s.ValueC0 = 20;
    FollowX(f, s, host);
    EXPECT_FALSE(f.Done);
    EXPECT_EQ(s.FollowMode, 0);
    EXPECT_EQ(f.Direction, 1);
    EXPECT_EQ(s.SearchY, 160);
    EXPECT_EQ(s.SearchX, 12);
    EXPECT_FLOAT_EQ(s.SiphonOffset, 10.0f);
    EXPECT_NE(LogText(f).find("\tSearch:, 12,160,     0,   765,   403,  H, L\n"), std::string::npos);

    RunTrace(f, host);
    EXPECT_EQ(host.Lost, 1); // the pen leaves the bottom of the raster
    EXPECT_EQ(s.DataPoints.back().X, 12);
    EXPECT_FLOAT_EQ(s.DataValues.back(), 20.0f - 0.125f * float(s.DataPoints.back().Y) + 10.0f);
}

TEST_F(FollowYTest, DropBottomBelowTheRasterIsLostNotACrash)
{
    for (const int height : {150, 158, 165}) {
        SCOPED_TRACE(height);
        QImage img = Paper(40, height);
        for (int x = 0; x <= 10; ++x) Put(img, x, 80, kInk);
        FakeTraceHost host(img);
        TFollowState f;
        Start(f, img, 0, 80, -1, 1);
        RunTrace(f, host);
        EXPECT_EQ(host.Lost, 1);
        EXPECT_EQ(host.Finished, 0);
        EXPECT_GE(s.DataCount, 1);
    }
}

TEST_F(FollowYTest, PluviogramLineEndingWithoutASiphonIsLostSamplesKept)
{
    // The line stops at 5 mm: no search, the trace is lost, the samples stay.
    QImage img = Paper(60, 200);
    for (int x = 0; x <= 30; ++x) Put(img, x, 120, kInk);
    s.TimeCX = 15;
    s.TimeCY = 0;
    FakeTraceHost host(img);
    TFollowState f;
    Start(f, img, 0, 120, -1, 1);
    RunTrace(f, host);
    EXPECT_EQ(host.Lost, 1);
    EXPECT_EQ(s.DataCount, 31);
    EXPECT_EQ(LogText(f).find("Search:"), std::string::npos);
}

TEST_F(FollowYTest, BreakInALowLineIsSteppedOverInASampledColourAndLostInANamedOne)
{
    // A line at 2.5 mm with one column missing.
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named);
        QImage img = Paper(40, 200);
        for (int x = 0; x < 40; ++x)
            if (x != 15) Put(img, x, 140, kInk);
        s.TimeCX = 15;
        s.TimeCY = 0;
        FakeTraceHost host(img);
        TFollowState f;
        Start(f, img, 0, 140, -1, 1);
        f.NamedLineColor = named;
        RunTrace(f, host);
        if (named) {
            EXPECT_EQ(host.Lost, 1);
            EXPECT_EQ(f.X, 16); // moved past the gap, then lost for want of a middle
            continue;
        }
        // The column after the gap is skipped and the line picked up again.
        EXPECT_EQ(host.Finished, 1);
        EXPECT_EQ(host.Lost, 0);
        EXPECT_EQ(f.PatternX, -10);
        for (const TPoint& p : s.DataPoints) EXPECT_NE(p.X, 16);
        EXPECT_EQ(s.DataPoints.back(), (TPoint{39, 140}));
    }
}

} // namespace

namespace {

// A line that runs level on row 100 (7.5 mm) from column 30, then climbs `Climb` rows a
// column from column 36 to the top of the raster, every column of the climb inked from where
// the line enters it to where it leaves.
QImage LevelThenClimb(int climb)
{
    QImage img = Paper(70, 200);
    for (int x = 30; x <= 35; ++x) Put(img, x, 100, kInk);
    for (int x = 36, y = 100; x < 70 && y >= 0; ++x, y -= climb) Column(img, x, std::max(0, y - climb), y);
    return img;
}

bool IsInk(const QImage& img, TPoint p) { return img.valid(p.X, p.Y) && img.pixel(p.X, p.Y) == ColorToQRgb(kInk); }

} // namespace

TEST_F(FollowYTest, ClimbOutrunningTheColumnWindowGoesOnByRowsUpwards)
{
    // A shower steepens within a column or two: long before a trail of 20 shows the rise, the
    // line leaves the 21-row window through its top.
    const struct {
        int Climb;
        int ChartType;
        int HandOverX; // -1: none
    } cases[] = {{12, 3, 36}, {25, 3, 36}, {5, 3, 51}, {12, 0, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "climb " << c.Climb << ", chart type " << c.ChartType);
        const QImage img = LevelThenClimb(c.Climb);
        s.TimeC0 = 0;
        s.TimeCX = 15; // a column a quarter of an hour: every step is a sample
        s.TimeCY = 0;
        FakeTraceHost host(img);
        TFollowState f;
        Start(f, img, 30, 100, +1, 1, c.ChartType); // moving down last, as after a siphon
        FollowX(f, s, host);
        if (c.HandOverX < 0) {
            // Not a pluviogram: the climb is lost by columns.
            EXPECT_EQ(s.FollowMode, 1);
            EXPECT_EQ(host.Lost, 1);
            continue;
        }
        // A climb the window can hold goes over when the trail is full (the first 20 columns);
        // one it cannot, at its first column. Upwards either way, whatever way the rows went last.
        ASSERT_FALSE(f.Done);
        EXPECT_EQ(s.FollowMode, 0);
        EXPECT_EQ(f.Direction, -1);
        EXPECT_EQ(f.X, c.HandOverX);
        EXPECT_EQ(s.TrailCount, 0);

        RunTrace(f, host);
        // Up the climb to the top of the raster, every sample on the ink.
        EXPECT_EQ(host.Lost, 1);
        EXPECT_EQ(host.Finished, 0);
        ASSERT_GE(s.DataCount, 8);
        EXPECT_LT(s.DataPoints.back().Y, c.Climb + 2);
        for (int i = 1; i < s.DataCount; ++i) EXPECT_TRUE(IsInk(img, s.DataPoints[size_t(i)])) << i;
    }
}

TEST_F(FollowYTest, FootOfADropIsNoClimbForTheColumnFollower)
{
    // Handed back at the foot of a siphon drop, the column follower has the drop standing over
    // its first columns: the line goes on level, it does not climb. On a large scan the drop is
    // as wide as the ink, its edge short of the window's top.
    for (const int width : {2, 15}) {
        SCOPED_TRACE(width);
        QImage img = Paper(90, 200);
        Column(img, 30, 95, 100);
        for (int x = 31; x < 30 + width; ++x) Column(img, x, 40, 100);
        for (int x = 30; x < 90; ++x) Put(img, x, 100, kInk);
        s.TimeCX = 15;
        s.TimeCY = 0;
        FakeTraceHost host(img);
        TFollowState f;
        Start(f, img, 30, 100, +1, 1);
        f.DropX = 30 + width / 2; // where the siphon search found it
        RunTrace(f, host);
        EXPECT_EQ(host.Finished, 1);
        EXPECT_EQ(s.FollowMode, 1);
        EXPECT_FLOAT_EQ(s.SiphonOffset, 0.0f);
        EXPECT_EQ(s.DataPoints.back(), (TPoint{89, 100}));
    }
}

TEST_F(FollowYTest, RowFollowerClimbingHandsBackWhereTheShowerLevelsOff)
{
    // Going up a climb that ends in a level line: a row of several line pixels, then an empty
    // row above it. Below the top fifth of the scale, or in it with no pen at the bottom of the
    // scale, the line has run out sideways; a line that simply stops is lost as before.
    const struct {
        int LevelRow;
        int LevelTo; // last column of the level line; 20: none
        bool HandsBack;
    } cases[] = {{100, 60, true}, {84, 60, true}, {100, 20, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "level on row " << c.LevelRow << " to column " << c.LevelTo);
        QImage img = Paper(61, 260);
        Column(img, 20, c.LevelRow, 150);
        for (int x = 20; x <= c.LevelTo; ++x) Put(img, x, c.LevelRow, kInk);
        s.TimeCX = 15;
        s.TimeCY = 0;
        FakeTraceHost host(img);
        TFollowState f;
        Start(f, img, 20, 140, -1);
        FollowY(f, s, host);
        if (!c.HandsBack) {
            EXPECT_EQ(host.Lost, 1);
            EXPECT_EQ(s.FollowMode, 0);
            continue;
        }
        ASSERT_FALSE(f.Done);
        EXPECT_EQ(s.FollowMode, 1);
        EXPECT_EQ(f.X, 20);
        EXPECT_EQ(f.Y, c.LevelRow);
        EXPECT_FLOAT_EQ(s.SiphonOffset, 0.0f);
        // The column follower takes the level line to the edge.
        RunTrace(f, host);
        EXPECT_EQ(host.Finished, 1);
        EXPECT_EQ(s.DataPoints.back(), (TPoint{60, c.LevelRow}));
    }
}

TEST_F(FollowYTest, RowWithTwoStrokesKeepsToTheOneItCameOn)
{
    // Going up a climb with a drop standing beside it (darker ink, so nearer in colour), the
    // step stays on the climb. Turned upwards at the foot of a drop, it takes the climb leaving
    // the foot on the right, not the drop it came down.
    const TColor paleInk = RGBToColor(60, 60, 60);
    for (const bool foot : {false, true}) {
        SCOPED_TRACE(foot ? "up from the foot of a drop" : "up a climb beside a drop");
        QImage img = Paper(80, 200);
        int lastX = 0;
        if (!foot) {
            for (int y = 10; y <= 150; ++y) Put(img, 20, y, paleInk);
            Column(img, 26, 60, 80);
            lastX = 20;
        } else {
            Column(img, 20, 0, 100);
            for (int k = 1; 100 - 3 * k >= 0 && 20 + k < 80; ++k) Column(img, 20 + k, std::max(0, 100 - 3 * k - 2), 100 - 3 * k);
            lastX = 53;
        }
        s.ValueC0 = 5; // below the siphon level everywhere
        s.TimeCX = 15;
        s.TimeCY = 0;
        FakeTraceHost host(img);
        TFollowState f;
        Start(f, img, 20, foot ? 10 : 140, foot ? +1 : -1);
        FollowY(f, s, host);
        // Lost at the top of the line or of the raster; the traced line never drawn over the
        // drop beside the climb, and up the climb from the foot to the top of the raster.
        EXPECT_EQ(host.Lost, 1);
        EXPECT_EQ(f.Direction, -1);
        EXPECT_FLOAT_EQ(s.SiphonOffset, 0.0f);
        const QRgb mark = ColorToQRgb(f.MarkColor);
        int topY = img.height(), topX = -1, onTheDrop = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                if (host.Image().pixel(x, y) != mark) continue;
                if (y < topY) topY = y, topX = x;
                onTheDrop += !foot && x >= 23;
            }
        if (foot) {
            EXPECT_EQ(topX, lastX);
        }
        EXPECT_EQ(onTheDrop, 0);
    }
}

TEST_F(FollowYTest, SiphonSearchUnderASteepClimbGoesDownTheDrop)
{
    // At the bottom of the scale the search row crosses the climb (x = 398, 399) as well as the
    // drop (x = 404 ... 407): the drop is the later stroke, on the right.
    QImage img = Paper(440, 300);
    Column(img, 410, 85, 150);
    for (int x : {398, 399, 404, 405, 406, 407}) Put(img, x, 160, kInk);
    Column(img, 405, 161, 299);
    FakeTraceHost host(img);
    TFollowState f;
    Start(f, img, 410, 120, -1);
    FollowY(f, s, host);
    ASSERT_FALSE(f.Done);
    EXPECT_EQ(f.X, 405);
    EXPECT_EQ(s.SearchX, 395);
    EXPECT_FLOAT_EQ(s.SiphonOffset, 10.0f);
}
