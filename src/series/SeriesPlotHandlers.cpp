// The series plot beside the chart: it follows the series, and its points lead to the image.
#include "calibration/ChartMapping.h"
#include "series/PointEditing.h"
#include "series/SeriesPoints.h"
#include "shell/uVellum.h"
#include "window/SeriesPlot.h"

#include <QAction>
#include <QDockWidget>

void TForm1::SeriesPlotMIClick()
{
    // The panel follows the mark (bound where the menu is built).
    SeriesPlotMI->toggle();
}

void TForm1::RefreshSeriesPlot()
{
    const TChartState& s = State;
    std::vector<float> rows;
    for (int r = 0; r < s.GridPointCount && r < int(s.Rows.size()); ++r) rows.push_back(s.Rows[size_t(r)].Value);
    SeriesPlot->SetSeries(SeriesPointsOf(s), ChartTypeRG->ItemIndex() == ctPluviogram, std::move(rows));
    if (plotChosenPoint_ >= EditablePointCount(s)) plotChosenPoint_ = -1;
    SeriesPlot->SelectPoint(plotChosenPoint_);
}

void TForm1::SeriesPlotPointChosen(int index)
{
    TChartState& s = State;
    // A trace owns the series until it ends.
    if (traceRunning_ || index < 0 || index >= EditablePointCount(s)) return;
    const TPoint p = s.DataPoints[size_t(index)];
    ScrollToPixel(p);
    Image1->SetMark(QPoint(p.X, p.Y));
    SeriesPlot->SelectPoint(index);
    // A move waiting for its point takes this one; otherwise the next move starts with it.
    if (s.MovePoint && s.MovePointStage == 1) {
        plotChosenPoint_ = -1;
        SelectPointToMove(index);
    } else {
        plotChosenPoint_ = index;
    }
}
