// Loading a large scan into the window, against the decoder's floor; the peak memory of a
// working session.
#include "BenchSupport.h"
#include "platform/FastRaster.h"
#include "shell/uVellum.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

class SilentDialogs : public DialogService {
public:
    QString Picture; // what the picture-open dialog answers
    int MessageDlg(const QString&, TMsgDlgType, TMsgDlgButtons) override { return mrOK; }
    std::optional<QString> OpenFileName(const QString&, const QString&, const QString&) override
    {
        if (Picture.isEmpty()) return {};
        return Picture;
    }
    std::optional<QString> SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
};

// A kernel counter of this process from /proc/self/status, in MB.
double StatusMB(const char* key)
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::string(key).size())) / 1024.0;
    return 0;
}

constexpr double kRasterMB = 12000.0 * 5000.0 * 4.0 / (1024.0 * 1024.0);

// Arg 0: the next chart of a series, the previous chart's raster released just before (its
// memory is reused). Arg 1: the first chart, nothing to reuse (fresh memory, huge pages where the
// system offers them).
void BM_LoadChartImage_12000x5000(benchmark::State& state)
{
    const bool fresh = state.range(0) == 1;
    const QString& path = LargeBarogramJpegPath();
    QTemporaryDir work;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(work.path());
    SilentDialogs dialogs;
    {
        TForm1 form(&dialogs);
        for (auto _ : state) {
            state.PauseTiming();
            form.State.SourceImage = QImage();
            form.State.BareImage.SetSize(0, 0);
            form.Image1->SetPictureSize(948, 328);
            if (fresh) ReleaseSpareRaster();
            state.ResumeTiming();
            if (!form.LoadChartImage(path)) {
                state.SkipWithError("load failed");
                break;
            }
            benchmark::DoNotOptimize(form.State.SourceImage.constBits());
        }
    }
    QDir::setCurrent(previous);
}
BENCHMARK(BM_LoadChartImage_12000x5000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Peak memory of Load -> Re-Display -> Rotate Right -> Re-Display -> Load -> Load, measured in a
// fresh child process (this one holds other benchmarks' rasters): peak_MB is the child's resident
// high-water mark (VmHWM), all of it, start-up of Qt and the window included; base_MB its resident
// memory before the first load. The budget is peak_MB <= 3 x raster_MB + 150.
void BM_SessionPeak_12000x5000(benchmark::State& state)
{
    const QString& path = LargeBarogramJpegPath();
    double peak = 0, base = 0;
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kSessionPeakChildFlag), path});
        if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            state.SkipWithError("the session failed");
            break;
        }
        double childPeak = 0, childBase = 0;
        if (std::sscanf(child.readAllStandardOutput().constData(), "%lf %lf", &childPeak, &childBase) != 2) {
            state.SkipWithError("the session reported nothing");
            break;
        }
        peak = std::max(peak, childPeak);
        base = std::max(base, childBase);
    }
    state.counters["peak_MB"] = peak;
    state.counters["base_MB"] = base;
    state.counters["raster_MB"] = kRasterMB;
    state.counters["budget_MB"] = 3 * kRasterMB + 150;
}
BENCHMARK(BM_SessionPeak_12000x5000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int RunSessionPeakChild(const QString& jpegPath)
{
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    SilentDialogs dialogs;
    dialogs.Picture = jpegPath;
    TForm1 form(&dialogs);
    const double base = StatusMB("VmRSS:");
    form.LoadImgBtnClick();
    form.Redisplay();
    form.RotateRightMIClick();
    form.Redisplay();
    form.LoadImgBtnClick();
    form.LoadImgBtnClick();
    if (form.State.SourceImage.width() != 12000 || form.State.RotationAngle != 0) return 1;
    std::printf("%.1f %.1f\n", StatusMB("VmHWM:"), base);
    return 0;
}
