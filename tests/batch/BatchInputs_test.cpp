// What the batch program does with what it should not be given: every refusal names the file
// and line and what is wrong, a bad chart is a chart for review, nothing crashes or half-writes.
#include "BatchCharts.h"
#include "batch/BatchRun.h"
#include "batch/Manifest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <pty.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <iostream>

#include <gtest/gtest.h>

namespace {

struct ManifestCase {
    const char* Name;
    const char* Text;
    const char* Error; ///< nullptr: accepted
};

void PrintTo(const ManifestCase& c, std::ostream* os)
{
    *os << c.Name;
}

class ManifestParseTest : public ::testing::TestWithParam<ManifestCase> {};

TEST_P(ManifestParseTest, RefusesWithTheLineAndTheReason)
{
    const ManifestCase& c = GetParam();
    std::vector<ManifestChart> charts{ManifestChart{}};
    QString error;
    const bool ok = ParseManifest(c.Text, QStringLiteral("/archive"), charts, error);
    if (!c.Error) {
        EXPECT_TRUE(ok) << error.toStdString();
        return;
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(error.toStdString(), c.Error);
    EXPECT_EQ(charts.size(), 1u) << "a refused manifest leaves the list as it was";
}

const ManifestCase kManifests[] = {
    {"Accepted",
     "image,left,right,start,end\r\nb1.jpg,05/03/2019 08:00,07/03/2019 08:00,05/03/2019 09:00,07/03/2019 "
     "07:00\r\n\r\n",
     nullptr},
    {"QuotedNameWithComma",
     "image,left,right,start,end\n\"week 1, 1931.jpg\",05/03/2019 08:00,07/03/2019 08:00,05/03/2019 "
     "09:00,07/03/2019 07:00\n",
     nullptr},
    {"Empty", "", "empty: no header image,left,right,start,end"},
    {"NoHeader", "b1.jpg,05/03/2019 08:00,07/03/2019 08:00,05/03/2019 09:00,07/03/2019 07:00\n",
     "line 1: the header must be image,left,right,start,end"},
    {"MissingField", "image,left,right,start,end\nb1.jpg,05/03/2019 08:00,07/03/2019 08:00,05/03/2019 09:00\n",
     "line 2: expected 5 fields (image,left,right,start,end), found 4"},
    {"NoImage", "image,left,right,start,end\n ,05/03/2019 08:00,07/03/2019 08:00,05/03/2019 09:00,07/03/2019 07:00\n",
     "line 2: no image named"},
    {"NoSuchDay",
     "image,left,right,start,end\nb1.jpg,31/02/2019 08:00,07/03/2019 08:00,05/03/2019 09:00,07/03/2019 "
     "07:00\n",
     "line 2: the left time \"31/02/2019 08:00\" is no date dd/mm/yyyy hh:mm"},
    {"IsoDate",
     "image,left,right,start,end\nb1.jpg,2019-03-05 08:00,07/03/2019 08:00,05/03/2019 09:00,07/03/2019 07:00\n",
     "line 2: the left time \"2019-03-05 08:00\" is no date dd/mm/yyyy hh:mm"},
    {"RightBeforeLeft",
     "image,left,right,start,end\nb1.jpg,07/03/2019 08:00,05/03/2019 08:00,05/03/2019 09:00,07/03/2019 "
     "07:00\n",
     "line 2: the left time is not before the right time"},
    {"EndBeforeStart",
     "image,left,right,start,end\nb1.jpg,05/03/2019 08:00,07/03/2019 08:00,06/03/2019 09:00,06/03/2019 "
     "07:00\n",
     "line 2: the start time is not before the end time"},
    {"StartBeforeLeft",
     "image,left,right,start,end\nb1.jpg,05/03/2019 08:00,07/03/2019 08:00,05/03/2019 07:00,07/03/2019 "
     "07:00\n",
     "line 2: the start and end times must lie between the left and right times"},
    {"OpenQuote",
     "image,left,right,start,end\n\"b1.jpg,05/03/2019 08:00,07/03/2019 08:00,05/03/2019 09:00,07/03/2019 "
     "07:00\n",
     "line 2: a quote is not closed"},
    {"SameFileNameTwice",
     "image,left,right,start,end\na/b1.jpg,05/03/2019 08:00,07/03/2019 08:00,05/03/2019 "
     "09:00,07/03/2019 07:00\nb/b1.jpg,07/03/2019 08:00,09/03/2019 08:00,07/03/2019 "
     "09:00,09/03/2019 07:00\n",
     "line 3: another chart of the manifest has the file name b1.jpg: their results would share files"},
};

INSTANTIATE_TEST_SUITE_P(Manifests, ManifestParseTest, ::testing::ValuesIn(kManifests),
                         [](const ::testing::TestParamInfo<ManifestCase>& info) {
                             return std::string(info.param.Name);
                         });

TEST(ManifestParseTest, ImagePathsAreRelativeToTheManifest)
{
    std::vector<ManifestChart> charts;
    QString error;
    ASSERT_TRUE(ParseManifest("image,left,right,start,end\nscans/b1.jpg,05/03/2019 08:00,07/03/2019 08:00,05/03/2019 "
                              "09:00,07/03/2019 07:00\n/elsewhere/b2.jpg,07/03/2019 08:00,09/03/2019 08:00,07/03/2019 "
                              "09:00,09/03/2019 07:00\n",
                              QStringLiteral("/archive/station"), charts, error));
    ASSERT_EQ(charts.size(), 2u);
    EXPECT_EQ(charts[0].ImagePath, QStringLiteral("/archive/station/scans/b1.jpg"));
    EXPECT_EQ(charts[0].Image, QStringLiteral("scans/b1.jpg"));
    EXPECT_EQ(charts[1].ImagePath, QStringLiteral("/elsewhere/b2.jpg"));
    EXPECT_EQ(charts[0].Start, EncodeDateTime(2019, 3, 5, 9, 0));
    EXPECT_EQ(charts[1].Line, 3);
}

struct ArgumentsCase {
    const char* Name;
    std::vector<const char*> Args;
    const char* Error; ///< the start of the message
};

void PrintTo(const ArgumentsCase& c, std::ostream* os)
{
    *os << c.Name;
}

class BatchArgumentsTest : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(BatchArgumentsTest, RefusedWithTheUsage)
{
    QStringList args;
    for (const char* a : GetParam().Args) args << QString::fromLatin1(a);
    BatchOptions o;
    QString error;
    bool help = false;
    EXPECT_FALSE(ParseBatchArguments(args, o, error, help));
    EXPECT_TRUE(error.startsWith(QString::fromLatin1(GetParam().Error))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("usage: tracewise-batch")));
}

const ArgumentsCase kArguments[] = {
    {"NoOut", {"--template", "t.WXD", "--manifest", "m.csv"}, "--out DIR is needed"},
    {"NoTemplate", {"--manifest", "m.csv", "--out", "d"}, "--template and --manifest are needed"},
    {"NoValue", {"--template", "t.WXD", "--out"}, "--out needs a value"},
    {"ZeroJobs", {"--template", "t", "--manifest", "m", "--out", "d", "--jobs", "0"}, "--jobs wants a number"},
    {"WordJobs", {"--template", "t", "--manifest", "m", "--out", "d", "--jobs", "two"}, "--jobs wants a number"},
    {"StepNotDividingADay",
     {"--template", "t", "--manifest", "m", "--out", "d", "--interval", "7"},
     "--interval wants"},
    {"Unknown", {"--template", "t", "--manifest", "m", "--out", "d", "--fast"}, "unknown option --fast"},
    {"StationWithoutPosition",
     {"--merge", "--out", "d", "--station", "Uccle"},
     "--station needs a name, --lat and --lon"},
    {"LatitudeOutOfRange", {"--merge", "--out", "d", "--station", "Uccle", "--lat", "95", "--lon", "4"}, "--lat wants"},
};

INSTANTIATE_TEST_SUITE_P(Arguments, BatchArgumentsTest, ::testing::ValuesIn(kArguments),
                         [](const ::testing::TestParamInfo<ArgumentsCase>& info) {
                             return std::string(info.param.Name);
                         });

class BatchRefusalTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        charts_ = new QTemporaryDir;
        folder_ = new BatchChartsFolder(WriteBatchCharts(charts_->path(), true));
    }
    static void TearDownTestSuite()
    {
        delete folder_;
        delete charts_;
    }

    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = QDir(work_.path()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // A manifest in the work folder of the form's first chart and `extra` lines.
    QString Manifest(const QByteArray& extra)
    {
        QFile m(folder_->Manifest);
        EXPECT_TRUE(m.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = m.readAll().split('\n');
        QByteArray first = lines[1]; // c1_newink.png
        first.replace("c1_newink.png", QDir(folder_->Folder).filePath(QStringLiteral("c1_newink.png")).toUtf8());
        return Write(QStringLiteral("charts.csv"), lines[0] + '\n' + first + '\n' + extra);
    }
    BatchOptions Options(const QString& manifest, const QString& tpl)
    {
        BatchOptions o;
        o.Template = tpl;
        o.Manifest = manifest;
        o.Out = QDir(work_.path()).filePath(QStringLiteral("out"));
        return o;
    }

    static QTemporaryDir* charts_;
    static BatchChartsFolder* folder_;
    QTemporaryDir work_;
};
QTemporaryDir* BatchRefusalTest::charts_ = nullptr;
BatchChartsFolder* BatchRefusalTest::folder_ = nullptr;

TEST_F(BatchRefusalTest, MissingOrDamagedImageIsAChartForReview)
{
    const QString manifest =
        Manifest("gone.jpg,07/03/2019 08:00,09/03/2019 08:00,07/03/2019 09:00,09/03/2019 07:00\n"
                 "broken.jpg,09/03/2019 08:00,11/03/2019 08:00,09/03/2019 09:00,11/03/2019 07:00\n");
    Write(QStringLiteral("broken.jpg"), QByteArray("\xff\xd8\xff\xe0 not a whole JPEG", 22));
    BatchSummary summary;
    QString error;
    EXPECT_EQ(RunBatch(Options(manifest, folder_->Template), nullptr, summary, error), 0) << error.toStdString();
    EXPECT_EQ(summary.Ok, 1);
    EXPECT_EQ(summary.Review, 2);
    const QString out = Options(manifest, folder_->Template).Out;
    for (const char* name : {"gone.jpg", "broken.jpg"}) {
        const std::optional<ReportLine> r = ReadChartReport(out, QDir(work_.path()).filePath(QLatin1String(name)));
        ASSERT_TRUE(r) << name;
        EXPECT_EQ(r->Flag, kFlagReview);
        ASSERT_EQ(r->Reasons.size(), 1);
        EXPECT_TRUE(r->Reasons[0].startsWith(QStringLiteral("image not read: "))) << r->Reasons[0].toStdString();
        EXPECT_FALSE(QFile::exists(ChartFilesIn(out, QLatin1String(name)).BasicData));
    }
    // The chart that could be done is in the station's file.
    EXPECT_TRUE(QFile::exists(QDir(out).filePath(QStringLiteral("series.csv"))));
}

// Progress: one log line per chart into a file or pipe, one updating line on a terminal.
TEST_F(BatchRefusalTest, ProgressIsALogLineAChartOrOneLineOnATerminal)
{
    const QString manifest = Manifest("gone.jpg,07/03/2019 08:00,09/03/2019 08:00,07/03/2019 09:00,09/03/2019 07:00\n");
    {
        std::FILE* log = std::tmpfile();
        ASSERT_TRUE(log);
        BatchSummary summary;
        QString error;
        RunBatch(Options(manifest, folder_->Template), log, summary, error);
        std::rewind(log);
        std::string text(4096, '\0');
        text.resize(std::fread(text.data(), 1, text.size(), log));
        std::fclose(log);
        EXPECT_EQ(text.find('\r'), std::string::npos);
        EXPECT_NE(
            text.find("/2 " + QDir(folder_->Folder).filePath(QStringLiteral("c1_newink.png")).toStdString() + " ok\n"),
            std::string::npos)
            << text;
        EXPECT_NE(text.find("/2 gone.jpg review: image not read: "), std::string::npos) << text;
        EXPECT_NE(text.find("merged 1 of 2 charts into "), std::string::npos) << text;
    }
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    std::FILE* terminal = fdopen(slave, "w");
    ASSERT_TRUE(terminal);
    BatchOptions again = Options(manifest, folder_->Template);
    again.Out += QStringLiteral("2");
    BatchSummary summary;
    QString error;
    RunBatch(again, terminal, summary, error);
    std::fclose(terminal);
    std::string text;
    char buffer[1024];
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    close(master);
    EXPECT_NE(text.find("\r1 of 2 charts, "), std::string::npos) << text;
    EXPECT_NE(text.find("\r2 of 2 charts, "), std::string::npos) << text;
    EXPECT_NE(text.find(" a minute, "), std::string::npos) << text;
    EXPECT_NE(text.find(" s left"), std::string::npos) << text;
    EXPECT_EQ(text.find("gone.jpg"), std::string::npos) << "no log line per chart on a terminal";
}

// The pen stopped a day before the chart's end, on a printed line: the chart keeps what was
// traced, every value of it within a quarter step of the truth, and not one value past where the
// ink ends.
TEST_F(BatchRefusalTest, TraceLostHalfWayKeepsOnlyWhatWasTraced)
{
    SyntheticChartOptions o = BatchFormOptions(SyntheticChartType::Barogram, 3);
    o.InkTrailMinutes = -1440;
    ScanTake take;
    take.Seed = 33;
    const ScannedChart scan = ScanChart(o, take);
    const QString image = QDir(work_.path()).filePath(QStringLiteral("stopped.png"));
    ASSERT_TRUE(scan.Image.save(image));
    const QString manifest =
        Write(QStringLiteral("stopped.csv"),
              QByteArray("image,left,right,start,end\n") +
                  QByteArray::fromStdString(BatchManifestLine(QStringLiteral("stopped.png"), o, 15)));
    BatchSummary summary;
    QString error;
    RunBatch(Options(manifest, folder_->Template), nullptr, summary, error);
    const QString out = Options(manifest, folder_->Template).Out;
    const std::optional<ReportLine> r = ReadChartReport(out, image);
    ASSERT_TRUE(r);
    QFile points(ChartFilesIn(out, image).Points);
    ASSERT_TRUE(points.open(QIODevice::ReadOnly));
    ChartSeries series;
    ASSERT_TRUE(ParseChartSeries(points.readAll().toStdString(), series, error)) << error.toStdString();
    ASSERT_FALSE(series.Points.empty());
    const double inkEnds = scan.Chart.RightTime + o.InkTrailMinutes * OneMinute;
    double worst = 0;
    for (size_t i = 0; i < series.Points.size(); ++i) {
        EXPECT_LE(series.Sampled[i], inkEnds + 30 * OneMinute) << "sample " << i << " lies past the ink";
        worst = std::max(worst, std::fabs(series.Points[i].Value - scan.Chart.TrueValueAt(series.Sampled[i])));
    }
    EXPECT_LE(worst, 0.25 * folder_->ValueStep);
    EXPECT_EQ(r->Flag, kFlagReview);
    ASSERT_EQ(r->Reasons.size(), 2) << r->Reasons.join("; ").toStdString();
    // The follower went on along a printed value line where the pen stopped: cut there.
    EXPECT_TRUE(r->Reasons[0].startsWith(QStringLiteral("trace left the ink at "))) << r->Reasons[0].toStdString();
    EXPECT_TRUE(r->Reasons[1].startsWith(QStringLiteral("coverage 0."))) << r->Reasons[1].toStdString();
    EXPECT_GT(r->Coverage, 0.3);
    EXPECT_LT(r->Coverage, 0.7);

    // Not in the station's file: it waits for a person.
    EXPECT_FALSE(QFile::exists(QDir(out).filePath(QStringLiteral("series.csv"))));
}

TEST_F(BatchRefusalTest, UnusableTemplateStopsTheRunBeforeAnyChart)
{
    const QString manifest = Manifest("");
    struct Case {
        const char* Name;
        QString Template;
        const char* Message;
    };
    const QString image = QDir(folder_->Folder).filePath(QStringLiteral("first.png"));
    const Case cases[] = {
        {"missing", QDir(work_.path()).filePath(QStringLiteral("none.WXD")),
         "The template cannot be used: Cannot read"},
        {"garbage", Write(QStringLiteral("garbage.WXD"), "this is no basic-data file\n"),
         "The template cannot be used: Cannot load"},
        {"its image gone",
         Write(QStringLiteral("moved.WXD"),
               [&] {
                   QFile f(folder_->Template);
                   f.open(QIODevice::ReadOnly);
                   return f.readAll().replace(image.toUtf8(), QDir(work_.path()).filePath("nowhere.png").toUtf8());
               }()),
         "The template cannot be used: Cannot load"},
    };
    for (const Case& c : cases) {
        BatchSummary summary;
        QString error;
        EXPECT_EQ(RunBatch(Options(manifest, c.Template), nullptr, summary, error), 1) << c.Name;
        EXPECT_TRUE(error.startsWith(QLatin1String(c.Message))) << c.Name << ": " << error.toStdString();
        EXPECT_EQ(summary.Done, 0) << c.Name;
        EXPECT_TRUE(QDir(Options(manifest, c.Template).Out).entryList(QDir::Files).isEmpty()) << c.Name;
    }
}

TEST_F(BatchRefusalTest, BadManifestAndUnknownChartAreRefusedByName)
{
    BatchSummary summary;
    QString error;
    const QString bad = Write(QStringLiteral("bad.csv"), "image;left;right;start;end\n");
    EXPECT_EQ(RunBatch(Options(bad, folder_->Template), nullptr, summary, error), 1);
    EXPECT_EQ(error, QStringLiteral("The manifest %1 is not valid: line 1: the header must be "
                                    "image,left,right,start,end")
                         .arg(bad));
    BatchOptions only = Options(Manifest(""), folder_->Template);
    only.Only = QStringLiteral("c5_smaller.png");
    EXPECT_EQ(RunBatch(only, nullptr, summary, error), 1);
    EXPECT_TRUE(error.endsWith(QStringLiteral("names no chart c5_smaller.png"))) << error.toStdString();
}

TEST_F(BatchRefusalTest, MergeOfAFolderWithoutResultsWritesNoSeries)
{
    BatchOptions o = Options(QString(), QString());
    o.Merge = true;
    BatchSummary summary;
    QString error;
    EXPECT_EQ(RunBatch(o, nullptr, summary, error), 1);
    EXPECT_TRUE(error.startsWith(QStringLiteral("No chart of "))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(QDir(o.Out).filePath(QStringLiteral("series.csv"))));
}

} // namespace
