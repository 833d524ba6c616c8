#pragma once
// Moving on to the next chart of a sequence, and the prepared test series.
#include "platform/DateTime.h"

#include <QString>

#include <string_view>
#include <vector>

struct ChartDates {
    TDateTime Left = 0, Right = 0, Start = 0, End = 0;
};

/// The dates of the next chart guessed from this one: all four moved on by the chart's length
/// plus one step, so the next starts one step after this one ended. Counted in whole
/// milliseconds, so a long sequence does not drift. False (and `out` untouched) past year 9999.
bool NextChartDates(const ChartDates& now, int intervalMinutes, ChartDates& out);

struct TestSeries {
    TDateTime Start = 0;
    std::vector<float> Values;
};

/// A test series file: day, month, year, hour and minute on line 1, then one value per line
/// (blank lines are skipped). False and `error` naming the line otherwise.
bool ParseTestSeries(std::string_view text, TestSeries& out, QString& error);
