// The next chart's picks proposed from the last: registered on the printed grid, snapped to
// the crossings, refused where the scans do not show the same form the same way up.
#include "ChartSequence.h"
#include "FormFixture.h"
#include "calibration/ChartRegistration.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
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
    std::cout << "[ register ] " << c.Name << ": worst " << worst << " px, score " << reg.Score << ", turn "
              << reg.Transform.RotationDegrees() << ", scale " << reg.Transform.Scale() << "\n";
}

ScanTake Take(double dx, double dy, double turn, double scale, TColor paper, unsigned seed, int q)
{
    return TakeOf(dx, dy, turn, scale, paper, seed, q);
}

ScanTake WithMargin(ScanTake t, int margin)
{
    t.Margin = margin;
    return t;
}

using T = SyntheticChartType;
const SequenceCase kSequences[] = {
    {"BarogramNewInk", T::Barogram, Take(0, 0, 0, 1, RGBToColor(248, 246, 236), 7, 0)},
    {"BarogramShifted", T::Barogram, Take(200, -120, 0, 1, RGBToColor(248, 246, 236), 2, 0)},
    {"BarogramTurned", T::Barogram, Take(35, 20, 2.0, 1, RGBToColor(248, 246, 236), 3, 0)},
    {"BarogramLarger", T::Barogram, Take(-60, 25, 0, 1.02, RGBToColor(248, 246, 236), 4, 0)},
    {"BarogramSmaller", T::Barogram, Take(40, -30, -1.0, 0.98, RGBToColor(248, 246, 236), 5, 0)},
    // Another scanner bed: the next scan 120 px smaller each way, the chart 60 px nearer its corner.
    {"BarogramSmallerScan", T::Barogram, WithMargin(Take(30, -20, 1.2, 1.01, kCream, 14, 75), 160)},
    {"BarogramCreamJpeg", T::Barogram, Take(-150, 60, -2.0, 1.015, kCream, 6, 75)},
    {"ThermogramAll", T::Thermogram, Take(180, 40, 1.5, 0.985, kGrey, 8, 75)},
    {"ThermogramBack", T::Thermogram, Take(-200, -80, -2.0, 1.02, kCream, 9, 75)},
    {"HygrogramAll", T::Hygrogram, Take(-120, 90, 2.0, 1.02, kCream, 10, 75)},
    {"HygrogramBack", T::Hygrogram, Take(200, -40, -1.5, 0.98, kGrey, 11, 75)},
    {"PluviogramAll", T::Pluviogram, Take(150, -60, -1.8, 1.015, kCream, 12, 75)},
    {"PluviogramBack", T::Pluviogram, Take(-190, 70, 2.0, 0.98, kGrey, 13, 75)},
};

