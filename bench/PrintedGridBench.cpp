// Finding the printed value lines of a large scan after its solve: the step counted in the
// print, then every line followed across the chart. Budget: at most half of
// BM_DecodeFloor_12000x5000 in the same run.
#include "SyntheticChart.h"
#include "TruthCalibration.h"
#include "state/ChartState.h"
#include "trace/PrintedValueLines.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

struct PrintScene {
    TChartState State;
    PrintScene()
    {
        // A week's barogram at full size with a line every 0.5 hPa, some 19 pixels apart, bowed
        // and unevenly printed, as the operator's scans are.
        SyntheticChartOptions o = SyntheticChartOptions().ScaledTo(12000, 5000);
        o.ValueLines = 201;
        o.ValueStep = 0.5;
        o.BowPx = 8;
        o.UnevenValueLines = 0.2;
        const SyntheticChart chart = RenderSyntheticChart(o);
        const size_t n = chart.ValueLines.size();
        State = PlaneCalibratedOnRows(chart, {5, n / 2, n - 6});
        TChartState& s = State;
        s.BackColor = o.PaperColor;
        s.GridColor = o.GridColor;
        s.TraceColor = o.InkColor;
        s.BareImage.Assign(chart.Image);
    }
};

PrintScene& Scene()
{
    static std::unique_ptr<PrintScene> scene;
    if (!scene) scene = std::make_unique<PrintScene>();
    return *scene;
}

void BM_FindPrintedGrid_12000x5000(benchmark::State& state)
{
    PrintScene& scene = Scene();
    for (auto _ : state) {
        TChartState s = scene.State;
        FindPrintForValues(s, ctBarogram);
        if (!s.ReadAgainstPrint || !s.PrintedLines)
            state.SkipWithError("the print was not found");
        else {
            state.counters["lines"] = double(s.PrintedLines->Lines.size());
            state.counters["step"] = s.PrintedLines->ValueStep;
            state.counters["coverage"] = PrintedLinesCoverage(s, *s.PrintedLines);
        }
        benchmark::DoNotOptimize(s.PrintedLines.get());
    }
}
BENCHMARK(BM_FindPrintedGrid_12000x5000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
