// Redisplay with every overlay and a quarter turn, each against one plain copy of the raster.
#include "BenchSupport.h"
#include "calibration/TimeArc.h"
#include "display/Overlays.h"
#include "platform/Widgets.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// The large chart with a week of calibration, a 700-point series and a 5,000-vertex hand trace.
struct DisplayScene {
    QImage Bare;
    TChartState State;
    OverlayControls Controls;

    DisplayScene()
    {
        SyntheticChart chart = RenderSyntheticChart(LargeBarogramOptions());
        Bare = std::move(chart.Image);
        TChartState& s = State;
        XCenter = chart.XCenter;
        YCenter = chart.YCenter;
        RadiusX = chart.RadiusX;
        RadiusY = chart.RadiusY;
        s.LeftTime = chart.LeftTime;
        s.RightTime = chart.RightTime;
        s.SpanMinutes = chart.SpanMinutes;
        s.PixelsPerMinute = chart.PixelsPerMinute;
        s.MinutesPerPixel = 1.0 / chart.PixelsPerMinute;
        s.SpanPixels = chart.SpanMinutes * chart.PixelsPerMinute;
        s.IntervalMinutes = 15;

        // 12 rows between the top and bottom value lines, on the left and right time lines.
        const double top = chart.ValueLines.front().Left.y(), bottom = chart.ValueLines.back().Left.y();
        s.GridPointCount = 12;
        for (int i = 0; i < 12; ++i) {
            const double y = bottom + (top - bottom) * i / 11.0;
            const double dy = (y - chart.YCenter) / chart.RadiusY;
            const double x = chart.XCenter - chart.RadiusX * std::sqrt(std::max(0.0, 1 - dy * dy));
            s.GridLeftX.push_back(int(std::lround(x)));
            s.GridLeftY.push_back(int(std::lround(y)));
            s.GridRightX.push_back(int(std::lround(x + s.SpanPixels)));
            s.GridRightY.push_back(int(std::lround(y)));
        }
        s.SlantDX = float(s.SpanPixels);
        s.SlantDY = 0;

        const int w = Bare.width(), h = Bare.height();
        s.DataCount = 700;
        for (int i = 0; i < 700; ++i)
            s.DataPoints.push_back({100 + i * (w - 200) / 700, int(h / 2 + h / 4 * std::sin(i * 0.05))});
        s.HandCount = 5000;
        for (int i = 0; i < 5000; ++i)
            s.HandPoints.push_back({100 + i * (w - 200) / 5000, int(h / 2 + h / 5 * std::sin(i * 0.013))});

        Controls.MarkColor = clRed;
        Controls.LineColorKnown = true;
        Controls.LineColor = clLime;
        Controls.GridLineWidth = 1;
        Controls.ChartType = 0;
        Controls.ViewWidth = w;
    }
};

DisplayScene& Scene()
{
    static DisplayScene scene;
    return scene;
}

// The reference: one plain copy of the raster into a display of the same size.
void BM_PlainCopy_12000x5000(benchmark::State& state)
{
    const QImage& bare = Scene().Bare;
    QImage display = bare.copy();
    for (auto _ : state) {
        std::memcpy(display.bits(), bare.constBits(), size_t(bare.sizeInBytes()));
        benchmark::DoNotOptimize(display.bits());
    }
}
BENCHMARK(BM_PlainCopy_12000x5000)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// Through the image view, so that every figure reports its dirty rectangle as on screen.
void BM_RedisplayAllOverlays_12000x5000(benchmark::State& state)
{
    DisplayScene& scene = Scene();
    TImageView view;
    view.SetPicture(scene.Bare); // shared, as after loading: the first redisplay gives it its own raster
    RedisplayOverlays(view.GetCanvas(), scene.Bare, scene.State, scene.Controls); // the operator's second on
    for (auto _ : state) {
        if (RedisplayOverlays(view.GetCanvas(), scene.Bare, scene.State, scene.Controls) != RedisplayOutcome::Drawn)
            state.SkipWithError("redisplay refused");
        benchmark::DoNotOptimize(view.Picture().Image().constBits());
    }
    const TChartState& s = scene.State;
    state.counters["time_lines"] = std::floor((s.RightTime - s.LeftTime) * 1440.0 / s.IntervalMinutes) + 2;
}
BENCHMARK(BM_RedisplayAllOverlays_12000x5000)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// Where the time goes: the copy alone (0), then with one overlay on: hand trace (1), control
// points (2), series points (3), grid (4).
void BM_RedisplayOneOverlay_12000x5000(benchmark::State& state)
{
    DisplayScene& scene = Scene();
    OverlayControls c = scene.Controls;
    const auto which = state.range(0);
    c.ShowHandTrace = which == 1;
    c.ShowControlPoints = which == 2;
    c.ShowDataPoints = which == 3;
    c.GridVisible = which == 4;
    TImageView view;
    view.SetPicture(scene.Bare); // shared, as after loading: the first redisplay gives it its own raster
    for (auto _ : state) {
        RedisplayOverlays(view.GetCanvas(), scene.Bare, scene.State, c);
        benchmark::DoNotOptimize(view.Picture().Image().constBits());
    }
}
BENCHMARK(BM_RedisplayOneOverlay_12000x5000)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The first redisplay after loading or turning: the display gets its own raster.
void BM_FirstRedisplay_12000x5000(benchmark::State& state)
{
    DisplayScene& scene = Scene();
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<TImageView>();
        view->SetPicture(scene.Bare);
        state.ResumeTiming();
        RedisplayOverlays(view->GetCanvas(), scene.Bare, scene.State, scene.Controls);
        benchmark::DoNotOptimize(view->Picture().Image().constBits());
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstRedisplay_12000x5000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A copy into a fresh raster, page faults included: what any turn into a new raster pays.
void BM_FreshCopy_12000x5000(benchmark::State& state)
{
    const QImage& bare = Scene().Bare;
    for (auto _ : state) {
        QImage copy = bare.copy();
        benchmark::DoNotOptimize(copy.constBits());
    }
}
BENCHMARK(BM_FreshCopy_12000x5000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_QuarterTurn_12000x5000(benchmark::State& state)
{
    const QImage& bare = Scene().Bare;
    for (auto _ : state) {
        QImage turned = RotateRaster(bare, 90);
        benchmark::DoNotOptimize(turned.constBits());
    }
}
BENCHMARK(BM_QuarterTurn_12000x5000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
