#include "trace/Siphon.h"

#include "calibration/ChartMapping.h"
#include "platform/TextFormat.h"
#include "trace/ColorDistance.h"
#include "trace/FollowStep.h"
#include "trace/PixelClass.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr int kHalfWindow = 10;
constexpr float kFifth = kPluviogramScale / 5.0f;

/// Rows searched either side of the predicted foot: half a millimetre of rain.
int FootBand(double scaleRows)
{
    return std::max(2, int(std::lround(0.05 * scaleRows)));
}

QString FallTime(TDateTime t)
{
    return FormatDateTime(QStringLiteral("DD/MM/YYYY hh:mm"), t);
}

} // namespace

bool InTopFifth(float value)
{
    return value >= kPluviogramScale - kFifth;
}
bool InBottomFifth(float value)
{
    return value <= kFifth;
}
bool IsSiphonFall(float from, float to)
{
    return InTopFifth(from) && InBottomFifth(to);
}

std::optional<SiphonFoot> SiphonFootOf(const TChartState& s, int x, int y)
{
    // Pluviogram time lines are straight: the time plane says which way they run.
    const double alongX =
        s.TimeCX != 0 && std::isfinite(s.TimeCX) && std::isfinite(s.TimeCY) ? -double(s.TimeCY) / s.TimeCX : 0.0;
    const double perRow = double(s.ValueCX) * alongX + double(s.ValueCY);
    if (!(perRow < 0) || !std::isfinite(perRow)) return std::nullopt;
    const double value = PixelValue(s, x, y);
    const double rows = value / -perRow;
    const double footX = x + alongX * rows, footY = y + rows;
    if (!std::isfinite(footX) || !std::isfinite(footY) || std::fabs(footX) > 1e6 || std::fabs(footY) > 1e6)
        return std::nullopt;
    return SiphonFoot{RoundHalfEven(footX), RoundHalfEven(footY), kPluviogramScale / -perRow};
}

namespace {

/// What one step of a follower has gathered: a search that finds no foot leaves the step as it
/// was, so that a step that crossed a printed line still holds its row.
struct StepGathered {
    explicit StepGathered(const TFollowState& f)
        : MinDist(f.MinDist), CountB(f.CountB), CountG(f.CountG), CountL(f.CountL), FirstLine(f.FirstLine),
          LastLine(f.LastLine), FirstSeq(f.FirstSeq), SecondSeq(f.SecondSeq), HasSampleY(f.HasSampleY),
          HasSampleX(f.HasSampleX), Bridged(f.Bridged)
    {
    }
    void RestoreTo(TFollowState& f) const
    {
        f.MinDist = MinDist;
        f.CountB = CountB;
        f.CountG = CountG;
        f.CountL = CountL;
        f.FirstLine = FirstLine;
        f.LastLine = LastLine;
        f.FirstSeq = FirstSeq;
        f.SecondSeq = SecondSeq;
        f.HasSampleY = HasSampleY;
        f.HasSampleX = HasSampleX;
        f.Bridged = Bridged;
    }
    float MinDist;
    int CountB, CountG, CountL, FirstLine, LastLine;
    std::string FirstSeq, SecondSeq;
    bool HasSampleY, HasSampleX, Bridged;
};

bool SearchFoot(TFollowState& f, TChartState& s, TraceHost& host, char axis);

} // namespace

bool FindSiphonFoot(TFollowState& f, TChartState& s, TraceHost& host, char axis)
{
    const StepGathered step(f);
    if (SearchFoot(f, s, host, axis)) return true;
    step.RestoreTo(f);
    return false;
}

namespace {

bool SearchFoot(TFollowState& f, TChartState& s, TraceHost& host, char axis)
{
    const int topX = f.BestX, topY = f.BestY;
    const std::optional<SiphonFoot> foot = SiphonFootOf(s, topX, topY);
    if (!foot) return false;
    // No marks on the display here: after an uninked drop the trace goes on through the very
    // pixels a mark would cover.
    const TraceRaster raster = TraceRaster::Of(host.Display().Image());
    const int band = FootBand(foot->ScaleRows);
    for (int k = 0; k <= 2 * band; ++k) {
        const int row = foot->Y + (k % 2 == 0 ? k / 2 : -(k + 1) / 2);
        if (row < 0 || row >= raster.Height) continue;
        f.ResetStep();
        bool run = false;
        int lastRunFirst = 0, lastRunLast = 0;
        for (int i = foot->X - kHalfWindow; i <= foot->X + kHalfWindow; ++i) {
            f.Pixel = raster.Pixel(i, row);
            f.DLine = ColorDistance(f.Pixel, f.TraceColor);
            const char cls = ClassifyPixelAt(f, i, row, i, s.SearchX);
            f.Log.SearchRow(i, row, f.DLine, f.DBack, f.DGrid, axis, cls);
            if (cls != kLineClass) continue;
            if (run && lastRunLast == i - 1)
                lastRunLast = i;
            else
                lastRunFirst = lastRunLast = i;
            run = true;
        }
        if (!run) continue;
        // The pen after the siphon is the later stroke: under a steep climb the row may cross
        // the climb's foot as well, further left.
        const int x = (lastRunFirst + lastRunLast) / 2;
        for (const TSiphonFall& counted : s.SiphonFalls)
            if (counted.Counted && std::abs(counted.Foot.X - x) <= kHalfWindow &&
                std::abs(counted.Foot.Y - row) <= band)
                return false; // this foot was reached before: a shower that levelled off, no new siphon
        TSiphonFall fall;
        fall.Top = TPoint{topX, topY};
        fall.Foot = TPoint{x, row};
        fall.Time = s.TraceTime;
        fall.From = PixelValue(s, topX, topY);
        fall.To = PixelValue(s, x, row);
        fall.Counted = true;
        s.SiphonFalls.push_back(fall);
        s.SiphonOffset = s.SiphonOffset + kPluviogramScale;
        host.Diagnostic("Siphon counted at " + FallTime(fall.Time).toStdString() + ": " +
                        WindowFormat("%.2f", fall.From).toStdString() + " to " +
                        WindowFormat("%.2f", fall.To).toStdString() + " at " + std::to_string(x) + "," +
                        std::to_string(row));
        f.X = x;
        f.Y = row;
        return true;
    }
    return false;
}

} // namespace

QString SiphonFallsText(const std::vector<TSiphonFall>& falls)
{
    QStringList counted, other;
    for (const TSiphonFall& fall : falls) {
        if (fall.Counted)
            counted << FallTime(fall.Time);
        else
            other << QStringLiteral("%1 from %2 to %3 mm")
                         .arg(FallTime(fall.Time), WindowFormat("%.1f", fall.From), WindowFormat("%.1f", fall.To));
    }
    QString text;
    if (!counted.isEmpty())
        text = QStringLiteral("Siphons counted: %1 (%2).").arg(counted.size()).arg(counted.join(QStringLiteral(", ")));
    if (!other.isEmpty()) {
        if (!text.isEmpty()) text += QLatin1Char(' ');
        text += QStringLiteral("Falls not counted as siphons: %1 (%2).")
                    .arg(other.size())
                    .arg(other.join(QStringLiteral(", ")));
    }
    return text;
}
