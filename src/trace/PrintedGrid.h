#pragma once
// Where the chart's printed lines lie, from the solved calibration and confirmed in the scan, so
// that a follower can tell a printed line from ink of the same colour.
//
// What the calibration does not say is assumed, and checked against the scan:
// - value lines are printed at every multiple of the common step of the calibration rows' values
//   (rows 1000, 1020 and 1050 give a step of 10); a row picked on every other printed line would
//   halve the lines found;
// - time lines are printed on a multiple of the series step (IntervalMinutes) after the left time
//   line; only those the scan shows are kept, each where the scan shows it (printed spacing is
//   not even).
#include "platform/TColor.h"
#include "state/ChartState.h"
#include "trace/TraceHost.h"

#include <vector>

/// The largest step of which every difference between the values is a whole multiple (within
/// 1 %); 0 when there are fewer than two distinct values.
double CommonValueStep(const std::vector<float>& values);

class PrintedGrid {
public:
    /// Value lines (y = A + B·x) and time lines (time coordinate T) found in the scan.
    struct Line {
        double At = 0;   ///< A of a value line, T of a time line
        float Half = 0;  ///< half the printed width, with a pixel of blur on each side
    };

    /// The pixel lies on a printed value line or time line.
    bool OnPrintedLine(int x, int y) const { return OnValueLine(x, y) || OnTimeLine(x, y); }
    bool OnValueLine(int x, int y) const;
    /// Width of the printed value line under (x, y) as the scan shows it where no pen crosses it;
    /// 0 off the value lines.
    float ValueLineWidthAt(int x, int y) const;
    bool OnTimeLine(int x, int y) const;
    bool Empty() const { return values_.empty() && times_.empty(); }
    int ValueLineCount() const { return int(values_.size()); }
    int TimeLineCount() const { return int(times_.size()); }
    const std::vector<Line>& TimeLines() const { return times_; }
    const std::vector<Line>& ValueLines() const { return values_; }

    /// The time coordinate of a pixel: minutes after LeftTime of the time line through it; false
    /// above or below the time arc.
    bool TimeOf(double x, double y, double& minutes) const;

private:
    friend PrintedGrid FindPrintedGrid(const TChartState& s, int chartType, const TraceRaster& raster, TColor back,
                                       TColor grid);
    static const Line* Near(const std::vector<Line>& lines, double at, double pixelsPerUnit);

    std::vector<Line> values_, times_; // sorted by At
    double slopeB_ = 0;                // value lines: y = A + B·x
    // Time of a pixel: pluviograms by the time plane, other charts by the left arc moved right.
    bool plane_ = false;
    double c0_ = 0, cx_ = 0, cy_ = 0;
    double xCenter_ = 0, yCenter_ = 0, radiusX_ = 0, radiusY_ = 0, slant_ = 0, x0_ = 0, minutesPerPixel_ = 0;
    double pixelsPerMinute_ = 0;
};

/// Predicts the printed lines from the calibration in `s` and keeps those the scan confirms,
/// each moved to where the scan shows it. "Dark" is nearer the grid colour than the paper's.
/// One pass over a few dozen rows and columns of the raster, not the whole image.
PrintedGrid FindPrintedGrid(const TChartState& s, int chartType, const TraceRaster& raster, TColor back, TColor grid);
