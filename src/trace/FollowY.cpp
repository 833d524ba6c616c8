#include "trace/FollowY.h"

#include "calibration/ChartMapping.h"
#include "trace/ColorDistance.h"
#include "trace/FollowStep.h"
#include "trace/PixelClass.h"
#include "trace/Siphon.h"

namespace {

constexpr int kHalfWindow = 10;
constexpr int kWindow = 2 * kHalfWindow + 1;

/// The classes of one row of the window (or of a search row), left to right.
struct RowClasses {
    int From = 0;
    char Class[kWindow] = {};
    float DLine[kWindow] = {};
};

/// First and last x of each separate run of line pixels in the row.
struct LineRun {
    int First = 0, Last = 0;
};
int LineRuns(const RowClasses& row, LineRun (&runs)[kWindow])
{
    int n = 0;
    for (int i = 0; i < kWindow; ++i) {
        if (row.Class[i] != kLineClass) continue;
        if (n > 0 && runs[n - 1].Last == row.From + i - 1)
            runs[n - 1].Last = row.From + i;
        else
            runs[n++] = LineRun{row.From + i, row.From + i};
    }
    return n;
}

/// Looks for the pen at the bottom of the scale at the time it vanished near the top. Found, the
/// next call goes on downwards from there with the total carried on.
bool RowSiphonSearch(TFollowState& f, TChartState& s, TraceHost& host)
{
    if (!FindSiphonFoot(f, s, host, 'V')) return false;
    f.Direction = 1;
    f.DropX = f.X;
    s.SearchY = f.Y;
    s.SearchX = f.X - kHalfWindow;
    return true;
}

/// Near the top of a steep climb the row also crosses the siphon drop that starts there: two
/// strokes in one window. The step keeps to the one nearest the window's centre, the stroke it
/// came up on, rather than taking the other's ink or the middle between them.
/// Turned upwards at the foot of a drop, the pen's way on is the climb that leaves the foot,
/// the later stroke, on the right of the drop it came down.
void KeepToOneStroke(TFollowState& f, const RowClasses& row, int centre, bool upFromFoot)
{
    LineRun runs[kWindow];
    const int n = LineRuns(row, runs);
    if (n < 2) return;
    auto gap = [centre](const LineRun& r) {
        return centre < r.First ? r.First - centre : centre > r.Last ? centre - r.Last : 0;
    };
    LineRun keep = upFromFoot ? runs[n - 1] : runs[0];
    for (int i = 1; i < n && !upFromFoot; ++i)
        if (gap(runs[i]) < gap(keep)) keep = runs[i];
    f.FirstLine = keep.First;
    f.LastLine = keep.Last;
    f.MinDist = 1e10f;
    for (int x = keep.First; x <= keep.Last; ++x)
        if (row.DLine[x - row.From] < f.MinDist) {
            f.MinDist = row.DLine[x - row.From];
            f.BestX = x;
        }
}

} // namespace

