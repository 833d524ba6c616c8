// The batch program end to end on a station's folder of synthetic charts: eight of one form
// traced alone within a quarter value step of their truth, the blank page and the other form
// sent for review; the station's file as the window saves it; the same files whatever the
// number of jobs, the scheduler or a stop half-way.
#include "BatchCharts.h"
#include "FormFixture.h"
#include "batch/BatchRun.h"
#include "output/DataFile.h"
#include "platform/FileWrite.h"
#include "platform/UserSettings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <memory>

namespace {

// Rendered once per test program: every test reads it, none writes into it.
const BatchChartsFolder& Charts()
{
    static QTemporaryDir dir;
    static const BatchChartsFolder folder = WriteBatchCharts(dir.path());
    return folder;
}

std::string ReadAll(const QString& path)
{
    std::string out;
    QString error;
    EXPECT_TRUE(ReadFileBounded(path, 512LL << 20, out, error)) << path.toStdString() << ": " << error.toStdString();
    return out;
}

// The seconds a chart took are the one field two runs cannot share: blanked.
std::string WithoutSeconds(const std::string& report)
{
    std::string out;
    size_t at = 0;
    while (at < report.size()) {
        size_t end = report.find('\n', at);
        if (end == std::string::npos) end = report.size();
        std::string line = report.substr(at, end - at);
        const size_t comma = line.rfind(',');
        if (line.rfind("image,", 0) != 0 && comma != std::string::npos) line.resize(comma + 1);
        out += line + '\n';
        at = end + 1;
    }
    return out;
}

// Every file of the folder by name, the report lines without their seconds.
std::map<QString, std::string> FolderFiles(const QString& dir)
{
    std::map<QString, std::string> out;
    // Hidden ones too: a stopped writer's temporary file must not stay behind.
    for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden)) {
        std::string bytes = ReadAll(QDir(dir).filePath(name));
        if (name.endsWith(QStringLiteral(".report")) || name == QStringLiteral("report.csv"))
            bytes = WithoutSeconds(bytes);
        out[name] = bytes;
    }
    return out;
}

void ExpectSameFolders(const QString& a, const QString& b)
{
    const std::map<QString, std::string> x = FolderFiles(a), y = FolderFiles(b);
    QStringList nx, ny;
    for (const auto& [k, v] : x) nx << k;
    for (const auto& [k, v] : y) ny << k;
    ASSERT_EQ(nx.join(QLatin1Char(' ')).toStdString(), ny.join(QLatin1Char(' ')).toStdString());
    for (const auto& [name, bytes] : x) EXPECT_TRUE(bytes == y.at(name)) << name.toStdString() << " differs";
}

SefStation Station()
{
    SefStation s;
    s.Name = QStringLiteral("Uccle");
    s.Lat = QStringLiteral("50.80");
    s.Lon = QStringLiteral("4.36");
    s.Alt = QStringLiteral("100");
    s.Source = QStringLiteral("Test Archive");
    return s;
}

BatchOptions OptionsFor(const QString& out, int jobs)
{
    BatchOptions o;
    o.Template = Charts().Template;
    o.Manifest = Charts().Manifest;
    o.Out = out;
    o.Jobs = jobs;
    o.Bounds.IntervalMinutes = Charts().IntervalMinutes;
    o.Station = Station();
    return o;
}

// The whole folder done once with one job, read by every test of a program.
const QString& ReferenceRun()
{
    static QTemporaryDir dir;
    static const bool ran = [] {
        BatchSummary summary;
        QString error;
        const int status = RunBatch(OptionsFor(dir.path(), 1), nullptr, summary, error);
        EXPECT_EQ(status, 0) << error.toStdString();
        return true;
    }();
    (void)ran;
    static const QString path = dir.path();
    return path;
}

std::map<QString, ReportLine> Reports(const QString& out)
{
    std::map<QString, ReportLine> r;
    for (const QString& image : Charts().FormCharts + QStringList{Charts().BlankPage, Charts().OtherForm}) {
        const std::optional<ReportLine> line = ReadChartReport(out, QDir(Charts().Folder).filePath(image));
        if (line) r[image] = *line;
    }
    return r;
}

