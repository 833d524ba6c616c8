// The next chart's picks proposed from the last: registered on the printed grid, snapped to
// the crossings, refused where the scans do not show the same form the same way up.
#include "ChartSequence.h"
#include "calibration/ChartRegistration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

struct SequenceCase {
    const char* Name;
    SyntheticChartType Type;
    ScanTake Take;
};

std::vector<size_t> SpreadLines(const SyntheticChart& c)
{
    const size_t n = c.ValueLines.size();
    return {0, n / 4, n / 2, (3 * n) / 4, n - 1};
}

const TColor kCream = RGBToColor(236, 226, 196);
const TColor kGrey = RGBToColor(222, 222, 218);

class NextChartProposals : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(NextChartProposals, EveryProposalLiesWithinAPixelOfTheTruth)
{
    const SequenceCase& c = GetParam();
    const SyntheticChartOptions form = SyntheticChartOptions::ForType(c.Type).ScaledTo(1600, 720);
    const ScannedChart previous = ScanChart(form, ScanTake{});
    const ScannedChart next = ScanChart(form, c.Take);
    const std::vector<size_t> lines = SpreadLines(previous.Chart);
    const std::vector<TCalibrationRow> rows = TruthPicks(previous, lines);

    const ChartRegistration reg = RegisterChart(previous.Image, rows, next.Image);
    ASSERT_TRUE(reg.Trusted) << reg.Message.toStdString() << " score " << reg.Score;
    EXPECT_TRUE(reg.Message.isEmpty());
    ASSERT_EQ(reg.Picks.size(), 2 * rows.size());
    double worst = 0;
    for (const ProposedPick& p : reg.Picks) {
        const QPointF truth = (p.Right ? next.RightTruth : next.LeftTruth)[lines[size_t(p.Row)]];
        const double err = std::hypot(p.At.X - truth.x(), p.At.Y - truth.y());
        worst = std::max(worst, err);
        EXPECT_LE(err, 1.0) << "row " << p.Row << (p.Right ? " right" : " left") << " at " << p.At.X << "," << p.At.Y
                            << " truth " << truth.x() << "," << truth.y();
        EXPECT_LT(p.Residual, 6.0);
    }
    std::cout << c.Name << ": worst " << worst << " px, score " << reg.Score << ", turn "
              << reg.Transform.RotationDegrees() << ", scale " << reg.Transform.Scale() << "\n";
}

ScanTake Take(double dx, double dy, double turn, double scale, TColor paper, unsigned seed, int q)
{
    ScanTake t;
    t.ShiftX = dx;
    t.ShiftY = dy;
    t.TurnDegrees = turn;
    t.Scale = scale;
    t.Paper = paper;
    t.Seed = seed;
    t.JpegQuality = q;
    return t;
}

using T = SyntheticChartType;
const SequenceCase kSequences[] = {
    {"BarogramNewInk", T::Barogram, Take(0, 0, 0, 1, RGBToColor(248, 246, 236), 7, 0)},
    {"BarogramShifted", T::Barogram, Take(200, -120, 0, 1, RGBToColor(248, 246, 236), 2, 0)},
    {"BarogramTurned", T::Barogram, Take(35, 20, 2.0, 1, RGBToColor(248, 246, 236), 3, 0)},
    {"BarogramLarger", T::Barogram, Take(-60, 25, 0, 1.02, RGBToColor(248, 246, 236), 4, 0)},
    {"BarogramSmaller", T::Barogram, Take(40, -30, -1.0, 0.98, RGBToColor(248, 246, 236), 5, 0)},
    {"BarogramCreamJpeg", T::Barogram, Take(-150, 60, -2.0, 1.015, kCream, 6, 75)},
    {"ThermogramAll", T::Thermogram, Take(180, 40, 1.5, 0.985, kGrey, 8, 75)},
    {"ThermogramBack", T::Thermogram, Take(-200, -80, -2.0, 1.02, kCream, 9, 75)},
    {"HygrogramAll", T::Hygrogram, Take(-120, 90, 2.0, 1.02, kCream, 10, 75)},
    {"HygrogramBack", T::Hygrogram, Take(200, -40, -1.5, 0.98, kGrey, 11, 75)},
    {"PluviogramAll", T::Pluviogram, Take(150, -60, -1.8, 1.015, kCream, 12, 75)},
    {"PluviogramBack", T::Pluviogram, Take(-190, 70, 2.0, 0.98, kGrey, 13, 75)},
};

INSTANTIATE_TEST_SUITE_P(Sequences, NextChartProposals, ::testing::ValuesIn(kSequences),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
