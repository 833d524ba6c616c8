// Loading a large scan into the window, against the bare decode of the same file.
#include "BenchSupport.h"
#include "shell/uVellum.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {

class SilentDialogs : public DialogService {
public:
    int MessageDlg(const QString&, TMsgDlgType, TMsgDlgButtons) override { return mrOK; }
    std::optional<QString> OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
};

// Kernel counters of this process, in MB: the high-water mark of resident memory can be reset.
double StatusMB(const char* key)
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::string(key).size())) / 1024.0;
    return 0;
}

void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Memory counters, in MB: peak_MB is the process's resident high-water mark during the load
// (reset just before it, after the previous chart was released); added_MB is how much of it the
// load itself added. Run this benchmark alone for peak_MB: other benchmarks keep their own rasters.
void BM_LoadChartImage_12000x5000(benchmark::State& state)
{
    const QString& path = LargeBarogramJpegPath();
    QTemporaryDir work;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(work.path());
    SilentDialogs dialogs;
    double peak = 0, added = 0;
    {
        TForm1 form(&dialogs);
        form.OpenPictureDialog1.FileName = path;
        for (auto _ : state) {
            state.PauseTiming();
            form.State.SourceImage = QImage();
            form.State.BareImage.SetSize(0, 0);
            form.Image1->SetPictureSize(948, 328);
            ResetPeakResident();
            const double before = StatusMB("VmRSS:");
            state.ResumeTiming();
            if (!form.LoadChartImage()) {
                state.SkipWithError("load failed");
                break;
            }
            benchmark::DoNotOptimize(form.State.SourceImage.constBits());
            const double high = StatusMB("VmHWM:");
            peak = std::max(peak, high);
            added = std::max(added, high - before);
        }
    }
    QDir::setCurrent(previous);
    const double rasterMB = 12000.0 * 5000.0 * 4.0 / (1024.0 * 1024.0);
    state.counters["peak_MB"] = peak;
    state.counters["added_MB"] = added;
    state.counters["budget_MB"] = 3 * rasterMB + 150;
}
BENCHMARK(BM_LoadChartImage_12000x5000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
