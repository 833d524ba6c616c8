#include "calibration/PlaneFit.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

struct PlaneCase {
    const char* name;
    std::vector<double> x, y, v;
    bool intercept;
    double b0, b1, b2;
    double tolerance;
};

void PrintTo(const PlaneCase& c, std::ostream* os) { *os << c.name; }

class PlaneFitTest : public ::testing::TestWithParam<PlaneCase> {};

TEST_P(PlaneFitTest, GivesTheLeastSquaresMinimumNormCoefficients)
{
    const PlaneCase& c = GetParam();
    const PlaneFitResult r = FitPlane(c.x, c.y, c.v, c.intercept);
    ASSERT_TRUE(r.ok);
    EXPECT_NEAR(r.b0, c.b0, c.tolerance);
    EXPECT_NEAR(r.b1, c.b1, c.tolerance);
    EXPECT_NEAR(r.b2, c.b2, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlaneFitTest,
    ::testing::Values(
        // v = 3 + 0.5x - 2y at calibration-like positions
        PlaneCase{"ExactPlane", {120, 130, 118, 1130, 1128, 1125}, {340, 900, 1500, 335, 893, 1492},
                  {-617.0, -1732.0, -2938.0, -102.0, -1219.0, -2418.5}, true, 3.0, 0.5, -2.0, 1e-9},
        PlaneCase{"ExactPlaneNoIntercept", {1, 4, 2, 7}, {2, 1, 5, 3}, {-3.5, 0.0, -9.0, -2.5}, false, 0.0,
                  0.5, -2.0, 1e-12},
        // Residuals (1, -1, -1, 1)/4 are orthogonal to 1, x and y.
        PlaneCase{"LeastSquares", {0, 1, 0, 1}, {0, 0, 1, 1}, {0, 0, 0, 1}, true, -0.25, 0.5, 0.5, 1e-12},
        // x = y: only b0 and b1 + b2 are fixed (1 and 2); the shortest vector splits evenly.
        PlaneCase{"OnTheDiagonal", {0, 1, 2, 3}, {0, 1, 2, 3}, {1, 3, 5, 7}, true, 1.0, 1.0, 1.0, 1e-9},
        // x = 5 everywhere: b0 + 5 b1 = 3 is all the data says; shortest (b0, b1) = 3 (1, 5) / 26.
        PlaneCase{"OnAVerticalLine", {5, 5, 5, 5}, {0, 1, 2, 3}, {3, 5, 7, 9}, true, 3.0 / 26, 15.0 / 26, 2.0,
                  1e-9},
        // Spread far below the tolerance: treated as the vertical line above, not solved exactly.
        PlaneCase{"BelowTheTolerance", {5, 5 + 1e-11, 5 - 1e-11, 5 + 2e-11}, {0, 1, 2, 3}, {3, 5, 7, 9}, true,
                  3.0 / 26, 15.0 / 26, 2.0, 1e-6},
        // Spread above it: an ordinary plane (b1 = 0 fits exactly).
        PlaneCase{"AboveTheTolerance", {5, 5.5, 4.5, 6}, {0, 1, 2, 3}, {3, 5, 7, 9}, true, 3.0, 0.0, 2.0,
                  1e-9}),
    [](const ::testing::TestParamInfo<PlaneCase>& info) { return info.param.name; });

TEST(PlaneFitErrors, FewerThanThreeObservationsGiveZeros)
{
    const std::vector<std::vector<double>> sizes{{}, {1.0}, {1.0, 2.0}};
    for (const auto& x : sizes) {
        for (bool intercept : {true, false}) {
            const PlaneFitResult r = FitPlane(x, x, x, intercept);
            EXPECT_FALSE(r.ok) << x.size();
            EXPECT_EQ(r.b0, 0.0);
            EXPECT_EQ(r.b1, 0.0);
            EXPECT_EQ(r.b2, 0.0);
        }
    }
    const std::vector<double> three{1, 2, 3}, two{1, 2};
    EXPECT_FALSE(FitPlane(three, three, two).ok) << "unequal lengths";
}

} // namespace
