#pragma once
// The printed value lines of a chart as found in its scan: what a pixel's value is read against
// where the print bows or is unevenly spaced. Found again from the image and the calibration
// whenever the chart is solved, never stored.
#include <cstddef>
#include <optional>
#include <vector>

/// What the operator chose a chart's values to be read against. Automatic: the printed lines
/// where they were found over most of the chart, else the calibration model.
enum class ValueReading : unsigned char { Automatic, PrintedLines, Model };

/// One printed value line: its value and the row of its centre at the columns of the grid's
/// samples (NaN where it was not followed: beyond its ends, or lost for good).
struct PrintedValueLine {
    double Value = 0;
    std::vector<float> Y;
    int Seen = 0;    ///< samples read on the stroke itself
    int Bridged = 0; ///< samples looked at and filled in between two seen stretches (ink, a stain, a gap)
};

struct PrintedValueLines {
    int X0 = 0;                          ///< column of the first sample
    int Step = 8;                        ///< columns between samples
    std::vector<PrintedValueLine> Lines; ///< highest value first
    double ValueStep = 0;

    /// The row of line `k` at column x, interpolated between its samples; NaN off the line.
    double RowAt(size_t k, double x) const;
    /// The value at (x, y) read between the printed lines above and below it at column x;
    /// nothing above the first line, below the last, or where either is not known there.
    std::optional<double> ValueAt(double x, double y) const;
};

/// One printed time line: minutes after LeftTime, and the column of its centre at the rows of
/// the grid's samples (NaN where it was not followed).
struct PrintedTimeLine {
    double Minutes = 0;
    std::vector<float> X;
    int Seen = 0;    ///< samples read on the stroke itself
    int Bridged = 0; ///< samples filled in between two seen stretches
};

/// The printed time lines of a chart as found in its scan, sampled down the rows.
struct PrintedTimeLines {
    int Y0 = 0;                         ///< row of the first sample
    int Step = 8;                       ///< rows between samples
    std::vector<PrintedTimeLine> Lines; ///< earliest first
    double TimeStepMinutes = 0;

    /// The column of line `k` at row y, interpolated between its samples; NaN off the line.
    double ColumnAt(size_t k, double y) const;
    /// The two found lines either side of (x, y) at row y, each with its column there: the
    /// last line at or left of x and the first right of it; nothing left of the first line,
    /// right of the last, or where either is not known at that row.
    struct Around {
        size_t Before = 0, After = 0;
        double XBefore = 0, XAfter = 0;
    };
    std::optional<Around> Bracket(double x, double y) const;
};
