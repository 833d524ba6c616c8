#pragma once
// The calibration solve: from the picked rows and the chart's dates to the value model
// (plane or hygrogram spline), the slant of the value lines, the left time arc and the
// time scale. Free functions over the chart state; the "Done" handler strings them together.
#include "state/ChartState.h"

#include <QString>

#include <cstdint>
#include <optional>

inline const QString kNoChartTypeMessage = QStringLiteral("Please select the type of chart first");
inline const QString kStraightLineMessage =
    QStringLiteral("Error: The points you selected are on a straight line.\nYou need to select points along a curve "
                   "time line. Please check");
inline const QString kEllipseFitMessage = QStringLiteral("error... Could not fit ellipse");
inline const QString kVerifyCirclesMessage =
    QStringLiteral("Please verify time curve detection.\nCrosses must be at or near the center of the circles.\nIf "
                   "acceptable, click 'Scan'");

/// Why the rows and dates cannot be solved, as the operator should read it; nothing when they
/// can: every row in use needs both its intersections picked, neither armed for picking
/// again. Checked before anything is
/// changed, so a refusal leaves every model as it was.
std::optional<QString> CheckSolvable(const TChartState& s, int chartType);

/// SlantDX, SlantDY, SlantX0: the mean run, the mean rise and the mean left x of the rows.
void ComputeSlant(TChartState& s);

/// The hygrogram spline through (left height, value) of every row, knots sorted by height
/// (rows may have been entered from the bottom up). Needs distinct heights (CheckSolvable).
void SetupValueSpline(TChartState& s);

struct CircleStart {
    double XCenter = 0;
    double YCenter = 0;
    double RadiusY = -1; ///< -1: the points lie on a straight line
};

/// Centre of the circle through three picked points and the mean distance from it to the
/// midpoints of the chords P0P1 and P1P2, in single precision.
CircleStart CircleFrom3Points(TPoint p0, TPoint p1, TPoint p2);

/// Whole minutes from the left to the right time, the mean pixel run of the rows and the two
/// scales between them. CheckSolvable keeps both spans non-zero.
void ComputeTimeScale(TChartState& s);
double SpanMinutesOf(const TChartState& s);
double SpanPixelsOf(const TChartState& s);

/// The value plane and the time plane by least squares over the 2N picked points. The time
/// plane gives minutes after LeftTime: 0 on the left time line, SpanMinutes on the right.
void FitPlanes(TChartState& s);

/// What a calibration solve came to.
enum class SolveOutcome {
    Solved,
    NoChartType,   ///< no chart type chosen
    NotSolvable,   ///< the rows or dates cannot be solved (CheckSolvable)
    StraightLine,  ///< the rows' left points lie on a straight line
    EllipseNoFit,  ///< the left time arc could not be fitted
};

/// Every check of the whole solve, the arc fit included, on a state left as it is: Solved
/// when SolveCalibration would solve it.
SolveOutcome CheckCalibration(const TChartState& s, int chartType, QString& refusal);

/// The whole solve: every check first, then the slant, the value model (plane or hygrogram
/// spline), the left time arc (the arc globals), the time scale and the planes. Refused, it
/// changes nothing, neither the state nor the arc globals; `refusal` gets the message.
SolveOutcome SolveCalibration(TChartState& s, int chartType, QString& refusal);
