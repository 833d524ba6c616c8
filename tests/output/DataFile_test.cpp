// The series data file: new files and appends byte for byte, the overlap and gap rules, files
// that cannot be appended to, and the backup's name.
#include "output/DataFile.h"
#include "output/SeriesSlots.h"

#include <fmt/format.h>

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string CRLF = "\r\n";

std::string V(double v) { return fmt::format(",{:>10.2f}", v); }
std::string Repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}
const std::string Blank1 = ", ";          // before the first value of a new file
const std::string Blank10 = ",          "; // a rewritten empty field

TDateTime At(int y, int mo, int d, int h, int mi) { return EncodeDateTime(y, mo, d, h, mi); }

DataSeries Series(TDateTime start, int interval, std::vector<float> values, bool pluviogram = false)
{
    return DataSeries{start, interval, std::move(values), pluviogram};
}

TEST(DataFileNewTest, LayoutByteForByte)
{
    const struct {
        const char* Name;
        DataSeries Series;
        std::string Expected;
    } cases[] = {
        {"08:00 start: 32 empty fields before it",
         Series(At(2019, 3, 5, 8, 0), 15, {7.25f, -2.5f}),
         "05/03/2019" + Repeat(Blank1, 32) + V(7.25) + V(-2.5)},
        {"midnight starts a new line",
         Series(At(2019, 3, 5, 23, 30), 15, {1, 2, 3, 4}),
         "05/03/2019" + Repeat(Blank1, 94) + V(1) + V(2) + CRLF + "06/03/2019" + V(3) + V(4)},
        {"08:07 goes into the 08:15 slot",
         Series(At(2019, 3, 5, 8, 7), 15, {5}),
         "05/03/2019" + Repeat(Blank1, 33) + V(5)},
        {"empty series: the date line with its empty fields",
         Series(At(2019, 3, 5, 8, 0), 15, {}),
         "05/03/2019" + Repeat(Blank1, 32)},
        {"pluviogram increments (a dip of the trace is no rain)",
         Series(At(2019, 3, 5, 0, 0), 15, {2.0f, 2.4f, 2.3f, 3.0f}, true),
         "05/03/2019" + V(0) + V(0.4) + V(0) + V(0.6)},
        {"wide values in full",
         Series(At(2019, 3, 5, 0, 0), 720, {-12345678.0f, 1013.25f}),
         "05/03/2019,-12345678.00,   1013.25"},
        // Start after the day's last slot: the first value opens the next day's line.
        {"23:50 start at 15 minutes",
         Series(At(2019, 12, 31, 23, 50), 15, {1, 2}),
         "31/12/2019" + Repeat(Blank1, 96) + CRLF + "01/01/2020" + V(1) + V(2)},
        {"hourly across two midnights",
         Series(At(2020, 2, 28, 22, 0), 60, std::vector<float>(28, 1.5f)),
         "28/02/2020" + Repeat(Blank1, 22) + Repeat(V(1.5), 2) + CRLF + "29/02/2020" + Repeat(V(1.5), 24) + CRLF +
             "01/03/2020" + Repeat(V(1.5), 2)},
    };
    for (const auto& c : cases) EXPECT_EQ(NewDataFileText(c.Series), c.Expected) << c.Name;
}

// The steps add up to the rain: the dip from 2.4 to 2.3 is no rain, so the climb back to 3.0 adds
// 0.6, not 0.7; the fall from 13.0 to 0.2 (the pen set back) adds nothing, and the rain after it
// counts from 0.2.
TEST(DataFileValuesTest, PluviogramRainPerStep)
{
    const std::vector<double> rain =
        StoredValues(Series(0, 15, {2.0f, 2.4f, 2.3f, 3.0f, 3.04f, 13.0f, 0.2f, 0.5f}, true));
    const std::vector<double> expected = {0.0, 0.4, 0.0, 0.6, 0.0, 10.0, 0.0, 0.3};
    ASSERT_EQ(rain.size(), expected.size());
    for (size_t i = 0; i < rain.size(); ++i) EXPECT_NEAR(rain[i], expected[i], 1e-12) << i;
}

