#include "display/JpegDecode.h"

#include "platform/FastRaster.h"

#include <turbojpeg.h>

#include <climits>
#include <memory>

namespace {

struct TjDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};

// The byte order of Format_RGB32 (0xffRRGGBB in a native 32-bit word).
constexpr int kRgb32PixelFormat = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TJPF_BGRA : TJPF_ARGB;

} // namespace

bool LooksLikeJpeg(const unsigned char* data, std::size_t size)
{
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

bool DecodeJpegFast(const unsigned char* data, std::size_t size, QImage& out)
{
    if (!data || !LooksLikeJpeg(data, size) || size > ULONG_MAX) return false;
    std::unique_ptr<void, TjDeleter> handle(tjInitDecompress());
    if (!handle) return false;
    int w = 0, h = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(handle.get(), data, static_cast<unsigned long>(size), &w, &h, &subsampling, &colorspace) != 0)
        return false;
    // Qt undoes the inverted CMYK that some programs write; that stays Qt's business.
    if (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK) return false;
    if (w <= 0 || h <= 0) return false;
    QImage image = NewFastRaster(w, h);
    if (image.isNull()) return false;
    // Warnings stop the decode at once: a damaged file goes to Qt's reader, which names the fault.
    // The default (accurate) DCT and smooth upsampling are what Qt's reader asks libjpeg for too.
    const int flags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
    if (tjDecompress2(handle.get(), data, static_cast<unsigned long>(size), image.bits(), w, int(image.bytesPerLine()),
                      h, kRgb32PixelFormat, flags) != 0)
        return false;
    out = std::move(image);
    return true;
}
