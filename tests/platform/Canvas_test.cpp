/*
 * Draws single figures on small in-memory bitmaps and compares the pixels read back with values
 * worked out by hand, with a copy taken beforehand, or with a second raster drawn another way.
 * Pen, brush and pen position are state of the canvas, so the order of assignments and drawing
 * calls matters within each test. The last test puts a canvas on a QImage that shares its pixels
 * with another one and checks buffer addresses and row strides as well as colours.
 */
#include "platform/Canvas.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// TColor keeps red in its low byte, so the default paper 0xE0F0F8 is red 0xF8, green 0xF0, blue
// 0xE0. QImage wants red in the higher byte, hence the conversion before the fill.
TBitmap Paper(int w, int h, TColor c = 0xE0F0F8)
{
    TBitmap b;
    b.SetSize(w, h);
    b.Image().fill(ColorToQRgb(c));
    return b;
}

TEST(ColorTest, ByteOrderBothWays)
{
    const TColor red = 0x0000FF;
    EXPECT_EQ(Red(red), 255);
    EXPECT_EQ(Blue(red), 0);
    EXPECT_EQ(ColorToQRgb(red), qRgb(255, 0, 0));
    // 10, 20, 30 are 0x0A, 0x14, 0x1E; red goes lowest and blue highest, which gives 0x1E140A.
    EXPECT_EQ(QRgbToColor(qRgb(10, 20, 30)), TColor(0x1E140A));
    EXPECT_EQ(RGBToColor(10, 20, 30), TColor(0x1E140A));
    // qRgb sets the alpha byte to 0xFF, so the way back has to drop it or no colour would compare
    // equal.
    for (TColor c : {TColor(0x123456), TColor(0xFFFFFF), TColor(0)}) EXPECT_EQ(QRgbToColor(ColorToQRgb(c)), c);
}

TEST(CanvasTest, PixelsOutsideReadBlack)
{
    TBitmap b = Paper(4, 3, clWhite);
    const Canvas& c = b.GetCanvas();
    EXPECT_EQ(c.Pixels(0, 0), clWhite);
    EXPECT_EQ(c.Pixels(3, 2), clWhite);
    // On a 4 x 3 bitmap x = 4 and y = 3 are the first positions outside. The paper is white, so a
    // coordinate wrongly clamped to the edge would read white instead of 0.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {4, 0}, {0, 3}, {100000, 100000}}) EXPECT_EQ(c.Pixels(x, y), 0u);
}

TEST(CanvasTest, XorLineTwiceRestoresRasterAtAnyWidth)
{
    for (int width : {1, 2, 3, 5}) {
        TBitmap b = Paper(60, 40);
        // The background varies from pixel to pixel, so restoring it cannot succeed by painting
        // one colour. The largest factor, 6, gives 0x60C120, which still fits in 24 bits.
        for (int i = 0; i < 60; ++i) b.GetCanvas().SetPixel(i, i % 40, 0x102030 * TColor(i % 7));
        const QImage before = b.Image().copy();
        Canvas& c = b.GetCanvas();
        c.Pen = TPen{clRed, width, TPenMode::pmXor};
        // Applying the same xor mask twice gives the old value back, provided the second pass
        // touches the same pixels as often as the first. MoveTo is repeated because the first pass
        // leaves the pen at (10, 38).
        for (int pass = 0; pass < 2; ++pass) {
            c.MoveTo(3, 5);
            c.LineTo(50, 33);
            c.LineTo(10, 38); // a polyline: its shared corner must not cancel
        }
        EXPECT_EQ(b.Image(), before) << "width " << width;
    }
}

TEST(CanvasTest, LineToLeavesOutItsEndPointAndMovesThePen)
{
    TBitmap b = Paper(20, 20, clWhite);
    Canvas& c = b.GetCanvas();
    c.Pen = TPen{clBlack, 1, TPenMode::pmCopy};
    c.MoveTo(2, 5);
    c.LineTo(10, 5);
    EXPECT_EQ(c.Pixels(2, 5), clBlack);
    EXPECT_EQ(c.Pixels(9, 5), clBlack);
    // The line covers x = 2 to 9. The end point is left to the next LineTo, which starts there, so
    // joined thin lines do not draw their common point twice.
    EXPECT_EQ(c.Pixels(10, 5), clWhite);
    EXPECT_EQ(c.PenPos(), Point(10, 5));
}