// Slow rain, 0.04 a step, rounded step by step would be 0.0 every time: summed first, a day of it
// is saved in full.
TEST(DataFileValuesTest, PluviogramSlowRainAddsUp)
{
    std::vector<float> values;
    for (int i = 0; i <= 96; ++i) values.push_back(1.0f + 0.04f * float(i));
    const std::vector<double> rain = StoredValues(Series(0, 15, values, true));
    double total = 0;
    for (const double r : rain) {
        EXPECT_GE(r, 0.0);
        total += r;
    }
    EXPECT_NEAR(total, 0.04 * 96, 0.05);
}

struct AppendCase {
    const char* Name;
    std::string Existing;
    DataSeries Series;
    AppendWarning Warning;
    std::string Expected;
};

void CheckAppend(const AppendCase& c)
{
    AppendPlan plan;
    QString problem;
    ASSERT_TRUE(PlanAppend(c.Existing, c.Series, plan, problem)) << c.Name << ": " << problem.toStdString();
    EXPECT_EQ(int(plan.Warning), int(c.Warning)) << c.Name;
    EXPECT_EQ(plan.Text, c.Expected) << c.Name;
}

TEST(DataFileAppendTest, ContinuesOverlapsAndGapsWithinTheLastDay)
{
    const std::string twoFields = "05/03/2019" + V(1) + V(2); // 00:00 and 00:15
    const std::string fourFields = twoFields + V(3) + V(4);  // to 00:45
    const std::string upTo0745 = "05/03/2019" + Repeat(Blank1, 31) + V(1);
    const AppendCase cases[] = {
        {"one step after the saved end: no warning", twoFields, Series(At(2019, 3, 5, 0, 30), 15, {9}),
         AppendWarning::None, twoFields + V(9)},
        {"30 minutes after: one bare comma", twoFields, Series(At(2019, 3, 5, 0, 45), 15, {9}), AppendWarning::Gap,
         twoFields + "," + V(9)},
        {"at the last field: it is dropped", twoFields, Series(At(2019, 3, 5, 0, 15), 15, {9, 8}),
         AppendWarning::Overlap, "05/03/2019" + V(1) + V(9) + V(8)},
        {"two steps earlier: the last three dropped", fourFields, Series(At(2019, 3, 5, 0, 15), 15, {9}),
         AppendWarning::Overlap, "05/03/2019" + V(1) + V(9)},
        {"08:07 after 07:45: a gap of no whole slot", upTo0745, Series(At(2019, 3, 5, 8, 7), 15, {9}),
         AppendWarning::Gap, "05/03/2019" + Repeat(Blank10, 31) + V(1) + V(9)},
        {"the empty series still rewrites the line", upTo0745, Series(At(2019, 3, 5, 8, 0), 15, {}),
         AppendWarning::None, "05/03/2019" + Repeat(Blank10, 31) + V(1)},
        {"earlier lines are copied byte for byte; fields trimmed and realigned",
         "04/03/2019, odd ,text\r\n05/03/2019,1.5,,  2", Series(At(2019, 3, 5, 0, 45), 15, {9}), AppendWarning::None,
         "04/03/2019, odd ,text\r\n05/03/2019,       1.5," + std::string(10, ' ') + ",         2" + V(9)},
        {"a final line end is not another line", twoFields + CRLF, Series(At(2019, 3, 5, 0, 30), 15, {9}),
         AppendWarning::None, twoFields + V(9)},
        {"pluviogram increments start at 0.00", twoFields, Series(At(2019, 3, 5, 0, 30), 15, {4.0f, 4.5f}, true),
         AppendWarning::None, twoFields + V(0) + V(0.5)},
    };
    for (const AppendCase& c : cases) CheckAppend(c);
}

