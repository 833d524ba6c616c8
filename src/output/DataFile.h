#pragma once
// The series data file: one CR LF line per calendar day, the date first, then one field per
// time step from midnight; a station's record grows chart after chart by appending. The text is
// built here; the handler only asks the operator and puts the bytes on disk.
#include "platform/DateTime.h"

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* kDataLineEnd = "\r\n";

/// The series as the data file stores it: value i belongs to StartTime + i steps.
struct DataSeries {
    TDateTime StartTime = 0;
    int IntervalMinutes = 15;
    std::vector<float> Values;
    bool Pluviogram = false;
};

/// The fields written for the series: the values, or for a pluviogram the rain of each step
/// (0.00 first, then the rise of the rain so far, summed before rounding to a tenth, so that the
/// steps add up to the total; a dip of the trace is no rain, a fall of more than 0.5 is the pen
/// set back and the count goes on from there).
std::vector<double> StoredValues(const DataSeries& s);

/// The backup beside the data file: the first upper-case "CSV" of the file name taken out
/// and "BAK" appended (X.CSV gives X.BAK, x.csv gives x.csvBAK). Folders are left alone.
QString DataBackupFileName(const QString& dataPath);

/// The whole text of a new data file. Empty when the step does not divide the day.
std::string NewDataFileText(const DataSeries& s);

/// One day line read back: its day and its fields, blanks around each dropped.
struct SavedDayLine {
    std::int64_t Day = 0;
    std::vector<std::string_view> Fields;
};
/// Reads a day line ("dd/mm/yyyy, f1, f2, ..."); false when it does not begin with a date.
bool ReadSavedDayLine(std::string_view line, SavedDayLine& out);

enum class AppendWarning { None, Overlap, Gap };

struct AppendPlan {
    AppendWarning Warning = AppendWarning::None;
    TDateTime SavedEnd = 0; ///< the time of the last saved field
    std::string Text;       ///< the file's whole new content
};

/// Plans appending `series` to a file holding `content`. The lines before the one the new
/// data continues are kept byte for byte; that line is rewritten with its fields up to the
/// new start; missing slots and days become bare-comma fields; saved slots from the new
/// start on are dropped, across lines if need be. Every line's length and field count is
/// checked first, so a damaged file costs no more memory than its own bytes, and a file whose
/// whole days show another time step than the series' is refused. False and `problem`
/// (naming the line) when the content cannot be appended to.
bool PlanAppend(std::string_view content, const DataSeries& series, AppendPlan& plan, QString& problem);

/// The overlap or gap warning shown before appending.
QString AppendWarningText(AppendWarning warning, TDateTime savedEnd, TDateTime start);

/// Reads a whole file, refusing one larger than `maxBytes` before reading it; false and `error`
/// (why, without the path) otherwise.
bool ReadWholeFile(const QString& path, std::int64_t maxBytes, std::string& out, QString& error);
