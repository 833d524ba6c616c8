// The overlay figures drawn straight onto a raster, without a window.
#include "CalibrationRows.h"
#include "ArcGlobalsGuard.h"
#include "calibration/TimeArc.h"
#include "display/Overlays.h"
#include "display/Rotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

QImage White(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

// Runs of non-white pixels along row y: one per line crossing it.
int CrossingsOnRow(const QImage& img, int y)
{
    int runs = 0;
    bool inside = false;
    for (int x = 0; x < img.width(); ++x) {
        const bool ink = img.pixel(x, y) != qRgb(255, 255, 255);
        if (ink && !inside) ++runs;
        inside = ink;
    }
    return runs;
}

// The saved time arc is module state; keep each test's own.
class GridOverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Left time line: left half of a circle of radius 50 centred at (60, 60).
        XCenter = 60;
        YCenter = 60;
        RadiusX = 50;
        RadiusY = 50;
        s.GridPointCount = 2;
        // Row 0 at the bottom, row 1 at the top; value lines well away from row 60.
        s.Rows = {PickedRow(0, 20, 90, 280, 90), PickedRow(0, 20, 30, 280, 30)};
        s.SlantDX = 260;
        s.SlantDY = 0;
        s.IntervalMinutes = 360;
        s.MinutesPerPixel = 9; // 40 pixels per step
        s.PixelsPerMinute = 1.0 / 9;
        s.LeftTime = 43529.5;
        c.MarkColor = clRed;
    }
    ArcGlobalsGuard arcGuard_;
    TChartState s;
    OverlayControls c;
};

TEST_F(GridOverlayTest, TimeLinesRunOneStepPastTheLastStepWithinRightTime)
{
    struct Case {
        int SpanMinutes;
        int Lines;
    };
    const Case cases[] = {{0, 2}, {360, 3}, {480, 3}, {720, 4}, {-360, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.SpanMinutes);
        s.RightTime = s.LeftTime + k.SpanMinutes / 1440.0;
        QImage img = White(300, 120);
        Canvas canvas(&img);
        DrawGridOverlay(canvas, s, c);
        EXPECT_EQ(CrossingsOnRow(img, 60), k.Lines);
        // Each time line is the left half of the arc, shifted 40 pixels per step.
        for (int i = 0; i < k.Lines; ++i) EXPECT_EQ(img.pixel(10 + 40 * i, 60), qRgb(255, 0, 0)) << i;
        EXPECT_EQ(img.pixel(110, 60), qRgb(255, 255, 255)) << "right halves are not drawn";
        // Value lines last.
        EXPECT_EQ(img.pixel(200, 30), qRgb(255, 0, 0));
        EXPECT_EQ(img.pixel(200, 90), qRgb(255, 0, 0));
    }
}

// On a slanted chart each later time line is lifted along the value lines: k pixels per pixel
// it moves right (k = 0.05 here, so 2 pixels per 40-pixel step), not k per minute.
TEST_F(GridOverlayTest, SlantLiftsTimeLinesAlongTheValueLines)
{
    s.SlantDY = 13; // k = 13 / 260
    s.RightTime = s.LeftTime + 360 / 1440.0;
    QImage img = White(300, 120);
    Canvas canvas(&img);
    DrawGridOverlay(canvas, s, c);
    const QRgb red = qRgb(255, 0, 0), white = qRgb(255, 255, 255);
    // The leftmost point of each arc, at its centre height.
    EXPECT_EQ(img.pixel(10, 60), red);
    EXPECT_EQ(img.pixel(50, 58), red);
    EXPECT_EQ(img.pixel(90, 56), red);
    // Lifted by k per minute the second arc's leftmost point would sit at (50, 42).
    EXPECT_EQ(img.pixel(50, 42), white);
}

TEST_F(GridOverlayTest, NoRowsNoLinesAndNoScaleNoTimeLines)
{
    s.RightTime = s.LeftTime;
    QImage img = White(300, 120);
    Canvas canvas(&img);
    s.GridPointCount = 0;
    DrawGridOverlay(canvas, s, c);
    EXPECT_EQ(img, White(300, 120));

    // Rows recorded but no solve yet: value lines only.
    s.GridPointCount = 2;
    s.MinutesPerPixel = 0;
    s.SlantDX = 0;
    DrawGridOverlay(canvas, s, c);
    EXPECT_EQ(CrossingsOnRow(img, 60), 0);
    EXPECT_EQ(img.pixel(200, 30), qRgb(255, 0, 0));
}

