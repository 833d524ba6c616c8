#pragma once
// A station's series in the Station Exchange Format 1.0.0: twelve tab-separated header lines,
// the column line, then one observation a line, times in UTC. One file holds one variable of one
// station; a chart exported into an existing file replaces only its own times.
#include "platform/DateTime.h"
#include "series/SeriesPoints.h"

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// What the operator tells once per station.
struct SefStation {
    QString Name;   ///< as typed in the window
    QString Lat;    ///< decimal degrees north, written with a point
    QString Lon;    ///< decimal degrees east
    QString Alt;    ///< metres; may be empty
    QString Source; ///< the source identifier; may be empty
    QString Link;   ///< a link to the source's metadata; may be empty
    int UtcOffsetMinutes = 0; ///< the chart's clock ahead of UTC
};

/// One chart's series, as the export reads it.
struct SefChart {
    int ChartType = 0; ///< TChartType
    std::vector<SeriesPoint> Points;
    int IntervalMinutes = 15;
    QString ImageFile; ///< the chart's image; its file name goes into the Meta fields
};

/// The station ID: the name with every run of blanks (and any character the format's readers
/// split on) made one underscore, accents taken off letters that have a plain form.
QString SefStationId(const QString& name);

/// "p", "ta", "rh" or "rr"; empty for an unknown chart type.
std::string SefVariable(int chartType);

/// A number typed with a point or a comma, as the file writes it (with a point); false when the
/// text is no number or lies outside [low, high].
bool SefNumberText(const QString& typed, double low, double high, QString& out);

/// One observation line (no line end) and its time in whole UTC minutes since 30/12/1899.
struct SefObservation {
    std::int64_t UtcMinute = 0;
    std::string Line;
};

/// The chart's observations in time order. Instantaneous values for barograms, thermograms and
/// hygrograms; for a pluviogram the rain of each step, summed over the step ending at the line's
/// time (a step ending at midnight is hour 24 of the day before), a step with either end missing
/// left out.
std::vector<SefObservation> SefObservations(const SefChart& chart, const SefStation& station);

/// The twelve header lines and the column line.
std::string SefHeaderText(const SefChart& chart, const SefStation& station);

/// The file's name as the format's own tooling names it: source, ID, first and last date of the
/// observations (yyyymmdd), variable, ".tsv", blanks dropped; no source, no leading part.
QString SefFileName(const SefStation& station, int chartType, std::string_view firstLine, std::string_view lastLine);

struct SefPlan {
    std::string Text;  ///< the file's whole new content
    QString FileName;  ///< the name it should have (its dates may have grown)
    int Written = 0;   ///< the chart's observations in it
    int Replaced = 0;  ///< lines of the old file at the chart's times, now gone
};

/// Plans the file for `chart`: a new file when `existing` is empty; otherwise the old file's
/// header and every line at another time kept byte for byte, the chart's lines put in, all in
/// time order. False and `problem` when the old file is no SEF file of this station and
/// variable, or the chart has no observation to write.
bool PlanSefFile(std::string_view existing, const SefChart& chart, const SefStation& station, SefPlan& plan,
                 QString& problem);
