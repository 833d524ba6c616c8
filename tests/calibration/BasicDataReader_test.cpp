// Reading the basic-data file back: what the writer wrote comes back whole, only the first
// trace block counts, and anything malformed is refused naming its line.
#include "CalibrationRows.h"
#include "ExampleChart.h"
#include "calibration/BasicDataFile.h"

#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

std::string Fixture()
{
    QFile f(QString::fromStdString((std::filesystem::path(TRACEWISE_TEST_DATA) / "calibration" / "data" / "b0305.WXD").string()));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll().toStdString();
}

// The fixture's line `n` (1-based) replaced by `text`.
std::string WithLine(int n, const std::string& text)
{
    std::string s = Fixture();
    size_t start = 0;
    for (int i = 1; i < n; ++i) start = s.find('\n', start) + 1;
    const size_t end = s.find('\n', start);
    return s.replace(start, end - start, text);
}

TEST(BasicDataReaderTest, ReadsTheFixtureWithItsFirstTraceBlock)
{
    const std::string text = Fixture() + "3\n    100    200    110    205    125    190\n" + "2\n      1      2      3      4\n";
    BasicDataContent c;
    QString error;
    ASSERT_TRUE(ParseBasicData(text, c, error)) << error.toStdString();
    EXPECT_EQ(c.Setup.ImagePath, QStringLiteral("C:\\charts\\b0305.jpg"));
    EXPECT_EQ(c.RotationAngle, 0);
    EXPECT_EQ(c.Setup.ChartType, 0);
    EXPECT_EQ(c.Setup.LineColor, 2);
    EXPECT_EQ(c.Setup.MarksColor, 1);
    TChartState example;
    ApplyExampleChart(example);
    EXPECT_EQ(c.LeftTime, example.LeftTime);
    EXPECT_EQ(c.RightTime, example.RightTime);
    EXPECT_EQ(c.StartTime, example.StartTime);
    EXPECT_EQ(c.EndTime, example.EndTime);
    EXPECT_EQ(c.BackColor, example.BackColor);
    EXPECT_EQ(c.GridColor, example.GridColor);
    EXPECT_EQ(c.LineColor, example.TraceColor);
    ASSERT_EQ(c.Rows.size(), 7u);
    EXPECT_EQ(c.Rows[1].Value, 1051.5f);
    EXPECT_EQ(c.Rows[6].LeftX, 234);
    EXPECT_EQ(c.Rows[6].RightY, 272);
    ASSERT_EQ(c.Trace.size(), 3u);
    EXPECT_EQ(c.Trace[2].X, 125);
    EXPECT_EQ(c.Trace[2].Y, 190);
}

TEST(BasicDataReaderTest, WhatTheWriterWritesReadsBack)
{
    TChartState s;
    ApplyExampleChart(s);
    s.RotationAngle = 270;
    s.GridPointCount = 3;
    s.Rows = {PickedRow(-2.5f, 10, 100, 1010, 99), PickedRow(0.25f, 11, 200, 1011, 198),
              PickedRow(98.75f, 12, 300, 1012, 297)};
    for (const char* eol : {"\n", "\r\n"}) {
        const std::string text = BasicDataText(s, {QStringLiteral("/home/op/Ströme/β 12.jpg"), 2, 4, 3}, eol) +
                                 "0" + eol + eol;
        BasicDataContent c;
        QString error;
        ASSERT_TRUE(ParseBasicData(text, c, error)) << error.toStdString();
        EXPECT_EQ(c.Setup.ImagePath, QStringLiteral("/home/op/Ströme/β 12.jpg"));
        EXPECT_EQ(c.RotationAngle, 270);
        ASSERT_EQ(c.Rows.size(), 3u);
        EXPECT_EQ(c.Rows[0].Value, -2.5f);
        EXPECT_EQ(c.Rows[2].Value, 98.75f);
        EXPECT_TRUE(c.Trace.empty());

        TChartState applied;
        ApplyBasicData(applied, c);
        EXPECT_EQ(BasicDataText(applied, c.Setup, eol), BasicDataText(s, {QStringLiteral("/home/op/Ströme/β 12.jpg"), 2, 4, 3}, eol));
        EXPECT_EQ(applied.LineChoiceColor, s.TraceColor);
        ASSERT_EQ(applied.Rows.size(), 3u);
        EXPECT_FALSE(applied.Rows[2].LeftMark.Saved);
        EXPECT_EQ(applied.Rows[2].LeftMark.MarkPatch->Width(), 32);
        EXPECT_TRUE(applied.Rows[2].LeftMark.LeftLabelPatch);
        EXPECT_EQ(applied.Rows[2].RightMark.MarkPatch->Height(), 32);
        EXPECT_TRUE(applied.Rows[2].LeftPicked && applied.Rows[2].RightPicked);
        EXPECT_EQ(applied.HandCount, 0);
    }
}

