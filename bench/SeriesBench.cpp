// The series from a week's hand trace on the large chart, drawing included, against one plain
// copy of the raster (BM_PlainCopy_12000x5000 in the same run).
#include "BenchSupport.h"
#include "calibration/TimeArc.h"
#include "display/Overlays.h"
#include "platform/Widgets.h"
#include "series/SeriesExtraction.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// The large barogram calibrated from its truth, with a 5,000-vertex trace along its ink.
struct SeriesScene {
    QImage Display;
    TChartState State;
    OverlayControls Controls;

    SeriesScene()
    {
        const SyntheticChart& chart = LargeBarogramTruth();
        Display = QImage(chart.UprightWidth(), chart.UprightHeight(), QImage::Format_RGB32);
        Display.fill(Qt::white);
        TChartState& s = State;
        XCenter = chart.XCenter;
        YCenter = chart.YCenter;
        RadiusX = chart.RadiusX;
        RadiusY = chart.RadiusY;
        s.LeftTime = chart.LeftTime;
        s.RightTime = chart.RightTime;
        s.StartTime = chart.LeftTime;
        s.EndTime = chart.RightTime; // a week at 15 minutes: 673 points
        s.SpanMinutes = chart.SpanMinutes;
        s.PixelsPerMinute = chart.PixelsPerMinute;
        s.MinutesPerPixel = 1.0 / chart.PixelsPerMinute;
        s.SpanPixels = chart.SpanMinutes * chart.PixelsPerMinute;
        s.SlantDX = float(s.SpanPixels);
        s.SlantDY = 0;
        s.ValueC0 = float(chart.ValueC0);
        s.ValueCX = float(chart.ValueCX);
        s.ValueCY = float(chart.ValueCY);
        s.IntervalMinutes = 15;
        constexpr int kVertices = 5000;
        const double span = chart.InkLastMinute - chart.InkFirstMinute;
        for (int i = 0; i < kVertices; ++i) {
            const QPointF p = chart.TrueInkPointAtMinute(chart.InkFirstMinute + span * i / (kVertices - 1));
            s.HandPoints.push_back({int(std::lround(p.x())), int(std::lround(p.y()))});
        }
        s.HandCount = kVertices;
        Controls.LineColorKnown = true;
        Controls.LineColor = clBlue;
    }
};

// What the "EndTrace" handler does once the file is written: the trace drawn thin, the series
// found with each point drawn as it comes and all drawn once more at the end, the trace again.
void BM_ComputeSeries_Week(benchmark::State& state)
{
    static SeriesScene scene;
    TImageView view;
    view.SetPicture(scene.Display);
    Canvas& display = view.GetCanvas();
    display.Pen.Color = clRed; // the first drawing gives the view its own raster, outside the timing
    display.MoveTo(0, 0);
    display.LineTo(1, 1);
    TChartState& s = scene.State;
    SeriesHooks hooks;
    hooks.PointAdded = [&](int i) { DrawDataPoint(display, s.DataPoints[size_t(i)]); };
    hooks.Completed = [&] { DrawDataPoints(display, s, clRed); };
    for (auto _ : state) {
        DrawHandTrace(display, s, scene.Controls, 1);
        SetDataPointPen(display, clRed);
        if (ExtractSeries(s, false, hooks) != SeriesOutcome::Complete) state.SkipWithError("series incomplete");
        DrawHandTrace(display, s, scene.Controls, 1);
        benchmark::DoNotOptimize(view.Picture().Image().constBits());
    }
    state.counters["points"] = s.DataCount;
}
BENCHMARK(BM_ComputeSeries_Week)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

} // namespace
