// Residuals of the calibration rows on synthetic charts solved in the window: exact picks leave
// residuals of a fraction of a pixel, and one pick moved by a few pixels stands out, with its
// residual pointing back where the pick belongs.
#include "FormFixture.h"
#include "SolvedChart.h"
#include "calibration/CalibrationResiduals.h"
#include "calibration/ChartMapping.h"
#include "calibration/TimeArc.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Seven rows, the outer lines included, typed top to bottom.
const std::vector<int> kLines = {0, 2, 3, 5, 7, 8, 10};

struct ExactCase {
    const char* Name;
    SyntheticChartType Type;
    double Slant;
    // Picks are whole pixels: up to half a pixel off the printed crossing each way. On level
    // lines that is all; on slanted ones the fitted slant and, near the ends of a curved time
    // line, its steepness add to what a pixel of rounding shows along x.
    double MaxPixels;
};

void PrintTo(const ExactCase& c, std::ostream* os)
{
    *os << c.Name;
}

class ExactPicksTest : public FormTest, public ::testing::WithParamInterface<ExactCase> {};

TEST_P(ExactPicksTest, EveryResidualIsAFractionOfAPixel)
{
    const ExactCase& c = GetParam();
    const SyntheticChart chart = RenderSolvableChart(c.Type, c.Slant);
    const WindowCalibration cal = CalibrationOf(chart, kLines);
    ASSERT_NO_FATAL_FAILURE(SolveInWindow(*form, *dialogs, chart, Path(QStringLiteral("chart.png")), cal));

    const CalibrationResiduals r = ComputeCalibrationResiduals(S(), cal.ChartType);
    ASSERT_EQ(r.Rows.size(), kLines.size());
    const double step = chart.Options.ValueStep;
    const double minutesPerPixel = 1 / chart.PixelsPerMinute;
    double worstTime = 0, worstValue = 0, worstModel = 0, worstVsTruth = 0;
    for (size_t k = 0; k < r.Rows.size(); ++k) {
        for (const bool right : {false, true}) {
            const PickResidual& p = right ? r.Rows[k].Right : r.Rows[k].Left;
            const QPointF truth = right ? cal.Rows[k].Right : cal.Rows[k].Left;
            SCOPED_TRACE(::testing::Message() << (right ? "right" : "left") << " pick of row " << k + 1);
            EXPECT_LT(std::fabs(p.TimePixels), c.MaxPixels);
            EXPECT_LT(std::fabs(p.TimeMinutes), c.MaxPixels * minutesPerPixel);
            EXPECT_LT(std::fabs(p.ValuePixels), c.MaxPixels);
            EXPECT_LT(std::fabs(p.ValueError), 0.02 * step);

            // What the rounding to a whole pixel really did, from the chart's own scales: the
            // residuals report it, give or take what the fit makes of the other picks' rounding.
            const QPointF at(p.Pick.X, p.Pick.Y);
            const double trueValueError = chart.ValueAt(at) - double(cal.Rows[k].Value);
            const double trueMinutes = chart.MinutesAt(at) - (right ? chart.SpanMinutes : 0);
            // (The hygrogram spline passes through every left pick, rounding and all.)
            if (!S().SplineReady) {
                EXPECT_NEAR(p.ValueError, trueValueError, 0.01 * step);
            }
            EXPECT_NEAR(p.TimeMinutes, trueMinutes, 0.6 * minutesPerPixel);
            worstVsTruth = std::max(worstVsTruth, std::fabs(p.TimeMinutes - trueMinutes) / minutesPerPixel);

            // The model reads the pick as the series reads it.
            EXPECT_NEAR(ModelValueAt(S(), at.x(), at.y()), PixelValue(S(), p.Pick.X, p.Pick.Y), 1e-4 * step);
            // Where the model puts the pick is where the printed lines cross, not the rounded pick.
            ASSERT_TRUE(p.ModelFound);
            const double model = std::hypot(p.ModelX - truth.x(), p.ModelY - truth.y());
            EXPECT_LT(model, 0.75);
            worstTime = std::max(worstTime, std::fabs(p.TimePixels));
            worstValue = std::max(worstValue, std::fabs(p.ValueError) / step);
            worstModel = std::max(worstModel, model);
        }
    }
    EXPECT_LT(r.Rms.LeftPixels, 0.5);
    EXPECT_LT(r.Rms.RightPixels, 0.5);
    RecordProperty("worst_time_px", std::to_string(worstTime));
    RecordProperty("worst_value_steps", std::to_string(worstValue));
    RecordProperty("worst_model_to_truth_px", std::to_string(worstModel));
    std::printf("[ residuals ] %s: worst time %.3f px, worst value %.4f steps, model to truth %.3f px, "
                "time residual against the rounding's own %.3f px\n",
                c.Name, worstTime, worstValue, worstModel, worstVsTruth);
}

