#include "calibration/Spline.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

double At(int n, const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& d2,
          double t)
{
    double v = -1.0;
    EXPECT_EQ(NaturalSplineValue(n, x, y, d2, t, v), kSplineOk) << "t = " << t;
    return v;
}

TEST(SplineTest, ThreeKnotsGiveOneInteriorSecondDerivative)
{
    // Worked by hand: (h0 + h1)/3 * M1 = (0 - 1) - (1 - 0), so M1 = -3.
    const std::vector<double> x{0, 1, 2}, y{0, 1, 0};
    std::vector<double> d2;
    ASSERT_EQ(NaturalSplineSetup(2, x, y, d2), kSplineOk);
    ASSERT_EQ(d2.size(), 1u);
    EXPECT_DOUBLE_EQ(d2[0], -3.0);

    struct Case {
        double t, v;
    } cases[] = {
        {0.5, 0.6875}, // 0.5 + (0.125 - 0.5) * -3 / 6
        {1.5, 0.6875},
        {-2.0, -3.0},  // end slope 1 + 1 * 3 / 6 = 1.5
        {4.0, -3.0},   // end slope -1 - 1 * 3 / 6 = -1.5
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(At(2, x, y, d2, c.t), c.v) << "t = " << c.t;
}

TEST(SplineTest, PassesThroughItsKnotsAndBendsSmoothlyAtThem)
{
    const std::vector<double> x{120, 340, 410, 700, 905, 1200}, y{1000, 990, 1015, 1002, 980, 985};
    const int n = 5;
    std::vector<double> d2;
    ASSERT_EQ(NaturalSplineSetup(n, x, y, d2), kSplineOk);
    ASSERT_EQ(d2.size(), 4u);

    for (int i = 0; i <= n; ++i) EXPECT_NEAR(At(n, x, y, d2, x[i]), y[i], 1e-9) << "knot " << i;

    // At each interior knot the slopes from both sides agree and the curvature is d2.
    const double e = 1e-3;
    for (int i = 1; i < n; ++i) {
        const double v0 = At(n, x, y, d2, x[i]);
        const double left = (v0 - At(n, x, y, d2, x[i] - e)) / e;
        const double right = (At(n, x, y, d2, x[i] + e) - v0) / e;
        EXPECT_NEAR(left, right, 1e-5) << "knot " << i;
        const double curvature = (At(n, x, y, d2, x[i] + e) - 2 * v0 + At(n, x, y, d2, x[i] - e)) / (e * e);
        EXPECT_NEAR(curvature, d2[i - 1], 1e-4) << "knot " << i;
    }
}

TEST(SplineTest, ContinuesAlongTheEndTangents)
{
    const std::vector<double> x{0, 2, 3, 7}, y{5, 1, 4, 2};
    const int n = 3;
    std::vector<double> d2;
    ASSERT_EQ(NaturalSplineSetup(n, x, y, d2), kSplineOk);

    const double e = 1e-6;
    const double slopeLeft = (At(n, x, y, d2, x[0] + e) - y[0]) / e;
    const double slopeRight = (y[n] - At(n, x, y, d2, x[n] - e)) / e;
    for (double d : {0.5, 10.0, 1000.0}) {
        EXPECT_NEAR(At(n, x, y, d2, x[0] - d), y[0] - d * slopeLeft, 1e-5 * (1 + d)) << d;
        EXPECT_NEAR(At(n, x, y, d2, x[n] + d), y[n] + d * slopeRight, 1e-5 * (1 + d)) << d;
    }
}

TEST(SplineTest, ReproducesAStraightLineEverywhere)
{
    const std::vector<double> x{-3, 0.5, 1, 8, 20}, y{-5, 2, 3, 17, 41}; // y = 2x + 1
    std::vector<double> d2;
    ASSERT_EQ(NaturalSplineSetup(4, x, y, d2), kSplineOk);
    for (double m : d2) EXPECT_NEAR(m, 0.0, 1e-12);
    for (double t : {-50.0, -3.0, 0.7, 7.9, 20.0, 33.0}) EXPECT_NEAR(At(4, x, y, d2, t), 2 * t + 1, 1e-9) << t;
}

TEST(SplineTest, RefusesTooFewOrDisorderedKnots)
{
    const std::vector<double> x{0, 1, 2}, y{3, 4, 5};
    for (int n : {1, 0, -1}) {
        std::vector<double> d2{42.0};
        EXPECT_EQ(NaturalSplineSetup(n, x, y, d2), kSplineTooFewKnots) << n;
        EXPECT_EQ(d2, std::vector<double>{42.0}) << "untouched, n = " << n;
        double v = 9.0;
        EXPECT_EQ(NaturalSplineValue(n, x, y, d2, 0.5, v), kSplineTooFewKnots) << n;
        EXPECT_EQ(v, 0.0) << n;
    }

    std::vector<double> d2;
    const std::vector<double> descending{2, 1, 0};
    EXPECT_EQ(NaturalSplineSetup(2, descending, y, d2), kSplineBadInput);
    const std::vector<double> repeated{0, 1, 1};
    EXPECT_EQ(NaturalSplineSetup(2, repeated, y, d2), kSplineBadInput);
    EXPECT_EQ(NaturalSplineSetup(3, x, y, d2), kSplineBadInput) << "n beyond the arrays";
    double v = 0.0;
    EXPECT_EQ(NaturalSplineValue(2, x, y, std::vector<double>{}, 0.5, v), kSplineBadInput);
}

} // namespace
