#include "trace/PixelClass.h"

#include "trace/ColorDistance.h"
#include "trace/FollowState.h"

#include <algorithm>

char ClassOf(float dLine, float dBack, float dGrid)
{
    if (dBack < dLine) return dBack >= dGrid ? kGridClass : kBackgroundClass;
    return dLine >= dGrid ? kGridClass : kLineClass;
}

char ClassByGeometry(float dLine, float dBack, float dGrid, bool onPrintedLine)
{
    if (!(std::min(dLine, dGrid) < dBack)) return kBackgroundClass;
    return onPrintedLine ? kGridClass : kLineClass;
}

void AppendPixelClass(char cls, std::string& sequence)
{
    if (sequence.empty() || sequence.back() != cls) sequence += cls;
}

char ClassifyPixel(TFollowState& f, int position, int split)
{
    f.DBack = ColorDistance(f.Pixel, f.BackColor);
    f.DGrid = ColorDistance(f.Pixel, f.GridColor);
    const char cls = f.ByGeometry ? ClassByGeometry(f.DLine, f.DBack, f.DGrid, f.PixelOnPrintedLine)
                                  : ClassOf(f.DLine, f.DBack, f.DGrid);
    f.PixelOnPrintedLine = false;
    switch (cls) {
    case kBackgroundClass: ++f.CountB; break;
    case kGridClass: ++f.CountG; break;
    default:
        ++f.CountL;
        if (f.Pluviogram) {
            f.LastLine = position;
            if (f.FirstLine < 0) f.FirstLine = position;
        }
        break;
    }
    AppendPixelClass(cls, position < split ? f.FirstSeq : f.SecondSeq);
    return cls;
}

char ClassifyPixelAt(TFollowState& f, int x, int y, int position, int split)
{
    f.PixelOnPrintedLine = f.ByGeometry && f.Grid.OnPrintedLine(x, y);
    return ClassifyPixel(f, position, split);
}
