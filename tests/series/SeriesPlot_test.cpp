// The series plot: what it draws from a series, and in the window how it follows every change of
// the series and leads from a plotted point to the chart.
#include "FormActions.h"
#include "OnScreenCalibration.h"
#include "ScanReadyForm.h"
#include "calibration/ChartMapping.h"
#include "series/PointEditing.h"
#include "window/SeriesPlot.h"

#include <QAction>
#include <QDockWidget>
#include <QFrame>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

namespace {

const float kGap = std::nanf("");

SeriesPoint At(int minutes, float value, PointSource source = PointSource::AutoTrace)
{
    SeriesPoint p;
    p.Time = EncodeDateTime(2019, 3, 5, 0, 0) + minutes * OneMinute;
    p.Value = value;
    p.Pixel = TPoint{minutes, 100};
    p.Source = source;
    return p;
}

TEST(SeriesPlot, StepRainIsTheRiseOfEachStepAndAGapOrAFallIsNone)
{
    TSeriesPlot plot;
    plot.resize(400, 200);
    plot.SetSeries({At(0, 1.0f), At(15, 1.5f), At(30, kGap), At(45, 2.0f), At(60, 2.75f), At(75, 0.5f), At(90, 0.75f)},
                   true, {});
    const std::vector<double>& rain = plot.StepRain();
    ASSERT_EQ(rain.size(), 7u);
    EXPECT_TRUE(std::isnan(rain[0])) << "nothing before the first step";
    EXPECT_DOUBLE_EQ(rain[1], 0.5);
    EXPECT_TRUE(std::isnan(rain[2]));
    EXPECT_TRUE(std::isnan(rain[3])) << "the step after a gap has no start";
    EXPECT_DOUBLE_EQ(rain[4], 0.75);
    EXPECT_DOUBLE_EQ(rain[5], 0.0) << "a fall (the pen set back) is no rain";
    EXPECT_DOUBLE_EQ(rain[6], 0.25);

    plot.SetSeries({At(0, 1.0f), At(15, 2.0f)}, false, {});
    EXPECT_TRUE(plot.StepRain().empty()) << "only a pluviogram has rain of each step";
}

TEST(SeriesPlot, PointsAreDrawnInTimeAndValueOrderAndAClickNamesTheNearest)
{
    TSeriesPlot plot;
    plot.resize(500, 240);
    plot.SetSeries({At(0, 1000.0f), At(15, 1004.0f), At(30, kGap), At(45, 1002.0f)}, false, {998.0f, 1010.0f});
    const auto p0 = plot.PointPosition(0), p1 = plot.PointPosition(1), p3 = plot.PointPosition(3);
    ASSERT_TRUE(p0 && p1 && p3);
    EXPECT_FALSE(plot.PointPosition(2)) << "a gap is not drawn";
    EXPECT_FALSE(plot.PointPosition(4));
    EXPECT_FALSE(plot.PointPosition(-1));
    EXPECT_LT(p0->x(), p1->x());
    EXPECT_LT(p1->x(), p3->x());
    EXPECT_GT(p0->y(), p3->y()) << "a higher value is drawn higher";
    EXPECT_GT(p3->y(), p1->y());
    // The calibration rows widen the value range: 1004 is not at the top.
    EXPECT_GT(p1->y(), 20);

    for (int i : {0, 1, 3}) {
        const QPointF q = *plot.PointPosition(i);
        EXPECT_EQ(plot.PointAt(q), i);
        EXPECT_EQ(plot.PointAt(q + QPointF(3, -3)), i) << "a click a little off the point";
    }
    EXPECT_EQ(plot.PointAt(QPointF(p0->x(), p0->y() - 40)), -1) << "far from every point";

    int chosen = -1;
    plot.OnPointChosen = [&](int i) { chosen = i; };
    QTest::mouseClick(&plot, Qt::LeftButton, {}, p3->toPoint());
    EXPECT_EQ(chosen, 3);
    EXPECT_EQ(plot.SelectedPoint(), 3);
}

// ---- in the window ----

bool SameValue(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class SeriesPlotFormTest : public ScanReadyFormTest {
protected:
    void ShowPlot()
    {
        form->SeriesPlotMI->trigger();
        ASSERT_TRUE(form->SeriesPlotMI->isChecked());
        ASSERT_TRUE(form->SeriesPlotDock->isVisible());
        form->SeriesPlot->resize(900, 260);
    }

    void Trace()
    {
        form->ScanBtn->click();
        const QPoint p = RoundedPoint(chart.TrueInkPoint(S().StartTime));
        ClickImage(*form, p.x(), p.y());
        ASSERT_GE(S().DataCount, 60);
    }

    void MovePoint(int i, TPoint to)
    {
        form->EditSinglePointMI->trigger();
        const TPoint p = S().DataPoints[size_t(i)];
        ClickImage(*form, p.X, p.Y);
        ClickImage(*form, to.X, to.Y);
    }

    void ReTrace(int first, int last)
    {
        form->EditMultiplePointsMI->trigger();
        const auto choose = [&](EditChoice item, QPoint p) {
            form->EditRG->Button(int(item))->click();
            ClickImage(*form, p.x(), p.y());
        };
        const auto point = [&](int i) {
            const TPoint p = S().DataPoints[size_t(i)];
            return QPoint(p.X, p.Y);
        };
        choose(EditChoice::FirstPoint, point(first));
        choose(EditChoice::LastPoint, point(last));
        choose(EditChoice::NewStart, RoundedPoint(chart.TrueInkPoint(S().DataTimes[size_t(first)] - 30 * OneMinute)));
        ASSERT_FALSE(S().EditMode);
    }

    /// The plot shows the series the state holds, point for point, and how each was obtained.
    /// `source` says how point i was obtained; nothing where either way is right.
    void ExpectPlotShowsTheSeries(const std::function<std::optional<PointSource>(int)>& source)
    {
        const TChartState& s = S();
        const std::vector<SeriesPoint>& shown = form->SeriesPlot->Points();
        ASSERT_EQ(int(shown.size()), s.DataCount);
        for (int i = 0; i < s.DataCount; ++i) {
            SCOPED_TRACE(i);
            const SeriesPoint& p = shown[size_t(i)];
            EXPECT_TRUE(SameValue(p.Value, s.DataValues[size_t(i)]));
            EXPECT_EQ(p.Pixel, s.DataPoints[size_t(i)]);
            EXPECT_NEAR(p.Time, s.StartTime + i * s.IntervalMinutes * OneMinute, 1e-7);
            if (const auto expected = source(i)) {
                EXPECT_EQ(int(p.Source), int(*expected));
            }
        }
    }
};

struct PlotCase {
    const char* Name;
    std::function<void(SeriesPlotFormTest&)> Change;
    std::function<std::optional<PointSource>(int)> Source;
};

class SeriesPlotFollows : public SeriesPlotFormTest, public ::testing::WithParamInterface<PlotCase> {
public:
    using SeriesPlotFormTest::ReTrace;
    TForm1& F() { return *form; }
    /// Point 10 moved 30 pixels up, then undone and redone as asked.
    void MoveTenth(bool undo = false, bool redo = false)
    {
        const TPoint p = S().DataPoints[10];
        MovePoint(10, TPoint{p.X, p.Y - 30});
        if (undo) form->UndoMI->trigger();
        if (redo) form->RedoMI->trigger();
    }
};

SeriesPlotFollows& Of(SeriesPlotFormTest& t)
{
    return static_cast<SeriesPlotFollows&>(t);
}

const auto kAuto = [](int) { return std::optional(PointSource::AutoTrace); };
const auto kTenthMoved = [](int i) { return std::optional(i == 10 ? PointSource::Moved : PointSource::AutoTrace); };

const PlotCase kPlotCases[] = {
    {"Trace", [](SeriesPlotFormTest&) {}, kAuto},
    {"MovePoint", [](SeriesPlotFormTest& t) { Of(t).MoveTenth(); }, kTenthMoved},
    // The follower stops at the last point's column, where that point may or may not be taken again.
    {"ReTrace", [](SeriesPlotFormTest& t) { Of(t).ReTrace(15, 18); },
     [](int i) -> std::optional<PointSource> {
         if (i == 18) return std::nullopt;
         return 15 <= i && i < 18 ? PointSource::Retraced : PointSource::AutoTrace;
     }},
    {"UndoOfAMove", [](SeriesPlotFormTest& t) { Of(t).MoveTenth(true); }, kAuto},
    {"RedoOfAMove", [](SeriesPlotFormTest& t) { Of(t).MoveTenth(true, true); }, kTenthMoved},
    {"UndoOfTheTrace", [](SeriesPlotFormTest& t) { Of(t).F().UndoMI->trigger(); }, kAuto},
};

TEST_P(SeriesPlotFollows, ThePlottedPointsAreTheSeriesAfterTheChange)
{
    ShowPlot();
    Trace();
    if (HasFatalFailure()) return;
    const int tracedCount = S().DataCount;
    GetParam().Change(*this);
    if (HasFatalFailure()) return;
    ExpectPlotShowsTheSeries(GetParam().Source);
    if (std::string(GetParam().Name) == "UndoOfTheTrace") {
        EXPECT_LT(S().DataCount, tracedCount);
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, SeriesPlotFollows, ::testing::ValuesIn(kPlotCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SeriesPlotFormTest, AHiddenPlotCatchesUpWhenShown)
{
    Trace();
    if (HasFatalFailure()) return;
    ShowPlot();
    ExpectPlotShowsTheSeries(kAuto);
}

TEST_F(SeriesPlotFormTest, AClickOnAPlotPointScrollsTheImageToItAndTheNextMoveTakesIt)
{
    ShowPlot();
    Trace();
    if (HasFatalFailure()) return;
    // Zoomed in, the chart is far wider than the image area: the point is off screen at first.
    for (int k = 0; k < 3; ++k) form->ZoomInMI->trigger();
    ASSERT_EQ(form->Image1->ZoomStep(), 3);
    form->ScrollBox1->horizontalScrollBar()->setValue(0);
    form->ScrollBox1->verticalScrollBar()->setValue(0);
    const int i = S().DataCount - 5;
    const TPoint p = S().DataPoints[size_t(i)];
    const auto onScreen = [&] {
        const QPoint at =
            form->Image1->ToView(QPoint(p.X, p.Y)) + form->Image1->pos() -
            QPoint(form->ScrollBox1->horizontalScrollBar()->value(), form->ScrollBox1->verticalScrollBar()->value());
        return form->ScrollBox1->viewport()->rect().contains(at);
    };
    ASSERT_FALSE(onScreen());

    const auto q = form->SeriesPlot->PointPosition(i);
    ASSERT_TRUE(q);
    QTest::mouseClick(form->SeriesPlot, Qt::LeftButton, {}, q->toPoint());
    EXPECT_TRUE(onScreen());
    EXPECT_EQ(form->Image1->Mark(), QPoint(p.X, p.Y));
    EXPECT_EQ(form->SeriesPlot->SelectedPoint(), i);
    EXPECT_FALSE(S().MovePoint) << "choosing a point on the plot moves nothing by itself";

    const TPoint to{p.X, p.Y - 25};
    form->EditSinglePointMI->trigger();
    EXPECT_EQ(S().MovePointStage, 2) << "the plot's point is already chosen";
    EXPECT_EQ(S().SelectedIdx, i);
    ClickImage(*form, to.X, to.Y);
    EXPECT_EQ(S().DataPoints[size_t(i)], to);
    EXPECT_EQ(form->SeriesPlot->Points()[size_t(i)].Pixel, to);
    EXPECT_EQ(int(form->SeriesPlot->Points()[size_t(i)].Source), int(PointSource::Moved));
}

TEST_F(SeriesPlotFormTest, APlotPointAnswersAMoveWaitingForItsPoint)
{
    ShowPlot();
    Trace();
    if (HasFatalFailure()) return;
    form->EditSinglePointMI->trigger();
    ASSERT_EQ(S().MovePointStage, 1);
    const int i = 20;
    QTest::mouseClick(form->SeriesPlot, Qt::LeftButton, {}, form->SeriesPlot->PointPosition(i)->toPoint());
    EXPECT_EQ(S().MovePointStage, 2);
    EXPECT_EQ(S().SelectedIdx, i);
}

TEST_F(SeriesPlotFormTest, ThePointerOverTheImageMarksItsTimeOnThePlot)
{
    ShowPlot();
    Trace();
    if (HasFatalFailure()) return;
    const TPoint p = S().DataPoints[30];
    form->Image1MouseMove(p.X, p.Y);
    const auto t = TimeOfPixel(S(), form->ChartTypeRG->ItemIndex(), p.X, p.Y);
    ASSERT_TRUE(t);
    ASSERT_TRUE(form->SeriesPlot->MarkedTime());
    EXPECT_DOUBLE_EQ(*form->SeriesPlot->MarkedTime(), *t);
    // The sample's own time, to the few minutes a follower's step may be off.
    EXPECT_NEAR(*t, S().DataTimes[30], 5 * OneMinute);
}

TEST_F(SeriesPlotFormTest, TheMenuItemHidesAndShowsThePanelAndClosingItClearsTheMark)
{
    EXPECT_FALSE(form->SeriesPlotMI->isChecked());
    EXPECT_FALSE(form->SeriesPlotDock->isVisible());
    EXPECT_EQ(form->SeriesPlotMI->text(), QStringLiteral("Series Plot"));
    EXPECT_EQ(form->SeriesPlot->accessibleName(), QStringLiteral("Series Plot"));
    EXPECT_FALSE(form->SeriesPlotMI->shortcut().isEmpty());
    ShowPlot();
    form->SeriesPlotMIClick();
    EXPECT_FALSE(form->SeriesPlotDock->isVisible());
    EXPECT_FALSE(form->SeriesPlotMI->isChecked());
    ShowPlot();
    form->SeriesPlotDock->close();
    EXPECT_FALSE(form->SeriesPlotMI->isChecked());
}

} // namespace
