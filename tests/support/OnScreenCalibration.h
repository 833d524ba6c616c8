#pragma once
// A synthetic chart taken through the operator's set-up in the window: loaded, type and colours
// chosen, paper, grid and ink sampled, the four dates typed, five value rows picked at their
// true intersections, solved. What the trace tests start from.
#include "SyntheticChart.h"

#include <QPoint>
#include <QPointF>
#include <QString>

#include <cmath>
#include <vector>

class TForm1;
class ScriptedDialogs;

struct OnScreenSetup {
    QString ImagePath;   ///< where the scan is written (PNG, or the chart's JPEG bytes)
    int LineColor = 2;   ///< "Line Color" item chosen before the samples (0-3)
    int MarksColor = 0;
    TDateTime Start = 0, End = 0;
    /// Indices (top line 0) of the value lines picked, one row each; empty: five spread over the
    /// eleven lines of the usual chart.
    std::vector<int> PickedLines;
};

/// Runs the set-up; fails the running test (fatally) when a step does not take.
void CalibrateOnScreen(TForm1& form, ScriptedDialogs& dialogs, const SyntheticChart& chart, const OnScreenSetup& setup);

/// A pixel of plain paper and one on a printed value line, both away from the ink.
QPoint PaperPixel(const SyntheticChart& chart);
QPoint GridPixel(const SyntheticChart& chart);

inline QPoint RoundedPoint(QPointF p)
{
    return QPoint(int(std::lrint(p.x())), int(std::lrint(p.y())));
}
