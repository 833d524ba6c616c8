// The basic-data file: its name beside the image, its lines byte for byte, and a write that
// never costs the operator the previous file.
#include "CalibrationRows.h"
#include "ExampleChart.h"
#include "FileBytes.h"
#include "TempDir.h"
#include "calibration/BasicDataFile.h"
#include "platform/FileWrite.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

// The folder comes in as the macro TRACEWISE_TEST_DATA, set by the build, so the fixture is found
// whatever directory the test program is started from.
QString FixturePath(const char* name)
{
    return QString::fromStdString(
        (std::filesystem::path(TRACEWISE_TEST_DATA) / "calibration" / "data" / name).string());
}

TEST(BasicDataFileNameTest, FirstJpgOfTheFileNameGivesWayToWxd)
{
    // The expected names show two steps: the first "jpg" or "JPG" of the file name is cut out,
    // then "WXD" goes on the end with no dot of its own. So "b0305.jpg" becomes "b0305." and then
    // "b0305.WXD", "JPGrun.jpg" becomes "run.jpgWXD", and "b.Jpeg", which holds no "jpg", just
    // grows to "b.JpegWXD". Both slash and backslash end the folder part, whatever the platform.
    const struct {
        const char* Image;
        const char* Expected;
    } cases[] = {
        {"C:\\charts\\b0305.jpg", "C:\\charts\\b0305.WXD"},
        {"C:\\charts\\week10.JPG", "C:\\charts\\week10.WXD"},
        {"/home/op/charts/b0305.jpg", "/home/op/charts/b0305.WXD"},
        {"/home/op/charts/week10.JPG", "/home/op/charts/week10.WXD"},
        {"/home/op/charts/chart.png", "/home/op/charts/chart.pngWXD"},
        {"chart.png", "chart.pngWXD"},
        {"b.Jpeg", "b.JpegWXD"},
        // A folder's name is never touched, whatever it holds.
        {"/home/op/JPGscans/b.jpg", "/home/op/JPGscans/b.WXD"},
        {"C:\\JPGscans\\b.jpg", "C:\\JPGscans\\b.WXD"},
        {"/data/jpg/chart.tif", "/data/jpg/chart.tifWXD"},
        // Within the name the first occurrence counts.
        {"/c/JPGrun.jpg", "/c/run.jpgWXD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BasicDataFileName(QString::fromUtf8(c.Image)).toStdString(), c.Expected) << c.Image;
}

// Returned by value, so a test can change its state without another test seeing it.
TChartState ExampleState()
{
    TChartState s;
    ApplyExampleChart(s);
    return s;
}

// Splits at '\n' and drops it: "a\nb\n" gives "a" and "b" and leaves start at 4, the size of the
// text. Text after the last line end is not returned but makes the check fail: for "a\nb", start
// stops at 2 of 3. The check is an EXPECT because gtest's ASSERT macros need a function that
// returns void.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "the last line has no line end";
    return out;
}

TEST(BasicDataTextTest, ExampleLinesBlankForBlank)
{
    TChartState s = ExampleState();
    s.GridPointCount = 2;
    s.Rows = {PickedRow(7.5f, 120, 345, 130, 338), PickedRow(-2.5f, 118, 700, 1930, 690)};
    const std::vector<std::string> lines = Lines(BasicDataText(s, {QStringLiteral("b.jpg"), 1, 0, 3}, "\n"));
    ASSERT_EQ(lines.size(), 15u);
    // Day and month take three columns, year, hour and minute five: the blanks are part of the
    // format.
    EXPECT_EQ(lines[5], "  5  3 2019    8    0");
    // The value has ten columns and two decimals, the four pixel numbers six columns apiece.
    EXPECT_EQ(lines[13], "      7.50   120   345   130   338");
    EXPECT_EQ(lines[14].substr(0, 10), "     -2.50");
}

TEST(BasicDataTextTest, WideFieldsAreWrittenInFull)
{
    TChartState s = ExampleState();
    s.RotationAngle = 270;
    s.GridPointCount = 1;
    // The value is below 2^24 in size, so a float holds it exactly and the digits expected below
    // are not rounded.
    s.Rows = {PickedRow(-12345678.0f, 1234567, -99999, 12000, 5)};
    const std::vector<std::string> lines = Lines(BasicDataText(s, {QStringLiteral("/x/y.jpg"), 2, 4, 0}, "\n"));
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[0], "/x/y.jpg");
    EXPECT_EQ(lines[1], "  270");
    EXPECT_EQ(lines[2], "2");
    EXPECT_EQ(lines[3], "4");
    EXPECT_EQ(lines[4], "0");
    // Column widths are minimums: the value takes 12 characters instead of 10 and 1234567 takes 7
    // instead of 6, so the fields run together without a blank, but no digit is cut. -99999 just
    // fills its six.
    EXPECT_EQ(lines[13], "-12345678.001234567-99999 12000     5");
}