TEST(BasicDataReaderTest, TraceBlocksAsEndTraceLeavesThem)
{
    const struct {
        const char* Name;
        std::string Tail;
        size_t Vertices;
    } cases[] = {
        {"never traced", "", 0},
        {"blank lines after the rows", "\n\n", 0},
        {"count 0 with its empty line", "0\n\n", 0},
        {"count 0 at the very end", "0", 0},
        {"count 0, then a real block", "0\n\n2\n      1      2      3      4\n", 0},
        {"one vertex, no final line end", "1\n     -5     7", 1},
    };
    for (const auto& c : cases) {
        BasicDataContent content;
        QString error;
        ASSERT_TRUE(ParseBasicData(Fixture() + c.Tail, content, error)) << c.Name << ": " << error.toStdString();
        EXPECT_EQ(content.Trace.size(), c.Vertices) << c.Name;
    }
}

TEST(BasicDataReaderTest, MalformedFilesAreRefusedNamingTheLine)
{
    const struct {
        const char* Name;
        std::string Text;
        const char* Error; // the start of the message
    } cases[] = {
        {"empty file", "", "line 1: expected the image path, found the end of the file"},
        {"empty path", WithLine(1, ""), "line 1: expected the image path"},
        // A path of carriage returns is no path; once written back it would read as empty.
        {"path of line ends", WithLine(1, "\r\r"), "line 1: expected the image path"},
        {"rotation 45", WithLine(2, "   45"), "line 2: expected the rotation (0, 90, 180 or 270), found 45"},
        {"rotation not a number", WithLine(2, "  9O"), "line 2: expected the rotation"},
        {"two numbers for one", WithLine(3, "0 1"), "line 3: expected the chart type (0 to 3), found \"0 1\""},
        {"chart type 4", WithLine(3, "4"), "line 3: expected the chart type (0 to 3), found 4"},
        {"line colour 5", WithLine(4, "5"), "line 4: expected the line colour choice (0 to 4)"},
        {"mark colour 4", WithLine(5, "4"), "line 5: expected the mark colour choice (0 to 3)"},
        {"31 February", WithLine(6, " 31  2 2019    8    0"), "line 6: expected the left date and time"},
        {"hour 24", WithLine(8, "  5  3 2019   24    0"), "line 8: expected the start date and time"},
        {"date short of a number", WithLine(9, " 11  3 2019   18"), "line 9: expected the end date and time"},
        {"colour byte 256", WithLine(10, " 256 246 236"), "line 10: expected the paper colour: red, green, blue (0 to 255)"},
        {"colour byte -1", WithLine(11, "  -1 120  70"), "line 11: expected the grid colour"},
        {"colour as a decimal", WithLine(12, "  25  35 190.0"), "line 12: expected the line colour"},
        {"13 rows", WithLine(13, "13"), "line 13: expected the number of calibration rows (0 to 12)"},
        {"decimal comma", WithLine(14, "   1061,00   222    56  1230    56"), "line 14: expected a calibration row"},
        {"value not finite", WithLine(15, "       nan   188    94  1196    94"), "line 15: expected a calibration row"},
        {"coordinate far off", WithLine(16, "   1047.50   180 5000000  1188   110"), "line 16: expected a calibration row"},
        // Six digits would run into the field before them when written back.
        {"six-digit coordinate", WithLine(15, "   1051.50   188     9 124196    94"), "line 15: expected a calibration row"},
        {"negative five digits", WithLine(15, "   1051.50   188 -10000  1196    94"), "line 15: expected a calibration row"},
        {"row short of a number", WithLine(20, "   1007.00   234   272  1242"), "line 20: expected a calibration row"},
        {"rows missing", WithLine(13, "9"), "line 21: expected a calibration row"},
        {"a billion vertices", Fixture() + "1000000000\n      1      2\n", "line 21: the trace has 1000000000 vertices, more than line 22 can hold"},
        {"count larger than an int", Fixture() + "99999999999\n", "line 21: expected the number of trace vertices"},
        {"negative count", Fixture() + "-1\n\n", "line 21: expected the number of trace vertices"},
        {"vertices short", Fixture() + "3\n      1      2      3      4\n", "line 22: expected the trace vertices"},
        {"vertex not a number", Fixture() + "2\n      1      2      x      4\n", "line 22: expected the trace vertices"},
        {"vertex too far", Fixture() + "1\n 100000      2\n", "line 22: expected the trace vertices"},
        {"vertices missing", Fixture() + "2\n", "line 21: expected 2 trace vertices on the next line"},
        {"binary junk", std::string("\x7f" "ELF\x02\x01\x01\n\x00\x00\x00\n", 12), "line 2: expected the rotation"},
    };
    for (const auto& c : cases) {
        BasicDataContent content;
        content.RotationAngle = 777;
        QString error;
        EXPECT_FALSE(ParseBasicData(c.Text, content, error)) << c.Name;
        EXPECT_TRUE(error.startsWith(QString::fromLatin1(c.Error))) << c.Name << ": " << error.toStdString();
        EXPECT_EQ(content.RotationAngle, 777) << c.Name << ": the result was touched";
    }
}

} // namespace
