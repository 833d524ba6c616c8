#include "shell/WindowMemory.h"

#include "shell/uVellum.h"

#include <QAction>
#include <QDockWidget>
#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <QSettings>

#include <algorithm>
#include <cstdlib>

namespace {

const QString kFrame = QStringLiteral("Window/Frame"); // title bar and borders included
const QString kSize = QStringLiteral("Window/Size");   // the client area
const QString kMaximized = QStringLiteral("Window/Maximized");
const QString kSeriesPlotArea = QStringLiteral("Panels/SeriesPlotArea"); // the side it is docked on
// The zoom belongs here as well once the view has one: saved and restored beside these.

// The panels the operator switches on and off in the View menu.
struct PanelSwitch {
    const char* Key;
    QAction* TForm1::*Action;
};
const PanelSwitch kPanels[] = {
    {"Panels/Magnifier", &TForm1::MagnifierMI},
    {"Panels/CalibrationResiduals", &TForm1::ShowResidualsMI},
    {"Panels/SeriesPlot", &TForm1::SeriesPlotMI},
};

// A window smaller than this, or placed beyond this, was not left there by an operator.
const QSize kSmallest(320, 240);
constexpr int kFarthest = 1000000;

bool Plausible(const QRect& frame, const QSize& client)
{
    const auto near = [](int v) { return std::abs(v) <= kFarthest; };
    return frame.isValid() && client.isValid() && near(frame.x()) && near(frame.y()) && near(frame.width()) &&
           near(frame.height()) && client.width() >= kSmallest.width() && client.height() >= kSmallest.height() &&
           client.width() <= frame.width() && client.height() <= frame.height();
}

qint64 Area(const QRect& r)
{
    return r.isEmpty() ? 0 : qint64(r.width()) * r.height();
}

// Squared distance between two rectangles that do not overlap (0 when they touch).
qint64 Distance2(const QRect& a, const QRect& b)
{
    const qint64 dx = std::max<qint64>({0, qint64(b.left()) - a.right(), qint64(a.left()) - b.right()});
    const qint64 dy = std::max<qint64>({0, qint64(b.top()) - a.bottom(), qint64(a.top()) - b.bottom()});
    return dx * dx + dy * dy;
}

QList<QRect> AvailableScreens()
{
    QList<QRect> out;
    for (const QScreen* s : QGuiApplication::screens()) out << s->availableGeometry();
    return out;
}

} // namespace

QRect PlaceOnScreen(const QRect& frame, const QList<QRect>& available)
{
    if (available.isEmpty() || frame.isEmpty()) return frame;
    QRegion screens;
    for (const QRect& r : available) screens += r;
    if (QRegion(frame).subtracted(screens).isEmpty()) return frame;

    const QRect* best = nullptr;
    qint64 bestArea = 0;
    for (const QRect& r : available)
        if (const qint64 a = Area(r.intersected(frame)); a > bestArea) {
            best = &r;
            bestArea = a;
        }
    if (!best) {
        qint64 nearest = -1;
        for (const QRect& r : available)
            if (const qint64 d = Distance2(r, frame); nearest < 0 || d < nearest) {
                best = &r;
                nearest = d;
            }
    }
    const QRect& screen = *best;
    QRect placed(frame.topLeft(), frame.size().boundedTo(screen.size()));
    placed.moveTo(std::clamp(placed.x(), screen.left(), screen.left() + screen.width() - placed.width()),
                  std::clamp(placed.y(), screen.top(), screen.top() + screen.height() - placed.height()));
    return placed;
}

void RememberWindow(const TForm1& form, QSettings& settings)
{
    const bool maximized = form.isMaximized() || form.isFullScreen();
    settings.setValue(kMaximized, maximized);
    // A maximised window is remembered at the size and place it goes back to.
    const QRect client = maximized ? form.normalGeometry() : form.geometry();
    const QRect frameNow = form.frameGeometry(), clientNow = form.geometry();
    const QMargins borders(clientNow.left() - frameNow.left(), clientNow.top() - frameNow.top(),
                           frameNow.right() - clientNow.right(), frameNow.bottom() - clientNow.bottom());
    if (client.isValid()) {
        settings.setValue(kFrame, client.marginsAdded(borders));
        settings.setValue(kSize, client.size());
    }
    for (const PanelSwitch& p : kPanels) settings.setValue(QLatin1String(p.Key), (form.*p.Action)->isChecked());
    settings.setValue(kSeriesPlotArea, int(form.dockWidgetArea(form.SeriesPlotDock)));
}

void RestoreWindow(TForm1& form, QSettings& settings)
{
    QRect frame = settings.value(kFrame).toRect();
    QSize client = settings.value(kSize).toSize();
    if (!Plausible(frame, client)) {
        frame = form.frameGeometry();
        client = form.size();
    }
    const QRect placed = PlaceOnScreen(frame, AvailableScreens());
    // Top-level positions are the frame's, sizes the client area's.
    form.move(placed.topLeft());
    form.resize(client - (frame.size() - placed.size()));
    if (settings.value(kMaximized).toBool()) form.setWindowState(form.windowState() | Qt::WindowMaximized);
    const int area = settings.value(kSeriesPlotArea, int(Qt::BottomDockWidgetArea)).toInt();
    for (Qt::DockWidgetArea a : {Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea, Qt::TopDockWidgetArea,
                                 Qt::BottomDockWidgetArea})
        if (area == int(a) && form.dockWidgetArea(form.SeriesPlotDock) != a) form.addDockWidget(a, form.SeriesPlotDock);
    for (const PanelSwitch& p : kPanels)
        if (const QString key = QLatin1String(p.Key); settings.contains(key))
            (form.*p.Action)->setChecked(settings.value(key).toBool());
}
