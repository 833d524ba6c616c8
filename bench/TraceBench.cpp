// A full-width automatic trace of the large chart (the whole inked stretch, 11,000-odd columns) through the follower
// the window runs: the display raster read in place, the traced line drawn on it with only its few pixels repainted
// (the view sits in a scroll box, as in the window), both log files written, and one turn of
// the event loop per step. Budget: at most half of BM_DecodeJpeg_12000x5000 in the same run.
#include "ArcGlobalsGuard.h"
#include "BenchSupport.h"
#include "TruthCalibration.h"
#include "platform/Widgets.h"
#include "state/ChartState.h"
#include "trace/FollowLine.h"
#include "trace/FollowState.h"
#include "trace/InkReference.h"
#include "trace/PrintedValueLines.h"
#include "trace/TraceHost.h"

#include <QApplication>
#include <QFile>
#include <QImageReader>
#include <QScrollArea>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

class BenchTraceHost : public TraceHost {
public:
    BenchTraceHost(TImageView& view, QFile& dummy) : view_(view), dummy_(dummy) {}
    Canvas& Display() override { return view_.GetCanvas(); }
    void SetProgress(int percent) override { progress_ = percent; }
    void ShowColumn(int x) override { column_ = x; }
    void ProcessEvents() override { QApplication::processEvents(); }
    void Diagnostic(const std::string& line) override
    {
        // As the window writes "DummyFile.txt": a line, flushed.
        dummy_.write(line.data(), qint64(line.size()));
        dummy_.write("\n", 1);
        dummy_.flush();
    }
    void TraceCancelled() override {}
    void TraceLost() override { lost = true; }
    void TraceFinished() override { finished = true; }

    bool lost = false, finished = false;

private:
    TImageView& view_;
    QFile& dummy_;
    int progress_ = 0, column_ = 0;
};

// Traces the large chart from 50 minutes before its left time line to its end through the
// follower the window runs, each repetition on a fresh copy of the scan: the line drawn by the
// last trace lies over the ink and would read as grid where the next one passes it again.
// `s` ends as the last trace left it.
struct TraceRun {
    bool ok = false;
    int calls = 0; // follower calls of the last trace
    int endX = 0;  // the column the last trace ended at
};
TraceRun TraceLargeChart(benchmark::State& state, const QString& path, const SyntheticChart& truth, int chartType,
                         TChartState& s, bool againstPrint = false)
{
    QScrollArea box;
    box.resize(989, 336);
    auto* view = new TImageView();
    QImage scan;
    {
        QImageReader reader(path);
        scan = reader.read().convertToFormat(QImage::Format_RGB32);
        if (scan.isNull()) {
            state.SkipWithError(qPrintable(reader.errorString()));
            return {};
        }
    }
    box.setWidget(view);
    box.show();
    QApplication::processEvents();

    QTemporaryDir dir;
    QFile dummy(dir.filePath(QStringLiteral("DummyFile.txt")));
    if (!dir.isValid() || !dummy.open(QIODevice::WriteOnly)) {
        state.SkipWithError("cannot write the diagnostic file");
        return {};
    }

    // The time arcs of curved charts are globals of the calibration.
    const ArcGlobalsGuard arcGuard;
    s = TChartState();
    ApplyTruthCalibration(truth, s);
    // The ink runs from an hour before the left time line to an hour after the right one: the
    // trace covers nearly all of it and ends by time just before it runs out.
    s.StartTime = truth.LeftTime - 50 * OneMinute;
    s.EndTime = truth.RightTime + 50 * OneMinute;
    s.IntervalMinutes = 15;
    // The calibration rows: what the trace's search for the printed lines starts from.
    AddTruthRows(truth, {0, 3, 5, 7, 10}, s);
    if (againstPrint) {
        // As after a solve: the printed value lines found in the bare scan, and the chart read against them.
        s.BackColor = truth.Options.PaperColor;
        s.GridColor = truth.Options.GridColor;
        s.TraceColor = truth.Options.InkColor;
        s.BareImage.Assign(scan);
        FindPrintForValues(s, chartType);
        if (!s.ReadAgainstPrint || !s.PrintedLines) {
            state.SkipWithError("the printed value lines were not found");
            return {};
        }
    }
    const QPointF start = truth.TrueInkPoint(s.StartTime);
    const int startX = int(std::lrint(start.x())), startY = int(std::lrint(start.y()));

    TraceRun run;
    for (auto _ : state) {
        state.PauseTiming();
        view->SetPicture(scan.copy());
        QApplication::processEvents();
        state.ResumeTiming();
        TFollowState f;
        QString error;
        if (!f.Log.Open(dir.filePath(QStringLiteral("Distances.csv")), error)) {
            state.SkipWithError(qPrintable(error));
            run.ok = false;
            break;
        }
        dummy.resize(0);
        BenchTraceHost host(*view, dummy);
        s.StartX = startX;
        s.EndX = view->Picture().Width() - 1;
        s.SearchY = startY;
        s.NextTime = s.StartTime + s.IntervalMinutes * OneMinute;
        s.DataCount = 1;
        s.DataPoints.assign(1, TPoint{startX, startY});
        s.DataTimes.assign(1, s.StartTime);
        s.DataValues.assign(1, 0.0f);
        s.SiphonOffset = 0;
        s.SiphonFalls.clear();
        s.FirstPass = true;
        s.FollowMode = 1;
        s.ScanCancel = false;
        f.TraceColor = RGBToColor(0, 0, 255);
        f.BackColor = truth.Options.PaperColor;
        f.GridColor = truth.Options.GridColor;
        f.MarkColor = RGBToColor(255, 0, 0);
        f.ChartType = chartType;
        f.Pluviogram = chartType == 3;
        f.NamedLineColor = true;
        f.X = startX;
        f.Direction = -1;
        PrepareInkAndGrid(f, s, chartType, view->GetCanvas(), startX, startY);
        run.calls = FollowLine(f, s, host);
        run.endX = f.X;
        run.ok = true;
        f.Log.Close();
        if (!host.finished) {
            const TPoint last = s.DataPoints.back();
            const std::string why = "the trace ended at " + std::to_string(last.X) + "," + std::to_string(last.Y) +
                                    " of " + std::to_string(s.EndX) + (host.lost ? " (lost)" : "") + ", from " +
                                    std::to_string(startX) + "," + std::to_string(startY);
            state.SkipWithError(why.c_str());
            run.ok = false;
            break;
        }
        benchmark::DoNotOptimize(s.DataCount);
    }
    return run;
}

