// Undo of a re-traced stretch on the large chart with every overlay on, through the window's own
// handler and display, against BM_RedisplayAllOverlays_12000x5000; and what the history holds
// per action on a week's chart.
#include "BenchSupport.h"
#include "calibration/TimeArc.h"
#include "platform/FileWrite.h"
#include "shell/uVellum.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

class QuietDialogs : public DialogService {
public:
    QString Picture;
    int MessageDlg(const QString&, TMsgDlgType, TMsgDlgButtons) override { return mrNo; }
    std::optional<QString> OpenFileName(const QString&, const QString&, const QString&) override { return Picture; }
    std::optional<QString> SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
};

// The window with the large chart loaded, a week calibrated, a 700-point series, a 5,000-vertex
// hand trace and every overlay on, as BM_RedisplayAllOverlays_12000x5000 draws it.
struct WeekScene {
    QTemporaryDir Dir;
    QString WasCurrent = QDir::currentPath();
    QuietDialogs Dialogs;
    std::unique_ptr<TForm1> Form;

    WeekScene()
    {
        Dialogs.Picture = LargeBarogramJpegPath();
        QDir::setCurrent(Dir.path()); // the window writes its diagnostic file here
        Form = std::make_unique<TForm1>(&Dialogs);
        Form->LoadImgBtnClick();
        const SyntheticChart& chart = LargeBarogramTruth();
        TChartState& s = Form->State;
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
        const double top = chart.ValueLines.front().Left.y(), bottom = chart.ValueLines.back().Left.y();
        s.GridPointCount = 12;
        s.Rows.clear();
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
        const int w = s.SourceImage.width(), h = s.SourceImage.height();
        s.DataCount = 700;
        for (int i = 0; i < 700; ++i) {
            s.DataPoints.push_back({100 + i * (w - 200) / 700, int(h / 2 + h / 4 * std::sin(i * 0.05))});
            s.DataTimes.push_back(s.LeftTime + i * 15 * OneMinute);
            s.DataValues.push_back(float(1000 + i % 40));
        }
        s.HandCount = 5000;
        for (int i = 0; i < 5000; ++i)
            s.HandPoints.push_back({100 + i * (w - 200) / 5000, int(h / 2 + h / 5 * std::sin(i * 0.013))});
        Form->LineColorRG->SetItemIndex(1);
        Form->MarksColorRG->SetItemIndex(0);
        Form->ChartTypeRG->SetItemIndex(0);
        for (QAction* a : {Form->ShowHandTraceMI, Form->ShowControlPointsMI, Form->ShowDataPointsMI,
                           Form->GridOverlayVisibleMI})
            a->setChecked(true);
        Form->Redisplay();
    }
    ~WeekScene()
    {
        Form.reset();
        QDir::setCurrent(WasCurrent);
    }

    /// A stretch of 40 points traced again 30 pixels lower, the window showing it, as one step.
    void ReTraceStretch()
    {
        TChartSnapshot before = Form->TakeSnapshot();
        TChartState& s = Form->State;
        for (size_t i = 300; i < 340; ++i) s.DataPoints[i].Y += 30;
        Form->Redisplay();
        Form->History.Record(QStringLiteral("Re-Trace"), std::move(before), FilesWrittenCount());
        Form->UpdateUndoMenu();
    }
};

WeekScene& Scene()
{
    static std::unique_ptr<WeekScene> scene;
    if (!scene) {
        scene = std::make_unique<WeekScene>();
        ReleaseBeforeExit([] { scene.reset(); });
    }
    return *scene;
}

void BM_UndoRetrace_Week(benchmark::State& state)
{
    WeekScene& scene = Scene();
    TForm1& form = *scene.Form;
    form.History.Clear();
    scene.ReTraceStretch();
    for (auto _ : state) {
        form.UndoMIClick();
        benchmark::DoNotOptimize(form.Image1->Picture().Image().constBits());
        state.PauseTiming();
        if (form.History.CanUndo() || !form.History.CanRedo()) state.SkipWithError("the undo did not run");
        form.RedoMIClick();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UndoRetrace_Week)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// What 1,000 recorded actions on the week's chart hold, per action: a point moved each time.
// Arg: the hand trace's vertices (the display scene's 5,000, or none as after an automatic trace).
void BM_HistoryMemory_Week(benchmark::State& state)
{
    WeekScene& scene = Scene();
    TForm1& form = *scene.Form;
    const std::vector<TPoint> hand = form.State.HandPoints;
    form.State.HandPoints.resize(size_t(state.range(0)));
    form.State.HandCount = int(state.range(0));
    double perAction = 0;
    for (auto _ : state) {
        form.History.Clear();
        malloc_trim(0);
        const size_t before = mallinfo2().uordblks;
        for (int i = 0; i < 1000; ++i) {
            TChartSnapshot snapshot = form.TakeSnapshot();
            form.State.DataPoints[size_t(i % 700)].Y += 1;
            form.History.Record(QStringLiteral("Move Point"), std::move(snapshot), 0);
        }
        const size_t after = mallinfo2().uordblks;
        perAction = (double(after) - double(before)) / 1000.0;
        form.History.Clear();
    }
    form.State.HandPoints = hand;
    form.State.HandCount = int(hand.size());
    state.counters["bytes_per_action"] = perAction;
    state.counters["MB_per_1000"] = perAction * 1000 / 1e6;
}
BENCHMARK(BM_HistoryMemory_Week)->Arg(5000)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
