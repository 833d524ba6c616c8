// One large chart of an archive without the window, start to end: load, register against the
// template, solve (finding the printed value lines too, as the window's solve does), trace, write. Budgets in the same
// run: at most 3 x BM_DecodeFloor_12000x5000 for one chart; two charts at once on two cores at least 1.7 times as many
// charts a second as one at a time (BM_BatchTwoCharts_12000x5000/jobs:2 against /jobs:1).
#include "BatchCharts.h"
#include "BenchSupport.h"
#include "ChartSequence.h"
#include "batch/BatchRun.h"
#include "trace/PrintedValueLines.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>

#include <fmt/format.h>

namespace {

QString Date(TDateTime t)
{
    return FormatDateTime(QStringLiteral("DD/MM/YYYY hh:mm"), t);
}

// The template (the form's first chart, calibrated on its truth) and two later charts of the
// form: another week's ink, shifted, turned and scaled by the scanner, on cream paper, JPEGs.
struct ArchiveScene {
    QTemporaryDir Dir;
    QString Template, Manifest, OneManifest;
    BatchTemplate Loaded;
    ManifestChart First;
    std::vector<ManifestChart> Charts;
    bool Ready = false;

    ArchiveScene()
    {
        const SyntheticChartOptions form = LargeBarogramOptions();
        ScanTake first;
        first.Margin = 0;
        ScannedChart tpl = ScanChart(form, first);
        const QString tplImage = QDir(Dir.path()).filePath(QStringLiteral("first.jpg"));
        tpl.Image.save(tplImage, "JPEG", 90);
        Template = QDir(Dir.path()).filePath(QStringLiteral("first.WXD"));
        if (!WriteBatchTemplate(tpl, form, {0, 2, 4, 6, 8, 10}, tplImage, Template)) return;
        // Each chart traced as the template is, an hour in from either end.
        const TDateTime start = form.LeftTime + 60 * OneMinute, end = form.RightTime() - 60 * OneMinute;

        std::string manifest = "image,left,right,start,end\n";
        for (int k = 1; k <= 2; ++k) {
            ScanTake next = first;
            next.ShiftX = 150 * k;
            next.ShiftY = -90;
            next.TurnDegrees = 0.8 / k;
            next.Scale = 1.0 + 0.01 * k;
            next.Paper = RGBToColor(236, 226, 196);
            next.Seed = 9 + unsigned(k);
            const ScannedChart chart = ScanChart(form, next);
            const QString name = QStringLiteral("week%1.jpg").arg(k);
            chart.Image.save(QDir(Dir.path()).filePath(name), "JPEG", 75);
            manifest += fmt::format("{},{},{},{},{}\n", name.toStdString(), Date(form.LeftTime).toStdString(),
                                    Date(form.RightTime()).toStdString(), Date(start).toStdString(),
                                    Date(end).toStdString());
        }
        Manifest = QDir(Dir.path()).filePath(QStringLiteral("charts.csv"));
        QFile m(Manifest);
        if (!m.open(QIODevice::WriteOnly)) return;
        m.write(QByteArray::fromStdString(manifest));
        m.close();
        QString error;
        Ready = ReadManifest(Manifest, Charts, error) && LoadBatchTemplate(Template, Loaded, error);
        if (Ready) First = Charts.front();
    }
};

ArchiveScene& Scene()
{
    static ArchiveScene scene;
    return scene;
}

void BM_BatchChart_12000x5000(benchmark::State& state)
{
    ArchiveScene& scene = Scene();
    if (!scene.Ready) {
        state.SkipWithError("cannot make the archive");
        return;
    }
    QTemporaryDir out;
    BatchBounds bounds;
    // A chart of a long run: the memory its rasters take is already the process's.
    ProcessChart(scene.Loaded, scene.First, bounds);
    for (auto _ : state) {
        const ChartOutcome o = ProcessChart(scene.Loaded, scene.First, bounds);
        QString error;
        if (o.Report.Flag != kFlagOk || !o.BasicData || !o.Series ||
            !WriteChartResult(out.path(), scene.First.ImagePath, &*o.BasicData, &*o.Series, o.Report, error)) {
            state.SkipWithError(
                ("not done alone: " + o.Report.Reasons.join(QStringLiteral("; ")).toStdString() + error.toStdString())
                    .c_str());
            break;
        }
    }
}
BENCHMARK(BM_BatchChart_12000x5000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Of the end to end above, the solve's search for the printed value lines, which the window's
// solve runs too: on the chart as the pipeline leaves it.
void BM_BatchPrintedLines_12000x5000(benchmark::State& state)
{
    ArchiveScene& scene = Scene();
    if (!scene.Ready) {
        state.SkipWithError("cannot make the archive");
        return;
    }
    const ChartOutcome o = ProcessChart(scene.Loaded, scene.First, BatchBounds{});
    TChartState s = o.State;
    for (auto _ : state) {
        FindPrintForValues(s, ctBarogram);
        benchmark::DoNotOptimize(s.PrintedLines.get());
    }
}
BENCHMARK(BM_BatchPrintedLines_12000x5000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Both charts of the manifest, `jobs` at a time, each written as it ends (the template loaded
// once, as a long run loads it); the rate is in charts a second.
void BM_BatchTwoCharts_12000x5000(benchmark::State& state)
{
    ArchiveScene& scene = Scene();
    if (!scene.Ready) {
        state.SkipWithError("cannot make the archive");
        return;
    }
    std::vector<const ManifestChart*> charts;
    for (const ManifestChart& c : scene.Charts) charts.push_back(&c);
    const BatchBounds bounds;
    // As in a long run, the memory the charts under way take is already the process's.
    {
        QTemporaryDir warm;
        RunCharts(scene.Loaded, charts, bounds, warm.path(), int(state.range(0)), RegisterChart,
                  [](const ChartOutcome&, bool, const QString&) {});
    }
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir out;
        state.ResumeTiming();
        std::atomic<int> ok{0};
        RunCharts(scene.Loaded, charts, bounds, out.path(), int(state.range(0)), RegisterChart,
                  [&ok](const ChartOutcome& o, bool written, const QString&) {
                      if (written && o.Report.Flag == kFlagOk) ++ok;
                  });
        if (ok != int(charts.size())) {
            state.SkipWithError("a chart was not done alone");
            break;
        }
    }
    state.counters["charts_per_s"] =
        benchmark::Counter(double(charts.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BatchTwoCharts_12000x5000)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

} // namespace