TEST(CanvasTest, PenAndBrushCarryOverBetweenFigures)
{
    TBitmap b = Paper(40, 40, clWhite);
    Canvas& c = b.GetCanvas();
    c.Pen = TPen{clBlue, 1, TPenMode::pmCopy};
    c.Brush = TBrush{clLime, TBrushStyle::bsSolid};
    // The checks look at the second rectangle; this one puts the pen and brush into use first, so
    // that whatever is kept from it must still serve the next figure.
    c.Rectangle(0, 0, 10, 10);
    c.Rectangle(20, 20, 30, 30); // same pen and brush as before
    EXPECT_EQ(c.Pixels(20, 20), clBlue);
    EXPECT_EQ(c.Pixels(29, 29), clBlue);
    EXPECT_EQ(c.Pixels(30, 30), clWhite); // right and bottom are exclusive
    EXPECT_EQ(c.Pixels(25, 25), clLime);
    // The style is changed inside the existing brush, not by assigning a new one, so the canvas
    // has to notice changes to the fields themselves. The next rectangle spans x 5 to 14 and
    // overlaps neither earlier one, so its middle must still be white.
    c.Brush.Style = TBrushStyle::bsClear;
    c.Rectangle(5, 20, 15, 30);
    EXPECT_EQ(c.Pixels(10, 25), clWhite);
}

TEST(CanvasTest, ArcRunsCounterClockwiseBetweenItsRadialPoints)
{
    // Box 10..110: centre (59.5, 59.5). From the ray to the right (0 deg) to the ray up (90 deg),
    // counter-clockwise: the upper-right quarter only.
    TBitmap b = Paper(121, 121, clWhite);
    Canvas& c = b.GetCanvas();
    c.Pen = TPen{clBlack, 1, TPenMode::pmCopy};
    c.Arc(10, 10, 110, 110, 110, 59, 59, 10);
    // Looks at a 5 x 5 square, so the checks do not depend on how the curve is rounded to pixels.
    // For 45 degrees the radius is 49.5, and 49.5 * 0.707 is 35, which leads from the centre to
    // about (94, 24).
    auto inkNear = [&](int x, int y) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (c.Pixels(x + dx, y + dy) == clBlack) return true;
        return false;
    };
    EXPECT_TRUE(inkNear(109, 59)); // start
    EXPECT_TRUE(inkNear(59, 10));  // end
    EXPECT_TRUE(inkNear(94, 24));  // 45 degrees, on the way
    EXPECT_FALSE(inkNear(24, 94)); // opposite quarter not drawn
    EXPECT_FALSE(inkNear(10, 59));
    EXPECT_FALSE(inkNear(59, 109));
    // Swapping the radial points draws the other three quarters instead.
    TBitmap d = Paper(121, 121, clWhite);
    d.GetCanvas().Arc(10, 10, 110, 110, 59, 10, 110, 59);
    // No pen is set on this second bitmap, so the check also needs a new canvas to start with a
    // black one. The leftmost point of the circle lies within the three quarters now drawn.
    EXPECT_TRUE(d.GetCanvas().Pixels(10, 59) == clBlack || d.GetCanvas().Pixels(11, 59) == clBlack);
}

// More differently sized arcs in one call than shapes are kept between calls: every one is
// still drawn, exactly as one call each draws it.
TEST(CanvasTest, ManyDifferentArcsInOneCallDrawAsOneCallEach)
{
    std::vector<Canvas::ArcSpec> arcs;
    for (int i = 0; i < 48; ++i) {
        // Width and height grow with i, so no two of the 48 boxes have the same size. Going
        // counter-clockwise from top middle to bottom middle draws the left half only. Boxes from
        // i = 45 on pass the right edge (5 + 315 + 105 = 425 on a width of 420), but their left
        // halves stay on the paper.
        const int x = 5 + 7 * i, y = 5 + i % 5, w = 60 + i, h = 150 + 2 * i;
        arcs.push_back({x, y, x + w, y + h, x + w / 2, y, x + w / 2, y + h});
    }
    TBitmap together = Paper(420, 260, clWhite);
    together.GetCanvas().Pen = TPen{clBlack, 2, TPenMode::pmCopy};
    together.GetCanvas().Arcs(arcs);
    TBitmap oneByOne = Paper(420, 260, clWhite);
    Canvas& c = oneByOne.GetCanvas();
    c.Pen = TPen{clBlack, 2, TPenMode::pmCopy};
    for (const Canvas::ArcSpec& a : arcs) c.Arc(a.X1, a.Y1, a.X2, a.Y2, a.SX, a.SY, a.EX, a.EY);
    EXPECT_EQ(together.GetCanvas().Image()->copy(), oneByOne.GetCanvas().Image()->copy());
    // Without this the comparison above would also pass if both ways drew nothing.
    EXPECT_NE(together.GetCanvas().Image()->copy(), Paper(420, 260, clWhite).GetCanvas().Image()->copy());
}

TEST(CanvasTest, DirtyRectanglesCoverWhatChanged)
{
    TBitmap b = Paper(200, 100, clWhite);
    Canvas& c = b.GetCanvas();
    QRegion dirty;
    c.OnDirty = [&](const QRect& r) { dirty += r; };
    const QImage before = b.Image().copy();
    c.Pen = TPen{clRed, 3, TPenMode::pmCopy};
    c.MoveTo(10, 10);
    c.LineTo(40, 30);
    c.Ellipse(100, 50, 130, 80);
    c.TextOut(150, 5, QStringLiteral("1010"));
    // Tests one direction only: each changed pixel must have been reported, while reported pixels
    // may be unchanged. The two checks after the loop keep a canvas from passing by simply
    // reporting the whole bitmap.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            if (b.Image().pixel(x, y) != before.pixel(x, y)) {
                ASSERT_TRUE(dirty.contains(QPoint(x, y))) << x << "," << y;
            }
    EXPECT_LT(dirty.boundingRect().width() * dirty.boundingRect().height(), 200 * 100);
    EXPECT_FALSE(dirty.contains(QPoint(70, 90)));
}

