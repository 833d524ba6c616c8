// What the display shows once an operation is over: no rubber band left behind by a hand trace
// or a vertex move, time lines of the grid overlay no closer than 8 pixels on a weekly chart, and
// the residuals window beside the chart rather than over it.
#include "FormActions.h"
#include "FormFixture.h"
#include "SolvedChart.h"
#include "window/ResidualsPanel.h"

#include <QAction>
#include <QScrollArea>
#include <QTimer>

#include <string>
#include <vector>

namespace {

class DisplayLeftoversTest : public FormTest {
protected:
    void Load()
    {
        LoadImage(WriteImage(TestPicture(900, 300), QStringLiteral("chart.png")));
        ASSERT_TRUE(S().ImageLoaded);
        form->LineColorRG->SetItemIndex(2);
        form->LineColorRGClick();
        // The basic-data file the calibration solve would have written.
        QFile f(Path(QStringLiteral("chart.pngWXD")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("setup\n");
    }
    QImage Display() { return form->Image1->Picture().Image().copy(); }

    // The pointer wanders over the chart drawing rubber bands, then the click lands while the
    // pointer's last move is still catching up with the display, as it does on a busy machine.
    void ClickAfterWandering(TPoint p)
    {
        for (const TPoint w : {TPoint{p.X + 40, p.Y - 30}, TPoint{p.X - 25, p.Y + 20}, TPoint{p.X + 1, p.Y + 2}})
            form->Image1MouseMove(w.X, w.Y);
        QTimer::singleShot(0, form.get(), [this, p] {
            form->Image1MouseDown(p.X, p.Y, Qt::NoModifier);
            form->Image1Click();
        });
        form->Image1MouseMove(p.X, p.Y);
    }

    // The bare image with the trace's segments as the clicks draw them.
    QImage BareWithSegments(const std::vector<TPoint>& vertices)
    {
        TBitmap expected;
        expected.Assign(S().BareImage.Image());
        Canvas& c = expected.GetCanvas();
        c.Pen = TPen{S().ColorTable[2].ToColor(), 3, TPenMode::pmCopy};
        for (size_t i = 1; i < vertices.size(); ++i) {
            c.MoveTo(vertices[i - 1].X, vertices[i - 1].Y);
            c.LineTo(vertices[i].X, vertices[i].Y);
        }
        return expected.Image();
    }

    static int DifferentPixels(const QImage& a, const QImage& b)
    {
        if (a.size() != b.size()) return -1;
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) n += (a.pixel(x, y) | 0xFF000000u) != (b.pixel(x, y) | 0xFF000000u);
        return n;
    }
};

const std::vector<TPoint> kVertices = {{100, 150}, {220, 90}, {330, 200}, {470, 120}, {600, 160}};

enum class Ending { EndTraceButton, ClickOnLastVertex, Cancel };

class HandTraceEndingTest : public DisplayLeftoversTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(HandTraceEndingTest, LeavesNoRubberBand)
{
    const Ending how = GetParam();
    Load();
    if (HasFatalFailure()) return;
    form->TraceByHandMI->trigger();
    ASSERT_TRUE(S().HandTracing);
    ClickImage(*form, kVertices[0].X, kVertices[0].Y);
    for (size_t i = 1; i < kVertices.size(); ++i) ClickAfterWandering(kVertices[i]);
    ASSERT_EQ(S().HandCount, int(kVertices.size()));
    form->Image1MouseMove(700, 40); // the pointer leaves for the buttons
    switch (how) {
    case Ending::EndTraceButton:
        form->EndTraceBtn->click();
        break;
    case Ending::ClickOnLastVertex:
        ClickImage(*form, kVertices.back().X, kVertices.back().Y);
        break;
    case Ending::Cancel:
        dialogs->ExpectMessage(QStringLiteral("Cancel Hand Trace?"), mrYes);
        form->CancelTraceBtn->click();
        break;
    }
    ASSERT_TRUE(dialogs->Done());
    ASSERT_FALSE(S().HandTracing);
    const QImage shown = Display();
    if (how == Ending::Cancel) {
        form->Redisplay();
        EXPECT_EQ(DifferentPixels(shown, Display()), 0) << "against a redisplay";
    } else {
        EXPECT_EQ(DifferentPixels(shown, BareWithSegments(kVertices)), 0) << "against the bare image and the trace";
    }
    // The pointer goes on moving over the chart: nothing is drawn any more.
    form->Image1MouseMove(300, 100);
    EXPECT_EQ(DifferentPixels(shown, Display()), 0);
}

INSTANTIATE_TEST_SUITE_P(Endings, HandTraceEndingTest,
                         ::testing::Values(Ending::EndTraceButton, Ending::ClickOnLastVertex, Ending::Cancel),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                             switch (info.param) {
                             case Ending::EndTraceButton:
                                 return std::string("EndTraceButton");
                             case Ending::ClickOnLastVertex:
                                 return std::string("ClickOnLastVertex");
                             default:
                                 return std::string("Cancel");
                             }
                         });

TEST_F(DisplayLeftoversTest, VertexMoveLeavesNoRubberBand)
{
    Load();
    form->TraceByHandMI->trigger();
    for (const TPoint p : kVertices) ClickImage(*form, p.X, p.Y);
    form->EndTraceBtn->click();
    ASSERT_FALSE(S().HandTracing);

    form->EditHandTracePointMI->trigger();
    ASSERT_TRUE(S().HandPointEdit);
    ClickAfterWandering(kVertices[2]); // selects the middle vertex
    ASSERT_EQ(S().SelectedIdx, 2);
    ClickAfterWandering(TPoint{340, 240}); // and places it lower
    ASSERT_FALSE(S().HandPointEdit);
    EXPECT_EQ(S().HandPoints[2], (TPoint{340, 240}));
    const QImage shown = Display();
    form->Image1MouseMove(500, 60);
    form->Redisplay();
    EXPECT_EQ(DifferentPixels(shown, Display()), 0) << "against a redisplay";
}

// A week at 1,600 pixels is 6.3 minutes a pixel: quarter-hour time lines would be 2.4 pixels
// apart. Every fourth is drawn.
TEST_F(DisplayLeftoversTest, WeeklyGridOverlayKeepsTimeLinesEightPixelsApart)
{
    const SyntheticChart chart = RenderSolvableChart(SyntheticChartType::Barogram);
    ASSERT_NO_FATAL_FAILURE(SolveInWindow(*form, *dialogs, chart, Path(QStringLiteral("week.png")),
                                          CalibrationOf(chart, {0, 3, 5, 7, 10})));
    ASSERT_EQ(S().IntervalMinutes, 15);
    form->ShowControlPointsMI->setChecked(false);
    form->Redisplay();
    const QImage shown = Display();
    const QRgb mark = qRgb(255, 0, 0);
    // A row halfway between two value lines, left of where the chart's own lines start to crowd
    // the arcs together at their ends.
    const int y = int((chart.ValueLines[4].Left.y() + chart.ValueLines[5].Left.y()) / 2);
    std::vector<int> starts;
    bool inside = false;
    for (int x = 0; x < shown.width(); ++x) {
        const bool red = (shown.pixel(x, y) | 0xFF000000u) == mark;
        if (red && !inside) starts.push_back(x);
        inside = red;
    }
    ASSERT_GE(starts.size(), 100u) << "time lines are drawn";
    int closest = 1 << 30;
    for (size_t i = 1; i < starts.size(); ++i) closest = std::min(closest, starts[i] - starts[i - 1]);
    EXPECT_GE(closest, 8);
    // Every value row is still drawn along its whole length.
    for (int i = 0; i < S().GridPointCount; ++i) {
        const int x = (S().Rows[size_t(i)].Left.X + S().Rows[size_t(i)].Right.X) / 2;
        const int ry = (S().Rows[size_t(i)].Left.Y + S().Rows[size_t(i)].Right.Y) / 2;
        bool onRow = false;
        for (int d = -1; d <= 1; ++d) onRow = onRow || (shown.pixel(x, ry + d) | 0xFF000000u) == mark;
        EXPECT_TRUE(onRow) << "row " << i;
    }
}

// Opened before the picks or after them, the residuals window never lies over the image or the
// calibration grid.
TEST_F(DisplayLeftoversTest, ResidualsWindowOpensClearOfImageAndGrid)
{
    form->ShowResidualsMI->trigger();
    ASSERT_TRUE(form->ResidualsPanel && form->ResidualsPanel->isVisible());
    const auto global = [](const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
    const QRect panel = form->ResidualsPanel->frameGeometry();
    EXPECT_FALSE(panel.intersects(global(form->ScrollBox1))) << "over the image";
    EXPECT_FALSE(panel.intersects(global(form->StringGrid1))) << "over the calibration grid";
    EXPECT_GT(panel.width() * panel.height(), 0);
}

TEST(ResidualsPanelPlace, BesideTheWindowOrClearOfImageAndGrid)
{
    const QRect window(100, 50, 1170, 730);
    const QRect image(183, 106, 989, 336), grid(892, 448, 272, 296);
    const QSize size(720, 400);
    const struct {
        const char* Name;
        QRect Screen;
        QRect Expected; // empty: anywhere clear of image and grid, on the screen
    } cases[] = {
        {"room on the right", QRect(0, 0, 2560, 1440), QRect(QPoint(1274, 50), size)},
        {"room on the left only", QRect(-900, 0, 2170, 1440), QRect(QPoint(-624, 50), size)},
        {"no room beside it", QRect(0, 0, 1366, 768), QRect()},
        {"a small screen", QRect(0, 0, 1280, 720), QRect()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QRect r = ResidualsPanelPlace(window, {image, grid}, c.Screen, size);
        if (!c.Expected.isEmpty()) {
            EXPECT_EQ(r, c.Expected);
            continue;
        }
        EXPECT_TRUE(c.Screen.contains(r));
        EXPECT_FALSE(r.intersects(image));
        EXPECT_FALSE(r.intersects(grid));
        EXPECT_GE(r.width(), 300);
        EXPECT_GE(r.height(), 150);
    }
}

} // namespace
