#pragma once
// A station's folder of charts for the batch program: eight scans of one printed barogram form
// (new ink, shifted, turned, larger, smaller, tinted paper, a JPEG, all of it at once), a blank
// page and a hygrogram, with the manifest, the template calibrated on the form's truth, and the
// truth of every chart.
#include "ChartSequence.h"

#include <QString>
#include <QStringList>

#include <map>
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
    QStringList FormCharts; ///< the eight of the form, in manifest order
    QString BlankPage, OtherForm;
};

/// Renders the folder into `folder` (an existing, empty folder).
BatchChartsFolder WriteBatchCharts(const QString& folder);
