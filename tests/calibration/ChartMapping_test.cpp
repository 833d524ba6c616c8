// One pixel, one number: the pointer readout, the value a series point saves and the residual of
// a calibration pick read a pixel alike, to the last bit; a pluviogram's time of a pixel and the
// column of that time give each other back.
#include "FormActions.h"
#include "FormFixture.h"
#include "SolvedChart.h"
#include "calibration/CalibrationResiduals.h"
#include "calibration/ChartMapping.h"
#include "platform/TextFormat.h"
#include "shell/uVellum.h"

#include <QAction>
#include <QLabel>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

const std::vector<int> kLines = {0, 2, 3, 5, 7, 8, 10};

// Typed values this far up: a float's step there (1/32) is wider than the readout's hundredth,
// so the two-decimal readout shows every bit of the value it read.
constexpr double kScaleOffset = 400000;

std::uint32_t Bits(float v)
{
    return std::bit_cast<std::uint32_t>(v);
}

struct OnePixelCase {
    const char* Name;
    SyntheticChartType Type;
    double Slant;
};

void PrintTo(const OnePixelCase& c, std::ostream* os)
{
    *os << c.Name;
}

class OnePixelOneNumberTest : public FormTest, public ::testing::WithParamInterface<OnePixelCase> {};

TEST_P(OnePixelOneNumberTest, ReadoutSavedValueAndResidualAreOneNumber)
{
    const OnePixelCase& c = GetParam();
    const SyntheticChart chart = RenderSolvableChart(c.Type, c.Slant);
    WindowCalibration cal = CalibrationOf(chart, kLines);
    for (SyntheticValueLine& row : cal.Rows) row.Value += kScaleOffset;
    ASSERT_NO_FATAL_FAILURE(SolveInWindow(*form, *dialogs, chart, Path(QStringLiteral("chart.png")), cal));
    EXPECT_EQ(S().SplineReady, c.Type == SyntheticChartType::Hygrogram);

    const CalibrationResiduals r = ComputeCalibrationResiduals(S(), cal.ChartType);
    ASSERT_EQ(r.Rows.size(), kLines.size());

    // A series of one point, as a trace leaves it, moved onto each pick in turn.
    S().DataCount = 1;
    S().DataPoints = {TPoint{chart.Image.width() / 2, chart.Image.height() / 2}};
    S().DataTimes = {cal.Start};
    S().DataValues = {0.0f};
    S().TimeReadout = true;

    for (size_t k = 0; k < r.Rows.size(); ++k) {
        for (const bool right : {false, true}) {
            const PickResidual& pick = right ? r.Rows[k].Right : r.Rows[k].Left;
            const TPoint p = pick.Pick;
            SCOPED_TRACE(::testing::Message()
                         << (right ? "right" : "left") << " pick of row " << k + 1 << " at " << p.X << "," << p.Y);

            const TPoint from = S().DataPoints[0];
            form->EditSinglePointMI->trigger();
            ClickImage(*form, from.X, from.Y);
            ClickImage(*form, p.X, p.Y);
            ASSERT_EQ(S().DataPoints[0], p);
            const float saved = S().DataValues[0];

            EXPECT_EQ(Bits(pick.PickValue), Bits(saved));
            EXPECT_EQ(pick.ValueError, double(saved) - double(r.Rows[k].Value));

            form->Image1MouseMove(p.X, p.Y);
            EXPECT_EQ(form->Label26->text().toStdString(), WindowFormat("z= %.2f", saved).toStdString());
            EXPECT_TRUE(
                form->DateTimeValueLbl->text().endsWith(QStringLiteral("Value: ") + WindowFormat("%6.2f", saved)))
                << form->DateTimeValueLbl->text().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ChartTypes, OnePixelOneNumberTest,
                         ::testing::Values(OnePixelCase{"SlantedBarogram", SyntheticChartType::Barogram, 0.02},
                                           OnePixelCase{"HygrogramSpline", SyntheticChartType::Hygrogram, 0.01},
                                           OnePixelCase{"RisingPluviogram", SyntheticChartType::Pluviogram, 0.02}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The pluviogram time plane read at a pixel and solved back for the column at that height.
TEST(ChartMappingTest, PluviogramTimeOfAPixelAndColumnOfThatTimeInvertEachOther)
{
    const struct {
        const char* Name;
        float C0, CX, CY;
    } planes[] = {
        {"upright lines, a minute a pixel", -60.0f, 1.0f, 0.0f},
        {"leaning lines, 31 pixels a minute", -12.5f, 1.0f / 31.0f, 0.0043f},
        {"a week at 0.12 pixels a minute", -733.3f, 8.3333f, -0.71f},
    };
    for (const auto& plane : planes) {
        SCOPED_TRACE(plane.Name);
        TChartState s;
        s.LeftTime = EncodeDateTime(2019, 3, 5, 8, 0);
        s.TimeC0 = plane.C0;
        s.TimeCX = plane.CX;
        s.TimeCY = plane.CY;
        for (int x : {0, 7, 1234, 11999}) {
            for (int y : {0, 333, 4999}) {
                const std::optional<TDateTime> t = TimeOfPixel(s, ctPluviogram, x, y);
                ASSERT_TRUE(t.has_value());
                const double minutes = (*t - s.LeftTime) * 1440.0;
                const std::optional<double> column = ColumnOfTime(s, minutes, y);
                ASSERT_TRUE(column.has_value());
                EXPECT_NEAR(*column, x, 0.01) << x << "," << y;
                EXPECT_EQ(std::lrint(*column), x);
            }
        }
    }
    TChartState flat;
    flat.TimeCY = 1;
    EXPECT_FALSE(ColumnOfTime(flat, 10, 5).has_value()); // time does not run along x
}

} // namespace