TEST_F(GridOverlayTest, LineWidthWidensValueLines)
{
    s.RightTime = s.LeftTime;
    for (int w : {1, 2, 3}) {
        SCOPED_TRACE(w);
        c.GridLineWidth = w;
        QImage img = White(300, 120);
        Canvas canvas(&img);
        DrawGridOverlay(canvas, s, c);
        int thick = 0;
        for (int y = 25; y < 36; ++y) thick += img.pixel(200, y) == qRgb(255, 0, 0);
        EXPECT_EQ(thick, w);
        EXPECT_EQ(canvas.Pen.Width, w) << "the pen is left as drawn";
    }
}

// Time lines closer than 8 pixels would bury the chart in hatching: every k-th step is drawn,
// k as small as keeps them 8 pixels apart. The value lines all stay.
TEST_F(GridOverlayTest, TimeLinesCloserThanEightPixelsAreThinned)
{
    const struct {
        double MinutesPerPixel;
        int Stride;
    } cases[] = {{0.375, 1}, {1.875, 1}, {2.0, 2}, {7.0, 4}, {15.0, 8}};
    s.IntervalMinutes = 15;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.MinutesPerPixel);
        s.MinutesPerPixel = k.MinutesPerPixel;
        s.PixelsPerMinute = 1 / k.MinutesPerPixel;
        EXPECT_EQ(TimeLineStride(s, false), k.Stride);
        s.RightTime = s.LeftTime + 160 * k.MinutesPerPixel / 1440.0;
        QImage img = White(300, 120);
        Canvas canvas(&img);
        DrawGridOverlay(canvas, s, c);
        // The leftmost points of the arcs on row 60, one every stride steps from LeftTime's.
        const double spacing = k.Stride * 15 / k.MinutesPerPixel;
        EXPECT_GE(spacing, 8.0);
        std::vector<int> starts;
        bool inside = false;
        for (int x = 0; x < img.width(); ++x) {
            const bool red = img.pixel(x, 60) == qRgb(255, 0, 0);
            if (red && !inside) starts.push_back(x);
            inside = red;
        }
        ASSERT_GE(starts.size(), 2u);
        for (size_t i = 0; i < starts.size(); ++i)
            EXPECT_NEAR(starts[i], 10 + spacing * double(i), 1.0) << "line " << i;
        EXPECT_GE(int(starts.size()), int(160 / spacing) + 1);
        for (const int x : {21, 150, 279}) {
            EXPECT_EQ(img.pixel(x, 30), qRgb(255, 0, 0)) << x;
            EXPECT_EQ(img.pixel(x, 90), qRgb(255, 0, 0)) << x;
        }
    }
}

TEST(TimeLineStride, PluviogramSpacingSquareToItsStraightLines)
{
    TChartState s;
    s.IntervalMinutes = 15;
    const struct {
        float TimeCX, TimeCY;
        int Stride;
    } cases[] = {{0.5f, 0.0f, 1}, {1.875f, 0.0f, 1}, {7.0f, 0.0f, 4}, {1.5f, 1.5f, 2}, {0.0f, 0.0f, 1}};
    for (const auto& k : cases) {
        s.TimeCX = k.TimeCX;
        s.TimeCY = k.TimeCY;
        EXPECT_EQ(TimeLineStride(s, true), k.Stride) << k.TimeCX << ", " << k.TimeCY;
    }
    s.TimeCX = 7;
    s.IntervalMinutes = 0; // no interval chosen: nothing to thin
    EXPECT_EQ(TimeLineStride(s, true), 1);
}

// Pluviogram time lines read the time plane as minutes after LeftTime.
TEST_F(GridOverlayTest, PluviogramTimeLinesInvertTheMinutePlane)
{
    c.ChartType = 3;
    s.IntervalMinutes = 15;
    s.RightTime = s.LeftTime;
    // minutes = -10 + 0.5 x: LeftTime at x = 20, 15 minutes later at x = 50.
    s.TimeC0 = -10;
    s.TimeCX = 0.5f;
    s.TimeCY = 0;
    QImage img = White(300, 120);
    Canvas canvas(&img);
    DrawGridOverlay(canvas, s, c);
    EXPECT_EQ(CrossingsOnRow(img, 60), 2);
    EXPECT_EQ(img.pixel(20, 60), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(50, 60), qRgb(255, 0, 0));
}