TEST(BatchRunTest, FormChartsAreTracedWithinAQuarterStepOthersGoToReview)
{
    const QString out = ReferenceRun();
    const std::map<QString, ReportLine> reports = Reports(out);
    ASSERT_EQ(reports.size(), 10u);
    double worst = 0;
    QString worstChart;
    for (const QString& image : Charts().FormCharts) {
        const ReportLine& r = reports.at(image);
        EXPECT_EQ(r.Flag, kFlagOk) << image.toStdString() << ": " << r.Reasons.join("; ").toStdString();
        EXPECT_GE(r.Coverage, 0.98) << image.toStdString();
        EXPECT_LE(r.MaxResidualPx, 3.0) << image.toStdString();
        const ChartFiles f = ChartFilesIn(out, QDir(Charts().Folder).filePath(image));
        ChartSeries series;
        QString error;
        ASSERT_TRUE(ParseChartSeries(ReadAll(f.Points), series, error)) << error.toStdString();
        ASSERT_GT(series.Points.size(), 100u);
        const SyntheticChart& truth = Charts().Truth.at(image);
        for (size_t i = 0; i < series.Points.size(); ++i) {
            const double err = std::fabs(series.Points[i].Value - truth.TrueValueAt(series.Sampled[i]));
            if (err > worst) worst = err, worstChart = image;
            EXPECT_LE(err, 0.25 * Charts().ValueStep) << image.toStdString() << " sample " << i;
        }
        // The basic-data file is what "Load Saved" reads: the chart's own image and dates.
        BasicDataContent content;
        ASSERT_TRUE(ParseBasicData(ReadAll(f.BasicData), content, error)) << error.toStdString();
        EXPECT_EQ(content.Setup.ImagePath, QDir(Charts().Folder).filePath(image));
        EXPECT_NEAR(content.StartTime, series.StartTime, 1e-9);
        EXPECT_EQ(content.Rows.size(), 5u);
    }
    std::cout << "[ batch    ] worst error " << worst << " (" << worst / Charts().ValueStep << " of a line spacing) on "
              << worstChart.toStdString() << "\n";
    for (const QString& image : {Charts().BlankPage, Charts().OtherForm}) {
        const ReportLine& r = reports.at(image);
        EXPECT_EQ(r.Flag, kFlagReview) << image.toStdString();
        ASSERT_FALSE(r.Reasons.isEmpty());
        EXPECT_TRUE(r.Reasons.front().startsWith(QStringLiteral("not registered: ")))
            << r.Reasons.front().toStdString();
        // Nothing it did not trace.
        EXPECT_FALSE(QFile::exists(ChartFilesIn(out, QDir(Charts().Folder).filePath(image)).Points));
    }
    const std::string report = ReadAll(QDir(out).filePath(QStringLiteral("report.csv")));
    EXPECT_EQ(report.substr(0, report.find('\n')), kReportHeader);
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 11);
}

TEST(BatchRunTest, TwoJobsGiveTheFilesOfOne)
{
    QTemporaryDir dir;
    BatchSummary summary;
    QString error;
    ASSERT_EQ(RunBatch(OptionsFor(dir.path(), 2), nullptr, summary, error), 0) << error.toStdString();
    EXPECT_EQ(summary.Done, 10);
    EXPECT_EQ(summary.Ok, 8);
    EXPECT_EQ(summary.Review, 2);
    ExpectSameFolders(ReferenceRun(), dir.path());
}

// The operator's way: each chart's series approved and saved into the station's file, chart
// after chart in date order, appending, past every warning of a gap; and exported into the
// station's SEF file.
class BatchSeriesAtTheWindowTest : public FormTest {};

TEST_F(BatchSeriesAtTheWindowTest, SeriesAndSefFilesAreWhatTheWindowBuildsInDateOrder)
{
    QSettings settings = UserSettings();
    settings.remove(QStringLiteral("SefStations"));
    form->AskSefStation = [](SefStation& s) {
        const SefStation given = Station();
        s.Lat = given.Lat, s.Lon = given.Lon, s.Alt = given.Alt, s.Source = given.Source;
        return true;
    };
    form->Edit1->setText(Station().Name);
    const QString out = ReferenceRun();
    std::vector<ChartSeries> charts;
    for (const QString& image : Charts().FormCharts) {
        ChartSeries c;
        QString error;
        ASSERT_TRUE(
            ParseChartSeries(ReadAll(ChartFilesIn(out, QDir(Charts().Folder).filePath(image)).Points), c, error));
        charts.push_back(c);
    }
    std::sort(charts.begin(), charts.end(),
              [](const ChartSeries& a, const ChartSeries& b) { return a.StartTime < b.StartTime; });
    const QString path = Path(QStringLiteral("STATION.CSV"));
    form->ChartTypeRG->SetItemIndex(ctBarogram);
    for (size_t i = 0; i < charts.size(); ++i) {
        TChartState& s = S();
        s.StartTime = charts[i].StartTime;
        s.IntervalMinutes = charts[i].IntervalMinutes;
        s.DataValues.clear();
        for (const SeriesPoint& p : charts[i].Points) s.DataValues.push_back(p.Value);
        s.DataCount = int(s.DataValues.size());
        dialogs->ExpectFile(path);
        if (i > 0) {
            dialogs->ExpectMessage(QStringLiteral("Append to File? Select 'Yes' to append\nSelect 'No', to overwrite"),
                                   mrYes);
            // The charts leave a few hours between them: the window warns of the gap.
            dialogs->ExpectMessagePrefix(QStringLiteral("Warning"), mrOK);
        }
        dialogs->ExpectMessage(QStringLiteral("Saved!"));
        form->ApproveBtnClick();
        ASSERT_TRUE(dialogs->Done()) << "chart " << i;

        s.ImageFileName = charts[i].ImagePath;
        s.DataPoints.clear();
        s.DataSources.clear();
        for (const SeriesPoint& p : charts[i].Points)
            s.DataPoints.push_back(p.Pixel), s.DataSources.push_back(p.Source);
        dialogs->ExpectFile(Path(QStringLiteral("any.tsv"))).ExpectMessagePrefix(QStringLiteral("Exported "));
        form->ExportSefMI->trigger();
        ASSERT_TRUE(dialogs->Done()) << "chart " << i;
    }
    const QStringList sef = QDir(Folder()).entryList({QStringLiteral("*.tsv")}, QDir::Files);
    ASSERT_EQ(sef.size(), 1);
    EXPECT_TRUE(ReadAll(Path(sef[0])) == ReadAll(QDir(out).filePath(sef[0])))
        << sef[0].toStdString() << " differs from the window's";
    const std::string window = ReadAll(path);
    const std::string batch = ReadAll(QDir(out).filePath(QStringLiteral("series.csv")));
    EXPECT_GT(window.size(), 1000u);
    EXPECT_TRUE(window == batch) << "the window saved " << window.size() << " bytes, the batch merged " << batch.size();
}

