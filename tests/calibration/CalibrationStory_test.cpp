// The operator's calibration of a scanned chart, start to end, in the offscreen window: load
// the scan (and turn it upright), choose type and colours, sample paper, grid and ink, enter the
// dates, pick the calibration rows, solve. The basic-data file, the models and the value
// readout must then agree with the chart's truth.
#include "FileBytes.h"
#include "FormActions.h"
#include "FormFixture.h"
#include "OnScreenCalibration.h"
#include "SyntheticChart.h"
#include "WindowCalibration.h"
#include "calibration/BasicDataFile.h"
#include "calibration/CalibrationSolve.h"
#include "calibration/Spline.h"
#include "calibration/TimeArc.h"
#include "platform/TextFormat.h"
#include "shell/PointerReadout.h"
#include "trace/ColorDistance.h"

#include <QFile>
#include <QtTest/QTest>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

struct StoryCase {
    const char* Name;
    SyntheticChartType Type;
    double Slant;  // rise of the value lines per pixel, at the rendered size
    int Sideways;  // the turn that brings the scan upright: 0, 90 ("Rotate Right"), 270 ("Rotate Left")
    int Year, Month, Day, Hour, Minute; // the left time line
    int SpanMinutes;
    TColor Ink;
    int LineColor;  // the "Line Color" item naming the ink's colour
    int MarksColor;
    const char* ImageName;
    const char* DataName; // the basic-data file expected beside the image
};

void PrintTo(const StoryCase& c, std::ostream* os) { *os << c.Name; }

// Five value lines, top to bottom (the order a hygrogram spline needs), the outer ones included.
const int kPickedLines[] = {0, 3, 5, 7, 10};

constexpr int kWidth = 1600, kHeight = 700;

SyntheticChart RenderStoryChart(const StoryCase& c)
{
    SyntheticChartOptions o = SyntheticChartOptions::ForType(c.Type).ScaledTo(kWidth, kHeight);
    // Whatever the span, the right time line stays where a week's chart has it.
    const double spanPixels = o.PixelsPerMinute * o.SpanMinutes;
    o.Slant = c.Slant;
    o.ScannedSideways = c.Sideways;
    o.LeftTime = EncodeDateTime(c.Year, c.Month, c.Day, c.Hour, c.Minute);
    o.SpanMinutes = c.SpanMinutes;
    o.PixelsPerMinute = spanPixels / c.SpanMinutes;
    o.InkColor = c.Ink;
    if (QString::fromLatin1(c.ImageName).contains(QStringLiteral(".jp"), Qt::CaseInsensitive)) o.JpegQuality = 90;
    return RenderSyntheticChart(o);
}

// Which of the chart's three colours `sampled` is nearest to: 0 paper, 1 grid, 2 ink.
int NearestTruthColor(const SyntheticChart& chart, TColor sampled)
{
    const float d[3] = {ColorDistance(sampled, chart.Options.PaperColor), ColorDistance(sampled, chart.Options.GridColor),
                        ColorDistance(sampled, chart.Options.InkColor)};
    return int(std::min_element(d, d + 3) - d);
}

std::string DateLine(TDateTime t)
{
    const TDateTimeParts p = DecodeDateTime(t);
    return fmt::format("{:>3}{:>3}{:>5}{:>5}{:>5}{}", p.Day, p.Month, p.Year, p.Hour, p.Minute, kBasicDataLineEnd);
}

std::string ColorLine(TColor c)
{
    return fmt::format("{:>4}{:>4}{:>4}{}", Red(c), Green(c), Blue(c), kBasicDataLineEnd);
}

// Value change over one pixel of height at p: the unit of every value tolerance below.
double ValuePerPixel(const SyntheticChart& chart, QPointF p)
{
    return std::fabs(chart.ValueAt(p + QPointF(0, 0.5)) - chart.ValueAt(p - QPointF(0, 0.5)));
}

class CalibrationStoryTest : public FormTest, public ::testing::WithParamInterface<StoryCase> {};

