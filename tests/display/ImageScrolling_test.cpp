// Moving about a large scan: the arrow buttons page by what is visible, the keys and Shift +
// wheel scroll the image area, and the view stays put when the picture is drawn again.
#include "PositionChartForm.h"
#include "PositionImage.h"

#include <QApplication>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest/QTest>

#include <memory>
#include <vector>

namespace {

class ImageScrollingTest : public PositionChartFormTest {
protected:
    QScrollBar* H() { return form->ScrollBox1->horizontalScrollBar(); }
    QScrollBar* V() { return form->ScrollBox1->verticalScrollBar(); }

    void ResizeClient(QSize client)
    {
        form->resize(client.width(), client.height() + form->menuBar()->height());
        QCoreApplication::processEvents();
        ASSERT_EQ(form->centralWidget()->size(), client);
    }

    // Marks the chart columns the image area shows now, read off the screen along one line.
    void MarkVisibleColumns(std::vector<bool>& seen)
    {
        QWidget* viewport = form->ScrollBox1->viewport();
        const QImage screen = viewport->grab().toImage();
        const int y = screen.height() / 2;
        for (int x = 0; x < screen.width(); ++x) {
            const QPoint p = PositionOf(screen.pixel(x, y), chart);
            if (p.x() >= 0) seen[size_t(p.x())] = true;
        }
    }

    static int FirstUnseen(const std::vector<bool>& seen)
    {
        for (size_t i = 0; i < seen.size(); ++i)
            if (!seen[i]) return int(i);
        return -1;
    }
};

TEST_F(ImageScrollingTest, PagingVisitsEveryColumnBothWays)
{
    for (QSize client : {QSize(1170, 703), QSize(1433, 811)}) {
        SCOPED_TRACE(::testing::Message() << client.width() << "x" << client.height());
        ResizeClient(client);
        ASSERT_GT(V()->maximum(), 0) << "a vertical scroll bar narrows the visible part";
        ASSERT_LT(form->ScrollBox1->viewport()->width(), form->ScrollBox1->width());

        H()->setValue(0);
        std::vector<bool> seen(kWidth, false);
        MarkVisibleColumns(seen);
        int pages = 0;
        for (int before = -1; H()->value() != before && pages < 100; ++pages) {
            before = H()->value();
            form->ScrollRightBtn1Click();
            MarkVisibleColumns(seen);
        }
        EXPECT_EQ(H()->value(), H()->maximum());
        EXPECT_EQ(FirstUnseen(seen), -1) << "a column never shown paging right";

        std::vector<bool> back(kWidth, false);
        MarkVisibleColumns(back);
        for (int before = -1, n = 0; H()->value() != before && n < 100; ++n) {
            before = H()->value();
            form->ScrollLeftBtnClick();
            MarkVisibleColumns(back);
        }
        EXPECT_EQ(H()->value(), 0);
        EXPECT_EQ(FirstUnseen(back), -1) << "a column never shown paging left";
    }
}

// Click the chart, then the keys: the image area has the focus and moves.
TEST_F(ImageScrollingTest, KeysScrollTheFocusedImageArea)
{
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::mouseClick(form->Image1, Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
    ASSERT_TRUE(form->ScrollBox1->hasFocus());

    const int hMid = H()->maximum() / 2, vMid = V()->maximum() / 2;
    const int hStep = H()->singleStep(), vStep = V()->singleStep();
    const int page = form->ScrollBox1->viewport()->height();
    ASSERT_GT(hStep, 0);
    ASSERT_GT(page, vStep);
    struct Case {
        Qt::Key Key;
        int H, V; // expected positions
    } cases[] = {
        {Qt::Key_Right, hMid + hStep, vMid}, {Qt::Key_Left, hMid - hStep, vMid},
        {Qt::Key_Down, hMid, vMid + vStep},  {Qt::Key_Up, hMid, vMid - vStep},
        {Qt::Key_PageDown, hMid, vMid + page}, {Qt::Key_PageUp, hMid, vMid - page},
        {Qt::Key_End, H()->maximum(), vMid}, {Qt::Key_Home, 0, vMid},
    };
    for (const Case& c : cases) {
        // QTest::toString hands over a new[] string.
        const std::unique_ptr<char[]> keyName(QTest::toString(c.Key));
        SCOPED_TRACE(keyName.get());
        H()->setValue(hMid);
        V()->setValue(vMid);
        QTest::keyClick(form->windowHandle(), c.Key); // the window hands keys to its focus
        EXPECT_EQ(H()->value(), c.H);
        EXPECT_EQ(V()->value(), c.V);
        EXPECT_TRUE(form->ScrollBox1->hasFocus());
    }
}

TEST_F(ImageScrollingTest, ShiftWheelScrollsSideways)
{
    const int hMid = H()->maximum() / 2, vMid = V()->maximum() / 2;
    const int notch = QApplication::wheelScrollLines() * H()->singleStep();
    struct Case {
        const char* What;
        Qt::KeyboardModifiers Mods;
        int Degrees; // one notch down is -120
        bool Sideways;
        int Moved; // towards the right or the bottom
    } cases[] = {
        {"Shift, down", Qt::ShiftModifier, -120, true, notch},
        {"Shift, up", Qt::ShiftModifier, 120, true, -notch},
        {"Shift, two notches", Qt::ShiftModifier, -240, true, 2 * notch},
        {"no Shift", Qt::NoModifier, -120, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        H()->setValue(hMid);
        V()->setValue(vMid);
        // Where a wheel over the chart arrives once the image itself has passed it on.
        QWidget* viewport = form->ScrollBox1->viewport();
        const QPointF at(60, 60);
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, c.Degrees), Qt::NoButton, c.Mods,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        if (c.Sideways) {
            EXPECT_EQ(H()->value(), hMid + c.Moved);
            EXPECT_EQ(V()->value(), vMid);
        } else {
            EXPECT_EQ(H()->value(), hMid);
            EXPECT_GT(V()->value(), vMid) << "a plain wheel still scrolls down";
        }
    }
}

TEST_F(ImageScrollingTest, ViewStaysPutAcrossRedisplayAndGridOptions)
{
    const int h = H()->maximum() * 2 / 3, v = V()->maximum() / 3;
    ASSERT_GT(h, 0);
    ASSERT_GT(v, 0);
    H()->setValue(h);
    V()->setValue(v);
    const auto expectPut = [&](const char* after) {
        QCoreApplication::processEvents();
        EXPECT_EQ(H()->value(), h) << after;
        EXPECT_EQ(V()->value(), v) << after;
    };
    form->Redisplay();
    expectPut("Re-Display");
    form->ShowDataPointsMIClick();
    expectPut("Show Data Points");
    form->BareImgMIClick();
    expectPut("Original Image");
    form->RunTimeIntervalDialog = [](TTimeIntervalFrm& f) {
        f.TimeIntervalRG->SetItemIndex(2);
        return int(QDialog::Accepted);
    };
    form->GridSettingsMIClick();
    EXPECT_EQ(S().IntervalMinutes, 60);
    expectPut("Grid Settings...");
    form->Redisplay();
    expectPut("Re-Display with the new step");
}

} // namespace
