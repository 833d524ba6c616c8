#pragma once
// The working variables of one automatic trace, created when the trace starts and handed to
// every step of either follower.
#include "platform/TColor.h"
#include "trace/PrintedGrid.h"
#include "trace/TraceLog.h"

#include <string>

struct TFollowState {
    // Fixed for the whole trace: what the ink, paper and grid look like, how the line is drawn.
    TColor TraceColor = 0, BackColor = 0, GridColor = 0;
    TColor MarkColor = 0;
    int ChartType = -1;
    bool Pluviogram = false;
    /// The line colour is one of the four named colours (not a sampled "?").
    bool NamedLineColor = false;
    /// Where the printed lines lie (empty when unknown): a pixel on one is no evidence of ink
    /// when ink and grid share a colour, and the follower crosses them where the ink is lost.
    PrintedGrid Grid;
    /// Ink and grid too close in colour to class by colour: a dark pixel is ink unless it lies
    /// on a printed line.
    bool ByGeometry = false;
    /// The ink is nearer the paper than the grid is: a printed line's blurred edge can be as near
    /// the ink as the paper, and is told from it as a half-tone of paper and grid.
    bool FaintInk = false;

    // Current position: the column follower's X is the column, Y runs down its window.
    int X = 0, Y = 0;
    /// The step point: the window pixel nearest in colour to the ink.
    int BestX = 0, BestY = 0;
    TColor Pixel = 0;
    float DLine = 0, DBack = 0, DGrid = 0;
    float MinDist = 1e10f;
    int CountB = 0, CountG = 0, CountL = 0;
    /// Along the window, the first and last line pixel (pluviograms only); -10 for none.
    int FirstLine = -10, LastLine = -10;
    /// Class runs before the window centre (above it, or left of it for the row follower) and
    /// at or after it.
    std::string FirstSeq, SecondSeq;

    /// Column of the last line-gap-line pattern seen on a pluviogram; -10 until one is seen.
    int PatternX = -10;
    /// Row step of the row follower: -1 up, +1 down.
    int Direction = -1;
    /// Column at which a climb last outran the column window; never again at or before it, so
    /// that a hand-back to an earlier column cannot go round for ever.
    int OutrunX = -1;
    /// Column of the last siphon drop found: its foot has the drop standing over it.
    int DropX = -1000;
    /// Whether the pixel being classed lies on a printed line, and whether that is known (set by
    /// ClassifyPixelAt for one pixel).
    bool PixelOnPrintedLine = false, PixelPlaced = false;
    /// The middle of the ink stroke in the step's column, where the sample is read; only when
    /// HasSampleY.
    int SampleY = 0;
    bool HasSampleY = false;
    /// The same for the row follower: the middle of the stroke along the step's row.
    int SampleX = 0;
    bool HasSampleX = false;
    /// The step's window showed no ink but was crossing a printed line: the step held its row.
    bool Bridged = false;
    /// The step point's height with the chart's tilt taken out.
    double TiltedY = 0;
    bool Done = false;

    /// Where the traced line was last drawn to; the next segment starts here.
    int LineEndX = 0, LineEndY = 0;

    TraceLog Log;

    /// Clears what one step gathers.
    void ResetStep()
    {
        MinDist = 1e10f;
        CountB = CountG = CountL = 0;
        FirstLine = LastLine = -10;
        FirstSeq.clear();
        SecondSeq.clear();
        HasSampleY = HasSampleX = false;
        Bridged = false;
    }
};
