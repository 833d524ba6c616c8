// Redisplay with every overlay and a quarter turn, each against one plain copy of the raster.
#include "BenchSupport.h"
#include "calibration/TimeArc.h"
#include "display/Overlays.h"
#include "display/Rotation.h"
#include "platform/AreaAverage.h"
#include "platform/FastRaster.h"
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
            TCalibrationRow row;
            row.Left = TPoint{int(std::lround(x)), int(std::lround(y))};
            row.Right = TPoint{int(std::lround(x + s.SpanPixels)), int(std::lround(y))};
            row.LeftPicked = row.RightPicked = true;
            s.Rows.push_back(row);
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

// The whole chart shown zoomed out in a 1,000-pixel-wide image area, every overlay drawn on the
// display raster: what the view does after a redisplay marks the raster changed, i.e. every
// block averaged and the visible picture painted. The redisplay's own drawing into the 1:1
// raster is BM_RedisplayAllOverlays.
void BM_RedisplayZoomedOut_12000x5000(benchmark::State& state)
{
    DisplayScene& scene = Scene();
    TImageView view;
    view.SetPicture(scene.Bare);
    RedisplayOverlays(view.GetCanvas(), scene.Bare, scene.State, scene.Controls);
    int step = 0;
    while (ReducedSize(scene.Bare.size(), 1 << -step).width() > 1000) --step;
    view.SetZoomStep(step);
    QImage screen(view.size(), QImage::Format_RGB32);
    const QRect whole = view.Picture().Image().rect();
    for (auto _ : state) {
        view.GetCanvas().OnDirty(whole);
        view.render(&screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
    state.counters["view_width"] = view.width();
}
BENCHMARK(BM_RedisplayZoomedOut_12000x5000)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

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

// The turned chart as RotateImage leaves it: the display and the bare copy share one raster.
const QImage& TurnedBare()
{
    static const QImage turned = RotateRaster(Scene().Bare, 90);
    return turned;
}

// Arg 0 of the next three: the memory of the raster released just before is reused, as when the
// operator goes from chart to chart. Arg 1: that spare is handed back to the system first, so the
// raster is fresh memory (huge pages where the system offers them).

// The first redisplay after a load (range 1 = 0) or a turn (1): the display gets its own raster.
// After a turn the overlays are those of the unturned chart, partly outside the turned raster.
void BM_FirstRedisplay_12000x5000(benchmark::State& state)
{
    DisplayScene& scene = Scene();
    const bool fresh = state.range(0) == 1;
    const QImage& bare = state.range(1) == 1 ? TurnedBare() : scene.Bare;
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<TImageView>();
        view->SetPicture(bare);
        if (fresh) ReleaseSpareRaster();
        state.ResumeTiming();
        RedisplayOverlays(view->GetCanvas(), bare, scene.State, scene.Controls);
        benchmark::DoNotOptimize(view->Picture().Image().constBits());
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstRedisplay_12000x5000)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// The reference for the turn: a plain copy into a new raster from the allocator the turn uses.
void BM_FreshRaster_12000x5000(benchmark::State& state)
{
    const QImage& bare = Scene().Bare;
    const bool fresh = state.range(0) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        if (fresh) ReleaseSpareRaster();
        state.ResumeTiming();
        // memcpy on one thread: the copy the program makes may use two.
        QImage copy = NewFastRaster(bare.width(), bare.height());
        if (copy.bytesPerLine() != bare.bytesPerLine()) {
            state.SkipWithError("strides differ");
            break;
        }
        std::memcpy(copy.bits(), bare.constBits(), size_t(bare.sizeInBytes()));
        benchmark::DoNotOptimize(copy.constBits());
        state.PauseTiming();
        copy = QImage();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FreshRaster_12000x5000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_QuarterTurn_12000x5000(benchmark::State& state)
{
    const QImage& bare = Scene().Bare;
    const bool fresh = state.range(0) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        if (fresh) ReleaseSpareRaster();
        state.ResumeTiming();
        QImage turned = RotateRaster(bare, 90);
        benchmark::DoNotOptimize(turned.constBits());
        state.PauseTiming();
        turned = QImage();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_QuarterTurn_12000x5000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