// The time lines span the rows whatever order they were typed in: rows typed top first, or
// mixed, draw exactly what rows typed bottom first draw, and those draw as they always have
// (each arc counter-clockwise from the last row's left point to the first row's).
TEST_F(GridOverlayTest, RowsInAnyOrderDrawTheTimeLinesBetweenThem)
{
    s.RightTime = s.LeftTime + 360 / 1440.0;
    // Left points on the circle: (20, 90), (11, 70), (11, 50), (20, 30), bottom to top.
    struct Row {
        int LX, LY, RX, RY;
    };
    const Row bottomFirst[] = {{20, 90, 280, 90}, {11, 70, 271, 70}, {11, 50, 271, 50}, {20, 30, 280, 30}};
    const int orders[][4] = {{0, 1, 2, 3}, {3, 2, 1, 0}, {1, 3, 0, 2}, {2, 0, 3, 1}};
    const auto draw = [&](const int* order) {
        s.GridPointCount = 4;
        s.Rows.clear();
        for (int i = 0; i < 4; ++i) {
            const Row& r = bottomFirst[order[i]];
            s.Rows.push_back(PickedRow(0, r.LX, r.LY, r.RX, r.RY));
        }
        QImage img = White(300, 120);
        Canvas canvas(&img);
        DrawGridOverlay(canvas, s, c);
        return img;
    };

    // Bottom first, pixel for pixel as each arc drawn from the last row to the first.
    const QImage reference = draw(orders[0]);
    QImage expected = White(300, 120);
    {
        Canvas canvas(&expected);
        canvas.Pen.Color = clRed;
        for (int i = 0; i < 3; ++i) {
            const int dx = 40 * i;
            canvas.Arc(10 + dx, 10, 110 + dx, 110, 20 + dx, 30, 20 + dx, 90);
        }
        for (const Row& r : bottomFirst) {
            canvas.MoveTo(r.LX, r.LY);
            canvas.LineTo(r.RX, r.RY);
        }
    }
    EXPECT_EQ(reference, expected);
    // The time lines lie between the rows: on the middle row, and nowhere above or below them.
    EXPECT_EQ(CrossingsOnRow(reference, 60), 3);
    for (int y : {5, 15, 105, 115}) EXPECT_EQ(CrossingsOnRow(reference, y), 0) << y;

    for (const int* order : {orders[1], orders[2], orders[3]}) {
        SCOPED_TRACE(::testing::Message() << order[0] << order[1] << order[2] << order[3]);
        EXPECT_EQ(draw(order), reference);
    }

    // Pluviogram lines too join the lowest and the highest row.
    c.ChartType = 3;
    s.TimeC0 = -180; // minutes = -180 + 9 x: lines at x = 20, 60, 100
    s.TimeCX = 9;
    s.TimeCY = 0;
    const QImage pluvio = draw(orders[0]);
    EXPECT_EQ(CrossingsOnRow(pluvio, 40), 3);
    EXPECT_EQ(pluvio.pixel(60, 40), qRgb(255, 0, 0));
    for (const int* order : {orders[1], orders[2], orders[3]}) EXPECT_EQ(draw(order), pluvio);
}

// Every figure in the mark colour sets copy mode itself: drawn after an XOR rubber band left
// the pen in XOR, it still comes out in the mark colour, never the XOR mix with the paper.
TEST(OverlayPen, FiguresAfterAnXorPenDrawInTheMarkColour)
{
    const QRgb paper = qRgb(128, 128, 128);
    const QRgb mixed = (paper ^ qRgb(255, 0, 0)) | 0xFF000000u;
    TChartState s;
    s.GridPointCount = 1;
    s.Rows = {PickedRow(0, 40, 60, 160, 62)};
    s.DataCount = 1;
    s.DataPoints = {TPoint{100, 30}};
    s.HandCount = 2;
    s.HandPoints = {TPoint{20, 100}, TPoint{180, 90}};
    OverlayControls c;
    c.MarkColor = clRed;
    c.LineColorKnown = true;
    c.LineColor = clRed;
    const struct {
        const char* Name;
        std::function<void(Canvas&)> Draw;
    } figures[] = {
        {"cross marker", [&](Canvas& d) { DrawCrossMarker(d, c, 100, 60, s.PickLeft); }},
        {"control points", [&](Canvas& d) { DrawControlPoints(d, s, c); }},
        {"data points", [&](Canvas& d) { DrawDataOverlay(d, s, c); }},
        {"grid overlay", [&](Canvas& d) { DrawGridOverlay(d, s, c); }},
        {"hand trace", [&](Canvas& d) { DrawHandTrace(d, s, c, 2); }},
    };
    for (const auto& f : figures) {
        SCOPED_TRACE(f.Name);
        QImage img(200, 120, QImage::Format_RGB32);
        img.fill(paper);
        Canvas canvas(&img);
        DrawRubberBand(canvas, TPoint{0, 0}, TPoint{0, 0}, 0, 0);
        ASSERT_EQ(canvas.Pen.Mode, TPenMode::pmXor);
        f.Draw(canvas);
        int marked = 0, xored = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                marked += img.pixel(x, y) == qRgb(255, 0, 0);
                xored += img.pixel(x, y) == mixed;
            }
        EXPECT_GT(marked, 0);
        EXPECT_EQ(xored, 0);
    }
}

