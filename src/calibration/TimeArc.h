#pragma once
// The left time line of a chart as the left half of an axis-parallel ellipse, and its
// least-squares fit (damped Gauss-Newton with numerical derivatives).
//
// The point lists and the parameter vector are 1-based: element 0 is never read.
#include "state/ChartState.h"

#include <array>
#include <vector>

/// The left time arc: centre (XCenter, YCenter), semi-axes RadiusX along x, RadiusY along y.
/// One per thread: the batch program solves several charts at once.
extern thread_local double XCenter;
extern thread_local double YCenter;
extern thread_local double RadiusX;
extern thread_local double RadiusY;

constexpr int kArcListSize = 33;  // entries 1..33
constexpr int kArcParamSize = 10; // entries 1..10

using ArcList = std::array<double, kArcListSize + 1>;
using ArcParams = std::array<double, kArcParamSize + 1>;

/// The fit's normal matrix, 1-based; row and column 0 unused.
using ArcMatrix = std::array<std::array<double, kArcParamSize + 1>, kArcParamSize + 1>;

struct ArcLists {
    ArcList Y{}; ///< heights: the model's argument
    ArcList X{}; ///< x positions: the model's result
};

/// x of the arc with p = (_, YCenter, XCenter, RadiusY, RadiusX) at height t; heights
/// outside the ellipse's vertical extent give the centre x.
double ArcX(double t, ArcParams p);

/// Entries 1..N: the left points of rows 1..N; entries N+1..2N: their right points.
/// Entries never set stay 0. Rows beyond what the lists (or the vectors) hold are left out.
ArcLists PackArcPoints(const std::vector<int>& GridLeftX, const std::vector<int>& GridLeftY,
                       const std::vector<int>& GridRightX, const std::vector<int>& GridRightY,
                       int N);

ArcLists PackArcPoints(const std::vector<TCalibrationRow>& rows, int N);

/// Fits p[1..m] to the left points (list entries 1..N), starting p[1] from the mean height
/// of the list. Returns true when the fit failed; p then holds the last accepted vector.
bool FitTimeArc(int m, int N, ArcParams& p, const ArcList& Y, const ArcList& X);

ArcLists PackArcPoints(const std::vector<TCalibrationRow>& rows, int N);

/// Fits p[1..m] so that ArcX(T[i], p) matches Z[i], i = 1..N.
/// Returns true when the fit failed; p then holds the last accepted vector.
bool MarquardtFit(int m, int N, ArcParams& p, const ArcList& T, const ArcList& Z);

/// Solves A d = delta for the m x m symmetric matrix given by its upper triangle and
/// diagonal; the factor overwrites the diagonal and lower triangle, delta the solution.
/// Returns true when A is not positive definite.
bool CholeskySolve(int m, ArcMatrix& A, ArcParams& delta);
