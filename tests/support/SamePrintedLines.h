#pragma once
// Found printed lines compared bit for bit: Load Saved and a second thread must find the very
// lines the first search found.
#include "state/PrintedLines.h"

#include <gtest/gtest.h>

#include <cstring>

inline void ExpectSameLines(const PrintedValueLines& a, const PrintedValueLines& b)
{
    EXPECT_EQ(a.ValueStep, b.ValueStep);
    ASSERT_EQ(a.Lines.size(), b.Lines.size());
    for (size_t k = 0; k < a.Lines.size(); ++k) {
        const PrintedValueLine &x = a.Lines[k], &y = b.Lines[k];
        EXPECT_EQ(x.Value, y.Value) << "line " << k;
        EXPECT_EQ(x.Seen, y.Seen) << "line " << x.Value;
        EXPECT_EQ(x.Bridged, y.Bridged) << "line " << x.Value;
        ASSERT_EQ(x.Y.size(), y.Y.size()) << "line " << x.Value;
        EXPECT_EQ(std::memcmp(x.Y.data(), y.Y.data(), x.Y.size() * sizeof(float)), 0) << "line " << x.Value;
    }
}

inline void ExpectSameLines(const PrintedTimeLines& a, const PrintedTimeLines& b)
{
    EXPECT_EQ(a.TimeStepMinutes, b.TimeStepMinutes);
    ASSERT_EQ(a.Lines.size(), b.Lines.size());
    for (size_t k = 0; k < a.Lines.size(); ++k) {
        const PrintedTimeLine &x = a.Lines[k], &y = b.Lines[k];
        EXPECT_EQ(x.Minutes, y.Minutes) << "line " << k;
        EXPECT_EQ(x.Seen, y.Seen) << "line " << x.Minutes;
        EXPECT_EQ(x.Bridged, y.Bridged) << "line " << x.Minutes;
        ASSERT_EQ(x.X.size(), y.X.size()) << "line " << x.Minutes;
        EXPECT_EQ(std::memcmp(x.X.data(), y.X.data(), x.X.size() * sizeof(float)), 0) << "line " << x.Minutes;
    }
}
