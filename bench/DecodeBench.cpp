// The reference the loading and tracing budgets are ratios of: a bare decode of a large scan.
#include "BenchSupport.h"

#include <QImage>
#include <QImageReader>

#include <benchmark/benchmark.h>

namespace {

// `djpeg -outfile /dev/null` of the same file (9 MB, quality 90) takes about 0.2 s (0.17-0.27 s
// on the shared 2-core build machine): the decoder's own limit. read() adds the conversion to
// RGB32 and the page faults of a fresh 240 MB buffer: 0.28 s on the quiet machine, 0.43-0.57 s
// while other builds ran.
void BM_DecodeJpeg_12000x5000(benchmark::State& state)
{
    const QString& path = LargeBarogramJpegPath();
    for (auto _ : state) {
        QImageReader reader(path);
        QImage image = reader.read();
        if (image.isNull()) {
            state.SkipWithError(qPrintable(reader.errorString()));
            break;
        }
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_DecodeJpeg_12000x5000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The same decode of the large pluviogram, the reference of its trace.
void BM_DecodeJpeg_Pluviogram_12000x5000(benchmark::State& state)
{
    const QString& path = LargePluviogramJpegPath();
    for (auto _ : state) {
        QImageReader reader(path);
        QImage image = reader.read();
        if (image.isNull()) {
            state.SkipWithError(qPrintable(reader.errorString()));
            break;
        }
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_DecodeJpeg_Pluviogram_12000x5000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
