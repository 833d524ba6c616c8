/*
 * Frees the turned bare raster and the display drawn over it, and later rebuilds both from the
 * source image. BareOrigin ties a bare copy to its source and angle by cache keys, and Release
 * drops that copy only while the keys match. The display shrinks to runs of pixels that differ
 * from the bare copy. Restore therefore needs the same source pixels, and makes the bare copy
 * before the display.
 */
#include "display/RebuildableRasters.h"

#include "display/Rotation.h"
#include "platform/FastRaster.h"

#include <cstring>

void BareOrigin::Note(const QImage& source, const QImage& bare, int angle)
{
    Known = !source.isNull() && !bare.isNull();
    // QImage changes its cache key when its pixels are altered, so a later write to either image
    // makes Describes fail.
    SourceKey = source.cacheKey();
    BareKey = bare.cacheKey();
    Angle = angle;
}

bool BareOrigin::Describes(const QImage& source, const QImage& bare) const
{
    return Known && !source.isNull() && !bare.isNull() && source.cacheKey() == SourceKey && bare.cacheKey() == BareKey;
}

namespace {

// Equal pixels between two drawn ones are kept with them up to this gap: a run costs three ints.
constexpr int kRunGap = 3;

} // namespace

bool ReleasedRasters::KeepDrawnPixels(const QImage& bare, const QImage& display)
{
    const int w = display.width(), h = display.height();
    const std::size_t rowBytes = std::size_t(w) * 4;
    // Beyond a quarter of the raster the display is cheaper kept than taken apart.
    const std::size_t limitBytes = rowBytes * std::size_t(h) / 4;
    for (int y = 0; y < h; ++y) {
        const auto* d = reinterpret_cast<const QRgb*>(display.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(bare.constScanLine(y));
        if (std::memcmp(d, b, rowBytes) == 0) continue;
        int x = 0;
        while (x < w) {
            if (x + 8 <= w && std::memcmp(d + x, b + x, 32) == 0) {
                x += 8;
                continue;
            }
            if (d[x] == b[x]) {
                ++x;
                continue;
            }
            const int start = x;
            int last = x;
            // With differences at x = 10 and 13, the scan reaches 13 and stores one run of length
            // 4; with 10 and 14 it stops at 14 and starts a second run there.
            for (++x; x < w && x - last <= kRunGap; ++x)
                if (d[x] != b[x]) last = x;
            runs_.push_back({y, start, last - start + 1});
            pixels_.insert(pixels_.end(), d + start, d + last + 1);
            x = last + 1;
        }
        if (pixels_.size() * sizeof(QRgb) + runs_.size() * sizeof(Run) > limitBytes) {
            // Swapping with an empty vector gives the memory back, which clear() would not.
            std::vector<Run>().swap(runs_);
            std::vector<QRgb>().swap(pixels_);
            return false;
        }
    }
    return true;
}

void ReleasedRasters::Release(const QImage& source, QImage& bare, QImage& display, const BareOrigin& origin)
{
    if (!display.isNull() && !bare.isNull()) {
        if (display.constBits() == bare.constBits()) {
            display_ = DisplayKind::SharesBare;
        } else if (display.size() == bare.size() && display.format() == QImage::Format_RGB32 &&
                   bare.format() == QImage::Format_RGB32 && KeepDrawnPixels(bare, display)) {
            display_ = DisplayKind::Drawn;
        }
    }
    // The display goes first because its comparison reads the bare pixels, which may be dropped
    // next.
    if (display_ != DisplayKind::Kept) display = QImage();
    // A bare copy that shares the source's pixels costs nothing to keep.
    if (origin.Describes(source, bare) && bare.constBits() != source.constBits()) {
        bareAngle_ = origin.Angle;
        bare = QImage();
    }
}

bool ReleasedRasters::Restore(const QImage& source, QImage& bare, QImage& display, BareOrigin& origin)
{
    if (BareReleased()) {
        bare = RotateRaster(source, bareAngle_);
        if (bare.isNull()) return false;
        origin.Note(source, bare, bareAngle_);
        // Reset only after success, so a call repeated after a failed turn tries the turn again.
        bareAngle_ = -1;
    }
    if (display_ == DisplayKind::SharesBare) {
        display = bare;
    } else if (display_ == DisplayKind::Drawn) {
        display = FastRasterCopy(bare);
        if (display.isNull()) return false;
        uchar* base = display.bits();
        const auto stride = std::size_t(display.bytesPerLine());
        const QRgb* p = pixels_.data();
        // Runs and pixels were stored in the same order, so one advancing pointer serves them all.
        for (const Run& r : runs_) {
            std::memcpy(base + std::size_t(r.Y) * stride + std::size_t(r.X) * sizeof(QRgb), p,
                        std::size_t(r.Length) * sizeof(QRgb));
            p += r.Length;
        }
    }
    display_ = DisplayKind::Kept;
    return true;
}