const ExactCase kExactCases[] = {
    {"LevelBarogram", SyntheticChartType::Barogram, 0.0, 0.5},
    {"RisingBarogram", SyntheticChartType::Barogram, 0.03, 1.0},
    {"FallingThermogram", SyntheticChartType::Thermogram, -0.02, 1.0},
    {"LevelHygrogram", SyntheticChartType::Hygrogram, 0.0, 0.5},
    {"LevelPluviogram", SyntheticChartType::Pluviogram, 0.0, 0.5},
    {"RisingPluviogram", SyntheticChartType::Pluviogram, 0.02, 1.0},
};

INSTANTIATE_TEST_SUITE_P(Charts, ExactPicksTest, ::testing::ValuesIn(kExactCases),
                         [](const ::testing::TestParamInfo<ExactCase>& info) { return std::string(info.param.Name); });

struct MovedCase {
    const char* Name;
    SyntheticChartType Type;
    double Slant;
    int Row; // index into kLines
    bool Right;
    double Dx, Dy;
};

void PrintTo(const MovedCase& c, std::ostream* os)
{
    *os << c.Name;
}

class MovedPickTest : public FormTest, public ::testing::WithParamInterface<MovedCase> {};

TEST_P(MovedPickTest, ThatRowIsTheWorstAndItsResidualMatchesTheMove)
{
    const MovedCase& c = GetParam();
    const SyntheticChart chart = RenderSolvableChart(c.Type, c.Slant);
    WindowCalibration cal = CalibrationOf(chart, kLines);
    QPointF& moved = c.Right ? cal.Rows[size_t(c.Row)].Right : cal.Rows[size_t(c.Row)].Left;
    const QPointF truth = moved;
    moved += QPointF(c.Dx, c.Dy);
    ASSERT_NO_FATAL_FAILURE(SolveInWindow(*form, *dialogs, chart, Path(QStringLiteral("chart.png")), cal));

    const CalibrationResiduals r = ComputeCalibrationResiduals(S(), cal.ChartType);
    ASSERT_EQ(r.Rows.size(), kLines.size());
    EXPECT_EQ(r.WorstRow, c.Row);
    double others = 0;
    for (size_t k = 0; k < r.Rows.size(); ++k)
        if (int(k) != c.Row) others = std::max(others, r.Rows[k].OffPixels());
    const ResidualRow& row = r.Rows[size_t(c.Row)];
    const PickResidual& p = c.Right ? row.Right : row.Left;
    const double shift = std::hypot(c.Dx, c.Dy);
    EXPECT_GT(row.OffPixels(), 2.0 * others) << "no clear margin over the other rows";

    // The arrow runs back along the move, most of the way to the printed crossing (the fit
    // follows the moved pick a little).
    ASSERT_TRUE(p.ModelFound);
    const double ax = p.ModelX - p.Pick.X, ay = p.ModelY - p.Pick.Y;
    const double back = -(ax * c.Dx + ay * c.Dy) / shift; // along the move, back towards the truth
    const double across = std::fabs(ax * c.Dy - ay * c.Dx) / shift;
    EXPECT_GT(back, 0.6 * shift);
    EXPECT_LT(back, 1.05 * shift);
    EXPECT_LT(across, 0.25 * shift);
    EXPECT_LT(std::hypot(p.ModelX - truth.x(), p.ModelY - truth.y()), 0.4 * shift);

    // The residual of the move's own kind carries it, with its sign: later is plus, and lower
    // on the chart reads less.
    if (c.Dx != 0) {
        EXPECT_GT(p.TimePixels * c.Dx, 0.6 * shift * shift);
        EXPECT_LT(std::fabs(p.TimePixels), 1.05 * shift);
        EXPECT_NEAR(p.TimeMinutes, p.TimePixels / chart.PixelsPerMinute, 0.03 * std::fabs(p.TimeMinutes));
    } else {
        EXPECT_GT(-p.ValuePixels * c.Dy, 0.6 * shift * shift);
        EXPECT_LT(std::fabs(p.ValuePixels), 1.05 * shift);
    }
    std::printf("[ residuals ] %s: moved row off %.2f px (time %.2f px / %.1f min, value %.3f = %.2f px), "
                "other rows at most %.2f px, model %.2f px from the truth\n",
                c.Name, row.OffPixels(), p.TimePixels, p.TimeMinutes, p.ValueError, p.ValuePixels, others,
                std::hypot(p.ModelX - truth.x(), p.ModelY - truth.y()));
}

