/*
 * Fits the left half of an ellipse to picked chart points. PackArcPoints lays the points out in
 * 1-based lists, FitTimeArc sets the starting centre height, and MarquardtFit refines the
 * parameters with ArcX as the model and CholeskySolve for each step. The parameter vector is p[1]
 * centre y, p[2] centre x, p[3] semi-axis along y, p[4] semi-axis along x. The fitting functions
 * return true for failure, not for success.
 */
#include "calibration/TimeArc.h"

#include <algorithm>
#include <cmath>

thread_local double XCenter = 0.0;
thread_local double YCenter = 0.0;
thread_local double RadiusX = 0.0;
thread_local double RadiusY = 0.0;

double ArcX(double t, ArcParams p)
{
    // With p[1] = 100, p[2] = 50, p[3] = 200 and p[4] = 30, t = 220 gives u = 0.6 and x = 50 - 30
    // * 0.8 = 26. Capping u * u at 1 keeps the root real beyond the ellipse.
    const double u = (t - p[1]) / p[3];
    return p[2] - p[4] * std::sqrt(1.0 - std::min(1.0, u * u));
}

ArcLists PackArcPoints(const std::vector<int>& GridLeftX, const std::vector<int>& GridLeftY,
                       const std::vector<int>& GridRightX, const std::vector<int>& GridRightY,
                       int N)
{
    ArcLists lists;
    const std::size_t held = std::min({GridLeftX.size(), GridLeftY.size(), GridRightX.size(),
                                       GridRightY.size()});
    // Left and right points share one list, so at most 16 rows fit; a negative N gives 0. The
    // right points start after the rows actually packed, which can be fewer than N.
    const int rows = static_cast<int>(
        std::clamp<long long>(std::min<long long>(N, static_cast<long long>(held)), 0, kArcListSize / 2));
    for (int k = 1; k <= rows; ++k) {
        lists.Y[k] = GridLeftY[k - 1];
        lists.X[k] = GridLeftX[k - 1];
        lists.Y[rows + k] = GridRightY[k - 1];
        lists.X[rows + k] = GridRightX[k - 1];
    }
    return lists;
}

ArcLists PackArcPoints(const std::vector<TCalibrationRow>& rows, int N)
{
    std::vector<int> lx, ly, rx, ry;
    for (const TCalibrationRow& r : rows) {
        lx.push_back(r.Left.X), ly.push_back(r.Left.Y);
        rx.push_back(r.Right.X), ry.push_back(r.Right.Y);
    }
    return PackArcPoints(lx, ly, rx, ry, N);
}

bool FitTimeArc(int m, int N, ArcParams& p, const ArcList& Y, const ArcList& X)
{
    // A zero RadiusY would divide by zero in the model, and no point list means no height:
    // both fail before p is touched.
    if (N < 1 || N > kArcListSize || p[3] == 0.0) return true;

    // The start height is the mean of eleven list entries; with fewer than six rows only
    // the 2N entries PackArcPoints set take part, so unset zeros do not pull it upward.
    const int count = std::min(11, 2 * N);
    double sum = 0.0;
    for (int i = 1; i <= count; ++i) sum += Y[i];
    p[1] = sum / count;

    return MarquardtFit(m, N, p, Y, X);
}