// Six-hour steps keep whole days short: slots at 00:00, 06:00, 12:00 and 18:00.
TEST(DataFileAppendTest, KeepsOneLinePerDayAcrossDays)
{
    const std::string march5 = "05/03/2019" + V(1) + V(2); // ends 05/03 06:00
    const std::string threeDays = "03/03/2019, 9.5\r\n04/03/2019" + V(1) + V(2) + V(3) + V(4) + CRLF + "05/03/2019" +
                                  V(5) + V(6) + V(7) + V(8) + CRLF + "06/03/2019" + V(9) + V(10);
    const AppendCase cases[] = {
        {"a later day: the rest of the day, the missing day and the morning as bare commas", march5,
         Series(At(2019, 3, 7, 6, 0), 360, {3, 4, 5, 6}), AppendWarning::Gap,
         march5 + ",," + CRLF + "06/03/2019,,,," + CRLF + "07/03/2019," + V(3) + V(4) + V(5) + CRLF + "08/03/2019" +
             V(6)},
        {"the next day's first slot: no warning", march5 + V(3) + V(4), Series(At(2019, 3, 6, 0, 0), 360, {5}),
         AppendWarning::None, march5 + V(3) + V(4) + CRLF + "06/03/2019" + V(5)},
        {"an overlap two days back drops the later lines", threeDays,
         Series(At(2019, 3, 4, 12, 0), 360, {20, 21}), AppendWarning::Overlap,
         "03/03/2019, 9.5\r\n04/03/2019" + V(1) + V(2) + V(20) + V(21)},
        {"an overlap onto a day the file lacks", "04/03/2019" + V(1) + CRLF + "06/03/2019" + V(2),
         Series(At(2019, 3, 5, 6, 0), 360, {7}), AppendWarning::Overlap,
         "04/03/2019" + V(1) + ",,," + CRLF + "05/03/2019," + V(7)},
        {"an overlap before the first line", "05/03/2019" + V(1), Series(At(2019, 3, 4, 18, 0), 360, {7, 8}),
         AppendWarning::Overlap, "04/03/2019,,," + V(7) + CRLF + "05/03/2019" + V(8)},
    };
    for (const AppendCase& c : cases) CheckAppend(c);
}

TEST(DataFileAppendTest, RefusesWhatCannotBeContinued)
{
    const struct {
        const char* Name;
        std::string Existing;
        const char* Problem;
    } cases[] = {
        {"empty", "", "the file is empty"},
        {"date without fields", "05/03/2019", "line 1 has no field after its date"},
        {"blank last line", "05/03/2019,      1.00\r\n\r\n", "line 2 does not begin with a date"},
        {"not a date", "Station,Value\r\nhello,1,2", "line 2 does not begin with a date"},
        {"impossible date", "31/02/2019,1", "line 1 does not begin with a date"},
        {"two-digit year", "05/03/19,1", "line 1 does not begin with a date"},
        {"binary junk", std::string("\x00\xff\x13,\x01\x02", 6), "line 1 does not begin with a date"},
        {"more fields than the day has steps", "05/03/2019,1,2,3,4,5", "line 1 has more fields than a day has steps of 360"},
        {"an unreadable line the overlap must cut", "junk\r\n05/03/2019,1,2", "line 1 does not begin with a date"},
    };
    for (const auto& c : cases) {
        AppendPlan plan;
        QString problem;
        // The last case reaches back a day, past line 2.
        const TDateTime start = At(2019, 3, 4, 0, 0);
        EXPECT_FALSE(PlanAppend(c.Existing, Series(start, 360, {1}), plan, problem)) << c.Name;
        EXPECT_TRUE(problem.startsWith(QString::fromLatin1(c.Problem))) << c.Name << ": " << problem.toStdString();
    }
}

