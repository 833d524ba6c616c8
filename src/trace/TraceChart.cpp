#include "trace/TraceChart.h"

#include "calibration/ChartMapping.h"
#include "trace/TracePointTiming.h"

InkReference BeginTrace(TFollowState& f, TChartState& s, const TraceChoices& c, Canvas& display)
{
    if (!s.EditRescan) {
        s.StartX = s.MouseX;
        s.StartY = s.MouseY;
        s.EndX = display.Width() - 1;
        s.NextTime = s.StartTime + s.IntervalMinutes * OneMinute;
        s.DataCount = 1;
        s.DataPoints.assign(1, TPoint{s.MouseX, s.MouseY});
        s.DataTimes.assign(1, s.StartTime);
        // Read like every later sample (the spline on hygrograms), not always from the plane.
        s.DataValues.assign(1, TracedValue(s, s.MouseX, s.MouseY, 0.0f));
        s.DataSources.assign(1, PointSource::AutoTrace);
        // The pen's reading already holds the rain before the start; only the drops are added.
        s.SiphonOffset = 0.0f;
        s.SiphonFalls.clear();
    }
    s.SearchY = s.EditRescan ? s.StartY : s.MouseY;

    const bool named = c.LineColor >= 0 && c.LineColor < 4;
    if (named) s.TraceColor = s.ColorTable[size_t(c.LineColor)].ToColor();

    const TColor markColor = s.ColorTable[size_t(c.MarksColor >= 0 && c.MarksColor < 4 ? c.MarksColor : 0)].ToColor();
    s.FirstPass = true;
    display.Pen.Color = markColor;
    display.Pen.Width = 1;

    f.TraceColor = s.TraceColor;
    f.BackColor = s.BackColor;
    f.GridColor = s.GridColor;
    f.MarkColor = markColor;
    f.ChartType = c.ChartType;
    f.Pluviogram = c.ChartType == ctPluviogram;
    f.NamedLineColor = named;
    f.PatternX = -10;
    f.X = s.StartX;
    f.Direction = -1;
    f.Done = false;
    if (!s.EditRescan) s.FollowMode = fmColumns;
    return PrepareInkAndGrid(f, s, c.ChartType, display, s.StartX, s.StartY);
}
