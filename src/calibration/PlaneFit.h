#pragma once
// Least-squares plane v = b0 + b1*x + b2*y through observed points.
#include <span>

struct PlaneFitResult {
    double b0 = 0.0;
    double b1 = 0.0;
    double b2 = 0.0;
    bool ok = false; ///< false: fewer than three observations or arrays of unequal length
};

/// Unweighted fit through a singular value decomposition of the design matrix
/// (1, x, y), or (x, y) without the intercept (b0 then stays 0). Singular values below
/// 1e-8 times the largest count as zero, so degenerate points (all on one line) give the
/// minimum-norm solution.
PlaneFitResult FitPlane(std::span<const double> x, std::span<const double> y,
                        std::span<const double> v, bool intercept = true);