// Each pass builds the normal equations at p, then raises the damping until a trial step q is
// acceptable. S and F belong to the current p at the start of every pass.
bool MarquardtFit(int m, int N, ArcParams& p, const ArcList& T, const ArcList& Z)
{
    if (m < 1 || m > kArcParamSize || N < 1 || N > kArcListSize || p[3] == 0.0) return true;

    ArcMatrix A{};
    ArcParams g{}, diag{}, h{}, q{}, delta{}, D{};
    ArcList F{};
    bool failed = false;

    double lambda = 20.0;
    double S = 0.0;
    for (int i = 1; i <= N; ++i) {
        F[i] = ArcX(T[i], p);
        S += (Z[i] - F[i]) * (Z[i] - F[i]);
    }
    int iterations = 0;

    for (;;) {
        ++iterations;
        for (int j = 1; j <= m; ++j) {
            h[j] = 0.001 * p[j];
            // Tiny, zero and negative parameters all fall below the limit and get the fixed step
            // 0.001.
            if (h[j] < 1e-10) h[j] = 0.001;
            g[j] = 0.0;
            for (int k = j; k <= m; ++k) A[j][k] = 0.0;
        }
        for (int i = 1; i <= N; ++i) {
            for (int j = 1; j <= m; ++j) {
                const double saved = p[j];
                p[j] = saved + h[j];
                // Dividing by p[j] - saved uses the step as actually stored after rounding, not
                // the nominal h[j].
                D[j] = (ArcX(T[i], p) - F[i]) / (p[j] - saved);
                p[j] = saved;
            }
            for (int j = 1; j <= m; ++j) {
                g[j] += (Z[i] - F[i]) * D[j];
                for (int k = j; k <= m; ++k) A[j][k] += D[j] * D[k];
            }
        }
        // CholeskySolve overwrites the diagonal, so a retry needs this copy; the upper triangle
        // survives and g is copied into delta.
        for (int j = 1; j <= m; ++j) diag[j] = A[j][j];

        int tries = 0;
        double S1 = 0.0;
        for (;;) {
            for (int j = 1; j <= m; ++j) {
                A[j][j] = (1.0 + lambda) * diag[j];
                delta[j] = g[j];
            }
            if (CholeskySolve(m, A, delta)) return true;

            double sumDelta2 = 0.0;
            for (int j = 1; j <= m; ++j) {
                q[j] = p[j] + delta[j];
                sumDelta2 += delta[j] * delta[j];
            }
            // Parameters above m are held fixed, but ArcX reads them, so q needs them too.
            for (int j = m + 1; j <= kArcParamSize; ++j) q[j] = p[j];
            S1 = 0.0;
            for (int i = 1; i <= N; ++i) {
                F[i] = ArcX(T[i], q);
                S1 += (Z[i] - F[i]) * (Z[i] - F[i]);
            }
            // A small rise in the squared error is tolerated, in proportion to the step's squared
            // length. On acceptance F already holds the model at the new p.
            if (S1 <= S + 1e-4 * sumDelta2) break;
            ++tries;
            if (tries == 100) return true;
            // Damping triples on the first two rejections and grows ninefold from the third: 20,
            // 60, 180, 1620.
            lambda = 3.0 * lambda;
            if (tries > 2) lambda = 3.0 * lambda;
        }

        S = S1;
        double r = 0.0;
        for (int j = 1; j <= m; ++j) r = std::max(r, std::fabs(q[j] - p[j]) / (std::fabs(q[j]) + 1e-12));
        p = q;
        if (tries == 0) lambda = lambda / 5.0;
        // The 500th pass reports failure even if it converges, though p has already taken its
        // step.
        if (iterations == 500) failed = true;

        if (r < 0.001) return failed;
        if (failed) return failed;
    }
}

bool CholeskySolve(int m, ArcMatrix& A, ArcParams& delta)
{
    // L lives in the lower triangle and the diagonal: L[j][i] is A[j][i] for j >= i.
    for (int i = 1; i <= m; ++i) {
        double s = A[i][i];
        for (int k = 1; k < i; ++k) s -= A[i][k] * A[i][k];
        if (s <= 0.0) return true;
        A[i][i] = std::sqrt(s);
        for (int j = i + 1; j <= m; ++j) {
            // Reads the upper triangle and writes the lower one, which keeps the input's
            // off-diagonal entries for the caller's next try.
            double t = A[i][j];
            for (int k = 1; k < i; ++k) t -= A[j][k] * A[i][k];
            A[j][i] = t / A[i][i];
        }
    }

    // Forward substitution with L, followed by back substitution with its transpose, read as
    // A[k][i].
    delta[1] = delta[1] / A[1][1];
    for (int i = 2; i <= m; ++i) {
        double t = delta[i];
        for (int k = 1; k < i; ++k) t -= A[i][k] * delta[k];
        delta[i] = t / A[i][i];
    }

    delta[m] = delta[m] / A[m][m];
    for (int i = m - 1; i >= 1; --i) {
        double t = delta[i];
        for (int k = i + 1; k <= m; ++k) t -= A[k][i] * delta[k];
        delta[i] = t / A[i][i];
    }
    return false;
}