// The column follower across the barogram.
void BM_TraceFullWidth_12000x5000(benchmark::State& state)
{
    TChartState s;
    const TraceRun run = TraceLargeChart(state, LargeBarogramJpegPath(), LargeBarogramTruth(), 0, s);
    if (!run.ok) return;
    state.counters["steps"] = run.endX - s.StartX;
    state.counters["samples"] = s.DataCount;
}
BENCHMARK(BM_TraceFullWidth_12000x5000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same trace with the chart read against its printed value lines: every sample's value
// read between the two found lines on either side of it. Budget: at most half of
// BM_DecodeJpeg_12000x5000 in the same run, as the trace read from the calibration.
void BM_TraceFullWidthAgainstPrint_12000x5000(benchmark::State& state)
{
    TChartState s;
    const TraceRun run = TraceLargeChart(state, LargeBarogramJpegPath(), LargeBarogramTruth(), 0, s, true);
    if (!run.ok) return;
    state.counters["steps"] = run.endX - s.StartX;
    state.counters["samples"] = s.DataCount;
    state.counters["lines"] = s.PrintedLines ? double(s.PrintedLines->Lines.size()) : 0;
}
BENCHMARK(BM_TraceFullWidthAgainstPrint_12000x5000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A week of rain on the large chart: the column follower on the dry spells and light rain, the
// row follower up the showers and down the three siphon drops, the total carried on over each.
// Budget: at most half of BM_DecodeJpeg_Pluviogram_12000x5000 in the same run.
void BM_TracePluviogram_12000x5000(benchmark::State& state)
{
    const SyntheticChart& truth = LargePluviogramTruth();
    TChartState s;
    const TraceRun run = TraceLargeChart(state, LargePluviogramJpegPath(), truth, 3, s);
    if (!run.ok) return;
    // How well the large chart was read: the worst sample against the rain drawn.
    double worst = 0;
    for (int i = 1; i < s.DataCount; ++i)
        worst = std::max(worst, std::fabs(s.DataValues[size_t(i)] - truth.TrueRainAt(s.DataTimes[size_t(i)])));
    // Both say whether the trace was right, not only how fast: 30 mm carried over the three drops.
    state.counters["worst_error_mm"] = worst;
    state.counters["carried_mm"] = s.SiphonOffset;
    state.counters["follower_calls"] = run.calls;
    state.counters["samples"] = s.DataCount;
}
BENCHMARK(BM_TracePluviogram_12000x5000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