void FollowY(TFollowState& f, TChartState& s, TraceHost& host)
{
    // The most recent row of this call with more than one line pixel.
    int runCount = 0, goodX = 0, goodY = 0;
    bool upFromFoot = false;
    f.Y = s.SearchY;
    while (!f.Done) {
        if (!StepHead(f, s, host, f.X)) return;
        f.ResetStep();

        // The raster may have been replaced while the event loop ran: read it afresh.
        const TraceRaster raster = TraceRaster::Of(host.Display().Image());
        const int from = s.SearchX - kHalfWindow, to = s.SearchX + kHalfWindow;
        const int centre = s.SearchX;
        RowClasses classes;
        classes.From = from;
        for (f.X = from; f.X <= to; ++f.X) {
            // One column past the right edge still reads (as black); further is lost.
            if (f.Y < 0 || f.Y > raster.Height - 1 || f.X > raster.Width) {
                LoseTrace(f, host);
                return;
            }
            f.Pixel = raster.Pixel(f.X, f.Y);
            f.DLine = ColorDistance(f.Pixel, f.TraceColor);
            const char cls = ClassifyPixelAt(f, f.X, f.Y, f.X, s.SearchX);
            classes.Class[f.X - from] = cls;
            classes.DLine[f.X - from] = f.DLine;
            if (f.CountL > 1) {
                runCount = f.CountL;
                goodX = f.BestX;
                goodY = f.BestY;
            }
            f.Log.WindowRow(f.X, f.Y, f.DLine, f.DBack, f.DGrid, 'V', true, f.Pixel, f.TraceColor, cls);
            // With ink and grid of one colour a printed time line is as near the ink's colour as
            // the ink: the step point is the nearest pixel that is ink, or the row follows the
            // time line up.
            if (f.DLine < f.MinDist && (!f.ByGeometry || cls == kLineClass)) {
                f.MinDist = f.DLine;
                f.BestY = f.Y;
                f.BestX = f.X;
                s.SearchX = f.BestX;
            }
        }
        if (f.ByGeometry && f.CountL == 0) {
            f.BestX = centre;
            f.BestY = f.Y;
        }
        if (f.Pluviogram) KeepToOneStroke(f, classes, from + kHalfWindow, upFromFoot);
        if (f.ByGeometry && f.CountL == 0 && f.CountG > 0 && f.Grid.OnValueLine(centre, f.Y)) {
            // Ink of the grid's colour is lost where its climb crosses a printed value line, every
            // pixel of the row on it: go on across at the same column.
            f.Bridged = true;
            f.BestX = centre;
            f.BestY = f.Y;
        }
        f.Log.RowStepSummary(f.BestX, f.BestY, f.MinDist, f.FirstSeq, f.SecondSeq);
        // On a steep climb a thick stroke spans several columns: the sample is read at its
        // middle, not at its pixel nearest the ink's colour.
        if (f.Pluviogram && !f.Bridged && f.FirstLine >= 0) {
            f.SampleX = (f.FirstLine + f.LastLine) / 2;
            f.HasSampleX = true;
        }

        if (f.Pluviogram) {
            if (HasGapPattern(f.FirstSeq)) f.PatternX = f.X;
            if (!HasLine(f) && !f.Bridged) {
                const auto handBack = [&] {
                    // The line has run out sideways: back to stepping by columns.
                    s.FollowMode = fmColumns;
                    s.TrailCount = 0;
                    f.X = f.BestX = goodX;
                    f.Y = f.BestY = goodY;
                };
                // By geometry a thin stroke is still the pen: the printed lines are no ink.
                const bool ranOut = runCount > 2 || (f.ByGeometry && runCount > 1);
                if (f.Direction != -1) {
                    if (ranOut) {
                        handBack();
                        return;
                    }
                    f.Direction = -1;
                    upFromFoot = true;
                    f.Y = f.BestY - 2;
                    f.X = f.BestX;
                    s.SearchX = f.BestX;
                    continue;
                }
                if (InTopFifth(PixelValue(s, f.BestX, f.BestY)) && RowSiphonSearch(f, s, host)) return;
                // A shower that stops short of a siphon leaves its climb as a level line: the top
                // of the climb runs out sideways just as the foot of a drop does.
                if (ranOut) {
                    handBack();
                    return;
                }
            }
        }

        host.Diagnostic(StepDiagnosticLine(s.TraceTime, f.FirstSeq, f.SecondSeq));
        if (f.CountB + f.CountG > f.CountL) s.SearchY = f.BestY;
        if (DrawAndTrail(f, s, host, f.BestX, f.Y) == TrailOutcome::HandOver) return;
        TimeRecordAndYield(f, s, host);
        if (f.Done) {
            // The end time has passed: the series is complete.
            FinishTrace(f, s, host);
            return;
        }
        if (f.Pluviogram && f.NamedLineColor && !f.Bridged) {
            if (f.FirstLine < 0) {
                LoseTrace(f, host);
                return;
            }
            f.BestX = (f.FirstLine + f.LastLine) / 2;
        }
        s.SearchX = f.BestX;
        s.SearchY = f.BestY;
        f.Y = f.Y + f.Direction;
    }
}
