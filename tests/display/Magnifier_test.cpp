// The magnifier in the window: what its crosshair shows is what the click records, at every
// edge of the image and after scrolling; it shows while a placing click is armed and the View
// menu has it on.
#include "FormActions.h"
#include "FormFixture.h"
#include "PositionChartForm.h"
#include "PositionImage.h"
#include "display/MagnifierPatch.h"
#include "platform/MagnifierView.h"

#include <QApplication>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest/QTest>

namespace {

class MagnifierTest : public PositionChartFormTest {
protected:
    void SetUp() override
    {
        PositionChartFormTest::SetUp();
        if (HasFatalFailure()) return;
        // A value in row 1, so that its "Left" cell arms a pick.
        form->StringGrid1->SetCells(1, 1, QStringLiteral("1000"));
        form->StringGrid1->SetCurrent(1, 1);
        form->StringGrid1EditingDone();
        ASSERT_EQ(S().GridPointCount, 1);
    }

    TMagnifierView& Mag() { return *form->Magnifier; }
    QWidget* Area() { return form->ScrollBox1->viewport(); }

    void ArmLeftPick()
    {
        form->BareImgMIClick(); // the markers of earlier picks go: the display is the chart again
        form->StringGrid1->SetCurrent(2, 1);
        form->StringGrid1Click();
        ASSERT_TRUE(S().PickLeft);
        ASSERT_TRUE(S().GridCellSelected);
    }

    // The pointer onto raster pixel `p` (in view), as the window system delivers it: to
    // whichever widget is under that point of the window (ClickAt likewise).
    void MoveTo(QPoint p)
    {
        ASSERT_TRUE(Area()->rect().contains(form->Image1->mapTo(Area(), p))) << "pixel not in view";
        S().MouseX = S().MouseY = -1;
        QTest::mouseMove(form->windowHandle(), form->Image1->mapTo(form.get(), p));
        ASSERT_EQ(QPoint(S().MouseX, S().MouseY), p) << "the move did not reach the image";
    }

    void ClickAt(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, mods, form->Image1->mapTo(form.get(), p));
    }

    // Scrolls raster pixel `p` into view and moves the pointer onto it.
    void PointAt(QPoint p)
    {
        const QPoint inContents = form->Image1->mapTo(form->ScrollBox1->widget(), p);
        form->ScrollBox1->ensureVisible(inContents.x(), inContents.y(), 1, 1);
        QCoreApplication::processEvents();
        MoveTo(p);
    }

    // The raster pixel under the magnifier's crosshair, read off its picture on screen; the
    // whole crosshair cell shows that one pixel.
    QPoint Magnified()
    {
        QCoreApplication::processEvents();
        EXPECT_TRUE(Mag().isVisible());
        shot = Mag().grab().toImage();
        const QRect cell = Mag().CrosshairRect();
        const QRgb c = shot.pixel(cell.center());
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                EXPECT_EQ(shot.pixel(x, y), c) << "crosshair cell not one pixel at " << x << "," << y;
        return PositionOf(c, chart);
    }

    // The colour the magnifier shows for the patch pixel `d` away from the crosshair's.
    QRgb ShownAt(QPoint d) const
    {
        const QPoint at = form->Magnifier->CrosshairRect().center() + d * form->Magnifier->Zoom();
        return shot.pixel(at) | 0xFF000000u;
    }

    QImage shot;
};

// At each corner and side: the crosshair's pixel is the pixel the Ctrl-click records; beyond
// the edge the magnifier shows the off-raster checker, inside it the raster.
TEST_F(MagnifierTest, CrosshairPixelIsThePixelTheClickRecordsAtEveryEdge)
{
    struct Case {
        const char* Where;
        QPoint Pixel;
        QPoint Outward; // towards the edge(s) the pixel lies on
    } cases[] = {
        {"top-left", {0, 0}, {-1, -1}},
        {"top-right", {kWidth - 1, 0}, {1, -1}},
        {"bottom-left", {0, kHeight - 1}, {-1, 1}},
        {"bottom-right", {kWidth - 1, kHeight - 1}, {1, 1}},
        {"top", {kWidth / 2, 0}, {0, -1}},
        {"bottom", {kWidth / 2 + 7, kHeight - 1}, {0, 1}},
        {"left", {0, kHeight / 2}, {-1, 0}},
        {"right", {kWidth - 1, kHeight / 2 + 5}, {1, 0}},
    };
    const int r = Mag().Radius();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Where);
        ArmLeftPick();
        PointAt(c.Pixel);
        const QPoint shown = Magnified();
        EXPECT_EQ(shown, c.Pixel);
        EXPECT_EQ(ShownAt(c.Outward), OffRasterColor(r + c.Outward.x(), r + c.Outward.y()));
        EXPECT_EQ(PositionOf(ShownAt(-c.Outward), chart), c.Pixel - c.Outward);
        // The magnifier keeps clear of the pointer.
        EXPECT_FALSE(Mag().geometry().contains(form->Image1->mapTo(Area(), c.Pixel)));

        ClickAt(c.Pixel, Qt::ControlModifier);
        EXPECT_EQ(QPoint(S().Rows[0].Left.X, S().Rows[0].Left.Y), shown);
        EXPECT_FALSE(Mag().isVisible()) << "the pick is over";
    }
}

