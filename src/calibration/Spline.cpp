/*
 * Computes a natural cubic spline in two steps. NaturalSplineSetup solves for the second
 * derivatives at the interior knots, and NaturalSplineValue combines them with the same knots to
 * evaluate any t. Setup must run first with the same n, x and y, since d2 is meaningless for other
 * knots.
 */
#include "calibration/Spline.h"

#include <cmath>
#include <cstddef>

namespace {

bool ArraysHold(int n, std::span<const double> x, std::span<const double> y)
{
    const auto knots = static_cast<std::size_t>(n) + 1;
    return x.size() >= knots && y.size() >= knots;
}

} // namespace

int NaturalSplineSetup(int n, std::span<const double> x, std::span<const double> y,
                       std::vector<double>& d2)
{
    // Tested before ArraysHold, which casts n to an unsigned type. The negated comparison below
    // also rejects NaN knots.
    if (n < 2) return kSplineTooFewKnots;
    if (!ArraysHold(n, x, y)) return kSplineBadInput;
    for (int i = 0; i < n; ++i)
        if (!(x[i + 1] > x[i])) return kSplineBadInput;

    // Tridiagonal system for M_1..M_{n-1}, unknown k at index k - 1; its matrix is
    // symmetric and diagonally dominant, so a Cholesky (LDL^T) sweep needs no pivoting.
    const int m = n - 1;
    std::vector<double> diag(m), off(m), rhs(m);
    for (int i = 1; i <= n - 1; ++i) {
        const double hPrev = x[i] - x[i - 1];
        const double h = x[i + 1] - x[i];
        diag[i - 1] = (hPrev + h) / 3.0;
        off[i - 1] = h / 6.0; // couples M_i and M_{i+1}
        // Jump in slope at knot i. Knots 0, 1, 2 with y 0, 1, 0 give diag 2/3 and rhs -2, so M_1 =
        // -3.
        rhs[i - 1] = (y[i + 1] - y[i]) / h - (y[i] - y[i - 1]) / hPrev;
    }
    // Forward elimination; the back substitution below then runs from the last unknown to the
    // first.
    for (int k = 1; k < m; ++k) {
        const double l = off[k - 1] / diag[k - 1];
        diag[k] -= l * off[k - 1];
        rhs[k] -= l * rhs[k - 1];
    }
    std::vector<double> M(m);
    M[m - 1] = rhs[m - 1] / diag[m - 1];
    for (int k = m - 2; k >= 0; --k) M[k] = (rhs[k] - off[k] * M[k + 1]) / diag[k];

    d2 = std::move(M);
    return kSplineOk;
}

int NaturalSplineValue(int n, std::span<const double> x, std::span<const double> y,
                       std::span<const double> d2, double t, double& value)
{
    value = 0.0;
    if (n < 2) return kSplineTooFewKnots;
    if (!ArraysHold(n, x, y) || d2.size() < static_cast<std::size_t>(n) - 1) return kSplineBadInput;

    // Supplies the zero end derivatives that d2 does not store, and shifts knot i to index i - 1.
    auto second = [&](int i) { return (i <= 0 || i >= n) ? 0.0 : d2[i - 1]; };

    if (t <= x[0]) {
        const double h0 = x[1] - x[0];
        // Straight line with the spline's own slope at x[0], so value and slope stay continuous
        // there.
        value = y[0] + (t - x[0]) * ((y[1] - y[0]) / h0 - h0 * second(1) / 6.0);
        return kSplineOk;
    }
    if (t >= x[n]) {
        const double h = x[n] - x[n - 1];
        value = y[n] + (t - x[n]) * ((y[n] - y[n - 1]) / h + h * second(n - 1) / 6.0);
        return kSplineOk;
    }

    int lo = 0, hi = n;
    // Bisection keeps x[lo] <= t < x[hi] until the two are neighbours.
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (x[mid] > t)
            hi = mid;
        else
            lo = mid;
    }
    const double h = x[hi] - x[lo];
    const double a = (x[hi] - t) / h;
    const double b = (t - x[lo]) / h;
    value = a * y[lo] + b * y[hi]
            + ((a * a * a - a) * second(lo) + (b * b * b - b) * second(hi)) * (h * h) / 6.0;
    return kSplineOk;
}
