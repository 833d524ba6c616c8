#include "platform/FastRaster.h"

#include "platform/TwoHalves.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kLine = 64;
// Below this a raster is an ordinary QImage: the calibration patches and swatches are tiny.
constexpr std::size_t kFastMinBytes = 8 * kHugePage;

struct Block {
    void* Data = nullptr;
    std::size_t Bytes = 0;
};

// Spares of one size, at most g_keep of them (one unless a batch runs several charts at once),
// and only while the live large rasters and the spares stay within g_keep + 2 of that size: a
// chart holds its source, a turned copy and the display, so keeping spares never raises the
// peak beyond what the charts under way need anyway.
// A plain array: nothing to destroy at exit while a raster may still be released.
constexpr std::size_t kMostSpares = 64;
std::mutex g_mutex;
Block g_spares[kMostSpares];
std::size_t g_spareCount = 0;
std::size_t g_keep = 1;
std::size_t g_liveBytes = 0;

void FreeBlock(const Block& b) { std::free(b.Data); }

void ReleaseRaster(void* info)
{
    const Block block = *static_cast<Block*>(info);
    delete static_cast<Block*>(info);
    bool kept = false;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_liveBytes -= block.Bytes;
        const std::size_t held = g_liveBytes + (g_spareCount + 1) * block.Bytes;
        if (g_spareCount < g_keep && (g_spareCount == 0 || g_spares[0].Bytes == block.Bytes) &&
            held <= (g_keep + 2) * block.Bytes) {
            g_spares[g_spareCount++] = block;
            kept = true;
        }
    }
    if (!kept) FreeBlock(block);
}

void* TakeMemory(std::size_t bytes)
{
    std::vector<Block> stale;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_spareCount > 0 && g_spares[g_spareCount - 1].Bytes == bytes) {
            void* data = g_spares[--g_spareCount].Data;
            g_liveBytes += bytes;
            return data;
        }
        // Spares of another size would only add to the peak.
        stale.assign(g_spares, g_spares + g_spareCount);
        g_spareCount = 0;
    }
    for (const Block& b : stale) FreeBlock(b);
    void* data = std::aligned_alloc(kHugePage, bytes);
    if (!data) return nullptr;
#ifdef MADV_HUGEPAGE
    // Only advice: where huge pages are not offered the memory comes in ordinary pages.
    madvise(data, bytes, MADV_HUGEPAGE);
#endif
    std::lock_guard<std::mutex> lock(g_mutex);
    g_liveBytes += bytes;
    return data;
}

} // namespace

QImage NewFastRaster(int w, int h)
{
    if (w <= 0 || h <= 0) return QImage();
    // Whole cache lines per row, so that a quarter turn can write its output lines whole.
    const std::size_t bytesPerLine = (std::size_t(w) * 4 + kLine - 1) / kLine * kLine;
    const std::size_t bytes = bytesPerLine * std::size_t(h);
    if (bytes < kFastMinBytes) return QImage(w, h, QImage::Format_RGB32);
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* data = TakeMemory(rounded);
    if (!data) return QImage();
    auto* block = new Block{data, rounded};
    return QImage(static_cast<uchar*>(data), w, h, qsizetype(bytesPerLine), QImage::Format_RGB32, &ReleaseRaster,
                  block);
}

QImage FastRasterCopy(const QImage& image)
{
    if (image.isNull()) return QImage();
    const QImage src = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    QImage out = NewFastRaster(src.width(), src.height());
    if (!out.isNull()) CopyRasterPixels(out, src);
    return out;
}

void CopyRasterPixels(QImage& dst, const QImage& src)
{
    const int h = std::min(dst.height(), src.height());
    const std::size_t rowBytes = std::size_t(std::min(dst.width(), src.width())) * 4;
    if (h <= 0 || rowBytes == 0) return;
    uchar* out = dst.bits(); // detaches first, on this thread
    const uchar* in = src.constBits();
    const auto inStride = std::size_t(src.bytesPerLine()), outStride = std::size_t(dst.bytesPerLine());
    const bool whole = inStride == outStride; // padding included: both rasters hold it
    // Split by rows: a fresh raster is faulted in by both threads at once.
    const int minRows = int(std::max<std::size_t>(1, kFastMinBytes / std::max(inStride, outStride)));
    RunInTwoHalves(h, 1, 2 * minRows, [&](int y0, int y1) {
        if (whole) {
            std::memcpy(out + std::size_t(y0) * outStride, in + std::size_t(y0) * inStride,
                        std::size_t(y1 - y0) * inStride);
        } else {
            for (int y = y0; y < y1; ++y)
                std::memcpy(out + std::size_t(y) * outStride, in + std::size_t(y) * inStride, rowBytes);
        }
    });
}

std::size_t SpareRasterBytes()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < g_spareCount; ++i) bytes += g_spares[i].Bytes;
    return bytes;
}

void ReleaseSpareRaster()
{
    std::vector<Block> spares;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        spares.assign(g_spares, g_spares + g_spareCount);
        g_spareCount = 0;
    }
    for (const Block& b : spares) FreeBlock(b);
}

int KeepSpareRasters(int n)
{
    std::vector<Block> extra;
    int was = 1;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        was = int(g_keep);
        g_keep = std::clamp<std::size_t>(std::size_t(std::max(1, n)), 1, kMostSpares);
        while (g_spareCount > g_keep) extra.push_back(g_spares[--g_spareCount]);
    }
    for (const Block& b : extra) FreeBlock(b);
    return was;
}