TEST(CanvasTest, CopyRectCopiesExactlyAndClipsAtTheEdges)
{
    TBitmap src = Paper(50, 50, clWhite);
    for (int i = 0; i < 50; ++i) src.GetCanvas().SetPixel(i, 49 - i, RGBToColor(i, 2 * i, 3 * i));
    TBitmap dst = Paper(50, 50, clBlack);
    dst.GetCanvas().CopyRect(Rect(0, 0, 50, 50), src.GetCanvas(), Rect(0, 0, 50, 50));
    EXPECT_EQ(dst.Image(), src.Image());
    TBitmap patch = Paper(32, 32, clBlack);
    // Only the 10 x 10 corner from (40, 40) to (49, 49) exists in the source. Target (0, 9)
    // therefore takes source (40, 49), while (20, 20) would need (60, 60) and has to keep its
    // black.
    patch.GetCanvas().CopyRect(Rect(0, 0, 32, 32), src.GetCanvas(), Rect(40, 40, 72, 72)); // partly outside
    EXPECT_EQ(patch.GetCanvas().Pixels(0, 9), src.GetCanvas().Pixels(40, 49));
    EXPECT_EQ(patch.GetCanvas().Pixels(20, 20), clBlack);
}

TEST(CanvasTest, TextExtentMatchesWhatTextOutCovers)
{
    TBitmap b = Paper(200, 60, clWhite);
    Canvas& c = b.GetCanvas();
    c.Brush = TBrush{clLime, TBrushStyle::bsSolid};
    const QSize e = c.TextExtent(QStringLiteral("1010.5"));
    ASSERT_GT(e.width(), 0);
    ASSERT_GT(e.height(), 0);
    c.TextOut(10, 10, QStringLiteral("1010.5"));
    // The solid brush must fill the whole text box, so its corners differ from the paper even
    // where no glyph reaches. The box is half-open: its last column is 10 + width - 1, and the
    // column after that stays white.
    EXPECT_NE(c.Pixels(10, 10), clWhite);
    EXPECT_NE(c.Pixels(10 + e.width() - 1, 10 + e.height() - 1), clWhite);
    EXPECT_EQ(c.Pixels(10 + e.width(), 10), clWhite);
    EXPECT_EQ(c.Pixels(10, 10 + e.height()), clWhite);
}

} // namespace

namespace {

// The first figure drawn on a display that still shares the loaded raster gives the display a
// copy of its own on line-padded fast memory, whatever the figure; the loaded raster stays.
TEST(CanvasTest, FirstWriteOnASharedRasterCopiesItOntoFastMemory)
{
    // 8212 bytes is 128 lines of 64 plus 20, so packed rows would fail the stride check below. The
    // raster takes about 17.2 million bytes, above the 16 MB from which rows are padded.
    const int w = 2053, h = 2100; // 4 * 2053 bytes a row packed: not whole cache lines
    QImage loaded(w, h, QImage::Format_RGB32);
    loaded.fill(qRgb(200, 190, 180));
    const QImage untouched = loaded.copy();
    struct Case {
        const char* Name;
        void (*Draw)(Canvas&);
    };
    const Case cases[] = {
        {"line", [](Canvas& c) { c.MoveTo(10, 10), c.LineTo(300, 200); }},
        {"wide line", [](Canvas& c) { c.Pen.Width = 3, c.MoveTo(10, 10), c.LineTo(300, 200); }},
        {"pixel", [](Canvas& c) { c.SetPixel(5, 6, clRed); }},
        {"ellipse", [](Canvas& c) { c.Ellipse(20, 20, 60, 50); }},
        {"text", [](Canvas& c) { c.TextOut(30, 30, "12:00"); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        QImage display = loaded; // shared, as after loading
        Canvas canvas(&display);
        k.Draw(canvas);
        // constBits is needed here: bits() on a non-const QImage detaches shared data by itself
        // and would hide a canvas that had not done so.
        EXPECT_NE(display.constBits(), loaded.constBits());
        EXPECT_EQ(display.bytesPerLine() % 64, 0);
        EXPECT_NE(display, untouched); // the figure is on the display ...
        EXPECT_EQ(loaded, untouched);  // ... and only there
        // This corner is far from all the figures, so it shows that the background was copied down
        // to the last row and column.
        EXPECT_EQ(display.pixel(w - 1, h - 1), untouched.pixel(w - 1, h - 1));
    }
}

} // namespace