const MovedCase kMovedCases[] = {
    {"BarogramRightPickLater", SyntheticChartType::Barogram, 0.0, 3, true, 5, 0},
    {"BarogramLeftPickEarlier", SyntheticChartType::Barogram, 0.0, 3, false, -5, 0},
    {"BarogramLeftPickLower", SyntheticChartType::Barogram, 0.03, 2, false, 0, 5},
    {"ThermogramRightPickHigher", SyntheticChartType::Thermogram, -0.02, 4, true, 0, -5},
    {"PluviogramRightPickLater", SyntheticChartType::Pluviogram, 0.0, 3, true, 5, 0},
    {"PluviogramLeftPickEarlier", SyntheticChartType::Pluviogram, 0.02, 1, false, -5, 0},
    {"PluviogramLeftPickLower", SyntheticChartType::Pluviogram, 0.0, 4, false, 0, 5},
};

INSTANTIATE_TEST_SUITE_P(Charts, MovedPickTest, ::testing::ValuesIn(kMovedCases),
                         [](const ::testing::TestParamInfo<MovedCase>& info) { return std::string(info.param.Name); });

class ResidualModelTest : public FormTest {};

// The hygrogram's value scale crowds towards the top: a plane cannot follow it, the spline can.
TEST_F(ResidualModelTest, HygrogramValuesAreReadThroughTheSpline)
{
    const SyntheticChart chart = RenderSolvableChart(SyntheticChartType::Hygrogram);
    const WindowCalibration cal = CalibrationOf(chart, kLines);
    ASSERT_NO_FATAL_FAILURE(SolveInWindow(*form, *dialogs, chart, Path(QStringLiteral("chart.png")), cal));
    ASSERT_TRUE(S().SplineReady);

    const CalibrationResiduals r = ComputeCalibrationResiduals(S(), cal.ChartType);
    double planeWorst = 0, worst = 0;
    for (size_t k = 0; k < r.Rows.size(); ++k)
        for (const PickResidual* p : {&r.Rows[k].Left, &r.Rows[k].Right}) {
            const double plane =
                double(S().ValueC0) + double(S().ValueCX) * p->Pick.X + double(S().ValueCY) * p->Pick.Y;
            planeWorst = std::max(planeWorst, std::fabs(plane - double(r.Rows[k].Value)));
            worst = std::max(worst, std::fabs(p->ValueError));
        }
    const double step = chart.Options.ValueStep;
    EXPECT_GT(planeWorst, 0.3 * step) << "the chart's scale is too straight to tell a plane from the spline";
    EXPECT_LT(worst, 0.02 * step);
}