TEST(BasicDataTextTest, WholeFileAsTheFixture)
{
    TChartState s = ExampleState();
    const int rows[][3] = {{222, 56, 0},  {188, 94, 0},  {180, 110, 0}, {170, 160, 0},
                           {180, 210, 0}, {196, 238, 0}, {234, 272, 0}};
    s.GridPointCount = 7;
    for (const auto& r : rows) {
        // Four pixels down lower the value by one: a y of 56 gives 1000 + 244 * 0.25 = 1061.00, a
        // y of 272 gives 1007.00. Quarters are exact in a float, so two decimals write them
        // without rounding.
        s.Rows.push_back(PickedRow(1000.0f + float(300 - r[1]) * 0.25f, r[0], r[1], r[0] + 1008, r[1]));
    }
    // The line end is passed in so that the text can be compared with the fixture byte for byte.
    EXPECT_EQ(BasicDataText(s, {QStringLiteral("C:\\charts\\b0305.jpg"), 0, 2, 1}, "\n"),
              ReadAll(FixturePath("b0305.WXD")));
}

using SaveSetupFileTest = TempDirTest;

TEST_F(SaveSetupFileTest, ReplacesTheWholeFileTraceBlocksIncluded)
{
    {
        // The inner block destroys the QFile, which flushes and closes it before SaveSetupFile
        // replaces the file.
        QFile old(Path(QStringLiteral("b0305.WXD")));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old set-up\n3\n     10     20     30     40     50     60\n");
    }
    TChartState s = ExampleState();
    const BasicDataSetup setup{Path(QStringLiteral("b0305.jpg")), 1, 0, 0};
    QString error;
    ASSERT_TRUE(SaveSetupFile(s, setup, error)) << error.toStdString();
    EXPECT_EQ(ReadAll(Path(QStringLiteral("b0305.WXD"))), BasicDataText(s, setup));
    // The folder lists one file: no second one, such as a temporary copy, is left in sight beside
    // it.
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files), QStringList{QStringLiteral("b0305.WXD")});
}

