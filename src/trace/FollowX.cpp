#include "trace/FollowX.h"

#include "calibration/ChartMapping.h"
#include "trace/ColorDistance.h"
#include "trace/FollowStep.h"
#include "trace/PixelClass.h"
#include "trace/Siphon.h"

#include <algorithm>

namespace {

constexpr int kHalfWindow = 10;
/// More line pixels than this and the window cannot tell where the line is.
constexpr int kMostLinePixels = 10;
/// A run of ink longer than this down one column is no stroke the window can place.
constexpr int kLongestStroke = 64;
/// Rows either side of the pen's row within which a printed value line can hide it.
constexpr int kNearRows = 3;

/// Whether (x, y) reads as ink, classed as the window classes it, without counting it.
bool InkAt(const TFollowState& f, const TraceRaster& raster, int x, int y)
{
    if (x < 0 || y < 0 || x >= raster.Width || y >= raster.Height) return false;
    const TColor p = raster.Pixel(x, y);
    const float dLine = ColorDistance(p, f.TraceColor), dBack = ColorDistance(p, f.BackColor),
                dGrid = ColorDistance(p, f.GridColor);
    if (f.ByGeometry) return ClassByGeometry(dLine, dBack, dGrid, f.Grid.OnPrintedLine(x, y)) == kLineClass;
    return ClassOf(dLine, dBack, dGrid) == kLineClass &&
           !(f.FaintInk && HalfToneDistance(p, f.BackColor, f.GridColor) < dLine);
}

/// Whether the pen can be hidden by a printed line at (x, y): a time line crossing its way, or,
/// where ink and grid share a colour, the value line it runs along, thickened by the pen (a line
/// only as thick as printed has lost the pen).
bool HiddenByPrintedLine(const TFollowState& f, const TraceRaster& raster, int x, int y)
{
    if (f.Grid.OnTimeLine(x, y)) return true;
    if (!f.ByGeometry || !f.Grid.OnValueLine(x, y)) return false;
    auto dark = [&](int yy) {
        if (yy < 0 || yy >= raster.Height) return false;
        const TColor p = raster.Pixel(x, yy);
        return std::min(ColorDistance(p, f.TraceColor), ColorDistance(p, f.GridColor)) < ColorDistance(p, f.BackColor);
    };
    if (!dark(y)) return false;
    int run = 1;
    for (int yy = y - 1; dark(yy) && run < kLongestStroke; --yy) ++run;
    for (int yy = y + 1; dark(yy) && run < kLongestStroke; ++yy) ++run;
    return float(run) >= f.Grid.ValueLineWidthAt(x, y) + 1.0f;
}

/// HiddenByPrintedLine at the pen's row or a few rows off it, the row where it is hidden in
/// `row`: the last ink seen may be the stroke's edge beside the value line that now hides it.
bool HiddenNear(const TFollowState& f, const TraceRaster& raster, int x, int y, int& row)
{
    row = y;
    if (HiddenByPrintedLine(f, raster, x, y)) return true;
    if (!f.ByGeometry) return false;
    for (int d = 1; d <= kNearRows; ++d)
        for (const int yy : {y - d, y + d})
            if (HiddenByPrintedLine(f, raster, x, yy)) {
                row = yy;
                return true;
            }
    return false;
}

/// Whether the ink down the column goes on at `y`: ink there, or, where ink and grid share a
/// colour, a printed line crossed with ink beyond it (a drop through the value lines is one
/// stroke).
bool InkGoesOnAt(const TFollowState& f, const TraceRaster& raster, int y, int step)
{
    if (InkAt(f, raster, f.X, y)) return true;
    if (!f.ByGeometry) return false;
    int yy = y;
    for (int n = 0; n < kHalfWindow && yy >= 0 && yy < raster.Height && f.Grid.OnPrintedLine(f.X, yy); ++n) {
        const TColor p = raster.Pixel(f.X, yy);
        if (!(std::min(ColorDistance(p, f.TraceColor), ColorDistance(p, f.GridColor)) < ColorDistance(p, f.BackColor)))
            return false;
        yy += step;
    }
    return yy != y && InkAt(f, raster, f.X, yy);
}

/// The middle of the run of ink through row `y` of the window's column, the run followed past the
/// window's ends as far as it goes. False when the run is longer than a stroke can be.
bool StrokeMiddle(const TFollowState& f, const TraceRaster& raster, const char* classes, int top, int bottom, int y,
                  int& middle)
{
    int first = y, last = y;
    while (first > top && classes[first - 1 - top] == kLineClass) --first;
    while (last < bottom && classes[last + 1 - top] == kLineClass) ++last;
    if (first == top)
        while (last - first < kLongestStroke && InkGoesOnAt(f, raster, first - 1, -1)) --first;
    if (last == bottom)
        while (last - first < kLongestStroke && InkGoesOnAt(f, raster, last + 1, 1)) ++last;
    if (last - first >= kLongestStroke) return false;
    middle = (first + last) / 2;
    return true;
}

/// Looks for the pen at the bottom of the scale at the time it vanished near the top. Found, the
/// trace goes on downwards in the row follower from the middle of the pen's pixels there, the
/// total carried on.
bool ColumnSiphonSearch(TFollowState& f, TChartState& s, TraceHost& host)
{
    if (!FindSiphonFoot(f, s, host, 'H')) return false;
    f.DropX = f.X;
    f.Direction = 1;
    s.SearchY = f.Y;
    s.SearchX = f.X;
    s.FollowMode = fmRows;
    return true;
}

} // namespace

