#pragma once
// The series laid out as the data file lays it out, for checking before saving: one row per
// day (at most eight), one column per time step from midnight. A view: nothing is changed.
#include "platform/DateTime.h"

#include <QString>

#include <vector>

inline constexpr int kSpreadsheetDays = 8;
inline constexpr int kSpreadsheetColumns = 97; // the date, then 96 quarter hours

struct SpreadsheetCell {
    int Col = 0, Row = 0;
    QString Text;
};

/// The cells to write, in order: the start day's date in row 1, then for each value its day's
/// row (a new row, dated, at each midnight) and the next column. Values are "%8.2f" in the
/// system's number format; a pluviogram's value cells are left alone.
std::vector<SpreadsheetCell> SpreadsheetCells(TDateTime startTime, int intervalMinutes,
                                              const std::vector<float>& values, bool pluviogram);