// Scrolled to the middle: the crosshair follows the pixel under the pointer, not the one at
// the same place in the view before.
TEST_F(MagnifierTest, CrosshairPixelIsTheRecordedPixelAfterScrolling)
{
    QScrollBar* h = form->ScrollBox1->horizontalScrollBar();
    QScrollBar* v = form->ScrollBox1->verticalScrollBar();
    ASSERT_GT(h->maximum(), 0);
    ASSERT_GT(v->maximum(), 0);
    for (double f : {0.5, 0.77}) {
        SCOPED_TRACE(f);
        ArmLeftPick();
        h->setValue(int(f * h->maximum()));
        v->setValue(int(f * v->maximum()));
        QCoreApplication::processEvents();
        const QPoint inView(int(Area()->width() * f / 2), int(Area()->height() * f));
        const QPoint pixel = form->Image1->mapFrom(Area(), inView);
        ASSERT_GT(h->value(), Area()->width() / 2) << "not scrolled";
        ASSERT_GT(v->value(), 0) << "not scrolled";
        MoveTo(pixel);
        const QPoint shown = Magnified();
        EXPECT_EQ(shown, pixel);
        ClickAt(pixel, Qt::ControlModifier);
        EXPECT_EQ(QPoint(S().Rows[0].Left.X, S().Rows[0].Left.Y), shown);
    }
}

// The pointer rests while a wheel notch scrolls the image under it: the magnifier shows the
// pixel now under the pointer, and that is the pixel the press then records.
TEST_F(MagnifierTest, WheelScrollUnderARestingPointerMovesTheCrosshairPixel)
{
    ArmLeftPick();
    const QPoint pointer(300, 150); // in the image area
    const QPoint before = form->Image1->mapFrom(Area(), pointer);
    MoveTo(before);
    ASSERT_EQ(Magnified(), before);

    QWheelEvent wheel(QPointF(pointer), QPointF(Area()->mapToGlobal(pointer)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Area(), &wheel);
    const QPoint under = form->Image1->mapFrom(Area(), pointer);
    ASSERT_NE(under, before) << "the wheel did not scroll";
    const QPoint shown = Magnified();
    EXPECT_EQ(shown, under);

    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, QPointF(under), QPointF(form->Image1->mapToGlobal(under)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::ControlModifier);
        QApplication::sendEvent(form->Image1, &e);
    }
    EXPECT_EQ(QPoint(S().Rows[0].Left.X, S().Rows[0].Left.Y), shown);
    EXPECT_FALSE(Mag().isVisible());

    // Armed again with the pointer at rest: a scroll does not bring it up over the image, the
    // next move does.
    ArmLeftPick();
    QApplication::sendEvent(Area(), &wheel);
    QCoreApplication::processEvents();
    EXPECT_FALSE(Mag().isVisible());
    MoveTo(form->Image1->mapFrom(Area(), pointer + QPoint(4, 0)));
    EXPECT_TRUE(Mag().isVisible());
}