void FollowX(TFollowState& f, TChartState& s, TraceHost& host)
{
    // Whether the last column's line reached its window's top row; unknown (so taken as yes) at
    // the first column of a call.
    bool atTopBefore = true;
    while (f.X <= s.EndX && !f.Done) {
        if (!StepHead(f, s, host, f.X)) return;
        f.ResetStep();

        // The raster may have been replaced while the event loop ran: read it afresh.
        const TraceRaster raster = TraceRaster::Of(host.Display().Image());
        const int top = s.SearchY - kHalfWindow, bottom = s.SearchY + kHalfWindow;
        char classes[2 * kHalfWindow + 1];
        float nearestInk = 1e10f;
        int nearestInkY = 0;
        for (f.Y = top; f.Y <= bottom; ++f.Y) {
            if (f.Y < 0 || f.Y > raster.Height - 1) {
                LoseTrace(f, host);
                return;
            }
            f.Pixel = raster.Pixel(f.X, f.Y);
            f.DLine = ColorDistance(f.Pixel, f.TraceColor);
            const char cls = ClassifyPixelAt(f, f.X, f.Y, f.Y, s.SearchY);
            classes[f.Y - top] = cls;
            f.Log.WindowRow(f.X, f.Y, f.DLine, f.DBack, f.DGrid, 'H', f.Pluviogram, f.Pixel, f.TraceColor, cls);
            if (f.DLine < f.MinDist) {
                f.MinDist = f.DLine;
                f.BestY = f.Y;
                f.BestX = f.X;
            }
            if (cls == kLineClass && f.DLine < nearestInk) {
                nearestInk = f.DLine;
                nearestInkY = f.Y;
            }
            s.SearchX = f.X;
        }
        // With ink and grid of one colour, a printed line can be as near the ink's colour as the
        // ink itself: the step point is the nearest pixel that is ink.
        if (f.CountL > 0) {
            f.MinDist = nearestInk;
            f.BestY = nearestInkY;
        } else if (int hiddenAt = 0; f.CountG > 0 && HiddenNear(f, raster, f.X, s.SearchY, hiddenAt)) {
            // The ink is lost only where a printed line crosses or hides it: go on across at the
            // height where it is hidden.
            f.Bridged = true;
            f.BestY = hiddenAt;
        }
        f.Log.StepSummary(f.BestX, f.BestY, f.MinDist, f.FirstSeq, f.SecondSeq);
        // The sample is read at the middle of the stroke, not at its pixel nearest the ink's
        // colour, which on a thick stroke lies at an edge.
        if (f.CountL > 0) f.HasSampleY = StrokeMiddle(f, raster, classes, top, bottom, f.BestY, f.SampleY);

        // A shower can steepen within a few columns, long before the trail shows the rise: line
        // pixels newly reaching the window's top row say the line leaves the window upwards
        // faster than the window can follow. Not where they reached it a column before: the foot
        // of a siphon drop, where the row follower hands back, has the drop standing above it,
        // a stroke as wide as the ink on a large scan.
        const bool atTop = f.Pluviogram && f.FirstLine == top;
        const bool outrunsWindow = atTop && !atTopBefore && f.X > f.OutrunX && f.X > f.DropX + 2 * kHalfWindow;
        atTopBefore = atTop;
        if (f.Pluviogram) {
            if (HasGapPattern(f.SecondSeq)) f.PatternX = f.X;
            if (f.Bridged) {
                if (InTopFifth(PixelValue(s, f.BestX, f.BestY)) && ColumnSiphonSearch(f, s, host)) return;
            } else if (!HasLine(f)) {
                const float v = PixelValue(s, f.BestX, f.BestY);
                if (f.PatternX == -10 && !InTopFifth(v)) {
                    f.X = f.BestX + 1;
                } else if (InTopFifth(v)) {
                    if (ColumnSiphonSearch(f, s, host)) return;
                }
            }
        }

        host.Diagnostic(StepDiagnosticLine(s.TraceTime, f.FirstSeq, f.SecondSeq));

        if (f.CountL > kMostLinePixels) {
            f.BestY = s.SearchY;
        } else {
            if (f.Pluviogram && f.NamedLineColor && !f.Bridged) {
                if (f.FirstLine < 0) {
                    LoseTrace(f, host);
                    return;
                }
                f.BestY = (f.FirstLine + f.LastLine) / 2;
            }
            s.SearchY = f.BestY;
        }

        if (DrawAndTrail(f, s, host, f.X, f.BestY) == TrailOutcome::HandOver) return;
        if (outrunsWindow) {
            f.OutrunX = f.X;
            HandToRowFollower(f, s, -1);
            return;
        }
        TimeRecordAndYield(f, s, host);
        ++f.X;
    }
    FinishTrace(f, s, host);
}