// A left pick is a knot of the spline: moved up, the spline still passes through it, and the
// row's right pick, read at its own height, shows the move instead.
TEST_F(ResidualModelTest, HygrogramLeftPickMovedShowsOnItsRightPick)
{
    const SyntheticChart chart = RenderSolvableChart(SyntheticChartType::Hygrogram);
    WindowCalibration cal = CalibrationOf(chart, kLines);
    constexpr int kRow = 3;
    cal.Rows[kRow].Left += QPointF(0, -5);
    ASSERT_NO_FATAL_FAILURE(SolveInWindow(*form, *dialogs, chart, Path(QStringLiteral("chart.png")), cal));

    const CalibrationResiduals r = ComputeCalibrationResiduals(S(), cal.ChartType);
    EXPECT_EQ(r.WorstRow, kRow);
    const ResidualRow& row = r.Rows[kRow];
    EXPECT_LT(std::fabs(row.Left.ValuePixels), 0.5);
    // The knot now sits 5 px too high: the right pick, at the true height, reads below the value.
    EXPECT_LT(row.Right.ValuePixels, -3.5);
    EXPECT_GT(row.Right.ValuePixels, -5.5);
    std::printf("[ residuals ] hygrogram left pick 5 px up: left %.2f px, right %.2f px\n", row.Left.ValuePixels,
                row.Right.ValuePixels);
}

// A pluviogram's time lines are the time plane; the time arc (whatever it holds) plays no part.
TEST_F(ResidualModelTest, PluviogramTimeIsMeasuredAgainstItsTimePlane)
{
    const SyntheticChart chart = RenderSolvableChart(SyntheticChartType::Pluviogram, 0.02);
    WindowCalibration cal = CalibrationOf(chart, kLines);
    cal.Rows[2].Right += QPointF(4, 0);
    ASSERT_NO_FATAL_FAILURE(SolveInWindow(*form, *dialogs, chart, Path(QStringLiteral("chart.png")), cal));

    const CalibrationResiduals r = ComputeCalibrationResiduals(S(), cal.ChartType);
    XCenter = 123.0;
    YCenter = -40.0;
    RadiusX = 7.0;
    RadiusY = 2.0;
    const CalibrationResiduals again = ComputeCalibrationResiduals(S(), cal.ChartType);
    ASSERT_EQ(again.Rows.size(), r.Rows.size());
    for (size_t k = 0; k < r.Rows.size(); ++k) {
        EXPECT_EQ(again.Rows[k].Left.TimeMinutes, r.Rows[k].Left.TimeMinutes);
        EXPECT_EQ(again.Rows[k].Right.TimeMinutes, r.Rows[k].Right.TimeMinutes);
    }
    // The plane reads the moved pick 4 px later: minutes from the chart's own scale.
    const double truthMinutes = 4 / chart.PixelsPerMinute;
    EXPECT_EQ(r.WorstRow, 2);
    EXPECT_GT(r.Rows[2].Right.TimeMinutes, 0.6 * truthMinutes);
    EXPECT_LT(r.Rows[2].Right.TimeMinutes, 1.05 * truthMinutes);
    EXPECT_GT(r.Rms.RightMinutes, r.Rms.LeftMinutes);
}

TEST_F(ResidualModelTest, RowsPickedAgainNoLongerMatch)
{
    const SyntheticChart chart = RenderSolvableChart(SyntheticChartType::Barogram);
    const WindowCalibration cal = CalibrationOf(chart, {0, 5, 10});
    ASSERT_NO_FATAL_FAILURE(SolveInWindow(*form, *dialogs, chart, Path(QStringLiteral("chart.png")), cal));
    const CalibrationResiduals r = ComputeCalibrationResiduals(S(), cal.ChartType);
    EXPECT_TRUE(ResidualsMatchRows(r, S()));
    TCalibrationRow& row = S().Rows[1];
    for (int* field : {&row.Left.X, &row.Left.Y, &row.Right.X, &row.Right.Y}) {
        *field += 1;
        EXPECT_FALSE(ResidualsMatchRows(r, S()));
        *field -= 1;
    }
    S().Rows[2].Value += 1;
    EXPECT_FALSE(ResidualsMatchRows(r, S()));
    S().Rows[2].Value -= 1;
    S().GridPointCount = 2;
    EXPECT_FALSE(ResidualsMatchRows(r, S()));
    S().GridPointCount = 3;
    EXPECT_TRUE(ResidualsMatchRows(r, S()));
}

} // namespace
