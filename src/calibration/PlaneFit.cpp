/*
 * Solves the least-squares plane by projecting the observations on the left singular vectors,
 * dividing by the singular values and mapping back through the right ones.
 */
#include "calibration/PlaneFit.h"

#include <Eigen/SVD>

PlaneFitResult FitPlane(std::span<const double> x, std::span<const double> y,
                        std::span<const double> v, bool intercept)
{
    PlaneFitResult result;
    const auto rows = static_cast<Eigen::Index>(x.size());
    if (rows < 3 || y.size() != x.size() || v.size() != x.size()) return result;

    // Without the intercept the x and y columns move one place left: 1 - first is 1 with it, 0
    // without.
    const int first = intercept ? 0 : 1;
    Eigen::MatrixXd design(rows, 3 - first);
    Eigen::VectorXd obs(rows);
    for (Eigen::Index j = 0; j < rows; ++j) {
        if (intercept) design(j, 0) = 1.0;
        design(j, 1 - first) = x[j];
        design(j, 2 - first) = y[j];
        obs(j) = v[j];
    }

    // The pseudo-inverse is built by hand so the cut-off is exactly "below 1e-8 x largest".
    Eigen::JacobiSVD<Eigen::MatrixXd> svd(design, Eigen::ComputeThinU | Eigen::ComputeThinV);
    const Eigen::VectorXd& s = svd.singularValues();
    const double cutoff = 1e-8 * (s.size() > 0 ? s(0) : 0.0);
    Eigen::VectorXd uTv = svd.matrixU().transpose() * obs;
    // The zero test matters for an all-zero design: the cut-off is then 0, and 0 < 0 would let 0/0
    // through.
    for (Eigen::Index i = 0; i < s.size(); ++i) uTv(i) = s(i) < cutoff || s(i) == 0.0 ? 0.0 : uTv(i) / s(i);
    const Eigen::VectorXd b = svd.matrixV() * uTv;

    if (intercept) result.b0 = b(0);
    result.b1 = b(1 - first);
    result.b2 = b(2 - first);
    result.ok = true;
    return result;
}
