// When a traced point becomes a sample, what it records, and when the trace ends by time.
#include "ArcGlobalsGuard.h"
#include "calibration/TimeArc.h"
#include "platform/DateTime.h"
#include "trace/FollowState.h"
#include "trace/TracePointTiming.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const TDateTime kLeft = EncodeDateTime(2023, 11, 20, 10, 0);

// Upright time lines, 16 minutes a column; a time arc 200 rows high around row 100; the next
// sample due at 10:16.
class TracePointTimingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        XCenter = 0;
        YCenter = 100;
        RadiusX = 0;
        RadiusY = 100;
        s.SlantDX = 100;
        s.MinutesPerPixel = 16;
        s.LeftTime = kLeft;
        s.StartTime = kLeft;
        s.EndTime = kLeft + 64 * OneMinute;
        s.IntervalMinutes = 15;
        s.NextTime = kLeft + 16 * OneMinute;
        s.ValueC0 = 500;
        s.ValueCY = -0.5f;
        s.DataCount = 1;
        s.DataPoints.assign(1, TPoint{0, 50});
        s.DataTimes.assign(1, kLeft);
        s.DataValues.assign(1, 475.0f);
        f.ChartType = 0;
    }

    // The step point (x, y) timed and offered as a sample.
    void Step(int x, int y)
    {
        f.BestX = x;
        f.BestY = y;
        TimeTracePoint(f, s);
        RecordSample(f, s);
    }

    ArcGlobalsGuard arc;
    TChartState s;
    TFollowState f;
};

TEST_F(TracePointTimingTest, SamplesFromTheNextTimeOnAndTheFirstAfterTheEndEndsTheTrace)
{
    const struct {
        int X;
        int ExpectedCount; // after this step
        bool ExpectedDone;
    } steps[] = {
        {0, 1, false}, // 10:00, the start itself: nothing new
        {1, 2, false}, // 10:16 equals NextTime: recorded
        {1, 2, false}, // still 10:16, NextTime now 10:31
        {2, 3, false}, {3, 4, false},
        {4, 5, false}, // 11:04 equals EndTime: recorded, the trace goes on
        {5, 6, true},  // 11:20, after EndTime: recorded and the trace is done
    };
    for (const auto& st : steps) {
        SCOPED_TRACE(st.X);
        Step(st.X, 60);
        EXPECT_EQ(s.DataCount, st.ExpectedCount);
        EXPECT_EQ(f.Done, st.ExpectedDone);
    }
    ASSERT_EQ(s.DataTimes.size(), 6u);
    for (int i = 1; i < 6; ++i) EXPECT_DOUBLE_EQ(s.DataTimes[size_t(i)], kLeft + 16 * i * OneMinute) << i;
    EXPECT_FLOAT_EQ(s.DataValues[5], 470.0f);
    EXPECT_EQ(s.DataPoints[5], (TPoint{5, 60}));
}

TEST_F(TracePointTimingTest, APointOffTheTimeArcRecordsNothing)
{
    for (int y : {-1, 201, 400}) {
        SCOPED_TRACE(y);
        Step(3, y);
        EXPECT_TRUE(std::isnan(s.TraceTime));
        EXPECT_TRUE(std::isnan(s.TimeCentreX));
        EXPECT_EQ(s.DataCount, 1);
        EXPECT_DOUBLE_EQ(s.NextTime, kLeft + 16 * OneMinute);
        EXPECT_FALSE(f.Done);
    }
    Step(3, 200); // the arc's lowest point is on it
    EXPECT_EQ(s.DataCount, 2);
}

TEST_F(TracePointTimingTest, OneSamplePerStepWhenAStepPassesSeveralIntervals)
{
    s.NextTime = kLeft + 15 * OneMinute;
    Step(3, 60); // 10:48: three intervals passed, one sample
    EXPECT_EQ(s.DataCount, 2);
    EXPECT_NEAR(s.NextTime, kLeft + 30 * OneMinute, 1e-9);
    Step(3, 60);
    Step(3, 60);
    Step(3, 60);
    EXPECT_EQ(s.DataCount, 4);
    EXPECT_DOUBLE_EQ(s.DataTimes[3], kLeft + 48 * OneMinute); // each carries its point's own time
}

TEST_F(TracePointTimingTest, PluviogramValueCarriesTheSiphonOffsetAndItsTimeIsMinutesAfterLeftTime)
{
    f.ChartType = 3;
    s.TimeC0 = 0;
    s.TimeCX = 15; // minutes after LeftTime
    s.TimeCY = 0;
    s.SiphonOffset = 7.5f;
    Step(2, 60);
    ASSERT_EQ(s.DataCount, 2);
    EXPECT_NEAR(s.DataTimes[1], kLeft + 30 * OneMinute, 1e-9);
    EXPECT_FLOAT_EQ(s.DataValues[1], 470.0f + 7.5f);
}

TEST_F(TracePointTimingTest, ReTraceOfFiveToSevenOverwritesSevenLastAndEnds)
{
    s.DataCount = 10;
    s.DataPoints.assign(10, TPoint{});
    s.DataTimes.assign(10, 0.0);
    s.DataValues.assign(10, -1.0f);
    s.EditRescan = true;
    s.EditFirstIdx = 5;
    s.EditLastIdx = 7;
    s.SiphonOffset = 3; // a re-trace reads the plain value
    const int expectedNext[] = {6, 7, 8};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        Step(k + 1, 40 + k);
        EXPECT_EQ(s.EditFirstIdx, expectedNext[k]);
        EXPECT_EQ(f.Done, k == 2);
    }
    EXPECT_EQ(s.DataCount, 10);
    EXPECT_EQ(s.DataPoints[7], (TPoint{3, 42}));
    EXPECT_FLOAT_EQ(s.DataValues[7], 479.0f);
    EXPECT_FLOAT_EQ(s.DataValues[8], -1.0f);
    EXPECT_FLOAT_EQ(s.DataValues[4], -1.0f);
}

TEST_F(TracePointTimingTest, ReTracePastTheEndOfTheSeriesStopsWithoutWriting)
{
    s.EditRescan = true;
    s.EditFirstIdx = 1; // the series has one point
    s.EditLastIdx = 3;
    Step(1, 60);
    EXPECT_TRUE(f.Done);
    EXPECT_EQ(s.DataCount, 1);
    EXPECT_EQ(s.DataValues.size(), 1u);
}

} // namespace
