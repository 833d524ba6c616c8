#pragma once
// The list of charts a batch run does: a CSV file with the header `image,left,right,start,end`,
// one chart a line, dates as "dd/mm/yyyy hh:mm", image paths relative to the manifest's folder.
#include "platform/DateTime.h"

#include <QString>

#include <cstdint>
#include <string_view>
#include <vector>

struct ManifestChart {
    QString Image;     ///< as written in the manifest (what the report names)
    QString ImagePath; ///< absolute
    TDateTime Left = 0, Right = 0, Start = 0, End = 0;
    int Line = 0; ///< 1-based line of the manifest
};

/// A manifest larger than this is no list of charts.
inline constexpr std::int64_t kMaxManifestBytes = 64LL * 1024 * 1024;

/// Parses the manifest text; `folder` is what relative image paths start from. Fields may be
/// quoted ("a,b.jpg", "" for a quote); blank lines are skipped; CR LF or LF. Every line is
/// checked: dates that exist, left before right and start before end, the start and end within
/// left and right, and no two charts whose results would share a file name in the output
/// folder. False and `error` naming the line when anything is wrong.
bool ParseManifest(std::string_view text, const QString& folder, std::vector<ManifestChart>& out, QString& error);

/// Reads and parses the manifest at `path`; `error` names the file.
bool ReadManifest(const QString& path, std::vector<ManifestChart>& out, QString& error);

/// The fields of one CSV line (quotes as above); false for an unterminated quote.
bool SplitCsvLine(std::string_view line, std::vector<std::string>& fields);

/// `field` as a CSV field: quoted when it holds a comma, a quote or a line end.
std::string CsvField(std::string_view field);
