// Zoom of the image area: at every step from the whole chart to 8x and at every scroll edge a
// press records the raster pixel the screen shows under the pointer; the zoomed-out view is the
// mean of each block; Ctrl + wheel keeps the point under the pointer; the scroll bars reach
// every pixel.
#include "FormActions.h"
#include "OnScreenCalibration.h"
#include "PositionChartForm.h"
#include "PositionImage.h"
#include "platform/AreaAverage.h"

#include <QAction>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest/QTest>

#include <optional>

namespace {

class ZoomTest : public PositionChartFormTest {
protected:
    void SetUp() override
    {
        PositionChartFormTest::SetUp();
        const auto bound = form->Image1->OnMouseDown;
        form->Image1->OnMouseDown = [this, bound](int x, int y, Qt::KeyboardModifiers m) {
            pressed = QPoint(x, y);
            if (bound) bound(x, y, m);
        };
    }
    QScrollBar* H() { return form->ScrollBox1->horizontalScrollBar(); }
    QScrollBar* V() { return form->ScrollBox1->verticalScrollBar(); }
    QWidget* Viewport() { return form->ScrollBox1->viewport(); }

    // What the screen shows at a viewport point, and the pixel a real press there records.
    QRgb ShownAt(QPoint inViewport) { return Viewport()->grab(QRect(inViewport, QSize(1, 1))).toImage().pixel(0, 0); }
    QPoint PressAt(QPoint inViewport)
    {
        pressed.reset();
        const QPoint local = form->Image1->mapFrom(Viewport(), inViewport);
        QTest::mousePress(form->Image1, Qt::LeftButton, Qt::NoModifier, local);
        QTest::mouseRelease(form->Image1, Qt::LeftButton, Qt::NoModifier, local);
        EXPECT_TRUE(pressed.has_value());
        return pressed.value_or(QPoint(-1, -1));
    }
    // The mean colour of the `factor` block holding raster pixel p, as the view should show it.
    QRgb BlockMean(QPoint p, int factor)
    {
        const int x0 = p.x() / factor * factor, y0 = p.y() / factor * factor;
        long r = 0, g = 0, b = 0, n = 0;
        for (int y = y0; y < std::min(kHeight, y0 + factor); ++y)
            for (int x = x0; x < std::min(kWidth, x0 + factor); ++x) {
                const QRgb c = chart.pixel(x, y);
                r += qRed(c);
                g += qGreen(c);
                b += qBlue(c);
                ++n;
            }
        return qRgb(int((r + n / 2) / n), int((g + n / 2) / n), int((b + n / 2) / n));
    }