INSTANTIATE_TEST_SUITE_P(NextChart, NextChartProposals, ::testing::ValuesIn(kSequences),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace

namespace {

struct RefusalCase {
    const char* Name;
    std::function<QImage(const ScannedChart& previous)> Next;
    RegistrationRefusal Refusal;
    const char* Says;
};

QImage Paper(QSize size, TColor tone)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(ColorToQColor(tone));
    return image;
}

QImage Jpeg(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return QImage::fromData(bytes, "JPEG").convertToFormat(QImage::Format_RGB32);
}

SyntheticChartOptions Form(SyntheticChartType type)
{
    return SyntheticChartOptions::ForType(type).ScaledTo(1600, 720);
}

const RefusalCase kRefusals[] = {
    {"BlankPage", [](const ScannedChart& p) { return Jpeg(Paper(p.Image.size(), kCream), 75); },
     RegistrationRefusal::BlankPage, "blank page"},
    {"HygrogramAfterBarogram",
     [](const ScannedChart&) {
         return ScanChart(Form(SyntheticChartType::Hygrogram), Take(30, 20, 0.5, 1, kCream, 5, 75)).Image;
     },
     RegistrationRefusal::OtherForm, "different chart form"},
    {"QuarterTurned", [](const ScannedChart& p) { return p.Image.transformed(QTransform().rotate(90)); },
     RegistrationRefusal::QuarterTurned, "quarter turn"},
    // Another print of the same size: fewer value lines, other time lines and arcs.
    {"ThermogramOfAnotherPrint",
     [](const ScannedChart&) {
         SyntheticChartOptions o = Form(SyntheticChartType::Thermogram);
         o.ValueLines = 7;
         o.TimeLineStepMinutes = 180;
         o.RadiusX *= 1.6;
         o.RadiusY *= 1.6;
         return ScanChart(o, Take(0, 0, 0, 1, kGrey, 3, 75)).Image;
     },
     RegistrationRefusal::OtherForm, "different chart form"},
    {"NoChartAtAll", [](const ScannedChart& p) { return TestPicture(p.Image.width(), p.Image.height()); },
     RegistrationRefusal::WeakCorrelation, "well enough"},
};

class NextChartRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(NextChartRefusals, SayWhyAndProposeNothing)
{
    const RefusalCase& c = GetParam();
    const ScannedChart previous = ScanChart(Form(SyntheticChartType::Barogram), ScanTake{});
    const std::vector<TCalibrationRow> rows = TruthPicks(previous, SpreadLines(previous.Chart));
    const QImage next = c.Next(previous);

    const ChartRegistration reg = RegisterChart(previous.Image, rows, next);
    EXPECT_FALSE(reg.Trusted);
    EXPECT_EQ(reg.Refusal, c.Refusal) << reg.Message.toStdString() << " score " << reg.Score;
    EXPECT_TRUE(reg.Picks.empty());
    EXPECT_TRUE(reg.Message.contains(QString::fromLatin1(c.Says))) << reg.Message.toStdString();
    std::vector<TCalibrationRow> accepted = rows;
    EXPECT_EQ(AcceptProposedPicks(reg, accepted), 0);
    EXPECT_EQ(accepted, rows);
}

INSTANTIATE_TEST_SUITE_P(NextChart, NextChartRefusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(RegisterChart, WithoutAPickThereIsNothingToPropose)
{
    const ScannedChart previous = ScanChart(Form(SyntheticChartType::Barogram), ScanTake{});
    std::vector<TCalibrationRow> rows = TruthPicks(previous, {0, 5, 10});
    for (TCalibrationRow& r : rows) r.LeftPicked = r.RightPicked = false;
    const ChartRegistration reg = RegisterChart(previous.Image, rows, previous.Image);
    EXPECT_EQ(reg.Refusal, RegistrationRefusal::NoPicks);
    EXPECT_FALSE(reg.Message.isEmpty());
}

// Accepting sets exactly the proposals as picks and leaves the values and marks as they were.
TEST(RegisterChart, AcceptingMakesEveryProposalAPick)
{
    const SyntheticChartOptions form = Form(SyntheticChartType::Barogram);
    const ScannedChart previous = ScanChart(form, ScanTake{});
    const ScannedChart next = ScanChart(form, Take(-80, 50, 1.0, 1.01, kCream, 4, 75));
    const std::vector<TCalibrationRow> rows = TruthPicks(previous, {1, 5, 9});
    const ChartRegistration reg = RegisterChart(previous.Image, rows, next.Image);
    ASSERT_TRUE(reg.Trusted) << reg.Message.toStdString();
    std::vector<TCalibrationRow> cleared = rows;
    for (TCalibrationRow& r : cleared) r.LeftPicked = r.RightPicked = false;
    ASSERT_EQ(AcceptProposedPicks(reg, cleared), 6);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(cleared[i].Value, rows[i].Value);
        EXPECT_TRUE(cleared[i].LeftPicked && cleared[i].RightPicked);
        const size_t line = std::vector<size_t>{1, 5, 9}[i];
        EXPECT_LE(
            std::hypot(cleared[i].Left.X - next.LeftTruth[line].x(), cleared[i].Left.Y - next.LeftTruth[line].y()),
            1.0);
        EXPECT_LE(
            std::hypot(cleared[i].Right.X - next.RightTruth[line].x(), cleared[i].Right.Y - next.RightTruth[line].y()),
            1.0);
    }
}

} // namespace

