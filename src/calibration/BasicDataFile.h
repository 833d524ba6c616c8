#pragma once
// The basic-data file beside a chart image: the chart's set-up, dates, colours and
// calibration rows, from which the chart can be resumed. Operators keep these files for
// years, so every line and width is fixed.
#include "state/ChartState.h"

#include <QString>

#include <cstdint>

#include <string>
#include <string_view>
#include <vector>

/// The platform's line end, which the file's lines end with.
#ifdef _WIN32
inline constexpr const char* kBasicDataLineEnd = "\r\n";
#else
inline constexpr const char* kBasicDataLineEnd = "\n";
#endif

/// The choices of the window that the file keeps besides the chart state.
struct BasicDataSetup {
    QString ImagePath;  ///< the image on screen (the last one loaded)
    int ChartType = -1; ///< ChartTypeRG
    int LineColor = -1; ///< LineColorRG
    int MarksColor = -1; ///< MarksColorRG
};

/// The image's name with its first "JPG" (any case) taken out and "WXD" appended, in the
/// image's own folder: b0305.jpg gives b0305.WXD, chart.png gives chart.pngWXD. Only the
/// file name is searched, so a folder named JPGscans keeps its name.
QString BasicDataFileName(const QString& imagePath);

/// The set-up and calibration lines, each ended by `lineEnd`.
std::string BasicDataText(const TChartState& s, const BasicDataSetup& setup,
                          const char* lineEnd = kBasicDataLineEnd);

/// Writes BasicDataText, followed by `traceBlock`, to BasicDataFileName, replacing any previous
/// file (and the trace blocks it held). All or nothing: a failed write leaves the previous file
/// as it was. False and `error` (naming the file and the system's reason) when it cannot.
bool SaveSetupFile(const TChartState& s, const BasicDataSetup& setup, QString& error,
                   std::string_view traceBlock = {});

/// The trace block: the vertex count, then every vertex's X and Y in 7 characters on one line
/// (an empty line when there is none).
std::string HandTraceBlockText(const TChartState& s, const char* lineEnd = kBasicDataLineEnd);

/// Appends HandTraceBlockText to the basic-data file of `imagePath`, which the calibration
/// solve must have written: a missing file is an error, not a new file without set-up. The
/// file is replaced whole, so a failure leaves it as it was. False and `error` set when it cannot.
bool AppendHandTrace(const QString& imagePath, const TChartState& s, QString& error);

/// One calibration row as the file keeps it.
struct BasicDataRow {
    float Value = 0;
    int LeftX = 0, LeftY = 0, RightX = 0, RightY = 0;
};

/// Everything a basic-data file holds, read and checked.
struct BasicDataContent {
    BasicDataSetup Setup;
    int RotationAngle = 0;
    TDateTime LeftTime = 0, RightTime = 0, StartTime = 0, EndTime = 0;
    TColor BackColor = 0, GridColor = 0, LineColor = 0;
    std::vector<BasicDataRow> Rows;
    std::vector<TPoint> Trace; ///< the first trace block's vertices; empty when there is none
};

inline constexpr int kMaxBasicDataRows = 12;
/// Set-up lines and a few long hand traces come to kilobytes; a file this large is no basic-data file.
inline constexpr std::int64_t kMaxBasicDataBytes = 64LL * 1024 * 1024;
/// No hand trace has this many clicked vertices.
inline constexpr int kMaxHandVertices = 1000000;
/// Pixel positions the file can hold: the writer's six-character fields run into each other
/// beyond them (and no scan comes near).
inline constexpr int kMinBasicDataCoordinate = -9999;
inline constexpr int kMaxBasicDataCoordinate = 99999;

/// Reads the whole text of a basic-data file: the set-up and calibration lines and the first
/// trace block (later blocks are ignored). Every number, range and date is checked; false and
/// `error` naming the line and what was expected when anything is not as it should be.
bool ParseBasicData(std::string_view text, BasicDataContent& out, QString& error);

/// Puts what was read into the chart state in one step: rotation, dates, colours (the line
/// colour is also the trace colour), the calibration rows with fresh mark records, and the
/// hand trace.
void ApplyBasicData(TChartState& s, const BasicDataContent& c);
