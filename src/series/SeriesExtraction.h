#pragma once
// The series from a hand trace: the trace polyline crossed with the time line of every step
// from StartTime to EndTime, one point per step, each read through the calibration.
#include "platform/Canvas.h"
#include "platform/DateTime.h"
#include "state/ChartState.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

inline const QString kLineStartsLateMessage =
    QStringLiteral("Error: The line starts after the first date.\nPlease make sure that the beginning and end of the "
                   "line you\nproject beyond the starting and ending times you set");
inline const QString kLineEndsEarlyMessage =
    QStringLiteral("Error: The line ends before the last date.\nPlease make sure that the beginning and end of the "
                   "line you\nproject beyond the starting and ending times you set");

/// Adds the amount of every siphon left of x (strictly), walking Spikes in trace order.
void AddSpikeOffsets(const TChartState& s, int x, float& value);

/// Rebuilds Spikes and SiphonFalls from HandPoints. Siphons exist only on pluviograms: on any
/// other chart the lists are emptied, so a fall of the weather is never lifted. A fall between
/// two vertices from the top fifth of the scale to the bottom fifth is a siphon; `spikeChoice`
/// is the "Spike Value" item: 0 adds 10, 1 the value read before the drop, anything else 0.
void DetectSpikes(TChartState& s, bool pluviogram, int spikeChoice);

/// Appends the point (x, y) at time t with its value, siphon offsets included.
void AddDataPoint(TChartState& s, int x, int y, TDateTime t);

/// Minutes of t after `left`, to the nearest whole minute (negative before it). The dates are
/// entered to the minute, so rounding recovers them exactly where truncating a difference of
/// two day counts can lose a minute to the last bit.
std::int64_t MinutesAfter(TDateTime t, TDateTime left);

/// The columns at which the segment a→b crosses the time line m minutes after LeftTime on a
/// chart with curved time lines: the fitted left arc moved right by m / MinutesPerPixel pixels
/// and lifted along the value lines by the slant over those pixels. Only the left half of the
/// ellipse is a time line. Up to two columns, in the order they are tried; `count` says how many.
/// Where the chart is read against its printed time lines and both ends of the segment are, the
/// one column where it meets time m between them instead.
struct CurveCrossings {
    int Count = 0;
    int X[2] = {0, 0};
};
CurveCrossings CrossTimeCurve(const TChartState& s, double m, TPoint a, TPoint b);

/// The line y = S·x + Q through a segment.
struct SegmentLine {
    double S = 0, Q = 0;
    int Y(int x) const;
};

/// The column at which the segment a→b crosses the straight pluviogram time line m minutes
/// after LeftTime. A segment that falls steeply (a siphon drop) is read on the line of the last
/// segment that did not, kept in `lastLine`; with none yet it has no crossing.
std::optional<int> CrossTimeLine(const TChartState& s, double m, TPoint a, TPoint b,
                                 std::optional<SegmentLine>& lastLine);

enum class SeriesOutcome { Complete, StartsAfterFirstDate, EndsBeforeLastDate };

struct SeriesHooks {
    /// After each point is added (its index).
    std::function<void(int)> PointAdded;
    /// After the last point, when the series reaches the end time.
    std::function<void()> Completed;
    /// A line for the diagnostic file, for every pluviogram crossing.
    std::function<void(const std::string&)> Diagnostic;
};

/// The series from HandPoints: DataCount from 0, one point per step of IntervalMinutes from
/// StartTime while the step is not after EndTime. Point i is at StartTime + i steps. Spikes
/// must be up to date (DetectSpikes). On a refusal the points found so far remain.
SeriesOutcome ExtractSeries(TChartState& s, bool pluviogram, const SeriesHooks& hooks = {});

/// The series from the hand trace as it stands: the siphon drops found anew (pluviograms;
/// `spikeValue` as the "Spike Value" choice), no siphon offset, then ExtractSeries. The
/// diagnostic lines of the crossings go to `diagnostics`. Draws nothing and calls nothing back:
/// the caller shows the outcome.
SeriesOutcome RecomputeSeries(TChartState& s, bool pluviogram, int spikeValue, std::vector<std::string>& diagnostics);

/// Every point's value read again from its pixel after what the chart's values are read against
/// changed. Pluviograms keep theirs: their siphon offsets were added as the points came, and
/// they are always read from the calibration.
void RereadSeriesValues(TChartState& s, int chartType);

/// The diagnostic line of a pluviogram crossing: the time, then x and y in 10 characters.
std::string CrossingDiagnosticLine(TDateTime t, int x, int y);

/// One series point: a circle of radius 3 in the current pen and brush.
void DrawDataPoint(Canvas& display, TPoint p);
/// Every series point with a pen of the mark colour, width 3, brush as left; while a stretch is
/// being re-traced its points are left out.
void DrawDataPoints(Canvas& display, const TChartState& s, TColor markColor);
/// The pen DrawDataPoint expects.
void SetDataPointPen(Canvas& display, TColor markColor);
