// The operator's record across two sessions: calibrate and hand-trace a chart, save the
// series, quit; start again, "Load Saved" the chart and save its series into a new file. The
// two files must be the same, byte for byte, on an evenly printed chart and on one read against
// its bowed print, or against the model by the operator's choice.
#include "FileBytes.h"
#include "FormActions.h"
#include "FormFixture.h"
#include "OnScreenCalibration.h"
#include "SyntheticChart.h"
#include "calibration/BasicDataFile.h"
#include "calibration/CalibrationSolve.h"

#include <QAction>
#include <QFile>

#include <string>
#include <vector>

namespace {

struct ResumeCase {
    const char* Name;
    bool BowedPrint;
    bool ModelChosen; // the operator reads the values against the calibration model
};

class ResumeStoryTest : public FormTest, public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(ResumeStoryTest, LoadSavedGivesTheSameSeriesAndTheSameFile)
{
    const ResumeCase& c = GetParam();
    const SyntheticChartOptions o =
        c.BowedPrint ? FinelyPrintedBarogram(2400, 800, 6, 0.15)
                     : SyntheticChartOptions::ForType(SyntheticChartType::Barogram).ScaledTo(1600, 700);
    const SyntheticChart chart = RenderSyntheticChart(o);
    OnScreenSetup setup;
    setup.ImagePath = Path(QStringLiteral("week.png"));
    setup.Start = chart.LeftTime + 120 * OneMinute;
    setup.End = chart.RightTime - 180 * OneMinute;
    if (c.BowedPrint) setup.PickedLines = {2, 20, 38};
    CalibrateOnScreen(*form, *dialogs, chart, setup);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(S().ReadAgainstPrint) << "an even print is found and read against too";
    if (c.ModelChosen) form->ReadAgainstModelMI->trigger();

    // A vertex every six hours on the ink, from before the start to past the end.
    std::vector<QPoint> clicks;
    for (double m = 0; m <= chart.SpanMinutes; m += 360) {
        const QPoint p = RoundedPoint(chart.TrueInkPointAtMinute(m));
        if (clicks.empty() || p != clicks.back()) clicks.push_back(p);
    }
    form->TraceByHandMI->trigger();
    ASSERT_TRUE(S().HandTracing);
    for (QPoint p : clicks) ClickImage(*form, p.x(), p.y());
    ClickImage(*form, clicks.back().x(), clicks.back().y());
    ASSERT_TRUE(dialogs->Done()) << "unexpected message";
    ASSERT_GT(S().DataCount, 600);
    const std::vector<float> values(S().DataValues.begin(), S().DataValues.begin() + S().DataCount);
    const std::vector<TDateTime> times(S().DataTimes.begin(), S().DataTimes.begin() + S().DataCount);

    const QString first = Path(QStringLiteral("first.csv"));
    dialogs->ExpectFile(first).ExpectMessage(QStringLiteral("Saved!"));
    form->ApproveBtnClick();
    ASSERT_TRUE(dialogs->Done());
    const QString basicData = Path(QStringLiteral("week.pngWXD"));
    const std::string wxd = ReadAll(basicData);

    // Quit, and start the program again in the same folder.
    form.reset();
    form = std::make_unique<TForm1>(dialogs.get());
    ASSERT_FALSE(form->StartupFailed());
    form->show();

    dialogs->ExpectFile(basicData).ExpectMessage(kVerifyCirclesMessage);
    form->LoadSavedBtn->click();
    ASSERT_TRUE(dialogs->Done());
    ASSERT_EQ(S().HandCount, int(clicks.size()));
    EXPECT_EQ(ReadAll(basicData), wxd) << "the file holds its set-up and the one trace block, as before";
    ASSERT_EQ(S().DataCount, int(values.size()));
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(S().DataValues[i], values[i]) << i;
        EXPECT_EQ(S().DataTimes[i], times[i]) << i;
    }

    const QString second = Path(QStringLiteral("second.csv"));
    dialogs->ExpectFile(second).ExpectMessage(QStringLiteral("Saved!"));
    form->ApproveBtnClick();
    ASSERT_TRUE(dialogs->Done());
    const std::string a = ReadAll(first), b = ReadAll(second);
    EXPECT_GT(a.size(), 1000u);
    EXPECT_EQ(a, b);
    EXPECT_EQ(S().ReadAgainstPrint, !c.ModelChosen);
}

const ResumeCase kResumeCases[] = {
    {"EvenPrint", false, false},
    {"AgainstBowedPrint", true, false},
    {"ModelChosenOnBowedPrint", true, true},
};

INSTANTIATE_TEST_SUITE_P(Charts, ResumeStoryTest, ::testing::ValuesIn(kResumeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
