#include "display/MagnifierPatch.h"

#include <algorithm>

void ReadMagnifierPatch(const QImage& raster, TPoint centre, int radius, MagnifierPatch& patch)
{
    const int side = 2 * radius + 1;
    if (patch.Pixels.size() != QSize(side, side) || patch.Pixels.format() != QImage::Format_RGB32)
        patch.Pixels = QImage(side, side, QImage::Format_RGB32);
    patch.Centre = centre;
    patch.Radius = radius;

    // In 64 bits: a pointer far off the raster (a drag beyond the window) must not overflow.
    const long long left = static_cast<long long>(centre.X) - radius, top = static_cast<long long>(centre.Y) - radius;
    const long long x0 = std::max<long long>(0, -left), y0 = std::max<long long>(0, -top);
    const long long x1 = std::min<long long>(side, raster.width() - left);
    const long long y1 = std::min<long long>(side, raster.height() - top);
    patch.OnRaster = (x0 < x1 && y0 < y1) ? QRect(int(x0), int(y0), int(x1 - x0), int(y1 - y0)) : QRect();

    const bool rgb32 = raster.format() == QImage::Format_RGB32 || raster.format() == QImage::Format_ARGB32;
    for (int j = 0; j < side; ++j) {
        auto* out = reinterpret_cast<QRgb*>(patch.Pixels.scanLine(j));
        const bool rowOn = j >= y0 && j < y1;
        // constScanLine: reading must not detach a raster shared with BareImage.
        const QRgb* in = rowOn && rgb32 ? reinterpret_cast<const QRgb*>(raster.constScanLine(int(top + j))) : nullptr;
        for (int i = 0; i < side; ++i) {
            if (!rowOn || i < x0 || i >= x1) {
                out[i] = OffRasterColor(i, j);
            } else {
                out[i] = 0xFF000000u | (in ? in[left + i] : raster.pixel(int(left + i), int(top + j)));
            }
        }
    }
}

bool MagnifierWanted(const TChartState& s)
{
    // These five come before edit-point choosing and the trace start in the click order, so
    // when one is set the next click is one of them.
    return (s.MovePoint && (s.MovePointStage == 1 || s.MovePointStage == 2)) || s.HandPointEdit ||
           s.ColorPickTarget >= 0 || s.HandTracing || s.PickLeft || s.PickRight;
}

QPoint MagnifierPosition(QSize area, QSize box, QPoint pointer, int margin, int keepAway)
{
    const int right = area.width() - box.width() - margin;
    const int bottom = area.height() - box.height() - margin;
    const QPoint corners[] = {{right, margin}, {margin, margin}, {right, bottom}, {margin, bottom}};
    for (const QPoint& c : corners) {
        const QRect around = QRect(c, box).adjusted(-keepAway, -keepAway, keepAway, keepAway);
        if (!around.contains(pointer)) return c;
    }
    return corners[0];
}
