#pragma once
// The window as the operator left it, kept between runs: its size and place, whether it was
// maximised, and which panels were switched on.
#include <QList>
#include <QRect>

class QSettings;
class TForm1;

/// Where a window whose frame is `frame` goes on screens whose usable areas are `available`:
/// where it was while the screens still hold all of it; otherwise onto the screen that holds
/// most of it (the nearest when none holds any of it), no larger than that screen.
QRect PlaceOnScreen(const QRect& frame, const QList<QRect>& available);

void RememberWindow(const TForm1& form, QSettings& settings);
/// Before the window is shown: the remembered size, place and panels, the place brought onto
/// today's screens. With nothing remembered the window keeps its own size, on the screen too;
/// its frame is not known before it was first shown, so only then may its borders stick out.
void RestoreWindow(TForm1& form, QSettings& settings);