namespace {

// The registration's proposals put on the grid on screen: by value, into an empty grid, around
// hand picks, or not at all.
struct GridCase {
    const char* Name;
    std::vector<float> GridValues; ///< rows in use on screen
    int HandPickedRow;             ///< grid row whose left is picked by hand; -1: none
    std::vector<float> NewRows;
    std::vector<int> ProposedRows; ///< grid row of each proposal, in order
    bool Refused;
};

class ProposalsForGridTest : public ::testing::TestWithParam<GridCase> {};

TEST_P(ProposalsForGridTest, GoToTheRowsOfTheSameValue)
{
    const GridCase& c = GetParam();
    std::vector<TCalibrationRow> reference(3);
    const float values[3] = {1000, 1020, 1040};
    ChartRegistration reg;
    reg.Trusted = true;
    for (int k = 0; k < 3; ++k) {
        reference[size_t(k)].Value = values[k];
        reference[size_t(k)].LeftPicked = reference[size_t(k)].RightPicked = true;
        for (bool right : {false, true}) {
            ProposedPick p;
            p.Row = k;
            p.Right = right;
            p.At = TPoint{100 * k + (right ? 50 : 0), 10 * k};
            p.Residual = 0.25 * k;
            reg.Picks.push_back(p);
        }
    }
    TChartState s;
    for (float v : c.GridValues) {
        TCalibrationRow r;
        r.Value = v;
        s.Rows.push_back(r);
    }
    s.GridPointCount = int(s.Rows.size());
    if (c.HandPickedRow >= 0) s.Rows[size_t(c.HandPickedRow)].LeftPicked = true;

    const GridProposals plan = ProposalsForGrid(s, reference, reg);
    EXPECT_EQ(plan.NewRows, c.NewRows);
    EXPECT_EQ(plan.Message.isEmpty(), !c.Refused) << plan.Message.toStdString();
    std::vector<int> rows;
    for (const TProposedPick& p : plan.Proposals) {
        rows.push_back(p.Row);
        // Each proposal keeps the crossing and residual found for its value.
        const float value = plan.NewRows.empty() ? s.Rows[size_t(p.Row)].Value : plan.NewRows[size_t(p.Row)];
        const size_t k = size_t(std::find(values, values + 3, value) - values);
        ASSERT_LT(k, 3u);
        const ProposedPick& from = reg.Picks[2 * k + size_t(p.Right)];
        EXPECT_EQ(p.At, from.At);
        EXPECT_EQ(p.Residual, from.Residual);
    }
    EXPECT_EQ(rows, c.ProposedRows);
}

const GridCase kGridCases[] = {
    {"EmptyGridTakesTheValues", {}, -1, {1000, 1020, 1040}, {0, 0, 1, 1, 2, 2}, false},
    {"SameValuesInAnotherOrder", {1040, 1000, 1020}, -1, {}, {1, 1, 2, 2, 0, 0}, false},
    {"OnlyTheValuesTheGridHas", {1020, 990}, -1, {}, {0, 0}, false},
    {"AHandPickStays", {1000, 1020, 1040}, 1, {}, {0, 0, 1, 2, 2}, false},
    {"NoValueInCommon", {990, 1010}, -1, {}, {}, true},
};

INSTANTIATE_TEST_SUITE_P(NextChart, ProposalsForGridTest, ::testing::ValuesIn(kGridCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ProposalsForGrid, AnUntrustedRegistrationProposesNothingAndSaysWhy)
{
    ChartRegistration reg;
    reg.Refusal = RegistrationRefusal::BlankPage;
    reg.Message = QStringLiteral("No picks proposed: a blank page");
    std::vector<TCalibrationRow> reference(1);
    reference[0].LeftPicked = true;
    const GridProposals plan = ProposalsForGrid(TChartState{}, reference, reg);
    EXPECT_EQ(plan.Message, reg.Message);
    EXPECT_TRUE(plan.Proposals.empty());
    EXPECT_TRUE(plan.NewRows.empty());
}

} // namespace