// What is wrong is said in the operator's terms: a text editor's marks, another time step.
TEST(DataFileAppendTest, SaysWhatIsWrongWithTheFile)
{
    const std::string day15 = "04/03/2019" + Repeat(V(1), 96);
    const std::string day30 = "04/03/2019" + Repeat(V(1), 48);
    const struct {
        const char* Name;
        std::string Existing;
        int Interval;
        const char* Problem;
    } cases[] = {
        {"byte-order mark", "\xEF\xBB\xBF" "05/03/2019,      1.00", 15, "the file begins with a UTF-8 byte-order mark"},
        {"old Mac line ends", day15 + "\r05/03/2019,      1.00", 15, "its lines end with a carriage return alone"},
        {"a blank line at the end", "05/03/2019,      1.00\r\n\r\n", 15,
         "line 2 does not begin with a date: it is blank. The file must end with the last day's line"},
        {"a blank line between days", day15 + "\r\n\r\n05/03/2019,      1.00", 15,
         "line 2 does not begin with a date: it is blank"},
        {"15-minute file, 30-minute chart", day15 + "\r\n05/03/2019" + V(1), 30,
         "the file holds 15-minute steps (line 1 has 96 fields, a whole day of them), the chart 30-minute steps"},
        {"30-minute file, 15-minute chart", "03/03/2019" + V(1) + "\r\n" + day30 + "\r\n05/03/2019" + V(1), 15,
         "the file holds 30-minute steps (line 2 has 48 fields, a whole day of them), the chart 15-minute steps"},
        {"hourly file begun on its first line, 15-minute chart", "04/03/2019" + Repeat(V(1), 24) + "\r\n05/03/2019" + V(1),
         15, "the file holds 60-minute steps (line 1 has 24 fields"},
        {"a line no day can hold", "05/03/2019" + std::string(20000, ' ') + ",1", 15,
         "line 1 is longer than a day of 15-minute steps can hold (4624 characters at most)"},
    };
    for (const auto& c : cases) {
        AppendPlan plan;
        QString problem;
        EXPECT_FALSE(PlanAppend(c.Existing, Series(At(2019, 3, 5, 12, 0), c.Interval, {1}), plan, problem)) << c.Name;
        EXPECT_TRUE(problem.startsWith(QString::fromLatin1(c.Problem))) << c.Name << ": " << problem.toStdString();
    }
}

TEST(DataFileAppendTest, WarningNamesBothTimes)
{
    EXPECT_EQ(AppendWarningText(AppendWarning::Overlap, At(2019, 3, 5, 0, 0), At(2019, 3, 4, 23, 45)).toStdString(),
              "Warning: New Data overlaps with saved data.\nSaved data ends at: 05/03/2019\nNew data starts at: "
              "04/03/2019 23:45:00\nPress OK to overwrite and continue\nPress Cancel to go back");
    EXPECT_EQ(AppendWarningText(AppendWarning::Gap, At(2019, 3, 5, 7, 45), At(2019, 3, 6, 0, 0)).toStdString(),
              "Warning: There is a gap between saved data and new data.\nSaved data ends at: 05/03/2019 07:45:00\nNew "
              "data starts at: 06/03/2019\nPress OK to overwrite and continue\nPress Cancel to go back");
}

TEST(DataFileBackupTest, RuleOnTheFileNameOnly)
{
    const struct {
        const char* Data;
        const char* Backup;
    } cases[] = {
        {"X.CSV", "X.BAK"},
        {"x.csv", "x.csvBAK"},
        {"/data/CSVdata/x.csv", "/data/CSVdata/x.csvBAK"},
        {"/data/CSVdata/X.CSV", "/data/CSVdata/X.BAK"},
        {"C:\\CSV\\a.CSV", "C:\\CSV\\a.BAK"},
        {"/d/aCSVb.CSV", "/d/ab.CSVBAK"},
        {"/d/noext", "/d/noextBAK"},
    };
    for (const auto& c : cases) EXPECT_EQ(DataBackupFileName(QString::fromLatin1(c.Data)).toStdString(), c.Backup);
}

TEST(SeriesSlotsTest, DatesAndSlots)
{
    std::int64_t day = 0;
    ASSERT_TRUE(ParseDayDate("5/3/2019", day));
    EXPECT_EQ(DayDateText(day), "05/03/2019");
    EXPECT_EQ(double(day), At(2019, 3, 5, 0, 0));
    for (const char* bad : {"", "05/03", "05-03-2019", "29/02/2019", "05/13/2019", "x5/03/2019", "05/03/2019 "})
        EXPECT_FALSE(ParseDayDate(bad, day)) << bad;
    // Slots of the day before the start, counted in whole steps.
    const std::int64_t d5 = std::int64_t(At(2019, 3, 5, 0, 0));
    EXPECT_EQ(FirstSlotAtOrAfter(At(2019, 3, 5, 8, 0), 15), d5 * 96 + 32);
    EXPECT_EQ(FirstSlotAtOrAfter(At(2019, 3, 5, 8, 7), 15), d5 * 96 + 33);
    EXPECT_EQ(FirstSlotAtOrAfter(At(2019, 3, 5, 23, 50), 15), (d5 + 1) * 96);
    EXPECT_EQ(SlotsPerDay(7), 0);
}

} // namespace
