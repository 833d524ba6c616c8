// The pieces of the calibration solve: start circle, slant, hygrogram knots, planes.
#include "ArcGlobalsGuard.h"
#include "CalibrationRows.h"
#include "StateFingerprint.h"
#include "calibration/CalibrationSolve.h"
#include "calibration/Spline.h"
#include "calibration/TimeArc.h"
#include "platform/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Row {
    float Value;
    int LX, LY, RX, RY;
};

void SetRows(TChartState& s, const std::vector<Row>& rows)
{
    s.GridPointCount = int(rows.size());
    s.Rows.clear();
    for (const Row& r : rows) s.Rows.push_back(PickedRow(r.Value, r.LX, r.LY, r.RX, r.RY));
}

// Circumcentre by the determinant formula, independent of the bisector form under test.
void Circumcentre(TPoint a, TPoint b, TPoint c, double& x, double& y)
{
    const double d = 2.0 * (a.X * double(b.Y - c.Y) + b.X * double(c.Y - a.Y) + c.X * double(a.Y - b.Y));
    const double a2 = double(a.X) * a.X + double(a.Y) * a.Y, b2 = double(b.X) * b.X + double(b.Y) * b.Y,
                 c2 = double(c.X) * c.X + double(c.Y) * c.Y;
    x = (a2 * (b.Y - c.Y) + b2 * (c.Y - a.Y) + c2 * (a.Y - b.Y)) / d;
    y = (a2 * (c.X - b.X) + b2 * (a.X - c.X) + c2 * (b.X - a.X)) / d;
}

struct CircleCase {
    const char* Name;
    TPoint P0, P1, P2;
    bool Straight;
};

const CircleCase kCircleCases[] = {
    {"on a left time arc", {222, 56}, {170, 160}, {234, 272}, false},
    {"first chord level", {100, 50}, {140, 50}, {150, 80}, false},
    {"second chord level", {100, 20}, {130, 60}, {170, 60}, false},
    {"first chord upright", {100, 20}, {100, 60}, {140, 90}, false},
    {"one chord upright, one level", {100, 100}, {100, 140}, {160, 140}, false},
    {"level chord, nearly identical picks", {200, 100}, {201, 100}, {230, 300}, false},
    {"three at one x", {170, 56}, {170, 160}, {170, 272}, true},
    {"three at one height", {100, 80}, {180, 80}, {260, 80}, true},
    {"three on a slanted line", {0, 0}, {10, 5}, {20, 10}, true},
};

TEST(CircleFrom3PointsTest, CentreAndChordMidpointRadiusOrStraightLine)
{
    for (const CircleCase& c : kCircleCases) {
        SCOPED_TRACE(c.Name);
        const CircleStart got = CircleFrom3Points(c.P0, c.P1, c.P2);
        if (c.Straight) {
            EXPECT_EQ(got.RadiusY, -1.0);
            continue;
        }
        double cx = 0, cy = 0;
        Circumcentre(c.P0, c.P1, c.P2, cx, cy);
        const double tol = 1e-4 * std::max(1.0, std::hypot(cx, cy));
        EXPECT_NEAR(got.XCenter, cx, tol);
        EXPECT_NEAR(got.YCenter, cy, tol);
        // The start radius is the mean distance to the chord midpoints, not to the points.
        const double r01 = std::hypot(cx - (c.P0.X + c.P1.X) / 2.0, cy - (c.P0.Y + c.P1.Y) / 2.0);
        const double r12 = std::hypot(cx - (c.P1.X + c.P2.X) / 2.0, cy - (c.P1.Y + c.P2.Y) / 2.0);
        EXPECT_NEAR(got.RadiusY, (r01 + r12) / 2.0, tol);
        EXPECT_TRUE(std::isfinite(got.XCenter) && std::isfinite(got.YCenter) && std::isfinite(got.RadiusY));
    }
}

TEST(ComputeSlantTest, MeansOfRunRiseAndLeftX)
{
    TChartState s;
    // Lines rising to the right by 20 px over 1000 px.
    SetRows(s, {{1, 100, 200, 1100, 180}, {2, 104, 400, 1102, 381}, {3, 96, 600, 1098, 579}});
    ComputeSlant(s);
    EXPECT_FLOAT_EQ(s.SlantDX, 1000.0f);
    EXPECT_FLOAT_EQ(s.SlantDY, 20.0f);
    EXPECT_FLOAT_EQ(s.SlantX0, 100.0f);
}

