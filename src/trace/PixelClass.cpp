#include "trace/PixelClass.h"

#include "trace/ColorDistance.h"
#include "trace/FollowState.h"

#include <algorithm>
#include <cmath>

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

float HalfToneDistance(TColor c, TColor paper, TColor grid)
{
    // Projected on the paper-grid segment with the measure's weights at the pair's mean red; the
    // distance itself is the measure's own.
    const float rMean = 0.5f * float(Red(paper) + Red(grid));
    const float wR = 2 + rMean / 256, wG = 4, wB = 2 + (255 - rMean) / 256;
    const float dr = float(Red(grid) - Red(paper)), dg = float(Green(grid) - Green(paper)), db = float(Blue(grid) - Blue(paper));
    const float len = wR * dr * dr + wG * dg * dg + wB * db * db;
    if (len <= 0) return ColorDistance(c, paper);
    const float t = std::clamp((wR * dr * float(Red(c) - Red(paper)) + wG * dg * float(Green(c) - Green(paper)) +
                                wB * db * float(Blue(c) - Blue(paper))) / len,
                               0.0f, 1.0f);
    auto at = [t](int a, int b) { return int(std::lround(float(a) + t * float(b - a))); };
    return ColorDistance(c, RGBToColor(at(Red(paper), Red(grid)), at(Green(paper), Green(grid)), at(Blue(paper), Blue(grid))));
}

void AppendPixelClass(char cls, std::string& sequence)
{
    if (sequence.empty() || sequence.back() != cls) sequence += cls;
}

char ClassifyPixel(TFollowState& f, int position, int split)
{
    f.DBack = ColorDistance(f.Pixel, f.BackColor);
    f.DGrid = ColorDistance(f.Pixel, f.GridColor);
    char cls = f.ByGeometry ? ClassByGeometry(f.DLine, f.DBack, f.DGrid, f.PixelOnPrintedLine || !f.PixelPlaced)
                            : ClassOf(f.DLine, f.DBack, f.DGrid);
    if (cls == kLineClass && f.FaintInk && !f.ByGeometry && HalfToneDistance(f.Pixel, f.BackColor, f.GridColor) < f.DLine)
        cls = kGridClass;
    f.PixelOnPrintedLine = f.PixelPlaced = false;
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
    f.PixelPlaced = true;
    return ClassifyPixel(f, position, split);
}
