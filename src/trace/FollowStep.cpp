#include "trace/FollowStep.h"

#include "platform/TextFormat.h"
#include "trace/TracePointTiming.h"

#include <fmt/compile.h>
#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <iterator>

int ProgressPercent(int x, int startX, int endX)
{
    if (endX == startX) return 100;
    const float position = float(100 * (x - startX)) / float(endX - startX);
    return RoundHalfEven(position);
}

bool StepHead(TFollowState& f, const TChartState& s, TraceHost& host, int x)
{
    if (s.ScanCancel) {
        host.TraceCancelled();
        f.Done = true;
        return false;
    }
    host.SetProgress(ProgressPercent(x, s.StartX, s.EndX));
    return true;
}

namespace {
/// DateTimeToStr's text written straight into `out`: the general date formatter builds a few
/// dozen QStrings a call, and a trace writes one of these lines every step.
void AppendDateTime(std::string& out, TDateTime t)
{
    const TDateTimeParts p = DecodeDateTime(t);
    if (p.Year < 0 || p.Year > 9999) {
        out += DateTimeToStr(t).toStdString();
        return;
    }
    fmt::format_to(std::back_inserter(out), FMT_COMPILE("{:02}/{:02}/{:04} {:02}:{:02}:{:02}"), p.Day, p.Month, p.Year,
                   p.Hour, p.Minute, p.Second);
}
} // namespace

std::string StepDiagnosticLine(TDateTime traceTime, const std::string& first, const std::string& second)
{
    std::string line;
    line.reserve(64);
    // A point off the time arc has no time to show.
    if (std::isfinite(traceTime))
        AppendDateTime(line, traceTime);
    else
        line += "NaN";
    fmt::format_to(std::back_inserter(line), FMT_COMPILE("{:>15}{:>15}"), first, second);
    return line;
}

void LoseTrace(TFollowState& f, TraceHost& host)
{
    host.TraceLost();
    f.Done = true;
}

void FinishTrace(TFollowState& f, TChartState& s, TraceHost& host)
{
    s.TimeReadout = true;
    host.TraceFinished();
    f.Done = true;
}

TrailOutcome DrawAndTrail(TFollowState& f, TChartState& s, TraceHost& host, int trailX, int trailY)
{
    Canvas& display = host.Display();
    if (s.FirstPass) {
        display.MoveTo(f.BestX, f.BestY);
        f.LineEndX = f.BestX;
        f.LineEndY = f.BestY;
        s.LastClickX = s.StartX;
        s.LastClickY = f.BestY;
        s.FirstPass = false;
        return TrailOutcome::Kept;
    }
    // Other drawing may have run in the event loop since the last step: set the pen and the
    // start of the segment again.
    display.Pen = TPen{f.MarkColor, 1, TPenMode::pmCopy};
    display.MoveTo(f.LineEndX, f.LineEndY);
    display.LineTo(f.BestX, f.BestY);
    f.LineEndX = f.BestX;
    f.LineEndY = f.BestY;
    host.ShowColumn(f.X);

    if (s.TrailCount > 0)
        f.Log.TrailFragment(s.TrailX[size_t(s.TrailCount)] - s.TrailX[1], s.TrailY[size_t(s.TrailCount)] - s.TrailY[1]);
    if (s.TrailCount < 20) {
        ++s.TrailCount;
        s.TrailX[size_t(s.TrailCount)] = trailX;
        s.TrailY[size_t(s.TrailCount)] = trailY;
        return TrailOutcome::Kept;
    }
    // The column follower gives a pluviogram's steep climb or fall to the row follower; the row
    // follower gives back a line that has run sideways.
    const bool byColumns = s.FollowMode == fmColumns;
    const int spread = byColumns ? s.TrailY[20] - s.TrailY[1] : s.TrailX[20] - s.TrailX[1];
    if ((byColumns ? f.Pluviogram : true) && std::abs(spread) > 20) {
        if (byColumns) {
            // Rows are followed the way the line went, whatever way the last rows went: after a
            // siphon that was down, and a climb followed downwards runs back into the past.
            HandToRowFollower(f, s, spread < 0 ? -1 : 1);
        } else {
            for (size_t i = 1; i <= 20; ++i) f.Log.TrailPoint(s.TrailX[i], s.TrailY[i], 'V');
            s.FollowMode = fmColumns;
            s.TrailCount = 0;
            f.X = f.BestX + 1;
        }
        return TrailOutcome::HandOver;
    }
    for (size_t i = 1; i < 20; ++i) {
        s.TrailX[i] = s.TrailX[i + 1];
        s.TrailY[i] = s.TrailY[i + 1];
    }
    s.TrailX[20] = trailX;
    s.TrailY[20] = trailY;
    return TrailOutcome::Kept;
}

void HandToRowFollower(TFollowState& f, TChartState& s, int direction)
{
    for (size_t i = 1; i <= size_t(s.TrailCount); ++i) f.Log.TrailPoint(s.TrailX[i], s.TrailY[i], 'H');
    s.FollowMode = fmRows;
    s.TrailCount = 0;
    f.Direction = direction;
}

void TimeRecordAndYield(TFollowState& f, TChartState& s, TraceHost& host)
{
    s.MouseY = f.BestY - 10;
    // The sample is read at the stroke's middle; the window goes on from the step point.
    const int stepX = f.BestX, stepY = f.BestY;
    if (f.HasSampleY) f.BestY = f.SampleY;
    if (f.HasSampleX) f.BestX = f.SampleX;
    TimeTracePoint(f, s);
    RecordSample(f, s);
    f.BestX = stepX;
    f.BestY = stepY;
    f.Log.EndLine();
    host.ProcessEvents();
}

bool HasGapPattern(const std::string& sequence)
{
    for (const char* p : {"LGL", "LBL", "LBGL", "LGBL"})
        if (sequence.find(p) != std::string::npos) return true;
    return false;
}

bool HasLine(const TFollowState& f)
{
    return f.FirstSeq.find('L') != std::string::npos || f.SecondSeq.find('L') != std::string::npos;
}