TEST(ComputeSlantTest, SameLeftXAndSlantDeslantRightPointsToTheirLeftHeight)
{
    TChartState s;
    SetRows(s, {{1, 150, 120, 1350, 96}, {2, 150, 300, 1350, 276}, {3, 150, 480, 1350, 456}});
    ComputeSlant(s);
    EXPECT_GT(s.SlantDY, 0.0f);
    for (int k = 0; k < 3; ++k) {
        const float deslanted =
            float(s.Rows[k].Right.Y) + (s.SlantDY / s.SlantDX) * (float(s.Rows[k].Right.X) - s.SlantX0);
        EXPECT_FLOAT_EQ(deslanted, float(s.Rows[k].Left.Y));
    }
}

TEST(SetupValueSplineTest, RowsInAnyOrderGiveTheSameSplineThroughEveryKnot)
{
    const std::vector<Row> topDown = {{95, 100, 110, 1800, 110}, {80, 101, 260, 1801, 260}, {60, 99, 420, 1799, 420},
                                      {35, 100, 600, 1800, 600}, {10, 102, 790, 1802, 790}};
    std::vector<Row> mixed = {topDown[4], topDown[1], topDown[3], topDown[0], topDown[2]};
    TChartState a, b;
    SetRows(a, topDown);
    SetRows(b, mixed);
    SetupValueSpline(a);
    SetupValueSpline(b);
    ASSERT_TRUE(b.SplineReady);
    EXPECT_EQ(b.SplineCount, 4);
    EXPECT_EQ(b.SplineX, a.SplineX);
    EXPECT_EQ(b.SplineY, a.SplineY);
    EXPECT_EQ(b.SplineD2, a.SplineD2);
    ASSERT_EQ(b.SplineD2.size(), 3u);
    for (std::size_t k = 0; k < mixed.size(); ++k) {
        double v = 0;
        ASSERT_EQ(NaturalSplineValue(b.SplineCount, b.SplineX, b.SplineY, b.SplineD2, mixed[k].LY, v), kSplineOk);
        EXPECT_EQ(v, double(mixed[k].Value)) << "row " << k + 1;
    }
}

TEST(FitPlanesTest, ValuePlaneAndMinutesAfterLeftTime)
{
    TChartState s;
    // value = 1075 - 0.25 y and minutes = 10 (x - 150 - 0.1 y), exactly, on every picked point.
    SetRows(s, {{1050, 150, 100, 1158, 100}, {1025, 160, 200, 1168, 200}, {1000, 170, 300, 1178, 300}});
    s.SpanMinutes = 10080;
    FitPlanes(s);
    EXPECT_EQ(s.RegObsCount, 6);
    EXPECT_EQ(s.RegVarCount, 2);
    EXPECT_TRUE(s.RegConstTerm);
    EXPECT_NEAR(s.ValueC0, 1075.0, 1e-3);
    EXPECT_NEAR(s.ValueCX, 0.0, 1e-6);
    EXPECT_NEAR(s.ValueCY, -0.25, 1e-6);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(s.TimeC0 + s.TimeCX * s.Rows[k].Left.X + s.TimeCY * s.Rows[k].Left.Y, 0.0, 1e-2);
        EXPECT_NEAR(s.TimeC0 + s.TimeCX * s.Rows[k].Right.X + s.TimeCY * s.Rows[k].Right.Y, 10080.0, 1e-2);
    }
}

// Three rows on the left half of a circle about (1000, 300), a week wide, picked both sides.
TChartState SolvableWeek()
{
    TChartState s;
    SetRows(s, {{1030, 122, 100, 1130, 100}, {1010, 100, 300, 1108, 300}, {990, 122, 500, 1130, 500}});
    s.LeftTime = EncodeDateTime(2019, 3, 5, 8, 0);
    s.RightTime = EncodeDateTime(2019, 3, 12, 8, 0);
    // Models of an earlier solve, which a refusal must leave as they are.
    s.ValueC0 = 7, s.ValueCX = 0.5f, s.SlantDX = 3, s.SlantDY = 1, s.SlantX0 = 2, s.SpanMinutes = 60;
    s.SplineX = {1, 2}, s.SplineY = {3, 4}, s.SplineD2 = {0, 0}, s.SplineCount = 1, s.SplineReady = true;
    return s;
}

