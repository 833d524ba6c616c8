// The texts of the trace log's window rows and of the diagnostic file's step lines: the fields,
// their widths and roundings that tools reading the files rely on.
#include "platform/DateTime.h"
#include "trace/FollowStep.h"
#include "trace/TraceLog.h"

#include <fmt/format.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct WindowRowCase {
    int X, Y;
    float DLine, DBack, DGrid;
    char Axis;
    bool Colours;
    const char* Expected;
};

TEST(TraceLogText, WindowRowFieldsAndRounding)
{
    const TColor pixel = RGBToColor(1, 22, 255), ink = RGBToColor(0, 0, 255);
    const WindowRowCase cases[] = {
        // Halves go to the even neighbour.
        {12, 34, 2.5f, 3.5f, 0.0f, 'V', true, "12,34,     2,     4,     0,  V,    1  22 255   0   0 255    L\n"},
        {-1, 0, 0.49999997f, 441.67294f, 765.0f, 'H', false, "-1,0,     0,   442,   765,  H\n"},
        // Values no colour distance takes are still written as the general formatter writes them.
        {123456, -7, -0.0f, kNaN, kInf, 'H', false, "123456,-7,    -0,   nan,   inf,  H\n"},
        {5, 6, 1234567.0f, -2.5f, 999999.5f, 'V', false, "5,6,1234567,    -2,1000000,  V\n"},
    };
    for (const auto& c : cases) {
        std::string out = "before\n";
        TraceLogText::AppendWindowRow(out, c.X, c.Y, c.DLine, c.DBack, c.DGrid, c.Axis, c.Colours, pixel, ink, 'L');
        EXPECT_EQ(out, std::string("before\n") + c.Expected) << c.Expected;
    }
}

TEST(TraceLogText, WindowRowDistancesRoundAsPrintfDoes)
{
    // Every distance the colour metric can give lies in [0, 766): sweep it, the halves and
    // their neighbours included, against the general formatter.
    for (int i = 0; i < 766 * 16; ++i) {
        const float half = float(i / 16) + 0.5f;
        for (const float v : {float(i) / 16.0f, half, std::nextafter(half, 0.0f), std::nextafter(half, 1e9f)}) {
            std::string out;
            TraceLogText::AppendWindowRow(out, 1, 2, v, v, v, 'H', false, 0, 0, 'B');
            const std::string expected = fmt::format("1,2,{0:>6.0f},{0:>6.0f},{0:>6.0f},  H\n", v);
            ASSERT_EQ(out, expected) << v;
        }
    }
}

TEST(TraceLogText, StepDiagnosticLineTimes)
{
    const TDateTime morning = EncodeDateTime(2024, 3, 4, 9, 5, 7);
    EXPECT_EQ(StepDiagnosticLine(morning, "LGL", "BLB"), "04/03/2024 09:05:07            LGL            BLB");
    // Within half a millisecond of midnight the time rounds into the next day.
    EXPECT_EQ(StepDiagnosticLine(EncodeDateTime(2024, 12, 31, 0, 0) + 1 - 1e-9, "", "L"),
              "01/01/2025 00:00:00                             L");
    EXPECT_EQ(StepDiagnosticLine(std::numeric_limits<double>::quiet_NaN(), "B", "B"),
              "NaN              B              B");
    // Sequences longer than their field are written whole.
    EXPECT_EQ(StepDiagnosticLine(morning, "BLBLBLBLBLBLBLBL", ""),
              "04/03/2024 09:05:07BLBLBLBLBLBLBLBL               ");
    // Before 1899 and far off dates read as the window shows them.
    for (const TDateTime t : {-0.25, EncodeDateTime(1, 1, 1, 23, 59, 59), EncodeDateTime(9999, 12, 31, 12, 0),
                              EncodeDateTime(9999, 12, 31, 12, 0) + 400.0, -800000.0})
        EXPECT_EQ(StepDiagnosticLine(t, "G", "L"),
                  DateTimeToStr(t).toStdString() + fmt::format("{:>15}{:>15}", "G", "L"))
            << t;
}

} // namespace