TEST_F(SaveSetupFileTest, FailedWriteKeepsThePreviousFile)
{
    // A name at the file system's limit, and a write that fails after the previous file was
    // there to be lost.
    const QString base(246, QLatin1Char('b'));
    // The name has 246 + 4 = 250 characters. Where a name may have 255, a temporary name made by
    // adding more than five to it would not fit.
    const QString previous = Path(base + QStringLiteral(".WXD"));
    {
        QFile old(previous);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the calibration of yesterday\n");
    }
    for (const WriteStep step : {WriteStep::Write, WriteStep::Sync, WriteStep::Rename}) {
        // The fault lasts for one pass of the loop and makes both the save and the append below
        // fail; it must be gone before the save after the loop, which has to succeed.
        const ScopedWriteFault fault(step, ENOSPC, QStringLiteral("WXD"));
        QString error;
        EXPECT_FALSE(SaveSetupFile(ExampleState(), {Path(base + QStringLiteral(".jpg")), 0, 0, 0}, error));
        EXPECT_TRUE(error.startsWith(QStringLiteral("Could not write the basic-data file ") + previous))
            << error.toStdString();
        // The reason is compared with the system's own text for the error code, which may differ
        // by platform and language.
        EXPECT_TRUE(error.endsWith(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << error.toStdString();
        EXPECT_EQ(ReadAll(previous), "the calibration of yesterday\n");

        EXPECT_FALSE(AppendHandTrace(Path(base + QStringLiteral(".jpg")), ExampleState(), error));
        EXPECT_TRUE(
            error.startsWith(QStringLiteral("Could not append the hand trace to the basic-data file ") + previous))
            << error.toStdString();
        EXPECT_EQ(ReadAll(previous), "the calibration of yesterday\n");
    }
    QString error;
    // With the fault gone the same long name can be written. The last argument is a trace block of
    // one vertex, which lands unchanged behind the set-up.
    EXPECT_TRUE(
        SaveSetupFile(ExampleState(), {Path(base + QStringLiteral(".jpg")), 0, 0, 0}, error, "1\n     10     20\n"));
    EXPECT_EQ(ReadAll(previous),
              BasicDataText(ExampleState(), {Path(base + QStringLiteral(".jpg")), 0, 0, 0}) + "1\n     10     20\n");
}

TEST_F(SaveSetupFileTest, MissingFolderIsAnError)
{
    QString error;
    EXPECT_FALSE(SaveSetupFile(ExampleState(), {Path(QStringLiteral("no-such-folder/b.jpg")), 0, 0, 0}, error));
    // The message names the .WXD file that could not be written, not the image that was passed in.
    EXPECT_TRUE(error.contains(QStringLiteral("no-such-folder/b.WXD"))) << error.toStdString();
}

// The chart's value reading follows its trace blocks: a first block always stands before it (one
// of no vertices when there is no hand trace), a hand trace comes in before it and in place of
// that empty block, and the reading can be written again or taken out without touching the rest.
TEST_F(SaveSetupFileTest, TheValueReadingFollowsTheTraceBlocks)
{
    TChartState s = ExampleState();
    const BasicDataSetup setup{Path(QStringLiteral("b0305.jpg")), 0, 0, 0};
    const QString file = Path(QStringLiteral("b0305.WXD"));
    // Taken before a value reading is set, so that it holds the set-up lines alone and the
    // expected files below can be put together from parts.
    const std::string setUp = BasicDataText(s, setup);
    const std::string trace = "2\n     10     20     30     40\n";
    s.ReadValuesAgainst = ValueReading::Model;
    s.PrintedValueStep = 0.5;
    const std::string reading = "Read values against: calibration model\nPrinted value step: 0.5\n";
    EXPECT_EQ(ValueReadingText(s, "\n"), reading);
    QString error;

    ASSERT_TRUE(SaveSetupFile(s, setup, error)) << error.toStdString();
    // The empty block is a count of 0 and then a blank line where the coordinates would stand.
    EXPECT_EQ(ReadAll(file), setUp + "0\n\n" + reading);

    s.HandPoints = {{10, 20}, {30, 40}};
    // Points and count are set together: the block expected below starts with the 2 and then lists
    // both points as x and y.
    s.HandCount = 2;
    ASSERT_TRUE(AppendHandTrace(setup.ImagePath, s, error)) << error.toStdString();
    EXPECT_EQ(ReadAll(file), setUp + trace + reading);
    BasicDataContent read;
    ASSERT_TRUE(ParseBasicData(ReadAll(file), read, error)) << error.toStdString();
    EXPECT_EQ(read.Trace.size(), 2u);
    EXPECT_EQ(read.ReadValuesAgainst, ValueReading::Model);
    EXPECT_EQ(read.PrintedValueStep, 0.5);

    // A second trace goes behind the first, which Load Saved takes, and before the reading.
    ASSERT_TRUE(AppendHandTrace(setup.ImagePath, s, error)) << error.toStdString();
    EXPECT_EQ(ReadAll(file), setUp + trace + trace + reading);

    s.ReadValuesAgainst = ValueReading::PrintedLines;
    // A step of 0 means none is given, and its line is left out of the file.
    s.PrintedValueStep = 0;
    ASSERT_TRUE(SaveValueReading(setup.ImagePath, s, error)) << error.toStdString();
    EXPECT_EQ(ReadAll(file), setUp + trace + trace + "Read values against: printed lines\n");
    // A write that fails says so and leaves the file as it was.
    const std::string kept = ReadAll(file);
    // The reading now differs from the one in the file, so a write that got through in spite of
    // the fault would show in the comparison with the kept bytes.
    s.ReadValuesAgainst = ValueReading::Model;
    for (const WriteStep step : {WriteStep::Write, WriteStep::Sync, WriteStep::Rename}) {
        const ScopedWriteFault fault(step, ENOSPC, QStringLiteral("WXD"));
        EXPECT_FALSE(SaveValueReading(setup.ImagePath, s, error));
        EXPECT_TRUE(
            error.startsWith(QStringLiteral("Could not write the value reading into the basic-data file ") + file))
            << error.toStdString();
        EXPECT_EQ(ReadAll(file), kept);
    }
    // Automatic has no line of its own: saving it takes the reading out, and the file ends with
    // its trace blocks.
    s.ReadValuesAgainst = ValueReading::Automatic;
    ASSERT_TRUE(SaveValueReading(setup.ImagePath, s, error)) << error.toStdString();
    EXPECT_EQ(ReadAll(file), setUp + trace + trace);
}

TEST_F(SaveSetupFileTest, TheValueReadingIsWrittenOnlyIntoABasicDataFile)
{
    TChartState s = ExampleState();
    s.ReadValuesAgainst = ValueReading::Model;
    const QString image = Path(QStringLiteral("b0305.jpg"));
    QString error;
    EXPECT_FALSE(SaveValueReading(image, s, error));
    EXPECT_TRUE(error.contains(QStringLiteral("does not exist"))) << error.toStdString();
    WriteAll(Path(QStringLiteral("b0305.WXD")), "not a basic-data file\n");
    EXPECT_FALSE(SaveValueReading(image, s, error));
    EXPECT_TRUE(error.contains(QStringLiteral("line 2: expected the rotation"))) << error.toStdString();
    EXPECT_EQ(ReadAll(Path(QStringLiteral("b0305.WXD"))), "not a basic-data file\n");
}

} // namespace
