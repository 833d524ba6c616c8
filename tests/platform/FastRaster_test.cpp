/*
 * Compares copied rasters with numbered test images, and follows buffer addresses and byte counts
 * to see when the memory of a dropped raster is kept and handed out again. The spares and their
 * limit sit behind free functions and outlive a single test, so the tests that count them empty
 * the store first and put the former limit back. Inner scopes decide when images are destroyed,
 * which is the moment their blocks can become spares.
 */
#include "platform/FastRaster.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

// Every pixel its own number, so that a misplaced or missing row or column shows.
QImage Numbered(int w, int h, QImage::Format format = QImage::Format_RGB32)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        // The largest image used has 2053 * 2100 = 4,311,300 pixels, below 2^24, so the numbers do
        // not repeat. The top byte is set because rows are later compared with all four bytes of
        // each pixel.
        for (int x = 0; x < w; ++x) line[x] = 0xFF000000u | QRgb((y * w + x) & 0xFFFFFF);
    }
    return format == QImage::Format_RGB32 ? img : img.convertToFormat(format);
}

// Counts differing rows, not pixels, and gives -1 for different sizes, so only 0 means equal. It
// compares width * 4 bytes and leaves out the row padding, whose content is undefined; both images
// must have 32 bits per pixel.
int PixelsDiffering(const QImage& a, const QImage& b)
{
    if (a.size() != b.size()) return -1;
    int wrong = 0;
    for (int y = 0; y < a.height(); ++y)
        wrong += std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width()) * 4) != 0;
    return wrong;
}

TEST(FastRaster, CopiesEveryPixelWhateverTheWidthAndFormat)
{
    // Small rasters are plain images; from 16 MB up the rows are padded to whole cache lines
    // and large copies run in two threads.
    struct Case {
        // The three large cases lie just above 16 MB (16,777,216 bytes): 2053 x 2047 takes
        // 16,809,964. A width of 2048 makes rows of 8192 bytes, already whole cache lines, while
        // 2053 needs padding.
        int W, H;
        QImage::Format Format;
    };
    const Case cases[] = {
        {37, 11, QImage::Format_RGB32},       {2053, 2047, QImage::Format_RGB32}, {2048, 2049, QImage::Format_RGB32},
        {2051, 2050, QImage::Format_RGB888}, {3, 1, QImage::Format_RGB888},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << " x " << c.H);
        const QImage src = Numbered(c.W, c.H, c.Format);
        const QImage copy = FastRasterCopy(src);
        ASSERT_EQ(copy.format(), QImage::Format_RGB32);
        EXPECT_EQ(PixelsDiffering(copy, src.convertToFormat(QImage::Format_RGB32)), 0);
        if (std::size_t(copy.sizeInBytes()) >= std::size_t(16) << 20) {
            EXPECT_EQ(copy.bytesPerLine() % 64, 0);
        }
    }
}

TEST(FastRaster, CopiesBetweenRastersOfDifferentStrides)
{
    const QImage packed = Numbered(2053, 2100); // 4 * 2053 bytes a row
    QImage padded = NewFastRaster(2053, 2100);
    // With equal strides the copies below would not show whether each side steps by its own row
    // length.
    ASSERT_NE(padded.bytesPerLine(), packed.bytesPerLine());
    CopyRasterPixels(padded, packed);
    EXPECT_EQ(PixelsDiffering(padded, packed), 0);

    QImage back(2053, 2100, QImage::Format_RGB32);
    back.fill(Qt::black);
    CopyRasterPixels(back, padded);
    EXPECT_EQ(PixelsDiffering(back, packed), 0);
}

TEST(FastRaster, KeepsOneSpareOfTheLastSizeOnly)
{
    // Returns the limit that was in force, which the end of the test restores.
    const int before = KeepSpareRasters(1);
    ReleaseSpareRaster();
    const void* first = nullptr;
    {
        QImage a = NewFastRaster(3000, 2000);
        ASSERT_FALSE(a.isNull());
        // Only the address is kept, for comparing; the image is gone by then and its pixels must
        // not be read through it.
        first = a.constBits();
    }
    EXPECT_GT(SpareRasterBytes(), std::size_t(3000) * 2000 * 4 - 1);
    QImage again = NewFastRaster(3000, 2000);
    EXPECT_EQ(static_cast<const void*>(again.constBits()), first); // the spare, not new memory
    EXPECT_EQ(SpareRasterBytes(), 0u);
    // Dropping the image makes its block the spare, so the next request, for another size, has
    // something to discard.
    again = QImage();
    QImage other = NewFastRaster(2000, 3100); // another size: the spare would only add to the peak
    EXPECT_EQ(SpareRasterBytes(), 0u);
    other = QImage();
    ReleaseSpareRaster();
    EXPECT_EQ(SpareRasterBytes(), 0u);
    KeepSpareRasters(before);
}

TEST(FastRaster, KeepsASpareForEachChartUnderWay)
{
    ReleaseSpareRaster();
    const int before = KeepSpareRasters(2);
    std::size_t one = 0; // a raster's block, as the system gave it
    {
        // Made and dropped at once to learn the size of one block, which may exceed the 24,000,000
        // bytes of pixels.
        const QImage a = NewFastRaster(3000, 2000);
    }
    one = SpareRasterBytes();
    ASSERT_GE(one, std::size_t(3000) * 2000 * 4);
    ReleaseSpareRaster();
    std::set<const void*> released;
    {
        QImage a = NewFastRaster(3000, 2000), b = NewFastRaster(3000, 2000);
        ASSERT_FALSE(a.isNull() || b.isNull());
        released = {a.constBits(), b.constBits()};
    }
    EXPECT_EQ(SpareRasterBytes(), 2 * one) << "both kept for the next two charts";
    {
        QImage a = NewFastRaster(3000, 2000), b = NewFastRaster(3000, 2000);
        EXPECT_EQ((std::set<const void*>{a.constBits(), b.constBits()}), released) << "no fresh memory";
        EXPECT_EQ(SpareRasterBytes(), 0u);
        QImage c = NewFastRaster(3000, 2000); // a third under way: on fresh memory, and not kept
        EXPECT_EQ(released.count(c.constBits()), 0u);
    }
    // Three blocks came back with room for two.
    EXPECT_EQ(SpareRasterBytes(), 2 * one) << "two at most";
    // Lowering the limit trims the store at once. The next check holds only if the limit found at
    // the start was 1, so other tests have to restore it.
    EXPECT_EQ(KeepSpareRasters(before), 2);
    EXPECT_EQ(SpareRasterBytes(), one) << "back to one spare";
    ReleaseSpareRaster();
    EXPECT_EQ(SpareRasterBytes(), 0u);
}

} // namespace
