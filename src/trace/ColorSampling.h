#pragma once
// Turning a click on the chart into a colour or onto the ink. Points outside the raster
// read as black, so windows reaching past an edge count them as black pixels.
#include "platform/Canvas.h"
#include "platform/TColor.h"
#include "platform/Types.h"

#include <QString>

#include <functional>

/// Mean colour of the 11 x 11 window around (x, y), each channel truncated.
TColor SampleMeanColor(const Canvas& canvas, int x, int y);

/// The colour of the pixel least like `backColor` in the 21 x 21 window around (x, y);
/// among equally unlike pixels the first column-wise (smallest x, then smallest y).
TColor SampleInkColor(const Canvas& canvas, TColor backColor, int x, int y);

/// How far `c` lies from the nearest mix of `paper` and `grid` (sampled along the mix): the
/// edge of a printed line is such a mix, ink is not unless it has the grid's colour.
float PaperGridMixDistance(TColor c, TColor paper, TColor grid);

/// The ink's colour in the 21 x 21 window around (x, y), told from the printed lines by the grid
/// colour as well as the paper's: the pixel least like the paper, as above, unless that is a
/// printed line (on the paper-grid mixes); then the pixel farthest from every paper-grid mix (a
/// faint pen on a strong grid is less unlike the paper than the grid is, but unlike both), first
/// column-wise among equals. When no pixel stands clear of those mixes (ink of the grid's colour,
/// or no grid sampled yet), the pixel least like the paper.
TColor SampleInkColor(const Canvas& canvas, TColor backColor, TColor gridColor, int x, int y);

/// `c` stands clear of the paper and of every paper-grid mix: ink, not paper or a printed line.
bool InkStandsApart(TColor c, TColor paper, TColor grid);

/// Ink and grid far enough apart in colour for the nearest-colour classing to tell them apart:
/// their distance at least a fifth of the larger of their distances from the paper.
bool InkSeparableFromGrid(TColor ink, TColor paper, TColor grid);

/// Snaps a click to the ink centre in the 16 x 16 window x-8..x+7, y-8..y+7: the mean of
/// the most ink-like row of each column and of the most ink-like column of each row,
/// halves to even. Sets the canvas pen to black, width 1; writes the distances of the
/// window (one line per column) and the centre to `csvPath`; then calls
/// `repaintSwatches` (may be empty) to redraw the paper and grid colour swatches.
TPoint FindInkCenter(Canvas& canvas, TColor backColor, int x, int y,
                     const QString& csvPath = QStringLiteral("pixels.csv"),
                     const std::function<void()>& repaintSwatches = {});