// The other placing clicks: the grid colour is the crosshair pixel's colour, the first hand
// vertex and a moved point land on the crosshair pixel.
TEST_F(MagnifierTest, CrosshairPixelIsWhatColourPickVertexAndPointMoveTake)
{
    const QPoint where = form->Image1->mapFrom(Area(), QPoint(200, 120));

    form->BGColorImageClick(form->GridColorImage);
    MoveTo(where);
    QPoint shown = Magnified();
    EXPECT_EQ(shown, where);
    ClickAt(where);
    EXPECT_EQ(ColorToQRgb(S().GridColor) | 0xFF000000u, chart.pixel(shown));
    EXPECT_FALSE(Mag().isVisible());

    form->LineColorRG->SetItemIndex(0);
    form->ReTraceBtnClick();
    ASSERT_TRUE(S().HandTracing);
    MoveTo(where + QPoint(3, 1));
    shown = Magnified();
    ClickAt(where + QPoint(3, 1));
    ASSERT_EQ(S().HandCount, 1);
    EXPECT_EQ(QPoint(S().HandPoints[0].X, S().HandPoints[0].Y), shown);
    EXPECT_EQ(shown, where + QPoint(3, 1));
    EXPECT_TRUE(Mag().isVisible()) << "hand tracing goes on";
    S().HandTracing = false;

    S().DataCount = 1;
    S().DataPoints = {TPoint{10, 10}};
    S().DataTimes = {0.0};
    S().DataValues = {0.0f};
    S().MovePoint = true;
    S().MovePointStage = 2;
    S().SelectedIdx = 0;
    MoveTo(where + QPoint(-5, 7));
    shown = Magnified();
    ClickAt(where + QPoint(-5, 7));
    EXPECT_EQ(QPoint(S().DataPoints[0].X, S().DataPoints[0].Y), shown);
    EXPECT_EQ(shown, where + QPoint(-5, 7));
    EXPECT_FALSE(Mag().isVisible());
}

TEST_F(MagnifierTest, ShownExactlyWhileAPlacingClickIsArmed)
{
    struct Case {
        const char* Mode;
        void (*Arm)(TChartState&);
        bool Shown;
    } cases[] = {
        {"nothing armed", [](TChartState&) {}, false},
        {"paper colour pick", [](TChartState& s) { s.ColorPickTarget = 0; }, true},
        {"grid colour pick", [](TChartState& s) { s.ColorPickTarget = 1; }, true},
        {"line colour pick", [](TChartState& s) { s.ColorPickTarget = 2; }, true},
        {"left grid pick", [](TChartState& s) { s.PickLeft = true; }, true},
        {"right grid pick", [](TChartState& s) { s.PickRight = true; }, true},
        {"hand-trace vertex", [](TChartState& s) { s.HandTracing = s.HandTraceFirst = true; }, true},
        {"vertex move, choosing",
         [](TChartState& s) {
             s.HandPointEdit = s.FirstPass = true;
             s.SelectedIdx = -1;
         },
         true},
        {"point move, choosing",
         [](TChartState& s) {
             s.MovePoint = true;
             s.MovePointStage = 1;
         },
         true},
        {"point move, placing",
         [](TChartState& s) {
             s.MovePoint = true;
             s.MovePointStage = 2;
         },
         true},
        {"edit points", [](TChartState& s) { s.EditMode = true; }, false},
        {"scan armed", [](TChartState& s) { s.ScanArmed = true; }, false},
        {"re-trace", [](TChartState& s) { s.EditRescan = true; }, false},
    };
    int step = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Mode);
        TChartState& s = S();
        s.ColorPickTarget = -1;
        s.PickLeft = s.PickRight = s.HandTracing = s.HandTraceFirst = s.HandPointEdit = s.FirstPass = s.MovePoint =
            s.EditMode = s.ScanArmed = s.EditRescan = false;
        s.MovePointStage = 0;
        c.Arm(s);
        // A move to where the pointer already is would be no move at all.
        MoveTo(form->Image1->mapFrom(Area(), QPoint(400 + 3 * ++step, 100)));
        QCoreApplication::processEvents();
        EXPECT_EQ(Mag().isVisible(), c.Shown);
    }
}

TEST_F(MagnifierTest, ViewMenuSwitchesItAndLeavingTheImageHidesIt)
{
    QAction* item = form->MagnifierMI;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Magnifier"));
    EXPECT_TRUE(form->ViewMI->actions().contains(item));
    EXPECT_TRUE(item->isCheckable());
    EXPECT_TRUE(item->isChecked()) << "on from the start";
    EXPECT_FALSE(Mag().isVisible()) << "nothing armed yet";

    ArmLeftPick();
    EXPECT_FALSE(Mag().isVisible()) << "the pointer has not been on the image yet";
    const QPoint at = form->Image1->mapFrom(Area(), QPoint(250, 90));
    MoveTo(at);
    EXPECT_TRUE(Mag().isVisible());

    item->trigger();
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(Mag().isVisible());
    MoveTo(at + QPoint(5, 5));
    EXPECT_FALSE(Mag().isVisible()) << "switched off stays off";

    item->trigger();
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(Mag().isVisible()) << "back at once for the pointer where it is";
    EXPECT_EQ(Magnified(), at + QPoint(5, 5));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(form->Image1, &leave);
    EXPECT_FALSE(Mag().isVisible());
    MoveTo(at);
    EXPECT_TRUE(Mag().isVisible());
}

} // namespace
