#include "display/Rotation.h"

#include "platform/FastRaster.h"
#include "platform/TwoHalves.h"

#include <QPainter>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

// A quarter turn moves every pixel to another row; the reads run along source rows, so the
// writes go down a column. Done naively, each written pixel drags a cache line in and out.
// Instead a band of 16 source rows fills 64 bytes of each output row at once, and where those
// bytes are a whole aligned cache line they go straight to memory.
constexpr int kBand = 16;
// Source rows turned before moving to the next 16 columns: long enough that each output row
// receives a long run of lines one after another, short enough that the 16 source lines of
// each row stay in cache until all four of their column quads are done.
constexpr int kTileRows = 2048;
constexpr int kTileColumns = 16;
// Below this many pixels a second thread costs more than it saves.
constexpr int kSplitPixels = 1 << 21;

struct Turn {
    const QRgb* In;
    std::size_t InStride; // pixels
    QRgb* Out;
    std::size_t OutStride; // pixels
    int W, H;              // source size
    bool Clockwise;
    bool Stream; // output rows aligned to cache lines: write whole lines past the cache

    QRgb& At(int x, int y) const // output pixel of source (x, y)
    {
        return Clockwise ? Out[std::size_t(x) * OutStride + std::size_t(H - 1 - y)]
                         : Out[std::size_t(W - 1 - x) * OutStride + std::size_t(y)];
    }
    void Pixel(int x, int y) const { At(x, y) = In[std::size_t(y) * InStride + std::size_t(x)]; }
};

#if defined(__SSE2__)
// Columns x..x+3 of source rows y..y+3 (from `p`) as four vectors, each a column in output
// order: bottom up when clockwise, by taking the rows in reverse, so no shuffle is needed.
template <bool Clockwise>
inline void Quad(const QRgb* p, std::size_t s, __m128i c[4])
{
    const auto row = [p, s](int k) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + std::size_t(Clockwise ? 3 - k : k) * s));
    };
    const __m128i r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    const __m128i t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpacklo_epi32(r2, r3);
    const __m128i t2 = _mm_unpackhi_epi32(r0, r1), t3 = _mm_unpackhi_epi32(r2, r3);
    c[0] = _mm_unpacklo_epi64(t0, t1);
    c[1] = _mm_unpackhi_epi64(t0, t1);
    c[2] = _mm_unpacklo_epi64(t2, t3);
    c[3] = _mm_unpackhi_epi64(t2, t3);
}

// Source columns [x0, x1) (a multiple of 4 wide) of the bands of rows [y0, y1): 64 bytes into
// each output row per band. The strides and pointers are locals so that the compiler keeps
// them in registers across the stores.
template <bool Clockwise, bool Stream>
void TurnBands(const Turn& t, int x0, int x1, int y0, int y1)
{
    const QRgb* in = t.In;
    const std::size_t inStride = t.InStride, outStride = t.OutStride;
    QRgb* const out = t.Out;
    const int w = t.W, h = t.H;
    for (int ty = y0; ty < y1; ty += kTileRows) {
        const int tyEnd = std::min(y1, ty + kTileRows);
        for (int tx = x0; tx < x1; tx += kTileColumns) {
            const int txEnd = std::min(x1, tx + kTileColumns);
            for (int x = tx; x < txEnd; x += 4) {
                for (int y = ty; y < tyEnd; y += kBand) {
                    __m128i c[4][4]; // c[q][i]: rows y + 4q.., column x + i
                    const QRgb* p = in + std::size_t(y) * inStride + std::size_t(x);
                    for (int q = 0; q < 4; ++q) Quad<Clockwise>(p + std::size_t(4 * q) * inStride, inStride, c[q]);
                    for (int i = 0; i < 4; ++i) {
                        const std::size_t row = Clockwise ? std::size_t(x + i) : std::size_t(w - 1 - x - i);
                        const std::size_t col = Clockwise ? std::size_t(h - kBand - y) : std::size_t(y);
                        auto* o = reinterpret_cast<__m128i*>(out + row * outStride + col);
                        for (int slot = 0; slot < 4; ++slot) {
                            const __m128i v = c[Clockwise ? 3 - slot : slot][i];
                            if constexpr (Stream)
                                _mm_stream_si128(o + slot, v);
                            else
                                _mm_storeu_si128(o + slot, v);
                        }
                    }
                }
            }
        }
    }
    if constexpr (Stream) _mm_sfence(); // the lines written past the cache are in memory before the join
}
#endif

