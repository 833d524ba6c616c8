#include "trace/FollowX.h"

#include "trace/ColorDistance.h"
#include "trace/FollowStep.h"
#include "trace/PixelClass.h"

namespace {

constexpr int kHalfWindow = 10;
/// More line pixels than this and the window cannot tell where the line is.
constexpr int kMostLinePixels = 10;

} // namespace

void FollowX(TFollowState& f, TChartState& s, TraceHost& host)
{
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

        // The pluviogram's checks for a broken line and a siphon drop belong here.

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
        TimeRecordAndYield(f, s, host);
        ++f.X;
    }
    FinishTrace(f, s, host);
}
