#include "platform/AreaAverage.h"

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

// The three colour bytes in 21-bit lanes: a block of 256 x 256 pixels sums without carrying over.
inline std::uint64_t Spread(std::uint32_t p)
{
    return (p & 0xFFu) | (std::uint64_t(p & 0xFF00u) << 13) | (std::uint64_t(p & 0xFF0000u) << 26);
}

constexpr std::uint64_t kLane = (1u << 21) - 1;

void AverageRows(const QImage& source, int factor, QImage& reduced, const QRect& area, int rowFrom, int rowTo)
{
    const int sw = source.width(), sh = source.height();
    std::vector<std::uint64_t> acc(size_t(area.width()));
    for (int ry = rowFrom; ry < rowTo; ++ry) {
        std::fill(acc.begin(), acc.end(), 0);
        const int y0 = ry * factor, y1 = std::min(sh, y0 + factor);
        for (int y = y0; y < y1; ++y) {
            const auto* line = reinterpret_cast<const std::uint32_t*>(source.constScanLine(y));
            for (int i = 0; i < area.width(); ++i) {
                const int x0 = (area.x() + i) * factor, x1 = std::min(sw, x0 + factor);
                std::uint64_t sum = 0;
                for (int x = x0; x < x1; ++x) sum += Spread(line[x]);
                acc[size_t(i)] += sum;
            }
        }
        auto* out = reinterpret_cast<std::uint32_t*>(reduced.scanLine(ry)) + area.x();
        for (int i = 0; i < area.width(); ++i) {
            const int x0 = (area.x() + i) * factor;
            const std::uint64_t n = std::uint64_t(std::min(sw, x0 + factor) - x0) * std::uint64_t(y1 - y0);
            const std::uint64_t a = acc[size_t(i)], half = n / 2;
            const std::uint32_t b = std::uint32_t(((a & kLane) + half) / n);
            const std::uint32_t g = std::uint32_t((((a >> 21) & kLane) + half) / n);
            const std::uint32_t r = std::uint32_t((((a >> 42) & kLane) + half) / n);
            out[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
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
        AverageRows(source, factor, reduced, a, a.top(), a.top() + a.height());
        return;
    }
    const int mid = a.top() + a.height() / 2;
    std::thread other([&] { AverageRows(source, factor, reduced, a, mid, a.top() + a.height()); });
    AverageRows(source, factor, reduced, a, a.top(), mid);
    other.join();
}
