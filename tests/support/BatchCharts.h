#pragma once
// A station's folder of charts for the batch program: eight scans of one printed barogram form
// (new ink, shifted, turned, larger, smaller, tinted paper, a JPEG, all of it at once), a blank
// page and a hygrogram, with the manifest, the template calibrated on the form's truth, and the
// truth of every chart.
#include "ChartSequence.h"

#include <QString>
#include <QStringList>

#include <map>
#include <string>
#include <vector>

struct BatchChartsFolder {
    QString Folder;   ///< the images, the manifest and the template
    QString Manifest; ///< charts.csv
    QString Template; ///< first.WXD, the form's first chart calibrated on its truth
    int IntervalMinutes = 15;
    double ValueStep = 0; ///< the form's value line spacing
    /// The charts of the form by image name, with what was drawn on each.
    std::map<QString, SyntheticChart> Truth;
    std::map<QString, QTransform> ScanMap; ///< drawn chart pixel -> scan pixel
    QStringList FormCharts;                ///< the eight of the form, in manifest order
    QString BlankPage, OtherForm;
};

/// Writes at `path` the basic-data file of the barogram `tpl` (drawn with `form`, its scan saved
/// at `image`) calibrated on the truth of the value lines `rows`, to be traced from an hour
/// after its left time line to an hour before its right in blue: a template as the operator
/// leaves it. False when the file cannot be written.
bool WriteBatchTemplate(const ScannedChart& tpl, const SyntheticChartOptions& form, const std::vector<size_t>& rows,
                        const QString& image, const QString& path);

/// The printed form of the folder's charts (`type` for the other form), drawn for the chart
/// `chartIndex` two days after the first.
SyntheticChartOptions BatchFormOptions(SyntheticChartType type, int chartIndex);

/// The manifest line of a chart drawn with `o`: its left and right times, the start a little
/// after the left, the end well before the right.
std::string BatchManifestLine(const QString& image, const SyntheticChartOptions& o, int intervalMinutes);

/// Renders the folder into `folder` (an existing, empty folder); with `firstOnly`, the template
/// and the form's first chart alone (c1_newink.png, the manifest's second line).
BatchChartsFolder WriteBatchCharts(const QString& folder, bool firstOnly = false);
