// Which raster pixels the magnifier shows, how it shows the raster's edge, when it is wanted
// and where it stands.
#include "PositionImage.h"
#include "display/MagnifierPatch.h"
#include "shell/ClickDispatcher.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

constexpr int kW = 64, kH = 48, kRadius = 10;

TEST(MagnifierPatch, EveryPatchPixelIsTheRasterPixelAtItsOffsetOrTheCheckerOffTheRaster)
{
    const QImage raster = PositionImage(kW, kH);
    struct Case {
        const char* Where;
        int X, Y;
        QRect OnRaster; // expected, in patch coordinates
    } cases[] = {
        {"inside", 30, 20, QRect(0, 0, 21, 21)},
        {"top-left corner", 0, 0, QRect(10, 10, 11, 11)},
        {"top-right corner", kW - 1, 0, QRect(0, 10, 11, 11)},
        {"bottom-left corner", 0, kH - 1, QRect(10, 0, 11, 11)},
        {"bottom-right corner", kW - 1, kH - 1, QRect(0, 0, 11, 11)},
        {"left side", 3, 20, QRect(7, 0, 14, 21)},
        {"right side", kW - 4, 20, QRect(0, 0, 14, 21)},
        {"top side", 30, 2, QRect(0, 8, 21, 13)},
        {"bottom side", 30, kH - 3, QRect(0, 0, 21, 13)},
        {"just off the right edge", kW, 20, QRect(0, 0, 10, 21)},
        {"far off the raster", -500, 9000, QRect()},
        {"at the integer limits", INT_MAX, INT_MIN, QRect()},
    };
    MagnifierPatch patch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Where);
        ReadMagnifierPatch(raster, TPoint{c.X, c.Y}, kRadius, patch);
        ASSERT_EQ(patch.Pixels.size(), QSize(21, 21));
        EXPECT_EQ(patch.Centre, (TPoint{c.X, c.Y}));
        EXPECT_EQ(patch.OnRaster, c.OnRaster);
        for (int j = 0; j < 21; ++j) {
            for (int i = 0; i < 21; ++i) {
                const long long x = static_cast<long long>(c.X) - kRadius + i;
                const long long y = static_cast<long long>(c.Y) - kRadius + j;
                const bool on = x >= 0 && y >= 0 && x < kW && y < kH;
                const QRgb expected = on ? raster.pixel(int(x), int(y)) : OffRasterColor(i, j);
                ASSERT_EQ(patch.Pixels.pixel(i, j), expected) << "patch pixel " << i << "," << j;
                ASSERT_EQ(patch.OnRaster.contains(i, j), on) << "patch pixel " << i << "," << j;
            }
        }
    }
}

TEST(MagnifierPatch, ItsMiddlePixelIsTheCentrePixel)
{
    const QImage raster = PositionImage(kW, kH);
    MagnifierPatch patch;
    for (const QPoint p : {QPoint(0, 0), QPoint(kW - 1, kH - 1), QPoint(17, 33)}) {
        ReadMagnifierPatch(raster, TPoint{p.x(), p.y()}, kRadius, patch);
        EXPECT_EQ(PositionOf(patch.Pixels.pixel(kRadius, kRadius), raster), p);
    }
}

// The display raster shares its pixels with the bare image until one is drawn on: reading a
// patch must not give it a copy of its own.
TEST(MagnifierPatch, ReadingDoesNotDetachASharedRaster)
{
    const QImage bare = PositionImage(kW, kH);
    const QImage display = bare;
    MagnifierPatch patch;
    ReadMagnifierPatch(display, TPoint{5, 5}, kRadius, patch);
    EXPECT_EQ(display.constBits(), bare.constBits());
}

// The off-raster pixels are no colour the raster's edge could be taken for.
TEST(MagnifierPatch, OffRasterCheckerAlternates)
{
    EXPECT_NE(OffRasterColor(0, 0), OffRasterColor(1, 0));
    EXPECT_NE(OffRasterColor(0, 0), OffRasterColor(0, 1));
    EXPECT_EQ(OffRasterColor(0, 0), OffRasterColor(1, 1));
    EXPECT_NE(OffRasterColor(0, 0) & 0xFFFFFFu, 0u) << "black is what a sampler reads off the raster";
}

// Wanted exactly when the dispatcher would run one of the five placing clicks, for every mix
// of mode fields.
TEST(MagnifierWanted, MatchesTheClickTheDispatcherWouldRun)
{
    int wantedCount = 0, total = 0;
    for (int bits = 0; bits < (1 << 8); ++bits) {
        for (int stage = 0; stage <= 3; ++stage) {
            for (int target = -1; target <= 2; ++target) {
                TChartState s;
                s.MovePoint = bits & 1;
                s.HandPointEdit = bits & 2;
                s.HandTracing = bits & 4;
                s.PickLeft = bits & 8;
                s.PickRight = bits & 16;
                s.EditMode = bits & 32;
                s.EditRescan = bits & 64;
                s.ScanArmed = bits & 128;
                s.MovePointStage = stage;
                s.ColorPickTarget = target;
                const ClickCase next = ChooseClickCase(s);
                const bool placing = next == ClickCase::MovePoint || next == ClickCase::HandPointEdit ||
                                     next == ClickCase::ColorSample || next == ClickCase::HandTrace ||
                                     next == ClickCase::GridPick;
                ASSERT_EQ(MagnifierWanted(s), placing)
                    << "fields " << bits << " stage " << stage << " target " << target;
                wantedCount += placing;
                ++total;
            }
        }
    }
    EXPECT_GT(wantedCount, 0);
    EXPECT_LT(wantedCount, total);
}

TEST(MagnifierPosition, TakesTheFirstCornerThatKeepsClearOfThePointer)
{
    const QSize area(900, 300), box(170, 170);
    const int margin = 4, keep = 24;
    const QPoint topRight(900 - 170 - 4, 4), topLeft(4, 4);
    struct Case {
        QPoint Pointer;
        QPoint Expected;
    } cases[] = {
        {{450, 150}, topRight},               // well away from every corner
        {{800, 60}, topLeft},                 // under the top-right place
        {{726 - 24, 60}, topLeft},            // on the keep-away border
        {{726 - 25, 60}, topRight},           // just beyond it
        {{800, 60 + 170 + 24 + 1}, topRight}, // below the top-right place
    };
    for (const Case& c : cases)
        EXPECT_EQ(MagnifierPosition(area, box, c.Pointer, margin, keep), c.Expected)
            << c.Pointer.x() << "," << c.Pointer.y();
    // An area so small that the top corners overlap: the bottom ones are tried next.
    const QSize tall(300, 600);
    EXPECT_EQ(MagnifierPosition(tall, box, {150, 90}, margin, keep), QPoint(300 - 170 - 4, 600 - 170 - 4));
    // Nowhere to keep clear: the top-right corner all the same.
    EXPECT_EQ(MagnifierPosition(QSize(180, 180), box, {90, 90}, margin, keep), QPoint(6, 4));
}

} // namespace
