#pragma once
// The working state of the one chart being digitised: the one place a chart lives. The grid,
// the spreadsheet and the captions are views of it. Copyable as a whole, so a snapshot of it
// can be kept.
#include "platform/Canvas.h"
#include "platform/DateTime.h"
#include "platform/TColor.h"
#include "platform/Types.h"
#include "state/PrintedLines.h"

#include <QImage>
#include <QString>

#include <array>
#include <memory>
#include <vector>

/// The "Chart Type" choices, in the order of their radio items.
enum TChartType { ctBarogram = 0, ctThermogram = 1, ctHygrogram = 2, ctPluviogram = 3 };

/// The columns of the calibration grid; SelCol holds one of them.
constexpr int kRowNumberCol = 0, kValueCol = 1, kLeftCol = 2, kRightCol = 3;

/// How a series value was obtained: the views colour and label points by it.
enum class PointSource : unsigned char { AutoTrace, HandTrace, Moved, Retraced };

/// The follower FollowMode names: stepping by rows (steep stretches) or by columns.
enum TFollowMode { fmRows = 0, fmColumns = 1 };

/// What lies under a calibration cross marker and the row's value labels, so that a
/// re-picked intersection can be undrawn. The patches are shared between copies of the state
/// (undo keeps copies) and never drawn on once taken: a new save makes new ones.
struct TBitMapSaved {
    std::shared_ptr<const TBitmap> MarkPatch;       // 32 x 32
    std::shared_ptr<const TBitmap> LeftLabelPatch;  // under the value label at the left
    std::shared_ptr<const TBitmap> RightLabelPatch; // under the value label at the right
    bool Saved = false;
    int X = 0, Y = 0;
    int LabelWidth = 0, LabelHeight = 0;
    TRect LabelPatchRect;
    TRect LeftLabelRect;
    TRect RightLabelRect;
    bool operator==(const TBitMapSaved&) const = default;
};

/// One row of the calibration grid: a value line's value and its two picked intersections, on
/// the left and the right time line.
struct TCalibrationRow {
    float Value = 0;
    TPoint Left, Right;
    bool LeftPicked = false, RightPicked = false;
    TBitMapSaved LeftMark, RightMark; ///< what lies under each pick's marker
    bool operator==(const TCalibrationRow&) const = default;
};

/// An intersection proposed for a calibration row from the last chart of the sequence: not a
/// pick until accepted.
struct TProposedPick {
    int Row = 0;        ///< index into Rows
    bool Right = false; ///< the right time line's intersection, else the left's
    TPoint At;
    double Residual = 0; ///< pixels between where the registration mapped it and the crossing found
    bool operator==(const TProposedPick&) const = default;
};

/// One pluviogram siphon drop found on a hand trace.
struct TSpikes {
    int X = 0;
    float Amount = 0;
    bool operator==(const TSpikes&) const = default;
};

/// A fall of a pluviogram's pen, from either route: counted as a siphon (every later value carried
/// on) or not (a pen set back by hand). What the series says about its siphons.
struct TSiphonFall {
    TPoint Top, Foot; ///< where the pen was last seen high, and where it was found low
    TDateTime Time = 0;
    float From = 0, To = 0; ///< the pen's readings there
    bool Counted = false;
    bool operator==(const TSiphonFall&) const = default;
};

/// The four named colours as blue, green, red, alpha bytes: red, green, blue, black.
struct TColorTableEntry {
    unsigned char B = 0, G = 0, R = 0, A = 0;
    TColor ToColor() const { return RGBToColor(R, G, B); }
    bool operator==(const TColorTableEntry&) const = default;
};

struct TChartState {
    // Image and display
    QString ImageFileName;
    QImage SourceImage; // as decoded, never rotated
    TBitmap BareImage;  // the display without overlays
    bool ImageLoaded = false;
    int RotationAngle = 0;
    int MouseX = 0, MouseY = 0;
    bool CtrlDown = false;

