// The window comes back as the operator left it, and on today's screens.
#include "FormFixture.h"
#include "shell/WindowMemory.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QDockWidget>
#include <QSettings>

namespace {

TEST(PlaceOnScreen, AWindowGoesWhereItWasOrOntoTheNearestScreen)
{
    const QRect laptop(0, 0, 1366, 736);         // a panel below
    const QRect right(1366, 32, 1920, 1048);     // a second screen, a panel above
    const QRect shifted(-1280, 200, 1280, 1024); // a screen left of the first, lower
    const struct {
        const char* Name;
        QRect Frame;
        QList<QRect> Screens;
        QRect Expected;
    } cases[] = {
        {"on its screen", {100, 80, 900, 600}, {laptop}, {100, 80, 900, 600}},
        {"across two screens, all of it on them", {1000, 100, 900, 600}, {laptop, right}, {1000, 100, 900, 600}},
        {"its screen gone, nearest", {2000, 300, 900, 600}, {laptop}, {466, 136, 900, 600}},
        {"partly beyond the right edge", {800, 100, 900, 600}, {laptop}, {466, 100, 900, 600}},
        {"title bar above the top", {100, -40, 900, 600}, {laptop}, {100, 0, 900, 600}},
        {"partly below the panel", {100, 300, 900, 600}, {laptop}, {100, 136, 900, 600}},
        {"larger than the screen became", {50, 50, 1920, 1080}, {laptop}, {0, 0, 1366, 736}},
        {"most of it on the second screen", {1200, 500, 900, 600}, {laptop, right}, {1366, 480, 900, 600}},
        {"half off the second screen's top", {1500, 0, 900, 600}, {laptop, right}, {1500, 32, 900, 600}},
        {"in the gap beside a lower screen", {-900, 20, 600, 400}, {laptop, shifted}, {-900, 200, 600, 400}},
        {"far away on no screen", {-900000, 900000, 640, 480}, {laptop, right}, {0, 256, 640, 480}},
        {"no screens known", {5000, 5000, 640, 480}, {}, {5000, 5000, 640, 480}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(PlaceOnScreen(c.Frame, c.Screens), c.Expected);
    }
}

class WindowMemoryTest : public FormTest {
protected:
    // An ini file of this test's own: nobody's real settings are read or written.
    QSettings Settings() const { return QSettings(Path(QStringLiteral("window.ini")), QSettings::IniFormat); }

    std::unique_ptr<TForm1> Restored()
    {
        auto next = std::make_unique<TForm1>(dialogs.get());
        QSettings settings = Settings();
        RestoreWindow(*next, settings);
        next->show();
        return next;
    }

    static QRect Available() { return QGuiApplication::primaryScreen()->availableGeometry(); }
};

TEST_F(WindowMemoryTest, SizePlaceAndPanelsComeBack)
{
    ASSERT_TRUE(Available().contains(QRect(40, 30, 640, 480)));
    form->move(40, 30);
    form->resize(640, 480);
    // Both switched away from how a fresh window starts.
    ASSERT_TRUE(form->MagnifierMI->isChecked());
    ASSERT_FALSE(form->ShowResidualsMI->isChecked());
    form->MagnifierMIClick();
    form->ShowResidualsMIClick();
    ASSERT_FALSE(form->SeriesPlotMI->isChecked());
    form->SeriesPlotMIClick();
    form->addDockWidget(Qt::RightDockWidgetArea, form->SeriesPlotDock);
    // As the program does: remembered once the window has closed.
    form->close();
    {
        QSettings settings = Settings();
        RememberWindow(*form, settings);
    }
    const auto next = Restored();
    EXPECT_EQ(next->pos(), QPoint(40, 30));
    EXPECT_EQ(next->size(), QSize(640, 480));
    EXPECT_FALSE(next->MagnifierMI->isChecked());
    EXPECT_TRUE(next->ShowResidualsMI->isChecked());
    EXPECT_TRUE(next->SeriesPlotMI->isChecked());
    EXPECT_TRUE(next->SeriesPlotDock->isVisible());
    EXPECT_EQ(next->dockWidgetArea(next->SeriesPlotDock), Qt::RightDockWidgetArea);
    EXPECT_FALSE(next->isMaximized());
}

TEST_F(WindowMemoryTest, APlaceOffTodaysScreenIsBroughtBackOntoIt)
{
    const QRect screen = Available();
    const struct {
        const char* Name;
        QRect Left;  // where the window was left, on a screen that is no longer there
        bool Shrunk; // then its frame is as large as the screen
    } cases[] = {
        {"beyond the right and the bottom", {screen.right() + 2000, screen.bottom() + 900, 500, 400}, false},
        {"left of the screen, larger than it",
         {screen.left() - 3000, 20, screen.width() + 400, screen.height() + 300},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        form->move(c.Left.topLeft());
        form->resize(c.Left.size());
        ASSERT_EQ(form->pos(), c.Left.topLeft());
        {
            QSettings settings = Settings();
            RememberWindow(*form, settings);
        }
        const auto next = Restored();
        EXPECT_TRUE(screen.contains(next->frameGeometry()))
            << next->frameGeometry().x() << "," << next->frameGeometry().y();
        if (c.Shrunk)
            EXPECT_EQ(next->frameGeometry().size(), screen.size());
        else
            EXPECT_EQ(next->size(), c.Left.size());
    }
}

TEST_F(WindowMemoryTest, NothingOrNonsenseRememberedStartsOnTheScreen)
{
    const QRect screen = Available();
    const struct {
        const char* Name;
        QVariant Frame, Size;
    } cases[] = {
        {"nothing remembered", {}, {}},
        {"not a rectangle", QStringLiteral("left of the door"), QSize(700, 500)},
        {"a window of 10 x 10", QRect(10, 10, 10, 10), QSize(10, 10)},
        {"beyond any coordinate", QRect(2147483000, 2147483000, 640, 480), QSize(640, 480)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        {
            QSettings settings = Settings();
            settings.clear();
            if (c.Frame.isValid()) settings.setValue(QStringLiteral("Window/Frame"), c.Frame);
            if (c.Size.isValid()) settings.setValue(QStringLiteral("Window/Size"), c.Size);
        }
        const auto next = Restored();
        // Its place and client size: the frame around it is not known before it was first shown.
        EXPECT_TRUE(screen.contains(QRect(next->pos(), next->size())));
        EXPECT_GE(next->width(), 320);
        EXPECT_GE(next->height(), 240);
        EXPECT_TRUE(next->MagnifierMI->isChecked());
        EXPECT_FALSE(next->ShowResidualsMI->isChecked());
    }
}

} // namespace
