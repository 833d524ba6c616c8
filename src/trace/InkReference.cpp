#include "trace/InkReference.h"

#include "trace/ColorDistance.h"
#include "trace/ColorSampling.h"
#include "trace/PixelClass.h"
#include "trace/TraceHost.h"

InkReference ChooseInkReference(const Canvas& display, TColor traceColor, bool named, TColor back, TColor grid,
                                int clickX, int clickY)
{
    InkReference ink;
    ink.Color = traceColor;
    if (named) {
        const TColor seen = SampleInkColor(display, back, grid, clickX, clickY);
        if (ClassOf(ColorDistance(seen, traceColor), ColorDistance(seen, back), ColorDistance(seen, grid)) != kLineClass &&
            InkStandsApart(seen, back, grid)) {
            ink.Color = seen;
            ink.FromScan = true;
        }
    }
    ink.ByGeometry = !InkSeparableFromGrid(ink.Color, back, grid);
    return ink;
}

InkReference PrepareInkAndGrid(TFollowState& f, const TChartState& s, int chartType, const Canvas& display,
                               int clickX, int clickY)
{
    const InkReference ink =
        ChooseInkReference(display, f.TraceColor, f.NamedLineColor, f.BackColor, f.GridColor, clickX, clickY);
    f.TraceColor = ink.Color;
    f.ByGeometry = ink.ByGeometry;
    f.FaintInk = ColorDistance(f.TraceColor, f.BackColor) < ColorDistance(f.GridColor, f.BackColor);
    f.Grid = FindPrintedGrid(s, chartType, TraceRaster::Of(display.Image()), f.BackColor, f.GridColor);
    return ink;
}