    // Colours
    std::array<TColorTableEntry, 4> ColorTable{};
    std::array<TColor, 4> MarkColors{};
    TColor BackColor = 0;
    TColor GridColor = 0;
    TColor LineChoiceColor = 0;
    TColor TraceColor = 0;
    int ColorPickTarget = 0;
    bool ColorsReady = false;

    // Calibration grid
    int GridPointCount = 0; ///< rows in use
    /// The first GridPointCount rows are in use; one blank row is kept while none is.
    std::vector<TCalibrationRow> Rows;
    bool PickLeft = false, PickRight = false;
    bool GridCellSelected = false;
    int SelCol = 0, SelRow = 0;
    bool SkipEditCheck = false;
    bool GridComplete = false;
    /// Picks proposed by registering this chart against the last one; a hand pick of the same
    /// intersection replaces its proposal.
    std::vector<TProposedPick> Proposals;

    // Time axis and mappings
    TDateTime LeftTime = 0, RightTime = 0, StartTime = 0, EndTime = 0;
    double SpanMinutes = 0;
    double SpanPixels = 0;
    double MinutesPerPixel = 0;
    double PixelsPerMinute = 0;
    float ValueC0 = 0, ValueCX = 0, ValueCY = 0;
    float TimeC0 = 0, TimeCX = 0, TimeCY = 0;
    int RegObsCount = 0, RegVarCount = 0;
    bool RegConstTerm = false;
    std::vector<double> SplineX, SplineY, SplineD2;
    int SplineCount = 0;
    bool SplineReady = false;
    float SlantDX = 0, SlantDY = 0, SlantX0 = 0;
    /// The printed value lines found in the scan at the last solve; null where none were.
    std::shared_ptr<const PrintedValueLines> PrintedLines;
    /// Values are read between the printed lines where they were found (else from the model).
    bool ReadAgainstPrint = false;
    float TimeCentreX = 0;

    // Series
    int DataCount = 0;
    std::vector<TPoint> DataPoints;
    std::vector<TDateTime> DataTimes;
    std::vector<float> DataValues;
    /// Beside DataValues: how each value was obtained.
    std::vector<PointSource> DataSources;
    int IntervalMinutes = 0;
    int SpikeCount = 0;
    std::vector<TSpikes> Spikes;
    float SiphonOffset = 0;
    /// The pen's large falls in trace order, whether or not they were counted as siphons.
    std::vector<TSiphonFall> SiphonFalls;
    bool DataSaved = false;
    bool TimeReadout = false;
    bool SeriesRecalc = false;

    // Automatic trace
    int StartX = 0, StartY = 0;
    int EndX = 0;
    int SearchX = 0, SearchY = 0;
    int FollowMode = 0;
    TDateTime TraceTime = 0;
    TDateTime NextTime = 0;
    std::array<int, 21> TrailX{}, TrailY{}; // 1..20
    int TrailCount = 0;
    bool FirstPass = false;
    bool ScanArmed = false;
    bool ScanCancel = false;

    // Hand trace
    int HandCount = 0;
    std::vector<TPoint> HandPoints;
    bool HandTracing = false;
    bool HandTraceFirst = false;
    TPoint LastHandPoint;
    TPoint RubberEnd;
    TColor HandPenColor = 0;
    int LastClickX = 0, LastClickY = 0;
    bool HandPointEdit = false;
    TPoint PrevPoint, NextPoint;
    int NeighbourCase = 0;

    // Editing
    bool MovePoint = false;
    int MovePointStage = 0;
    int SelectedIdx = 0;
    bool EditMode = false;
    bool EditRescan = false;
    int EditFirstIdx = 0, EditLastIdx = 0;
    bool EditFirstSet = false, EditLastSet = false, EditStartSet = false;

    /// Field by field; rasters compare by their pixels.
    bool operator==(const TChartState&) const = default;
};
