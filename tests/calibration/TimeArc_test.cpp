#include "calibration/TimeArc.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

namespace {

ArcParams Params(double yCenter, double xCenter, double radiusY, double radiusX)
{
    ArcParams p{};
    p[1] = yCenter;
    p[2] = xCenter;
    p[3] = radiusY;
    p[4] = radiusX;
    return p;
}

// The left time line of a chart: its points cover the middle half of the ellipse's height.
const ArcParams kTruth = Params(1200.0, 1500.0, 1000.0, 800.0);

TEST(ArcXTest, FollowsTheLeftHalfAndIsFlatOutsideTheVerticalExtent)
{
    const ArcParams p = Params(100.0, 500.0, 40.0, 30.0);
    struct Case {
        double t;
        double x;
    } cases[] = {
        {100.0, 470.0},                             // centre height: leftmost point
        {120.0, 500.0 - 30.0 * std::sqrt(0.75)},    // half way down
        {80.0, 500.0 - 30.0 * std::sqrt(0.75)},     // half way up
        {140.0, 500.0},                             // bottom of the ellipse
        {60.0, 500.0},                              // top
        {141.0, 500.0},                             // beyond: centre x
        {-1000.0, 500.0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(ArcX(c.t, p), c.x) << "t = " << c.t;

    EXPECT_DOUBLE_EQ(ArcX(100.0, Params(100.0, 500.0, 40.0, -30.0)), 530.0) << "negative RadiusX: right half";
}

TEST(PackArcPointsTest, LeftPointsFirstThenRightPointsAndTheRestZero)
{
    const std::vector<int> lx{10, 11, 12}, ly{100, 200, 300}, rx{50, 51, 52}, ry{95, 195, 295};
    const ArcLists lists = PackArcPoints(lx, ly, rx, ry, 3);
    const double y[] = {0, 100, 200, 300, 95, 195, 295, 0};
    const double x[] = {0, 10, 11, 12, 50, 51, 52, 0};
    for (int i = 1; i <= 7; ++i) {
        EXPECT_EQ(lists.Y[i], y[i]) << i;
        EXPECT_EQ(lists.X[i], x[i]) << i;
    }
    for (int i = 8; i <= kArcListSize; ++i) EXPECT_EQ(lists.Y[i], 0.0) << i;
}

TEST(CholeskySolveTest, SolvesFromTheUpperTriangleAndKeepsItForTheNextSolve)
{
    const double full[3][3] = {{4, 2, -2}, {2, 10, 4}, {-2, 4, 9}};
    Eigen::Matrix3d m;
    ArcMatrix A{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            m(i, j) = full[i][j];
            if (j >= i) A[i + 1][j + 1] = full[i][j];
        }
    const Eigen::Vector3d rhs(1.0, -2.0, 3.0);

    // The fit solves again with only the diagonal reset: the upper triangle must survive.
    for (double scale : {1.0, 3.0}) {
        ArcParams delta{};
        for (int i = 1; i <= 3; ++i) {
            A[i][i] = scale * full[i - 1][i - 1];
            delta[i] = rhs(i - 1);
        }
        Eigen::Matrix3d ms = m;
        ms.diagonal() *= scale;
        const Eigen::Vector3d expected = ms.ldlt().solve(rhs);

        ASSERT_FALSE(CholeskySolve(3, A, delta)) << "scale " << scale;
        for (int i = 1; i <= 3; ++i) EXPECT_NEAR(delta[i], expected(i - 1), 1e-12) << "scale " << scale;
    }
}

TEST(CholeskySolveTest, FailsOnAMatrixThatIsNotPositiveDefinite)
{
    ArcMatrix A{};
    A[1][1] = 1.0;
    A[1][2] = 2.0; // [[1, 2], [2, 1]] has a negative eigenvalue
    A[2][2] = 1.0;
    ArcParams delta{};
    delta[1] = 1.0;
    delta[2] = 1.0;
    EXPECT_TRUE(CholeskySolve(2, A, delta));

    ArcMatrix zero{};
    EXPECT_TRUE(CholeskySolve(2, zero, delta));
}

struct ExactFitCase {
    const char* name;
    ArcParams start;
};

void PrintTo(const ExactFitCase& c, std::ostream* os) { *os << c.name; }

class MarquardtExactTest : public ::testing::TestWithParam<ExactFitCase> {};

TEST_P(MarquardtExactTest, ReproducesTheEllipseFromExactPoints)
{
    constexpr int n = 7;
    ArcList t{}, z{};
    for (int i = 1; i <= n; ++i) {
        t[i] = kTruth[1] + 500.0 * (-1.0 + 2.0 * (i - 1) / (n - 1));
        z[i] = ArcX(t[i], kTruth);
    }
    ArcParams p = GetParam().start;
    ASSERT_FALSE(MarquardtFit(4, n, p, t, z));

    EXPECT_NEAR(p[1], kTruth[1], 0.01);
    for (int j = 2; j <= 4; ++j) EXPECT_NEAR(p[j], kTruth[j], 0.01 * kTruth[j]) << "p[" << j << "]";
    for (int i = 1; i <= n; ++i) EXPECT_NEAR(ArcX(t[i], p), z[i], 0.02) << "point " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Starts, MarquardtExactTest,
    ::testing::Values(ExactFitCase{"AtTheTruth", kTruth},
                      ExactFitCase{"OnePercentOut", Params(1190.0, 1505.0, 1010.0, 795.0)},
                      ExactFitCase{"OnePercentIn", Params(1210.0, 1490.0, 990.0, 810.0)},
                      ExactFitCase{"FourPercentOut", Params(1150.0, 1450.0, 1050.0, 850.0)}),
    [](const ::testing::TestParamInfo<ExactFitCase>& info) { return info.param.name; });

TEST(FitTimeArcTest, FollowsNoisyPickedPointsWithinOnePixel)
{
    // Picks at whole pixels, one pixel off here and there, right points 30 pixels higher.
    constexpr int n = 7;
    const int noise[n] = {1, -1, 0, 1, -1, 1, 0};
    std::vector<int> lx, ly, rx, ry;
    for (int k = 0; k < n; ++k) {
        const double y = kTruth[1] + 500.0 * (-1.0 + 2.0 * k / (n - 1));
        ly.push_back(static_cast<int>(std::lrint(y)));
        lx.push_back(static_cast<int>(std::lrint(ArcX(y, kTruth))) + noise[k]);
        ry.push_back(ly.back() - 30);
        rx.push_back(lx.back() + 1000);
    }
    const ArcLists lists = PackArcPoints(lx, ly, rx, ry, n);

    // Start values as a circle through three picks would give them, within 10 %.
    for (double r : {900.0, 990.0, 1010.0, 1100.0}) {
        ArcParams p = Params(0.0, kTruth[2] - kTruth[4] + r, r, r);
        ASSERT_FALSE(FitTimeArc(4, n, p, lists.Y, lists.X)) << "start radius " << r;
        // The semi-axes trade off against the centre along so short an arc; the curve
        // between the picks is what the time scale reads, so that is what must hold.
        EXPECT_NEAR(p[1], kTruth[1], 1.0) << "start radius " << r;
        double worst = 0.0;
        for (int y = ly.front(); y <= ly.back(); ++y)
            worst = std::max(worst, std::fabs(ArcX(y, p) - ArcX(y, kTruth)));
        EXPECT_LT(worst, 1.0) << "start radius " << r;
    }
}

TEST(FitTimeArcTest, FailsWhenTheStartEllipseMissesEveryPointVertically)
{
    ArcList t{}, z{};
    for (int i = 1; i <= 6; ++i) {
        t[i] = 1000.0 + 100.0 * i;
        z[i] = 400.0 + i;
    }
    const ArcParams start = Params(500.0, 450.0, 200.0, 50.0); // spans heights 300..700 only
    ArcParams p = start;
    EXPECT_TRUE(MarquardtFit(4, 6, p, t, z));
    EXPECT_EQ(p, start) << "no trial was accepted, so p stays the start vector";
}

TEST(FitTimeArcTest, StartHeightIsTheMeanOfTheSetListEntries)
{
    // Left heights 100, 200, 400 (and on); a tiny RadiusY misses every point, so the fit
    // fails at once and p shows the start height it was given.
    struct Case {
        int rows;
        double startHeight;
    } cases[] = {
        {3, (100.0 + 200.0 + 400.0 + 90.0 + 190.0 + 390.0) / 6.0},                   // 2N = 6 entries
        {5, (100 + 200 + 400 + 500 + 700 + 90 + 190 + 390 + 490 + 690) / 10.0},       // 2N = 10
        {6, (100 + 200 + 400 + 500 + 700 + 800 + 90 + 190 + 390 + 490 + 690) / 11.0}, // 11 of 12
    };
    const std::vector<int> allLeftY{100, 200, 400, 500, 700, 800};
    for (const Case& c : cases) {
        std::vector<int> ly(allLeftY.begin(), allLeftY.begin() + c.rows), ry, lx(c.rows, 50), rx(c.rows, 90);
        for (int y : ly) ry.push_back(y - 10);
        const ArcLists lists = PackArcPoints(lx, ly, rx, ry, c.rows);
        ArcParams p = Params(-1.0, 60.0, 1e-3, 10.0);
        EXPECT_TRUE(FitTimeArc(4, c.rows, p, lists.Y, lists.X)) << c.rows << " rows";
        EXPECT_DOUBLE_EQ(p[1], c.startHeight) << c.rows << " rows";
        EXPECT_EQ(p[2], 60.0);
    }
}

TEST(FitTimeArcTest, ZeroRadiusYFailsAndLeavesTheStartAlone)
{
    const std::vector<int> lx{50, 40, 50}, ly{100, 200, 300}, rx{90, 80, 90}, ry{100, 200, 300};
    const ArcLists lists = PackArcPoints(lx, ly, rx, ry, 3);
    const ArcParams start = Params(7.0, 60.0, 0.0, 10.0);
    ArcParams p = start;
    EXPECT_TRUE(FitTimeArc(4, 3, p, lists.Y, lists.X));
    EXPECT_EQ(p, start);
}

} // namespace
