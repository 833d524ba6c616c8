// The charts a batch run could not do alone, reviewed at the window: "Open Next Chart for Review"
// opens them one after the other through "Load Saved"; a chart traced and saved there is marked
// reviewed and its series is what the merge then takes.
#include "BatchCharts.h"
#include "FormActions.h"
#include "FormFixture.h"
#include "OnScreenCalibration.h"
#include "batch/BatchRun.h"
#include "calibration/CalibrationSolve.h"
#include "platform/FileWrite.h"

#include <QDir>
#include <QStatusBar>
#include <QTemporaryDir>

#include <cmath>
#include <iostream>

namespace {

std::string ReadAll(const QString& path)
{
    std::string out;
    QString error;
    EXPECT_TRUE(ReadFileBounded(path, 64 << 20, out, error)) << error.toStdString();
    return out;
}

class BatchReviewTest : public FormTest {};

TEST_F(BatchReviewTest, ChartsForReviewOpenInTurnAndASavedOneIsMergedAsReviewed)
{
    QTemporaryDir charts;
    const BatchChartsFolder folder = WriteBatchCharts(charts.path());
    // A bound no solve meets: every chart is done as far as it goes, and sent for review.
    BatchOptions o;
    o.Template = folder.Template;
    o.Manifest = folder.Manifest;
    o.Out = Path(QStringLiteral("batch"));
    o.Bounds.MaxResidualPx = 1e-6;
    BatchSummary summary;
    QString error;
    ASSERT_EQ(RunBatch(o, nullptr, summary, error), 1) << "nothing to merge";
    ASSERT_EQ(summary.Review, 10);

    // In the order of report.csv: the hygrogram first, then the form's first chart.
    const QString report = QDir(o.Out).filePath(QStringLiteral("report.csv"));
    dialogs->ExpectFile(report).ExpectMessage(kVerifyCirclesMessage);
    form->NextReviewMI->trigger();
    ASSERT_TRUE(dialogs->Done());
    EXPECT_EQ(S().ImageFileName, QDir(folder.Folder).filePath(folder.OtherForm));
    EXPECT_TRUE(form->statusBar()->currentMessage().contains(QStringLiteral("not registered")));

    const QString image = QStringLiteral("c1_newink.png");
    dialogs->ExpectMessage(kVerifyCirclesMessage);
    form->NextReviewMI->trigger();
    ASSERT_TRUE(dialogs->Done());
    ASSERT_EQ(S().ImageFileName, QDir(folder.Folder).filePath(image));
    EXPECT_TRUE(form->statusBar()->currentMessage().contains(QStringLiteral("residual")))
        << form->statusBar()->currentMessage().toStdString();
    EXPECT_EQ(S().GridPointCount, 5);

    // The operator traces it and saves it into the station's file.
    const SyntheticChart& truth = folder.Truth.at(image);
    form->ScanBtn->click();
    const QPoint click = RoundedPoint(folder.ScanMap.at(image).map(truth.TrueInkPoint(S().StartTime)));
    ClickImage(*form, click.x(), click.y());
    ASSERT_GT(S().DataCount, 100);
    const QString station = Path(QStringLiteral("STATION.CSV"));
    dialogs->ExpectFile(station).ExpectMessage(QStringLiteral("Saved!"));
    form->ApproveBtnClick();
    ASSERT_TRUE(dialogs->Done());
    const std::optional<ReportLine> reviewed = ReadChartReport(o.Out, QDir(folder.Folder).filePath(image));
    ASSERT_TRUE(reviewed);
    EXPECT_EQ(reviewed->Flag, kFlagReviewed);

    // The merge takes the reviewed chart alone, as the window saved it.
    BatchOptions merge;
    merge.Out = o.Out;
    merge.Merge = true;
    ASSERT_EQ(RunBatch(merge, nullptr, summary, error), 0) << error.toStdString();
    EXPECT_TRUE(ReadAll(station) == ReadAll(QDir(o.Out).filePath(QStringLiteral("series.csv"))));
    ChartSeries saved;
    ASSERT_TRUE(ParseChartSeries(ReadAll(ChartFilesIn(o.Out, image).Points), saved, error)) << error.toStdString();
    double worst = 0;
    for (size_t i = 0; i < saved.Points.size(); ++i)
        worst = std::max(worst, std::fabs(saved.Points[i].Value - truth.TrueValueAt(saved.Sampled[i])));
    EXPECT_LE(worst, 0.25 * folder.ValueStep);
    std::cout << "[ review   ] worst error " << worst << " of " << saved.Points.size() << " samples\n";

    // Next: the form's second chart, not the one reviewed.
    dialogs->ExpectMessage(kVerifyCirclesMessage);
    form->NextReviewMI->trigger();
    EXPECT_EQ(S().ImageFileName, QDir(folder.Folder).filePath(QStringLiteral("c2_shifted.png")));
}

TEST_F(BatchReviewTest, FolderWithoutChartsForReviewSaysSo)
{
    const QString report = Path(QStringLiteral("report.csv"));
    QFile f(report);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        "image,flag,reasons,coverage,max_residual_px,registration_score,seconds\nb1.jpg,ok,,1.000,0.40,0.900,1.0\n");
    f.close();
    const QString before = S().ImageFileName;
    dialogs->ExpectFile(report).ExpectMessage(QStringLiteral("No chart of %1 is waiting for review.").arg(Folder()));
    form->NextReviewMI->trigger();
    EXPECT_TRUE(dialogs->Done());
    EXPECT_EQ(S().ImageFileName, before);
}

} // namespace