TEST(SolveCalibrationTest, EachRefusalLeavesStateAndArcAsTheyWere)
{
    const ArcGlobalsGuard guard;
    const struct Case {
        const char* Name;
        int ChartType;
        void (*Spoil)(TChartState&);
        SolveOutcome Expected;
        const char* Says;
    } cases[] = {
        {"no chart type", -1, [](TChartState&) {}, SolveOutcome::NoChartType, "type of chart"},
        {"two rows", ctBarogram, [](TChartState& s) { s.GridPointCount = 2; }, SolveOutcome::NotSolvable, "three"},
        {"right pick missing", ctBarogram, [](TChartState& s) { s.Rows[1].RightPicked = false; },
         SolveOutcome::NotSolvable, "row 2 is not complete"},
        {"same left and right time", ctThermogram, [](TChartState& s) { s.RightTime = s.LeftTime; },
         SolveOutcome::NotSolvable, "less than a minute"},
        {"left points in a line", ctBarogram, [](TChartState& s) { for (auto& r : s.Rows) r.Left.X = 100; },
         SolveOutcome::StraightLine, "straight line"},
        {"hygrogram rows at one height", ctHygrogram, [](TChartState& s) { s.Rows[2].Left.Y = 100; },
         SolveOutcome::NotSolvable, "same height"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TChartState s = SolvableWeek();
        c.Spoil(s);
        XCenter = 1, YCenter = 2, RadiusX = 3, RadiusY = 4;
        const std::string before = StateFingerprint(s);
        QString refusal;
        EXPECT_EQ(SolveCalibration(s, c.ChartType, refusal), c.Expected);
        EXPECT_TRUE(refusal.contains(QLatin1String(c.Says))) << refusal.toStdString();
        EXPECT_EQ(StateFingerprint(s), before);
        EXPECT_EQ(CheckCalibration(s, c.ChartType, refusal), c.Expected);
    }
}

TEST(SolveCalibrationTest, SolvedSetsModelsSlantArcAndScale)
{
    const ArcGlobalsGuard guard;
    for (int type : {ctBarogram, ctHygrogram, ctPluviogram}) {
        SCOPED_TRACE(type);
        TChartState s = SolvableWeek();
        XCenter = 1, YCenter = 2, RadiusX = 3, RadiusY = 4;
        const std::string unsolved = StateFingerprint(s);
        QString refusal = QStringLiteral("left over");
        EXPECT_EQ(CheckCalibration(s, type, refusal), SolveOutcome::Solved);
        EXPECT_EQ(StateFingerprint(s), unsolved) << "the check changes nothing";
        ASSERT_EQ(SolveCalibration(s, type, refusal), SolveOutcome::Solved);
        EXPECT_TRUE(refusal.isEmpty());
        EXPECT_EQ(s.SpanMinutes, 10080.0);
        EXPECT_NEAR(s.SpanPixels, (1008 + 1008 + 1008) / 3.0, 1e-9);
        EXPECT_EQ(s.SlantDX, 1008.0f);
        EXPECT_EQ(s.SplineReady, type == ctHygrogram);
        EXPECT_NEAR(s.ValueC0 + s.ValueCY * 300.0f + s.ValueCX * 100.0f, 1010.0, 0.5);
        if (type == ctPluviogram) {
            EXPECT_EQ(XCenter, 1.0) << "a pluviogram has no arc";
        } else {
            // The fitted arc runs through the left picks.
            const ArcParams p{0, YCenter, XCenter, RadiusY, RadiusX};
            for (const TCalibrationRow& r : s.Rows) EXPECT_NEAR(ArcX(r.Left.Y, p), r.Left.X, 2.0) << r.Left.Y;
        }
    }
}

} // namespace