    std::optional<QPoint> pressed;
};

TEST_F(ZoomTest, ZoomItemsEnabledOnceLoadedAndFitShowsTheWholeChart)
{
    for (QAction* a : {form->ZoomInMI, form->ZoomOutMI, form->FitWholeChartMI}) EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    EXPECT_EQ(form->FitWholeChartMI->text(), QStringLiteral("Fit Whole Chart"));
    form->FitWholeChartMI->trigger();
    const int step = form->Image1->ZoomStep();
    EXPECT_LT(step, 0);
    // The whole chart fits, and one step nearer it would not.
    EXPECT_LE(form->Image1->width(), Viewport()->width());
    EXPECT_LE(form->Image1->height(), Viewport()->height());
    const QSize nearer = ReducedSize(QSize(kWidth, kHeight), 1 << (-step - 1));
    EXPECT_TRUE(nearer.width() > Viewport()->width() || nearer.height() > Viewport()->height());
    // Zoom Out stops at the whole chart, Zoom In at 8x.
    form->ZoomOutMI->trigger();
    EXPECT_EQ(form->Image1->ZoomStep(), step);
    for (int i = 0; i < 12; ++i) form->ZoomInMI->trigger();
    EXPECT_EQ(form->Image1->ZoomStep(), 3);
    EXPECT_EQ(form->Image1->width(), kWidth * 8);
}

class ZoomBeforeLoadTest : public FormTest {};

TEST_F(ZoomBeforeLoadTest, ZoomItemsDisabledBeforeAnyImage)
{
    for (QAction* a : {form->ZoomInMI, form->ZoomOutMI, form->FitWholeChartMI}) EXPECT_FALSE(a->isEnabled());
    form->ZoomAbout(2, QPoint(0, 0));
    EXPECT_EQ(form->Image1->ZoomStep(), 0);
}

TEST_F(ZoomTest, PressRecordsThePixelShownAtEveryZoomAndScrollEdge)
{
    form->FitWholeChartMI->trigger();
    const int fit = form->Image1->ZoomStep();
    for (int step = fit; step <= 3; ++step) {
        form->ZoomAbout(step, QPoint(0, 0));
        ASSERT_EQ(form->Image1->ZoomStep(), step);
        const QSize area = Viewport()->size();
        struct Edge {
            int h, v; // 0: start, 1: end of each bar
        };
        for (const Edge edge : {Edge{0, 0}, Edge{1, 0}, Edge{0, 1}, Edge{1, 1}}) {
            H()->setValue(edge.h ? H()->maximum() : H()->minimum());
            V()->setValue(edge.v ? V()->maximum() : V()->minimum());
            // Near each corner of the image area (inside the picture when it is smaller).
            const QPoint far(std::min(area.width(), form->Image1->x() + form->Image1->width() - H()->value()) - 2,
                             std::min(area.height(), form->Image1->height() - V()->value()) - 2);
            for (const QPoint at : {QPoint(form->Image1->x() + 1 - std::min(H()->value(), form->Image1->x()), 1), far}) {
                const QPoint got = PressAt(at);
                const QRgb shown = ShownAt(at);
                if (step >= 0) {
                    EXPECT_EQ(PositionOf(shown, chart), got) << "step " << step << " edge " << edge.h << edge.v;
                } else {
                    EXPECT_EQ(shown & 0xFFFFFF, BlockMean(got, 1 << -step) & 0xFFFFFF)
                        << "step " << step << " edge " << edge.h << edge.v << " at " << got.x() << "," << got.y();
                }
            }
        }
        // At the far ends the last column and row are on screen and can be pressed.
        H()->setValue(H()->maximum());
        V()->setValue(V()->maximum());
        const QPoint corner = form->Image1->mapTo(Viewport(), form->Image1->ToView(QPoint(kWidth - 1, kHeight - 1)));
        EXPECT_TRUE(Viewport()->rect().contains(corner)) << "step " << step;
        const QPoint last = PressAt(corner);
        const int f = step < 0 ? 1 << -step : 1;
        EXPECT_EQ(last.x() / f, (kWidth - 1) / f) << "step " << step;
        EXPECT_EQ(last.y() / f, (kHeight - 1) / f) << "step " << step;
    }
}

TEST_F(ZoomTest, CtrlWheelZoomsAboutThePointer)
{
    H()->setValue(700);
    V()->setValue(300);
    const QPoint at(400, 150);
    const QPoint before = PressAt(at);
    const auto wheel = [&](int notches) {
        QWheelEvent e(QPointF(at), Viewport()->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Viewport(), &e);
    };
    wheel(2);
    EXPECT_EQ(form->Image1->ZoomStep(), 2);
    EXPECT_EQ(PressAt(at), before);
    wheel(-3);
    EXPECT_EQ(form->Image1->ZoomStep(), -1);
    const QPoint out = PressAt(at);
    EXPECT_LE(std::abs(out.x() - before.x()), 1);
    EXPECT_LE(std::abs(out.y() - before.y()), 1);
}

TEST_F(ZoomTest, DrawingWhileZoomedOutShowsInTheReducedView)
{
    form->ZoomAbout(-2, QPoint(0, 0));
    H()->setValue(0);
    V()->setValue(0);
    const QPoint at = form->Image1->mapTo(Viewport(), form->Image1->ToView(QPoint(161, 121))); // block 160..163, 120..123
    const QRgb before = ShownAt(at);
    Canvas& c = form->Image1->GetCanvas();
    c.Brush.Color = clBlack;
    c.Brush.Style = TBrushStyle::bsSolid;
    c.Pen.Color = clBlack;
    c.Pen.Mode = TPenMode::pmCopy;
    c.Pen.Width = 1;
    c.Rectangle(160, 120, 164, 124);
    EXPECT_NE(ShownAt(at), before);
    EXPECT_EQ(ShownAt(at) & 0xFFFFFF, 0u);
    // The raster under the view is untouched by the zoom: still 1:1.
    EXPECT_EQ(form->Image1->Picture().Width(), kWidth);
}

class ZoomPickTest : public FormTest {};

TEST_F(ZoomPickTest, GridPickAtOneEighthSnapsAsAtFullSize)
{
    const SyntheticChart chart =
        RenderSyntheticChart(SyntheticChartOptions::ForType(SyntheticChartType::Barogram).ScaledTo(4000, 1400));
    OnScreenSetup setup;
    setup.ImagePath = Path(QStringLiteral("chart.png"));
    setup.LineColor = 0;
    setup.MarksColor = 3;
    setup.Start = chart.LeftTime + 60 * OneMinute;
    setup.End = chart.RightTime - 60 * OneMinute;
    CalibrateOnScreen(*form, *dialogs, chart, setup);
    if (HasFatalFailure()) return;
    // A row not picked yet, on the bare display (no crosses for the snap to find).
    const SyntheticValueLine& line = chart.ValueLines[1];
    TypeIntoCell(*form->StringGrid1, 1, 6, QString::number(line.Value));
    ASSERT_EQ(S().GridPointCount, 6);
    form->BareImgMI->trigger();
    const QPoint truth = RoundedPoint(line.Left);

    QPoint recorded(-1, -1);
    const auto bound = form->Image1->OnMouseDown;
    form->Image1->OnMouseDown = [&](int x, int y, Qt::KeyboardModifiers m) {
        recorded = QPoint(x, y);
        bound(x, y, m);
    };
    form->ZoomAbout(-3, QPoint(0, 0));
    ASSERT_EQ(form->Image1->ZoomStep(), -3);
    form->StringGrid1->SetCurrent(2, 6);
    form->StringGrid1Click();
    const QPoint local = form->Image1->ToView(truth);
    QTest::mousePress(form->Image1, Qt::LeftButton, Qt::NoModifier, local);
    QTest::mouseRelease(form->Image1, Qt::LeftButton, Qt::NoModifier, local);
    ASSERT_LE(std::abs(recorded.x() - truth.x()), 4);
    ASSERT_LE(std::abs(recorded.y() - truth.y()), 4);
    const QPoint eighth(S().Rows[5].Left.X, S().Rows[5].Left.Y);
    EXPECT_LE(std::abs(eighth.x() - truth.x()), 1);
    EXPECT_LE(std::abs(eighth.y() - truth.y()), 1);

    // The same pixel picked at full size, the display bare again, snaps to the same place.
    form->ZoomAbout(0, QPoint(0, 0));
    form->BareImgMI->trigger();
    form->StringGrid1->SetCurrent(2, 6);
    form->StringGrid1Click();
    ClickImage(*form, recorded.x(), recorded.y());
    EXPECT_EQ(QPoint(S().Rows[5].Left.X, S().Rows[5].Left.Y), eighth);
}

TEST(AreaAverageTest, EveryBlockIsTheRoundedMeanIncludingPartBlocks)
{
    const QImage src = PositionImage(37, 21);
    for (int factor : {1, 2, 4, 8, 16, 64}) {
        QImage out(ReducedSize(src.size(), factor), QImage::Format_RGB32);
        out.fill(Qt::magenta);
        AreaAverage(src, factor, out, out.rect());
        for (int by = 0; by < out.height(); ++by)
            for (int bx = 0; bx < out.width(); ++bx) {
                long sum[3] = {0, 0, 0}, n = 0;
                for (int y = by * factor; y < std::min(21, (by + 1) * factor); ++y)
                    for (int x = bx * factor; x < std::min(37, (bx + 1) * factor); ++x) {
                        const QRgb c = src.pixel(x, y);
                        sum[0] += qRed(c);
                        sum[1] += qGreen(c);
                        sum[2] += qBlue(c);
                        ++n;
                    }
                const QRgb want = qRgb(int((sum[0] + n / 2) / n), int((sum[1] + n / 2) / n), int((sum[2] + n / 2) / n));
                ASSERT_EQ(out.pixel(bx, by), want) << "factor " << factor << " block " << bx << "," << by;
            }
        // A part of the view made again on its own (as a changed rectangle is) agrees.
        QImage part(out.size(), QImage::Format_RGB32);
        part.fill(Qt::magenta);
        const QRect inner(1, 0, out.width() - 1, out.height());
        AreaAverage(src, factor, part, inner);
        EXPECT_EQ(part.copy(inner), out.copy(inner)) << "factor " << factor;
    }
}

TEST(AreaAverageTest, OnlyTheAskedAreaIsWrittenAndLargeRastersAgreeWithSmallOnes)
{
    // Large enough for two threads; a thin dark line stays visible at 1/16.
    QImage src(3000, 2000, QImage::Format_RGB32);
    src.fill(qRgb(250, 250, 240));
    for (int x = 0; x < 3000; ++x) src.setPixel(x, 1000, qRgb(20, 20, 120));
    QImage out(ReducedSize(src.size(), 16), QImage::Format_RGB32);
    out.fill(Qt::magenta);
    AreaAverage(src, 16, out, QRect(0, 0, 100, out.height()));
    EXPECT_EQ(out.pixel(150, 10), QColor(Qt::magenta).rgb());
    AreaAverage(src, 16, out, out.rect());
    const QRgb line = out.pixel(150, 1000 / 16), paper = out.pixel(150, 10);
    EXPECT_EQ(paper, qRgb(250, 250, 240));
    EXPECT_LT(qRed(line), qRed(paper) - 10) << "the line fades but shows";
    QImage part = src.copy(0, 992, 16, 16);
    QImage small(1, 1, QImage::Format_RGB32);
    AreaAverage(part, 16, small, small.rect());
    EXPECT_EQ(small.pixel(0, 0), line);
}

} // namespace
