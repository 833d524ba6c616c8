#include "display/ResidualArrows.h"

#include <algorithm>
#include <cmath>

namespace {

// Shorter than this after scaling, an arrow would be a blot on the cross.
constexpr double kShortestArrow = 3.0;
constexpr double kHeadLength = 7.0;
constexpr double kHeadAngle = 0.45; // radians either side of the shaft
// Points far outside any raster would overflow the painter's integer maths.
constexpr double kPixelLimit = 1.0e6;

bool ToPixel(double v, int& out)
{
    if (!std::isfinite(v) || std::fabs(v) > kPixelLimit) return false;
    out = int(std::llrint(v));
    return true;
}

void DrawArrow(Canvas& display, const PickResidual& p)
{
    if (!p.ModelFound) return;
    const double dx = (p.ModelX - p.Pick.X) * kResidualArrowScale;
    const double dy = (p.ModelY - p.Pick.Y) * kResidualArrowScale;
    const double length = std::hypot(dx, dy);
    if (!(length >= kShortestArrow)) return;
    const double tipX = p.Pick.X + dx, tipY = p.Pick.Y + dy;
    const double back = std::atan2(-dy, -dx);
    const double head = std::min(kHeadLength, 0.5 * length);
    int x0, y0, x1, y1, ax, ay, bx, by;
    if (!ToPixel(tipX, x1) || !ToPixel(tipY, y1) || !ToPixel(tipX + head * std::cos(back + kHeadAngle), ax) ||
        !ToPixel(tipY + head * std::sin(back + kHeadAngle), ay) ||
        !ToPixel(tipX + head * std::cos(back - kHeadAngle), bx) ||
        !ToPixel(tipY + head * std::sin(back - kHeadAngle), by))
        return;
    x0 = p.Pick.X;
    y0 = p.Pick.Y;
    display.MoveTo(x0, y0);
    display.LineTo(x1, y1);
    display.MoveTo(ax, ay);
    display.LineTo(x1, y1);
    display.LineTo(bx, by);
}

} // namespace

void DrawResidualArrows(Canvas& display, const CalibrationResiduals& r)
{
    // Later figures may rely on the pen and position the crosses left behind.
    const TPen pen = display.Pen;
    const TPoint at = display.PenPos();
    display.Pen.Color = kResidualArrowColor;
    display.Pen.Width = 2;
    display.Pen.Mode = TPenMode::pmCopy;
    for (const ResidualRow& row : r.Rows) {
        DrawArrow(display, row.Left);
        DrawArrow(display, row.Right);
    }
    display.Pen = pen;
    display.MoveTo(at.X, at.Y);
}