TEST(RubberBand, SecondMoveErasesTheFirstExactly)
{
    QImage img(200, 100, QImage::Format_RGB32);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) img.setPixel(x, y, qRgb(x, y * 2, (x + y) & 0xFF));
    const QImage before = img.copy();
    Canvas canvas(&img);
    const TPoint anchor{20, 20};
    DrawRubberBand(canvas, anchor, anchor, 150, 80);
    EXPECT_NE(img, before);
    EXPECT_EQ(canvas.Pen.Mode, TPenMode::pmXor);
    DrawRubberBand(canvas, anchor, TPoint{150, 80}, 60, 90);
    DrawRubberBand(canvas, anchor, TPoint{60, 90}, 20, 20);
    EXPECT_EQ(img, before);
}

QImage Numbered(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x, y, 7));
    return img;
}

TEST(RotateRaster, QuarterAndHalfTurnsMoveEveryPixelExactly)
{
    const int w = 133, h = 70; // odd and even sides, more than one tile
    const QImage src = Numbered(w, h);
    struct Case {
        int Angle;
        QSize Size;
        QPoint (*Where)(int x, int y, int w, int h);
    };
    const Case cases[] = {
        {90, QSize(h, w), [](int x, int y, int, int hh) { return QPoint(hh - 1 - y, x); }},
        {270, QSize(h, w), [](int x, int y, int ww, int) { return QPoint(y, ww - 1 - x); }},
        {180, QSize(w, h), [](int x, int y, int ww, int hh) { return QPoint(ww - 1 - x, hh - 1 - y); }},
        {0, QSize(w, h), [](int x, int y, int, int) { return QPoint(x, y); }},
        {360, QSize(w, h), [](int x, int y, int, int) { return QPoint(x, y); }},
        {-90, QSize(h, w), [](int x, int y, int ww, int) { return QPoint(y, ww - 1 - x); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Angle);
        const QImage t = RotateRaster(src, k.Angle);
        ASSERT_EQ(t.size(), k.Size);
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) wrong += t.pixel(k.Where(x, y, w, h)) != src.pixel(x, y);
        EXPECT_EQ(wrong, 0);
    }
}

// Sides divisible by 16 turn in whole bands only; the large rasters lie on fast memory with
// padded rows, are turned in two threads, and the last has bands and columns left over.
TEST(RotateRaster, QuarterTurnsMoveEveryPixelExactly)
{
    for (QSize size : {QSize(131, 68), QSize(128, 64), QSize(2051, 2048), QSize(2053, 2045)}) {
        const int w = size.width(), h = size.height();
        SCOPED_TRACE(w);
        // Every pixel its own number, so that no misplaced pixel goes unseen.
        QImage src(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y) {
            auto* line = reinterpret_cast<QRgb*>(src.scanLine(y));
            for (int x = 0; x < w; ++x) line[x] = 0xFF000000u | QRgb(y * w + x);
        }
        for (int angle : {90, 270}) {
            SCOPED_TRACE(angle);
            const QImage t = RotateRaster(src, angle);
            ASSERT_EQ(t.size(), QSize(h, w));
            int wrong = 0;
            for (int y = 0; y < h; ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
                for (int x = 0; x < w; ++x) {
                    const QPoint p = angle == 90 ? QPoint(h - 1 - y, x) : QPoint(y, w - 1 - x);
                    wrong += reinterpret_cast<const QRgb*>(t.constScanLine(p.y()))[p.x()] != line[x];
                }
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST(RotateRaster, OtherAnglesFitASquareWithBlackCorners)
{
    QImage src(60, 40, QImage::Format_RGB32);
    src.fill(Qt::white);
    const QImage t = RotateRaster(src, 45);
    const int d = int(std::ceil(std::sqrt(60.0 * 60 + 40 * 40)));
    ASSERT_EQ(t.size(), QSize(d, d));
    EXPECT_EQ(t.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(t.pixel(d - 1, d - 1), qRgb(0, 0, 0));
    EXPECT_EQ(t.pixel(d / 2, d / 2), qRgb(255, 255, 255));
    EXPECT_TRUE(RotateRaster(QImage(), 90).isNull());
}

} // namespace
