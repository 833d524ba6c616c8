// The references the loading and tracing budgets are ratios of: a bare decode of a large scan,
// and libjpeg-turbo's own floor for the same file.
#include "BenchSupport.h"
#include "platform/FastRaster.h"

#include <QFile>
#include <QImage>
#include <QImageReader>

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstring>

namespace {

// Qt's reader into a fresh image: the conversion of every line to RGB32 plus the page faults of
// a fresh 240 MB buffer in 4 KB pages. `djpeg -outfile /dev/null` of the same file (9 MB,
// quality 90) takes about 0.2-0.3 s; this took 0.85-1.26 s on the shared 2-core build machine,
// and several seconds where fresh memory is slow to fault in (a virtual machine whose host backs
// guest pages lazily). The image is freed outside the timed region.
void DecodeWithQt(benchmark::State& state, const QString& path)
{
    for (auto _ : state) {
        QImageReader reader(path);
        QImage image = reader.read();
        if (image.isNull()) {
            state.SkipWithError(qPrintable(reader.errorString()));
            break;
        }
        benchmark::DoNotOptimize(image.constBits());
        state.PauseTiming();
        image = QImage();
        state.ResumeTiming();
    }
}

void BM_DecodeJpeg_12000x5000(benchmark::State& state)
{
    DecodeWithQt(state, LargeBarogramJpegPath());
}
BENCHMARK(BM_DecodeJpeg_12000x5000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The floor: libjpeg-turbo decoding the file, already in memory, into a raster already faulted
// in, in the canvas's layout. No load can do better than this.
void BM_DecodeFloor_12000x5000(benchmark::State& state)
{
    QFile file(LargeBarogramJpegPath());
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("cannot read the chart");
        return;
    }
    const QByteArray jpeg = file.readAll();
    const auto* data = reinterpret_cast<const unsigned char*>(jpeg.constData());
    const auto size = static_cast<unsigned long>(jpeg.size());
    tjhandle handle = tjInitDecompress();
    int w = 0, h = 0, subsampling = 0, colorspace = 0;
    if (!handle || tjDecompressHeader3(handle, data, size, &w, &h, &subsampling, &colorspace) != 0) {
        state.SkipWithError("cannot read the JPEG header");
        if (handle) tjDestroy(handle);
        return;
    }
    QImage raster = NewFastRaster(w, h);
    std::memset(raster.bits(), 0, size_t(raster.sizeInBytes())); // faulted in before timing
    const int format = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TJPF_BGRA : TJPF_ARGB;
    for (auto _ : state) {
        if (tjDecompress2(handle, data, size, raster.bits(), w, int(raster.bytesPerLine()), h, format,
                          TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS) != 0) {
            state.SkipWithError(tjGetErrorStr2(handle));
            break;
        }
        benchmark::DoNotOptimize(raster.constBits());
    }
    tjDestroy(handle);
}
BENCHMARK(BM_DecodeFloor_12000x5000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same decode of the large pluviogram, the reference of its trace.
void BM_DecodeJpeg_Pluviogram_12000x5000(benchmark::State& state)
{
    DecodeWithQt(state, LargePluviogramJpegPath());
}
BENCHMARK(BM_DecodeJpeg_Pluviogram_12000x5000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
