// "Export Station Exchange Format..." in the window: the station asked once and remembered, the
// file named as the format names it, a later chart merged into the same station file.
#include "FileBytes.h"
#include "FormFixture.h"
#include "output/SefFile.h"
#include "platform/UserSettings.h"

#include <QDir>
#include <QSettings>

namespace {

class SefExportFormTest : public FormTest {
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        QSettings settings = UserSettings();
        settings.remove(QStringLiteral("SefStations"));
        form->AskSefStation = [this](SefStation& s) {
            ++asked;
            s.Lat = QStringLiteral("47.38");
            s.Lon = QStringLiteral("8.57");
            s.Alt = QStringLiteral("556");
            s.Source = QStringLiteral("ZH Archive");
            return answer;
        };
        form->Edit1->setText(QStringLiteral("Zürich Fluntern"));
        form->ChartTypeRG->SetItemIndex(ctBarogram);
        S().ImageFileName = Path(QStringLiteral("chart.jpg"));
    }
    void SetSeries(TDateTime start, const std::vector<float>& values)
    {
        S().StartTime = start;
        S().IntervalMinutes = 60;
        S().DataValues = values;
        S().DataCount = int(values.size());
        S().DataTimes.assign(values.size(), 0.0);
        S().DataPoints.assign(values.size(), TPoint{});
    }
    QStringList Files() const { return QDir(Folder()).entryList({QStringLiteral("*.tsv")}, QDir::Files); }

    int asked = 0;
    bool answer = true;
};

TEST_F(SefExportFormTest, StationAskedOnceAndNextWeekMergedIntoItsFile)
{
    SetSeries(EncodeDateTime(1911, 3, 5, 22, 0), {1013.0f, 1012.0f, 1011.0f});
    dialogs->ExpectFile(Path(QStringLiteral("whatever.tsv"))).ExpectMessagePrefix(QStringLiteral("Exported 3 values to "));
    form->ExportSefMI->trigger();
    EXPECT_EQ(dialogs->LastFilter, QStringLiteral("Station Exchange Format|*.tsv"));
    const QString first = QStringLiteral("ZHArchive_Zurich_Fluntern_19110305-19110306_p.tsv");
    ASSERT_EQ(Files(), QStringList{first});
    const std::string firstBytes = ReadAll(Path(first));
    EXPECT_EQ(firstBytes.rfind("SEF\t1.0.0\nID\tZurich_Fluntern\nName\tZürich Fluntern\n", 0), 0u);
    EXPECT_NE(firstBytes.find("Lat\t47.38\nLon\t8.57\nAlt\t556\nSource\tZH Archive\n"), std::string::npos);
    EXPECT_EQ(asked, 1);

    // A week on, overlapping the first chart's last hour: no question, one file, wider dates.
    SetSeries(EncodeDateTime(1911, 3, 6, 0, 0), {1009.0f, 1008.0f});
    dialogs->ExpectFile(Path(QStringLiteral("whatever.tsv")))
        .ExpectMessage(QStringLiteral("Exported 2 values to %1.\n1 values of the same times were replaced.")
                           .arg(Path(QStringLiteral("ZHArchive_Zurich_Fluntern_19110305-19110306_p.tsv"))));
    form->ExportSefMI->trigger();
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(Files(), QStringList{first});
    const std::string merged = ReadAll(Path(first));
    EXPECT_EQ(merged.substr(0, firstBytes.find("1911\t3\t6\t0\t0")), firstBytes.substr(0, firstBytes.find("1911\t3\t6\t0\t0")));
    EXPECT_NE(merged.find("1911\t3\t6\t0\t0\t0\t1009.0\t"), std::string::npos);
    EXPECT_EQ(merged.find("1911\t3\t6\t0\t0\t0\t1011.0\t"), std::string::npos);

    // Another month: the file's name follows its new last date and the old name is gone.
    SetSeries(EncodeDateTime(1911, 4, 2, 6, 0), {1001.0f});
    dialogs->ExpectFile(Path(QStringLiteral("whatever.tsv"))).ExpectMessagePrefix(QStringLiteral("Exported 1 values"));
    form->ExportSefMI->trigger();
    EXPECT_EQ(Files(), QStringList{QStringLiteral("ZHArchive_Zurich_Fluntern_19110305-19110402_p.tsv")});
    EXPECT_TRUE(dialogs->Done());
}

TEST_F(SefExportFormTest, CancelledStationQuestionWritesNothingAndIsAskedAgain)
{
    SetSeries(EncodeDateTime(1911, 3, 5, 22, 0), {1013.0f});
    answer = false;
    form->ExportSefMI->trigger();
    EXPECT_TRUE(Files().isEmpty());
    answer = true;
    dialogs->ExpectFile(std::nullopt);
    form->ExportSefMI->trigger();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(dialogs->Done());
}

struct Missing {
    const char* what;
    const char* station;
    int chartType;
    bool series;
    const char* message;
};

class SefExportRefusalTest : public SefExportFormTest, public ::testing::WithParamInterface<Missing> {};

TEST_P(SefExportRefusalTest, MissingPiecesAreNamedBeforeAnyQuestion)
{
    const Missing& m = GetParam();
    form->Edit1->setText(QString::fromUtf8(m.station));
    form->ChartTypeRG->SetItemIndex(m.chartType);
    if (m.series) SetSeries(EncodeDateTime(1911, 3, 5, 22, 0), {1013.0f});
    dialogs->ExpectMessage(QString::fromUtf8(m.message));
    form->ExportSefMI->trigger();
    EXPECT_EQ(dialogs->LastType, TMsgDlgType::mtError) << m.what;
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(dialogs->Done());
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, SefExportRefusalTest,
    ::testing::Values(
        Missing{"no series", "Bern", ctBarogram, false, "There is no series to export."},
        Missing{"no chart type", "Bern", -1, true, "Choose the chart type before exporting: it tells the variable."},
        Missing{"no station", "  / ", ctBarogram, true,
                "Enter the station's name before exporting: the file is named after it."}));

TEST_F(SefExportFormTest, ForeignFileChosenIsLeftAsItWas)
{
    SetSeries(EncodeDateTime(1911, 3, 5, 22, 0), {1013.0f});
    const QString csv = Path(QStringLiteral("station.csv"));
    WriteAll(csv, "05/03/1911,  1013.20\r\n");
    dialogs->ExpectFile(csv).ExpectMessagePrefix(
        QStringLiteral("Cannot export into %1: it is no Station Exchange Format file").arg(csv));
    form->ExportSefMI->trigger();
    EXPECT_EQ(ReadAll(csv), "05/03/1911,  1013.20\r\n");
    EXPECT_TRUE(Files().isEmpty());
}

} // namespace
