// What a load lets go of while it decodes, and how it is made again.
#include "display/Overlays.h"
#include "display/Rotation.h"
#include "display/RebuildableRasters.h"

#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

QImage Source()
{
    QImage img(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) & 255));
    return img;
}

enum class Display { SharesBare, Drawn, Scribbled, OtherSize };
enum class Bare { Turned, TurnedThenChanged, SharesSource };

struct Case {
    const char* Name;
    Bare BareKind;
    Display DisplayKind;
    bool BareDropped, DisplayDropped;
};

TEST(RebuildableRastersTest, DropsWhatCanBeMadeAgainAndMakesItPixelForPixel)
{
    const Case cases[] = {
        {"turn shown as is", Bare::Turned, Display::SharesBare, true, true},
        {"turn with overlays", Bare::Turned, Display::Drawn, true, true},
        {"turn scribbled all over", Bare::Turned, Display::Scribbled, true, false},
        {"bare drawn on after the turn", Bare::TurnedThenChanged, Display::Drawn, false, true},
        {"unturned chart with overlays", Bare::SharesSource, Display::Drawn, false, true},
        {"display of another size", Bare::Turned, Display::OtherSize, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QImage source = Source();
        QImage bare = c.BareKind == Bare::SharesSource ? source : RotateRaster(source, 90);
        BareOrigin origin;
        if (c.BareKind != Bare::SharesSource) origin.Note(source, bare, 90);
        if (c.BareKind == Bare::TurnedThenChanged) bare.setPixel(3, 3, qRgb(1, 2, 3));

        QImage display = bare;
        if (c.DisplayKind == Display::Drawn) {
            QPainter p(&display);
            p.setPen(QPen(Qt::red, 2));
            p.drawLine(0, 5, display.width() - 1, 40);
            p.fillRect(QRect(10, 10, 4, 4), Qt::blue);
        } else if (c.DisplayKind == Display::Scribbled) {
            QRandomGenerator rng(7);
            for (int y = 0; y < display.height(); ++y)
                for (int x = 0; x < display.width(); ++x) display.setPixel(x, y, rng.generate() | 0xFF000000u);
        } else if (c.DisplayKind == Display::OtherSize) {
            display = QImage(30, 20, QImage::Format_RGB32);
            display.fill(Qt::yellow);
        }
        const QImage bareBefore = bare.copy(), displayBefore = display.copy();

        ReleasedRasters released;
        released.Release(source, bare, display, origin);
        EXPECT_EQ(released.BareReleased(), c.BareDropped);
        EXPECT_EQ(bare.isNull(), c.BareDropped);
        EXPECT_EQ(released.DisplayReleased(), c.DisplayDropped);
        EXPECT_EQ(display.isNull(), c.DisplayDropped);
        if (c.DisplayKind == Display::Drawn) {
            EXPECT_LT(released.KeptPixels(), size_t(bareBefore.width()) * 12);
        }

        ASSERT_TRUE(released.Restore(source, bare, display, origin));
        EXPECT_EQ(bare, bareBefore);
        EXPECT_EQ(display, displayBefore);
        EXPECT_EQ(display.size(), displayBefore.size());
        // Made again, the bare copy is again known as the turn it is.
        EXPECT_EQ(origin.Describes(source, bare), c.BareKind == Bare::Turned);
    }
}

} // namespace
