// Finding the printed grid of a large scan after its solve: the value step counted in the
// print, then every value line followed across the chart and every time line down it. Budget:
// at most half of BM_DecodeFloor_12000x5000 in the same run, for the whole grid.
#include "SyntheticChart.h"
#include "TruthCalibration.h"
#include "calibration/TimeArc.h"
#include "platform/FastRaster.h"
#include "state/ChartState.h"
#include "trace/PrintedTimeLines.h"
#include "trace/PrintedValueLines.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

struct PrintScene {
    TChartState State;
    double Arc[4] = {}; // XCenter, YCenter, RadiusX, RadiusY: globals any solve overwrites
    void SetArc() const { XCenter = Arc[0], YCenter = Arc[1], RadiusX = Arc[2], RadiusY = Arc[3]; }
    PrintScene()
    {
        // A week's barogram at full size with a line every 0.5 hPa, some 19 pixels apart, bowed
        // and unevenly printed, as the operator's scans are.
        SyntheticChartOptions o = SyntheticChartOptions().ScaledTo(12000, 5000);
        o.ValueLines = 201;
        o.ValueStep = 0.5;
        o.BowPx = 8;
        o.UnevenValueLines = 0.2;
        o.UnevenTimeLines = 0.03; // and a time line every two hours, some 120 pixels apart
        o.TimeBowPx = 4;
        const SyntheticChart chart = RenderSyntheticChart(o);
        const size_t n = chart.ValueLines.size();
        State = PlaneCalibratedOnRows(chart, {5, n / 2, n - 6});
        TChartState& s = State;
        s.BackColor = o.PaperColor;
        s.GridColor = o.GridColor;
        s.TraceColor = o.InkColor;
        // On a raster of its own, as a loaded scan is.
        s.BareImage.Assign(FastRasterCopy(chart.Image));
        // The arcs of the left time line, the time step the print's.
        TChartState truth;
        ApplyTruthCalibration(chart, truth);
        Arc[0] = XCenter, Arc[1] = YCenter, Arc[2] = RadiusX, Arc[3] = RadiusY;
        s.MinutesPerPixel = truth.MinutesPerPixel;
        s.LeftTime = truth.LeftTime;
        s.SlantDX = truth.SlantDX, s.SlantDY = truth.SlantDY, s.SlantX0 = truth.SlantX0;
        s.SpanMinutes = chart.SpanMinutes;
        s.IntervalMinutes = o.TimeLineStepMinutes;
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
    scene.SetArc();
    for (auto _ : state) {
        TChartState s = scene.State;
        FindPrintForValues(s, ctBarogram);
        FindPrintForTimes(s, ctBarogram);
        if (!s.ReadAgainstPrint || !s.PrintedLines || !s.PrintedTimes)
            state.SkipWithError("the print was not found");
        else {
            state.counters["lines"] = double(s.PrintedLines->Lines.size());
            state.counters["step"] = s.PrintedLines->ValueStep;
            state.counters["coverage"] = PrintedLinesCoverage(s, *s.PrintedLines);
            state.counters["time_lines"] = double(s.PrintedTimes->Lines.size());
        }
        benchmark::DoNotOptimize(s.PrintedLines.get());
    }
}
BENCHMARK(BM_FindPrintedGrid_12000x5000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The time lines alone, the value lines' reading taken as found.
void BM_FindPrintedTimeLines_12000x5000(benchmark::State& state)
{
    PrintScene& scene = Scene();
    scene.SetArc();
    TChartState read = scene.State;
    read.ReadAgainstPrint = true;
    for (auto _ : state) {
        TChartState s = read;
        FindPrintForTimes(s, ctBarogram);
        if (!s.PrintedTimes)
            state.SkipWithError("the time lines were not found");
        else {
            state.counters["time_lines"] = double(s.PrintedTimes->Lines.size());
            state.counters["coverage"] = PrintedTimeLinesCoverage(s, *s.PrintedTimes);
        }
        benchmark::DoNotOptimize(s.PrintedTimes.get());
    }
}
BENCHMARK(BM_FindPrintedTimeLines_12000x5000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The value step counted in the print, alone.
void BM_InferValueStep_12000x5000(benchmark::State& state)
{
    PrintScene& scene = Scene();
    const TChartState& s = scene.State;
    const TraceRaster raster = TraceRaster::Of(&s.BareImage.Image());
    for (auto _ : state) {
        const double step = InferValueStep(s, raster, s.BackColor, s.GridColor, s.TraceColor);
        if (std::fabs(step - 0.5) > 1e-9) state.SkipWithError("the step was miscounted");
        benchmark::DoNotOptimize(step);
    }
}
BENCHMARK(BM_InferValueStep_12000x5000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The value lines alone, the step known, on one thread and on two.
void BM_FindPrintedValueLines_12000x5000(benchmark::State& state)
{
    PrintScene& scene = Scene();
    const TChartState& s = scene.State;
    const TraceRaster raster = TraceRaster::Of(&s.BareImage.Image());
    for (auto _ : state) {
        const PrintedValueLines lines = FindPrintedValueLines(s, ctBarogram, raster, s.BackColor, s.GridColor,
                                                              s.TraceColor, 0.5, int(state.range(0)));
        state.counters["lines"] = double(lines.Lines.size());
        benchmark::DoNotOptimize(lines.Lines.data());
    }
}
BENCHMARK(BM_FindPrintedValueLines_12000x5000)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

} // namespace
