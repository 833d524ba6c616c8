#include "trace/FollowX.h"

#include "trace/ColorDistance.h"
#include "trace/FollowStep.h"
#include "trace/PixelClass.h"
#include "trace/Siphon.h"

namespace {

constexpr int kHalfWindow = 10;
/// More line pixels than this and the window cannot tell where the line is.
constexpr int kMostLinePixels = 10;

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
    s.FollowMode = 0;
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
        for (f.Y = top; f.Y <= bottom; ++f.Y) {
            if (f.Y < 0 || f.Y > raster.Height - 1) {
                LoseTrace(f, host);
                return;
            }
            f.Pixel = raster.Pixel(f.X, f.Y);
            f.DLine = ColorDistance(f.Pixel, f.TraceColor);
            const char cls = ClassifyPixel(f, f.Y, s.SearchY);
            f.Log.WindowRow(f.X, f.Y, f.DLine, f.DBack, f.DGrid, 'H', f.Pluviogram, f.Pixel, f.TraceColor, cls);
            if (f.DLine < f.MinDist) {
                f.MinDist = f.DLine;
                f.BestY = f.Y;
                f.BestX = f.X;
            }
            s.SearchX = f.X;
        }
        f.Log.StepSummary(f.BestX, f.BestY, f.MinDist, f.FirstSeq, f.SecondSeq);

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
            if (!HasLine(f)) {
                const float v = StepPointValue(s, f.BestX, f.BestY);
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
            if (f.Pluviogram && f.NamedLineColor) {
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
