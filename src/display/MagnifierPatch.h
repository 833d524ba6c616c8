#pragma once
// What the magnifier shows: the few raster pixels around the pointer, read without touching
// the rest of the raster, and where it stands in the image area. No widgets here.
#include "platform/Types.h"
#include "state/ChartState.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

/// Patch pixels that lie off the raster: a two-grey checkerboard, so that the raster's edge
/// shows and no one takes the outside for black ink or grey paper.
constexpr QRgb kOffRasterDark = 0xFF707070u;
constexpr QRgb kOffRasterLight = 0xFF909090u;

struct MagnifierPatch {
    /// (2·radius + 1)² pixels, Format_RGB32; patch pixel (radius, radius) is `Centre`.
    QImage Pixels;
    /// The raster pixel under the crosshair: the one a click at the pointer records.
    TPoint Centre{0, 0};
    int Radius = 0;
    /// The patch pixels that come from the raster, in patch coordinates (empty when none do).
    QRect OnRaster;
};

/// Fills `patch` with the block of `raster` centred on `centre`: patch pixel (i, j) is raster
/// pixel (centre.X − radius + i, centre.Y − radius + j), off-raster pixels checkered. Reads
/// only that block; reuses the patch's buffer when its size fits.
void ReadMagnifierPatch(const QImage& raster, TPoint centre, int radius, MagnifierPatch& patch);

/// The colour an off-raster patch pixel (i, j) shows.
inline QRgb OffRasterColor(int i, int j)
{
    return ((i + j) & 1) ? kOffRasterLight : kOffRasterDark;
}

/// The next click on the image takes a pixel the operator places: a colour pick, a grid pick,
/// a hand-trace vertex, a vertex move or a point move (the dispatcher's first five cases).
bool MagnifierWanted(const TChartState& s);

/// Top-left of a `box` inside `area` (both from the area's top-left), `margin` from its edges:
/// the top-right corner, else the top-left, bottom-right, bottom-left, whichever first keeps
/// `keepAway` pixels between the box and the pointer.
QPoint MagnifierPosition(QSize area, QSize box, QPoint pointer, int margin, int keepAway);