// Source columns [x0, x1) of every row.
void TurnColumns(const Turn& t, int x0, int x1)
{
#if defined(__SSE2__)
    // Whole bands; when clockwise they end at the last row, so that each band's 64 bytes start
    // on a line boundary of the output row.
    const int bands = t.H / kBand;
    const int bandStart = t.Clockwise ? t.H - bands * kBand : 0;
    const int bandEnd = bandStart + bands * kBand;
    const int quadEnd = x0 + (x1 - x0) / 4 * 4;
    if (t.Clockwise)
        (t.Stream ? TurnBands<true, true> : TurnBands<true, false>)(t, x0, quadEnd, bandStart, bandEnd);
    else
        (t.Stream ? TurnBands<false, true> : TurnBands<false, false>)(t, x0, quadEnd, bandStart, bandEnd);
    for (int y = 0; y < t.H; ++y) {
        const bool inBands = y >= bandStart && y < bandEnd;
        for (int x = inBands ? quadEnd : x0; x < x1; ++x) t.Pixel(x, y);
    }
#else
    for (int y = 0; y < t.H; ++y)
        for (int x = x0; x < x1; ++x) t.Pixel(x, y);
#endif
}

QImage QuarterTurn(const QImage& src, bool clockwise)
{
    const int w = src.width(), h = src.height();
    QImage dst = NewFastRaster(h, w);
    if (dst.isNull()) return dst;
    Turn t;
    t.In = reinterpret_cast<const QRgb*>(src.constBits());
    t.InStride = std::size_t(src.bytesPerLine()) / 4;
    t.Out = reinterpret_cast<QRgb*>(dst.bits());
    t.OutStride = std::size_t(dst.bytesPerLine()) / 4;
    t.W = w;
    t.H = h;
    t.Clockwise = clockwise;
    t.Stream = reinterpret_cast<std::uintptr_t>(t.Out) % 64 == 0 && dst.bytesPerLine() % 64 == 0;
    // Split by source columns, i.e. output rows: the halves never write the same line.
    const int minColumns = std::max(1, kSplitPixels / std::max(1, h));
    RunInTwoHalves(w, kTileColumns, 2 * minColumns, [&t](int x0, int x1) { TurnColumns(t, x0, x1); });
    return dst;
}

QImage HalfTurn(const QImage& src)
{
    const int w = src.width(), h = src.height();
    QImage dst = NewFastRaster(w, h);
    if (dst.isNull()) return dst;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        auto* o = reinterpret_cast<QRgb*>(dst.scanLine(h - 1 - y)) + (w - 1);
        for (int x = 0; x < w; ++x) *(o - x) = row[x];
    }
    return dst;
}

} // namespace

QImage RotateRaster(const QImage& source, int angle)
{
    if (source.isNull()) return QImage();
    const QImage src = source.format() == QImage::Format_RGB32 ? source : source.convertToFormat(QImage::Format_RGB32);
    const int turn = ((angle % 360) + 360) % 360;
    if (turn == 0) return FastRasterCopy(src);
    if (turn == 90 || turn == 270) return QuarterTurn(src, turn == 90);
    if (turn == 180) return HalfTurn(src);

    const int w = src.width(), h = src.height();
    const int d = static_cast<int>(std::ceil(std::sqrt(double(w) * w + double(h) * h)));
    QImage t(d, d, QImage::Format_ARGB32_Premultiplied);
    if (t.isNull()) return t;
    t.fill(Qt::transparent);
    {
        QPainter p(&t);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true); // bilinear stands in for the cosine kernel
        p.translate(d / 2, d / 2);
        p.rotate(angle);
        p.translate(-(w / 2), -(h / 2));
        p.drawImage(0, 0, src);
    }
    // Premultiplied: whatever no source pixel covers is 0, i.e. black once alpha is dropped.
    return t.convertToFormat(QImage::Format_RGB32);
}
