#pragma once
// What the follower takes for ink at the start of a trace: the colour it classes pixels by, and
// whether that colour can tell ink from the printed grid at all.
#include "platform/Canvas.h"
#include "platform/TColor.h"
#include "state/ChartState.h"
#include "trace/FollowState.h"

#include <QString>

/// Shown when ink and grid are classed by where the grid is printed, not by colour.
inline const QString kInkLikeGridMessage =
    QStringLiteral("The ink and grid colours are too close to separate by colour.\n"
                   "The trace tells the ink from the printed lines by the calibrated grid instead.");

struct InkReference {
    TColor Color = 0;        ///< the colour pixels are classed against as ink
    bool FromScan = false;   ///< the named line colour did not match the ink: taken from the scan
    bool ByGeometry = false; ///< ink and grid too close in colour to tell apart by it
};

/// The named colour (or the sampled one) as long as the ink under the click classes as ink by
/// it; otherwise the ink's colour as it is on the chart, sampled at the click (a faint pen is far
/// from pure blue), when what is there stands apart from paper and grid. Either way, whether that colour is far enough from the grid's.
InkReference ChooseInkReference(const Canvas& display, TColor traceColor, bool named, TColor back, TColor grid,
                                int clickX, int clickY);

/// Sets the follower's ink colour, classing mode and printed grid for a trace starting at the
/// click; the one-off work of a trace, before its first step.
InkReference PrepareInkAndGrid(TFollowState& f, const TChartState& s, int chartType, const Canvas& display,
                               int clickX, int clickY);