TEST_P(CalibrationStoryTest, CalibratedChartMatchesItsTruth)
{
    const StoryCase& c = GetParam();
    const SyntheticChart chart = RenderStoryChart(c);
    ASSERT_EQ(chart.ValueLines.size(), 11u);
    const QString imagePath = Path(QString::fromLatin1(c.ImageName));
    ASSERT_TRUE(chart.Options.JpegQuality > 0 ? SaveJpeg(chart, imagePath) : SavePng(chart, imagePath));

    // 1. Load the scan; a sideways one is turned upright from the View menu.
    dialogs->ExpectFile(imagePath);
    form->LoadImgBtn->click();
    ASSERT_TRUE(S().ImageLoaded);
    if (c.Sideways == 90) form->RotateRightMI->trigger();
    if (c.Sideways == 270) form->RotateLeftMI->trigger();
    EXPECT_EQ(S().RotationAngle, c.Sideways);
    {
        const QImage& shown = form->Image1->Picture().Image();
        ASSERT_EQ(shown.size(), QSize(kWidth, kHeight));
        int differing = 0;
        for (int y = 0; y < kHeight; y += 5)
            for (int x = 0; x < kWidth; x += 5)
                differing += shown.pixel(x, y) != chart.Image.pixel(RoundedPoint(chart.UprightToScan(QPointF(x, y))));
        EXPECT_EQ(differing, 0) << "the display is not the scan turned upright";
    }

    // 2. Type and colours as chosen on the radio groups, then the three samples.
    form->ChartTypeRG->SetItemIndex(int(c.Type));
    form->ChartTypeRG->OnClick();
    form->LineColorRG->SetItemIndex(c.LineColor);
    form->LineColorRG->OnClick();
    form->MarksColorRG->SetItemIndex(c.MarksColor);
    if (form->MarksColorRG->OnClick) form->MarksColorRG->OnClick();
    EXPECT_FALSE(form->DoneDatesBtn->isEnabled());

    const QPoint ink = RoundedPoint(chart.TrueInkPointAtMinute(0.4 * chart.SpanMinutes));
    const struct {
        TImageView* Swatch;
        QPoint At;
        const TColor* Sampled;
    } samples[] = {
        {form->BGColorImage, PaperPixel(chart), &S().BackColor},
        {form->GridColorImage, GridPixel(chart), &S().GridColor},
        {form->LineColorImage, ink, &S().TraceColor},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(::testing::Message() << "sample " << i << " at " << samples[i].At.x() << "," << samples[i].At.y());
        samples[i].Swatch->OnClick();
        ClickImage(*form, samples[i].At.x(), samples[i].At.y());
        EXPECT_EQ(NearestTruthColor(chart, *samples[i].Sampled), i);
        EXPECT_EQ(samples[i].Swatch->GetCanvas().Pixels(7, 7), *samples[i].Sampled);
        EXPECT_TRUE(samples[i].Swatch->isVisible());
    }
    EXPECT_TRUE(form->DoneDatesBtn->isEnabled());

    // 3. The four dates, typed and left one by one; start and end lie inside the chart.
    const TDateTime start = chart.LeftTime + std::floor(c.SpanMinutes / 8.0) * OneMinute;
    const TDateTime end = chart.RightTime - std::floor(c.SpanMinutes / 9.0) * OneMinute;
    const TDateTime dates[4] = {chart.LeftTime, chart.RightTime, start, end};
    TMaskEdit* fields[4] = {form->MaskEdit1, form->MaskEdit2, form->MaskEdit3, form->MaskEdit4};
    for (int i = 0; i < 4; ++i) {
        fields[i]->selectAll();
        QTest::keyClicks(fields[i], DateFieldText(dates[i]));
        EXPECT_EQ(fields[i]->Text(), DateFieldText(dates[i]));
        form->LeftDateTimeEdtExit(fields[i]);
    }
    EXPECT_NEAR(S().LeftTime, chart.LeftTime, 1e-7);
    EXPECT_NEAR(S().RightTime, chart.RightTime, 1e-7);
    form->DoneDatesBtn->click();
    ASSERT_TRUE(form->Panel3->isEnabled());
    ASSERT_TRUE(form->StringGrid1->isEnabled());

    // 4. Each row: its value, then both intersections picked exactly (Ctrl) at the truth.
    TStringGrid& grid = *form->StringGrid1;
    std::vector<SyntheticValueLine> picked;
    for (int line : kPickedLines) picked.push_back(chart.ValueLines[size_t(line)]);
    for (int r = 1; r <= int(picked.size()); ++r) {
        const SyntheticValueLine& l = picked[size_t(r - 1)];
        SCOPED_TRACE(::testing::Message() << "row " << r << ", value " << l.Value);
        TypeIntoCell(grid, 1, r, QString::number(l.Value));
        ASSERT_EQ(S().GridPointCount, r);
        for (int col : {2, 3}) {
            const QPoint at = RoundedPoint(col == 2 ? l.Left : l.Right);
            grid.SetCurrent(col, r);
            form->StringGrid1Click();
            ClickImage(*form, at.x(), at.y(), true);
            EXPECT_EQ(grid.Cells(col, r), QStringLiteral("done!"));
        }
    }
    EXPECT_TRUE(S().GridComplete);

    // 5. "Done" under the grid: the verification message, scanning open, the file written.
    dialogs->ExpectMessage(kVerifyCirclesMessage);
    form->DoneGridBtn->click();
    ASSERT_TRUE(dialogs->Done()) << "the solve was not run";
    EXPECT_EQ(dialogs->LastType, TMsgDlgType::mtInformation);
    EXPECT_TRUE(form->ScanBtn->isEnabled());
    EXPECT_TRUE(form->TraceByHandMI->isEnabled());

    // The file, line by line, from the truth (the colours are the sampled ones, checked above).
    const char* const eol = kBasicDataLineEnd;
    std::string expected = imagePath.toStdString() + eol + fmt::format("{:>5}{}", c.Sideways, eol) +
                           fmt::format("{}{}{}{}{}{}", int(c.Type), eol, c.LineColor, eol, c.MarksColor, eol);
    for (TDateTime t : dates) expected += DateLine(t);
    for (TColor col : {S().BackColor, S().GridColor, S().TraceColor}) expected += ColorLine(col);
    expected += fmt::format("{}{}", picked.size(), eol);
    for (const SyntheticValueLine& l : picked) {
        const QPoint a = RoundedPoint(l.Left), b = RoundedPoint(l.Right);
        expected += fmt::format("{:>10.2f}{:>6}{:>6}{:>6}{:>6}{}", l.Value, a.x(), a.y(), b.x(), b.y(), eol);
    }
    EXPECT_EQ(ReadAll(Path(QString::fromLatin1(c.DataName))), expected);

    // The models. A click is a whole pixel, so positions carry up to half a pixel of error.
    const TChartState& s = S();
    const double spanPixels = chart.SpanMinutes * chart.PixelsPerMinute;
    EXPECT_EQ(s.SpanMinutes, double(chart.SpanMinutes));
    EXPECT_NEAR(s.SpanPixels, spanPixels, 1.0);                              // mean of rounded differences
    EXPECT_NEAR(double(s.SlantDY) / double(s.SlantDX), chart.Slant, 1.0 / spanPixels); // one pixel over the span
    EXPECT_NEAR(s.MinutesPerPixel, chart.SpanMinutes / spanPixels, chart.SpanMinutes / spanPixels / spanPixels);
    EXPECT_EQ(s.SplineReady, c.Type == SyntheticChartType::Hygrogram);

    // Values at the true intersections of every printed line, picked or not. The plane meets
    // the rounded picks within their rounding, half a pixel of height. The hygrogram's spline
    // also bends away from the true scale between its five knots: by as much as a spline
    // through the true knots does, plus the tilt of its knots, which sit at the left points'
    // heights where the readout de-slants.
    std::vector<double> knotU, knotV, knotD2;
    double knotTilt = 0;
    for (const SyntheticValueLine& l : picked) {
        knotU.push_back(chart.DeslantedHeight(l.Left));
        knotV.push_back(l.Value);
        knotTilt = std::max(knotTilt, std::fabs(chart.Slant * (l.Left.x() - s.SlantX0)));
    }
    const int lastKnot = int(picked.size()) - 1;
    ASSERT_EQ(NaturalSplineSetup(lastKnot, knotU, knotV, knotD2), kSplineOk);
    const auto tolerancePixels = [&](QPointF p) {
        if (c.Type != SyntheticChartType::Hygrogram) return 0.5;
        double reference = 0;
        EXPECT_EQ(NaturalSplineValue(lastKnot, knotU, knotV, knotD2, chart.DeslantedHeight(p), reference), kSplineOk);
        return std::fabs(reference - chart.ValueAt(p)) / ValuePerPixel(chart, p) + 0.5 + knotTilt;
    };
    for (const SyntheticValueLine& l : chart.ValueLines)
        for (QPointF p : {l.Left, l.Right}) {
            const QPoint at = RoundedPoint(p);
            const auto v = CalibratedValue(s, int(c.Type), at.x(), at.y());
            ASSERT_TRUE(v.has_value());
            EXPECT_NEAR(*v, chart.ValueAt(at), tolerancePixels(at) * ValuePerPixel(chart, p))
                << "line " << l.Value << " at " << at.x() << "," << at.y();
        }

    // The left time line, between the top and bottom picked rows, within a pixel.
    ArcParams fit{}, truth{};
    fit[1] = YCenter, fit[2] = XCenter, fit[3] = RadiusY, fit[4] = RadiusX;
    truth[1] = chart.YCenter, truth[2] = chart.XCenter, truth[3] = chart.RadiusY, truth[4] = chart.RadiusX;
    double worstArc = 0;
    for (double y = picked.front().Left.y(); y <= picked.back().Left.y(); y += 5)
        worstArc = std::max(worstArc, std::fabs(ArcX(y, fit) - ArcX(y, truth)));
    EXPECT_LE(worstArc, 1.0) << "worst left time line error, pixels";

    // The readout: the pointer on the ink shows the pen's value.
    for (double f : {0.25, 0.5, 0.75}) {
        const double m = f * chart.SpanMinutes;
        const QPointF p = chart.TrueInkPointAtMinute(m);
        form->Image1MouseMove(RoundHalfEven(p.x()), RoundHalfEven(p.y()));
        const QString text = form->Label26->text();
        ASSERT_TRUE(text.startsWith(QStringLiteral("z= "))) << text.toStdString();
        double shown = 0;
        ASSERT_TRUE(TryParseWindowNumber(text.mid(3), shown)) << text.toStdString();
        // Rounding the point moves it up to 0.71 px; add the calibration's own error.
        const double tolerance = (0.71 + tolerancePixels(p)) * ValuePerPixel(chart, p) + 0.005;
        EXPECT_NEAR(shown, chart.TrueValueAtMinute(m), tolerance) << "at minute " << m;
    }
}