int CountReports(const QString& dir)
{
    return int(QDir(dir).entryList({QStringLiteral("*.report")}, QDir::Files).size());
}

// A run killed half-way (SIGKILL, as a lost node or an operator's kill -9) and started again
// redoes only the charts without a report line and ends with the files of an uninterrupted run.
TEST(BatchResumeTest, KilledHalfWayAndStartedAgainGivesTheSameFiles)
{
    QTemporaryDir dir;
    const QStringList args{QStringLiteral("--template"), Charts().Template,
                           QStringLiteral("--manifest"), Charts().Manifest,
                           QStringLiteral("--out"),      dir.path()};
    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(QStringLiteral(TRACEWISE_BATCH_PROGRAM), args);
    ASSERT_TRUE(first.waitForStarted());
    while (CountReports(dir.path()) < 4 && first.state() == QProcess::Running) QThread::msleep(5);
    first.kill();
    first.waitForFinished();
    const int before = CountReports(dir.path());
    ASSERT_GE(before, 4);
    ASSERT_LT(before, 10) << "the run ended before it could be stopped";
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("series.csv"))));

    BatchSummary summary;
    QString error;
    ASSERT_EQ(RunBatch(OptionsFor(dir.path(), 1), nullptr, summary, error), 0) << error.toStdString();
    EXPECT_EQ(summary.Skipped, before);
    EXPECT_EQ(summary.Done, 10 - before);
    ExpectSameFolders(ReferenceRun(), dir.path());
}

// The station's options every scheduler's task gets, as words of a command line.
QStringList StationArguments()
{
    return {QStringLiteral("--station"), Station().Name,  QStringLiteral("--lat"), Station().Lat,
            QStringLiteral("--lon"),     Station().Lon,   QStringLiteral("--alt"), Station().Alt,
            QStringLiteral("--source"),  Station().Source};
}

// Runs a scheduler script over the folder into `out`; its exit code.
int RunScript(const QString& script, QStringList options, const QString& out)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TRACEWISE_BATCH"), QStringLiteral(TRACEWISE_BATCH_PROGRAM));
    p.setProcessEnvironment(env);
    options = QStringList{QStringLiteral(TRACEWISE_TEST_DATA "/../scripts/") + script} + options +
              QStringList{QStringLiteral("--template"), Charts().Template,
                          QStringLiteral("--manifest"), Charts().Manifest,
                          QStringLiteral("--out"),      out} +
              StationArguments();
    p.start(QStringLiteral("bash"), options);
    EXPECT_TRUE(p.waitForFinished(180000));
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A Slurm job array, one task a chart, and its merge after it: what one process gives. Needs a
// cluster (scripts/slurm-one-node.sh check starts one and runs this).
TEST(BatchSchedulerTest, SlurmJobArrayGivesTheFilesOfOneJob)
{
    if (qEnvironmentVariableIsEmpty("SLURM_CONF") || QStandardPaths::findExecutable(QStringLiteral("sbatch")).isEmpty())
        GTEST_SKIP() << "no Slurm cluster here (scripts/slurm-one-node.sh check)";
    QTemporaryDir dir;
    ASSERT_EQ(RunScript(QStringLiteral("batch-slurm.sh"), {QStringLiteral("--wait")}, dir.path()), 0);
    // One task a chart: each left its log.
    EXPECT_EQ(QDir(dir.path() + QStringLiteral("/slurm")).entryList({QStringLiteral("chart-*.log")}).size(), 10);
    ExpectSameFolders(ReferenceRun(), dir.path());
}

// GNU parallel running one task a chart gives what one process gives.
TEST(BatchSchedulerTest, GnuParallelScriptGivesTheFilesOfOneJob)
{
    if (QStandardPaths::findExecutable(QStringLiteral("parallel")).isEmpty())
        GTEST_SKIP() << "GNU parallel is not installed (scripts/install-deps.sh)";
    QTemporaryDir dir;
    EXPECT_EQ(RunScript(QStringLiteral("batch-parallel.sh"), {QStringLiteral("-j"), QStringLiteral("2")}, dir.path()),
              0);
    ExpectSameFolders(ReferenceRun(), dir.path());
}

} // namespace
