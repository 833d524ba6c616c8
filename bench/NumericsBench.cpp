// The colour measure the followers call for every pixel they look at, and the snap of one
// calibration click (its diagnostic file included).
#include "platform/Canvas.h"
#include "trace/ColorDistance.h"
#include "trace/ColorSampling.h"

#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

void BM_ColorDistance(benchmark::State& state)
{
    std::mt19937 rng(4);
    std::vector<TColor> colours(4096);
    for (TColor& c : colours) c = rng() & 0xFFFFFFu;
    const TColor paper = 0xE1F0F5; // (245, 240, 225)

    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ColorDistance(paper, colours[i]));
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_ColorDistance);

void BM_FindInkCenter(benchmark::State& state)
{
    const TColor paper = 0xE1F0F5;
    QImage img(400, 400, QImage::Format_RGB32);
    img.fill(ColorToQRgb(paper));
    for (int y = 0; y < 400; ++y)
        for (int dx = -1; dx <= 1; ++dx) img.setPixel(200 + dx + y / 40, y, qRgb(30, 40, 160));
    TBitmap bmp;
    bmp.Assign(img);

    QTemporaryDir dir;
    if (!dir.isValid()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const QString csv = dir.filePath(QStringLiteral("pixels.csv"));
    for (auto _ : state) {
        const TPoint p = FindInkCenter(bmp.GetCanvas(), paper, 203, 200, csv);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_FindInkCenter)->Unit(benchmark::kMicrosecond);

} // namespace
