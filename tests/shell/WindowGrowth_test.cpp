// The window grows: the image area takes the room, the panels follow its lower edge, every
// control stays reachable, and a Ctrl-click still records the pixel under the pointer.
#include "FormActions.h"
#include "FormFixture.h"
#include "PositionImage.h"

#include <QAccessible>
#include <QApplication>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest/QTest>

#include <map>
#include <string>

namespace {

class WindowGrowthTest : public FormTest {
protected:
    QWidget* Client() { return form->findChild<QWidget*>(QStringLiteral("ClientArea")); }
    QScrollArea* Frame() { return form->findChild<QScrollArea*>(QStringLiteral("ClientScroll")); }

    // The window resized so that the area under the menu bar is `client`.
    void ResizeClient(QSize client)
    {
        form->resize(client.width(), client.height() + form->menuBar()->height());
        QCoreApplication::processEvents();
        ASSERT_EQ(form->centralWidget()->size(), client);
    }
};

TEST_F(WindowGrowthTest, ImageAreaTakesTheRoomAndEveryControlStaysReachable)
{
    ASSERT_NE(Client(), nullptr);
    ASSERT_NE(Frame(), nullptr);
    const QRect area0 = form->ScrollBox1->geometry();
    const char* below[] = {"Panel1",          "Panel2",          "Panel3",       "EditPanel", "ActionMsgPanel",
                           "EditHandTraceBtn", "ScrollLeftBtn", "ScrollRightBtn1", "LoadSavedBtn", "Button1"};
    const char* fixed[] = {"Image3", "TimePanel", "DataViewPanel"};
    std::map<std::string, QRect> design;
    for (const char* n : below) design[n] = form->findChild<QWidget*>(QString::fromLatin1(n))->geometry();
    for (const char* n : fixed) design[n] = form->findChild<QWidget*>(QString::fromLatin1(n))->geometry();

    struct Case {
        QSize Client;
        QSize Area; // the image area expected
        bool Scrolls; // the client is larger than the window and scrolls
    } cases[] = {
        {{1170, 703}, {989, 336}, false},  // as the window opens
        {{1400, 900}, {1219, 533}, false},
        {{1600, 1000}, {1419, 633}, false},
        {{1170, 600}, {989, 233}, false},  // lower: the image area gives up height
        {{1000, 450}, {989, 200}, true},   // below the least size: everything scrolls
        {{1170, 703}, {989, 336}, false},  // and back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Client.width() << "x" << c.Client.height());
        ResizeClient(c.Client);
        const QRect area = form->ScrollBox1->geometry();
        EXPECT_EQ(area, QRect(area0.topLeft(), c.Area));
        const int dh = area.bottom() - area0.bottom();
        for (const char* n : below) {
            const QWidget* w = form->findChild<QWidget*>(QString::fromLatin1(n));
            EXPECT_EQ(w->geometry(), design[n].translated(0, dh)) << n;
        }
        for (const char* n : fixed) EXPECT_EQ(form->findChild<QWidget*>(QString::fromLatin1(n))->geometry(), design[n]) << n;

        // Every control lies inside the client, and the client can be scrolled to every edge.
        const QRect inside = Client()->rect();
        for (QWidget* w : Client()->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(Client())) continue;
            EXPECT_TRUE(inside.contains(QRect(w->mapTo(Client(), QPoint(0, 0)), w->size())))
                << w->objectName().toStdString();
        }
        const QSize view = Frame()->viewport()->size();
        EXPECT_EQ(Frame()->horizontalScrollBar()->maximum(), std::max(0, Client()->width() - view.width()));
        EXPECT_EQ(Frame()->verticalScrollBar()->maximum(), std::max(0, Client()->height() - view.height()));
        EXPECT_EQ(Frame()->verticalScrollBar()->maximum() > 0, c.Scrolls);
    }
    EXPECT_TRUE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(form->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

// The operator grows the window, scrolls, and Ctrl-clicks a calibration intersection: the pixel
// recorded is the one the screen showed under the pointer.
TEST_F(WindowGrowthTest, CtrlClickRecordsThePixelUnderThePointerAtAnySizeAndScroll)
{
    const QImage chart = PositionImage(2400, 1200);
    LoadImage(WriteImage(chart, QStringLiteral("positions.png")));
    ASSERT_TRUE(S().ImageLoaded);
    // A named line colour; the paper sample, then the dates open the grid.
    form->LineColorRG->SetItemIndex(0);
    form->LineColorRGClick();
    form->BGColorImageClick(form->BGColorImage);
    form->Image1MouseMove(5, 5);
    form->Image1MouseDown(5, 5, Qt::NoModifier);
    form->Image1Click();
    ASSERT_TRUE(form->DoneDatesBtn->isEnabled());
    const char* dates[4] = {"05/03/2019 08:00", "12/03/2019 08:00", "05/03/2019 09:00", "12/03/2019 07:00"};
    TMaskEdit* fields[4] = {form->MaskEdit1, form->MaskEdit2, form->MaskEdit3, form->MaskEdit4};
    for (int i = 0; i < 4; ++i) {
        fields[i]->setText(QString::fromLatin1(dates[i]));
        form->LeftDateTimeEdtExit(fields[i]);
    }
    form->DoneDatesBtnClick();
    ASSERT_TRUE(form->StringGrid1->isEnabled());

    struct Case {
        QSize Client;
        double ScrollX, ScrollY; // fraction of the scroll range
        double AtX, AtY;         // where in the visible part of the image the pointer is
    } cases[] = {
        {{1170, 703}, 0.0, 0.0, 0.30, 0.40}, {{1170, 703}, 0.5, 0.5, 0.70, 0.20}, {{1170, 703}, 1.0, 1.0, 0.95, 0.90},
        {{1500, 850}, 0.0, 1.0, 0.10, 0.80}, {{1500, 850}, 0.37, 0.2, 0.55, 0.55}, {{1500, 850}, 1.0, 0.0, 0.99, 0.05},
        {{1170, 600}, 0.8, 0.6, 0.45, 0.50}, {{1000, 450}, 0.25, 0.75, 0.60, 0.30},
    };
    TStringGrid& grid = *form->StringGrid1;
    QScrollBar* h = form->ScrollBox1->horizontalScrollBar();
    QScrollBar* v = form->ScrollBox1->verticalScrollBar();
    int k = 0;
    for (const Case& c : cases) {
        const int row = k / 2 + 1, col = 2 + k % 2;
        ++k;
        SCOPED_TRACE(::testing::Message() << c.Client.width() << "x" << c.Client.height() << " scrolled " << c.ScrollX
                                          << "," << c.ScrollY);
        if (col == 2) {
            TypeIntoCell(grid, 1, row, QString::number(1000 - row));
            ASSERT_EQ(S().GridPointCount, row);
        }
        grid.SetCurrent(col, row);
        form->StringGrid1Click();
        ASSERT_TRUE(S().GridCellSelected);

        ResizeClient(c.Client);
        h->setValue(int(c.ScrollX * h->maximum()));
        v->setValue(int(c.ScrollY * v->maximum()));
        // Off the small-screen frame's scroll too, when it has one.
        Frame()->ensureWidgetVisible(form->ScrollBox1, 0, 0);
        QCoreApplication::processEvents();

        QWidget* viewport = form->ScrollBox1->viewport();
        const QPoint inView(int(c.AtX * (viewport->width() - 1)), int(c.AtY * (viewport->height() - 1)));
        const QPoint at = viewport->mapTo(form.get(), inView);
        const QImage screen = form->grab().toImage();
        const QPoint shown = PositionOf(screen.pixel(at), chart);
        ASSERT_NE(shown, QPoint(-1, -1)) << "the pointer is not over the chart";

        QWidget* target = form->childAt(at);
        ASSERT_EQ(target, form->Image1);
        const QPoint local = target->mapFrom(form.get(), at);
        QTest::mouseMove(target, local);
        QTest::mouseClick(target, Qt::LeftButton, Qt::ControlModifier, local);

        const size_t i = size_t(row - 1);
        const QPoint recorded = col == 2 ? QPoint(S().Rows[i].Left.X, S().Rows[i].Left.Y) : QPoint(S().Rows[i].Right.X, S().Rows[i].Right.Y);
        EXPECT_EQ(recorded, shown);
        EXPECT_EQ(grid.Cells(col, row), QStringLiteral("done!"));
        // The markers go; the next look at the screen sees only the chart.
        form->BareImgMIClick();
    }
}

TEST_F(WindowGrowthTest, ControlsHaveNamesThatSayWhatTheyAre)
{
    struct Case {
        QWidget* Control;
        const char* Name;
        const char* ObjectName;
        const char* Caption; // nullptr: none to keep
    } cases[] = {
        {form->MaskEdit1, "Left Date and Time", "MaskEdit1", nullptr},
        {form->MaskEdit2, "Right Date and Time", "MaskEdit2", nullptr},
        {form->MaskEdit3, "Start Date and Time", "MaskEdit3", nullptr},
        {form->MaskEdit4, "End Date and Time", "MaskEdit4", nullptr},
        {form->BGColorImage, "Paper colour", "BGColorImage", nullptr},
        {form->GridColorImage, "Grid colour", "GridColorImage", nullptr},
        {form->LineColorImage, "Line colour", "LineColorImage", nullptr},
        {form->DoneDatesBtn, "Done (dates)", "DoneDatesBtn", "Done"},
        {form->DoneGridBtn, "Done (calibration)", "DoneGridBtn", "Done"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ObjectName);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c.Control);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(QAccessible::Name).toStdString(), c.Name);
        EXPECT_EQ(c.Control->objectName().toStdString(), c.ObjectName);
        if (c.Caption) {
            EXPECT_EQ(static_cast<QAbstractButton*>(c.Control)->text().toStdString(), c.Caption);
        }
    }
    // The labels the fields are named after are still the captions shown, tied to their fields.
    QLabel* labels[4] = {form->Label2, form->Label3, form->Label4, form->Label5};
    TMaskEdit* fields[4] = {form->MaskEdit1, form->MaskEdit2, form->MaskEdit3, form->MaskEdit4};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(labels[i]->buddy(), fields[i]);
        EXPECT_EQ(labels[i]->text(), fields[i]->accessibleName());
    }
}

} // namespace
