#pragma once
// What a batch run leaves in its output folder, chart by chart, and how the folder is read back:
// each chart's basic-data file, its own data file, its exact series and, written last, its
// report line. Parallel tasks each write their own chart's files; the merge joins them.
#include "output/SefFile.h"
#include "platform/DateTime.h"
#include "series/SeriesPoints.h"
#include "state/ChartState.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* kReportHeader = "image,flag,reasons,coverage,max_residual_px,registration_score,seconds";
inline const QString kFlagOk = QStringLiteral("ok");
inline const QString kFlagReview = QStringLiteral("review");
/// A chart flagged for review whose series the window has since saved.
inline const QString kFlagReviewed = QStringLiteral("reviewed");

/// The name a chart's results go under in the output folder: its image's file name.
QString ChartKey(const QString& imagePath);

/// A chart's files in the output folder `dir`.
struct ChartFiles {
    QString BasicData; ///< the basic-data file's own name rule ("b0305.jpg" gives "b0305.WXD")
    QString Series;    ///< the chart's own data file, as "Approve and Save..." writes a new one
    QString Points;    ///< the series exactly, for the merge
    QString Report;    ///< its report line; present only once every other file is in place
};
ChartFiles ChartFilesIn(const QString& dir, const QString& imagePath);

/// One line of report.csv.
struct ReportLine {
    QString Image; ///< as the manifest names it
    QString Flag;  ///< kFlagOk, kFlagReview or kFlagReviewed
    QStringList Reasons;
    double Coverage = 0;          ///< samples traced of those from the start to the end time
    double MaxResidualPx = 0;     ///< the largest residual of the solved picks
    double RegistrationScore = 0; ///< the grids' correlation after alignment
    double Seconds = 0;           ///< the chart's time in the pipeline
    bool operator==(const ReportLine&) const = default;
};
/// The CSV line (no line end): reasons joined by "; ", numbers with a point.
std::string ReportLineText(const ReportLine& r);
bool ParseReportLine(std::string_view line, ReportLine& out, QString& error);

/// A chart's series, exactly as the state held it: value i belongs to the slot StartTime + i steps.
struct ChartSeries {
    int ChartType = 0;
    int IntervalMinutes = 15;
    TDateTime StartTime = 0;
    QString ImagePath;
    std::vector<SeriesPoint> Points;
    std::vector<TDateTime> Sampled; ///< when each value was read off the ink (the follower's time)
};
std::string ChartSeriesText(const ChartSeries& c);
bool ParseChartSeries(std::string_view text, ChartSeries& out, QString& error);

/// The series of `s` as the batch keeps it.
ChartSeries ChartSeriesOf(const TChartState& s, int chartType);

/// Puts a chart's results in place, each file renamed into place: the basic-data file (when
/// given), the data file and the exact series (when given), the report line last. A chart whose
/// report file is there is complete. False and `error` when a file cannot be written; the report
/// is then not written.
bool WriteChartResult(const QString& dir, const QString& imagePath, const std::string* basicData,
                      const ChartSeries* series, const ReportLine& report, QString& error);

/// The report line of a complete chart; nothing when the chart has no complete result.
std::optional<ReportLine> ReadChartReport(const QString& dir, const QString& imagePath);

/// The next chart of the folder's report.csv flagged for review and not reviewed since, that has a
/// basic-data file to open: the first after the chart named `afterKey` (in report order, going
/// round), or the first of all.
struct ChartForReview {
    QString Key;
    QString BasicData;
    ReportLine Report;
    int Waiting = 0; ///< charts for review in the folder, this one included
};
std::optional<ChartForReview> NextChartForReview(const QString& dir, const QString& afterKey);

/// A chart reviewed at the window: its series (as saved there) and data file replace the batch's,
/// then its report line says "reviewed", each file renamed into place. False and `error` when the
/// folder has no report of the chart or a file cannot be written.
bool SaveReviewedChart(const QString& dir, const ChartSeries& series, QString& error);

/// What a merge did.
struct MergeOutcome {
    int Charts = 0;       ///< complete charts in the folder
    int Merged = 0;       ///< of them, flagged ok or reviewed and joined into series.csv
    QString SefPath;      ///< the station's SEF file written; empty without a station
    QStringList Problems; ///< charts left out, and why
};

/// Joins the folder's complete charts: report.csv (header, then every chart's line, by key);
/// series.csv, the station's data file as "Approve and Save..." builds it chart after chart in
/// date order (a new file, then appending; gaps become empty fields) from the charts flagged ok
/// or reviewed; with `station`, the station's SEF file from the same charts, exported one after
/// the other. Every file renamed into place. False and `error` when a file cannot be written or
/// no chart can be merged at all.
bool MergeBatchFolder(const QString& dir, const std::optional<SefStation>& station, MergeOutcome& out, QString& error);
