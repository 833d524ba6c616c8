#pragma once
// Natural cubic spline through knots x[0] < ... < x[n], continued along its end tangents.
// n is the highest knot index; d2 holds the second derivatives of the interior knots
// x[1]..x[n-1] at d2[0..n-2] (the end ones are zero).
#include <span>
#include <vector>

constexpr int kSplineOk = 1;
constexpr int kSplineBadInput = 2;   ///< arrays shorter than n asks, or knots not increasing
constexpr int kSplineTooFewKnots = 3; ///< n < 2

/// Fills d2 (resized to n - 1 entries). Returns kSplineOk, or an error code with d2 untouched.
int NaturalSplineSetup(int n, std::span<const double> x, std::span<const double> y,
                       std::vector<double>& d2);

/// The spline's value at t into `value` (0 on error). Returns kSplineOk or an error code.
int NaturalSplineValue(int n, std::span<const double> x, std::span<const double> y,
                       std::span<const double> d2, double t, double& value);