const StoryCase kStories[] = {
    {"LevelBarogram", SyntheticChartType::Barogram, 0.0, 0, 2019, 3, 5, 8, 0, 10080, RGBToColor(25, 35, 190), 2, 0,
     "b0305.jpg", "b0305.WXD"},
    {"SlantedThermogram", SyntheticChartType::Thermogram, 0.012, 0, 2021, 7, 12, 0, 0, 10080, RGBToColor(185, 30, 40), 0,
     1, "therm.png", "therm.pngWXD"},
    {"DailyHygrogramOverLeapDay", SyntheticChartType::Hygrogram, -0.006, 0, 2020, 2, 28, 9, 30, 1440,
     RGBToColor(30, 130, 60), 1, 2, "Hygro0228.JPG", "Hygro0228.WXD"},
    {"BarogramTurnedRight", SyntheticChartType::Barogram, 0.005, 90, 2019, 12, 30, 18, 30, 5760, RGBToColor(35, 35, 40),
     3, 3, "side.png", "side.pngWXD"},
    {"BarogramTurnedLeft", SyntheticChartType::Barogram, 0.0, 270, 2022, 10, 30, 6, 0, 10080, RGBToColor(25, 35, 190), 2,
     0, "left.jpeg", "left.jpegWXD"},
};

INSTANTIATE_TEST_SUITE_P(Charts, CalibrationStoryTest, ::testing::ValuesIn(kStories),
                         [](const ::testing::TestParamInfo<StoryCase>& info) { return std::string(info.param.Name); });

} // namespace
