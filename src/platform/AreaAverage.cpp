#include "platform/AreaAverage.h"

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Adds a line's bytes to 16-bit sums: at most 256 lines of 255 fit.
void AddBytes(std::uint16_t* acc, const std::uint8_t* line, size_t n)
{
    size_t k = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; k + 16 <= n; k += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + k));
        auto* a = reinterpret_cast<__m128i*>(acc + k);
        _mm_storeu_si128(a, _mm_add_epi16(_mm_loadu_si128(a), _mm_unpacklo_epi8(b, zero)));
        _mm_storeu_si128(a + 1, _mm_add_epi16(_mm_loadu_si128(a + 1), _mm_unpackhi_epi8(b, zero)));
    }
#endif
    for (; k < n; ++k) acc[k] += line[k];
}

// The block rows [rowFrom, rowTo) of `area`: the block's lines summed down first (byte by byte,
// as a vector adds them), then each block's columns across.
void AverageRows(const QImage& source, int factor, QImage& reduced, const QRect& area, int rowFrom, int rowTo)
{
    const int sw = source.width(), sh = source.height();
    const int sx0 = area.x() * factor, sx1 = std::min(sw, (area.x() + area.width()) * factor);
    const size_t bytes = size_t(sx1 - sx0) * 4;
    std::vector<std::uint16_t> acc(bytes);
    for (int ry = rowFrom; ry < rowTo; ++ry) {
        std::fill(acc.begin(), acc.end(), std::uint16_t(0));
        const int y0 = ry * factor, y1 = std::min(sh, y0 + factor);
        for (int y = y0; y < y1; ++y) AddBytes(acc.data(), source.constScanLine(y) + size_t(sx0) * 4, bytes);
        auto* out = reinterpret_cast<std::uint32_t*>(reduced.scanLine(ry)) + area.x();
        for (int i = 0; i < area.width(); ++i) {
            const int x0 = (area.x() + i) * factor, x1 = std::min(sw, x0 + factor);
            std::uint32_t b = 0, g = 0, r = 0;
            for (int x = x0; x < x1; ++x) {
                const std::uint16_t* p = acc.data() + size_t(x - sx0) * 4;
                b += p[0];
                g += p[1];
                r += p[2];
            }
            const std::uint32_t n = std::uint32_t(x1 - x0) * std::uint32_t(y1 - y0), half = n / 2;
            out[i] = 0xFF000000u | (((r + half) / n) << 16) | (((g + half) / n) << 8) | ((b + half) / n);
        }
    }
}

#if defined(__SSE2__)
// Blocks of whole groups of eight pixels (factor 8 to 64): each group's pixels folded to two as
// they are read, so a line costs a third fewer steps and the sums a quarter of the room; four
// pixels of 64 lines still fit 16 bits.
void AverageRowsGrouped(const QImage& source, int factor, QImage& reduced, const QRect& area, int rowFrom, int rowTo)
{
    const int sw = source.width(), sh = source.height();
    const int sx0 = area.x() * factor, sx1 = std::min(sw, (area.x() + area.width()) * factor);
    const int groups = (sx1 - sx0) / 8, tail = (sx1 - sx0) - groups * 8;
    std::vector<std::uint16_t> acc(size_t(groups) * 8); // per group: B G R A of the even, then the odd pixels
    std::vector<std::uint32_t> tailAcc(size_t(tail) * 4);
    const __m128i zero = _mm_setzero_si128();
    for (int ry = rowFrom; ry < rowTo; ++ry) {
        std::fill(acc.begin(), acc.end(), std::uint16_t(0));
        std::fill(tailAcc.begin(), tailAcc.end(), 0u);
        const int y0 = ry * factor, y1 = std::min(sh, y0 + factor);
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* line = source.constScanLine(y) + size_t(sx0) * 4;
            for (int g = 0; g < groups; ++g) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + size_t(g) * 32));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + size_t(g) * 32 + 16));
                const __m128i folded = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpackhi_epi8(a, zero)),
                                                     _mm_add_epi16(_mm_unpacklo_epi8(b, zero), _mm_unpackhi_epi8(b, zero)));
                auto* sum = reinterpret_cast<__m128i*>(acc.data() + size_t(g) * 8);
                _mm_storeu_si128(sum, _mm_add_epi16(_mm_loadu_si128(sum), folded));
            }
            const std::uint8_t* rest = line + size_t(groups) * 32;
            for (size_t k = 0; k < tailAcc.size(); ++k) tailAcc[k] += rest[k];
        }
        auto* out = reinterpret_cast<std::uint32_t*>(reduced.scanLine(ry)) + area.x();
        for (int i = 0; i < area.width(); ++i) {
            const int x0 = (area.x() + i) * factor - sx0, x1 = std::min(sw - sx0, x0 + factor);
            std::uint32_t b = 0, g = 0, r = 0;
            for (int k = x0 / 8; k < std::min(groups, x1 / 8); ++k) {
                const std::uint16_t* lanes = acc.data() + size_t(k) * 8;
                b += std::uint32_t(lanes[0]) + lanes[4];
                g += std::uint32_t(lanes[1]) + lanes[5];
                r += std::uint32_t(lanes[2]) + lanes[6];
            }
            for (int p = std::max(x0, groups * 8); p < x1; ++p) {
                const std::uint32_t* t = tailAcc.data() + size_t(p - groups * 8) * 4;
                b += t[0];
                g += t[1];
                r += t[2];
            }
            const std::uint32_t n = std::uint32_t(x1 - x0) * std::uint32_t(y1 - y0), half = n / 2;
            out[i] = 0xFF000000u | (((r + half) / n) << 16) | (((g + half) / n) << 8) | ((b + half) / n);
        }
    }
}
#endif

void AverageBlockRows(const QImage& source, int factor, QImage& reduced, const QRect& area, int rowFrom, int rowTo)
{
#if defined(__SSE2__)
    if (factor >= 8 && factor <= 64) {
        AverageRowsGrouped(source, factor, reduced, area, rowFrom, rowTo);
        return;
    }
#endif
    AverageRows(source, factor, reduced, area, rowFrom, rowTo);
}

} // namespace

QSize ReducedSize(QSize source, int factor)
{
    if (factor < 1) factor = 1;
    return {(source.width() + factor - 1) / factor, (source.height() + factor - 1) / factor};
}

void AreaAverage(const QImage& source, int factor, QImage& reduced, const QRect& area)
{
    if (factor < 1 || factor > 256 || source.isNull() || reduced.isNull()) return;
    const QRect a = area.intersected(QRect(QPoint(0, 0), ReducedSize(source.size(), factor)))
                        .intersected(reduced.rect());
    if (a.isEmpty()) return;
    // Below a few million source pixels a second thread costs more than it saves.
    const long long pixels = (long long)a.width() * a.height() * factor * factor;
    if (pixels < 4'000'000 || a.height() < 2) {
        AverageBlockRows(source, factor, reduced, a, a.top(), a.top() + a.height());
        return;
    }
    const int mid = a.top() + a.height() / 2;
    std::thread other([&] { AverageBlockRows(source, factor, reduced, a, mid, a.top() + a.height()); });
    AverageBlockRows(source, factor, reduced, a, a.top(), mid);
    other.join();
}
