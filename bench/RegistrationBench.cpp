// The next chart of a sequence registered against the last and every pick proposed, on the large
// scan. Budget: at most BM_DecodeFloor_12000x5000 in the same run.
#include "BenchSupport.h"
#include "ChartSequence.h"
#include "calibration/ChartRegistration.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

struct SequenceScene {
    ScannedChart Previous, Next;
    std::vector<TCalibrationRow> Rows;

    SequenceScene()
    {
        ScanTake first;
        first.Margin = 0;
        Previous = ScanChart(LargeBarogramOptions(), first);
        // Shifted, turned and scaled by the scanner, on cream paper, another week's ink, a JPEG.
        ScanTake next = first;
        next.ShiftX = 150;
        next.ShiftY = -90;
        next.TurnDegrees = 0.8;
        next.Scale = 1.01;
        next.Paper = RGBToColor(236, 226, 196);
        next.Seed = 9;
        next.JpegQuality = 75;
        Next = ScanChart(LargeBarogramOptions(), next);
        // Eleven rows, both intersections each: every printed line.
        Rows = TruthPicks(Previous, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        Previous.Chart.Image = QImage();
        Next.Chart.Image = QImage();
    }
};

void BM_RegisterChart_12000x5000(benchmark::State& state)
{
    static const SequenceScene scene;
    for (auto _ : state) {
        const ChartRegistration reg = RegisterChart(scene.Previous.Image, scene.Rows, scene.Next.Image);
        if (!reg.Trusted || reg.Picks.size() != 2 * scene.Rows.size()) {
            state.SkipWithError(("not trusted: " + reg.Message.toStdString()).c_str());
            break;
        }
        benchmark::DoNotOptimize(reg.Picks.data());
    }
}
BENCHMARK(BM_RegisterChart_12000x5000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
