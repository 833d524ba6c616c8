#pragma once
// One chart of a batch, start to end without the window: load, register against the template,
// the proposed picks made picks, solve, find the ink on the start time line, trace to the end,
// the series. The same operations the window calls, in the order an operator runs them.
#include "batch/BatchFolder.h"
#include "batch/Manifest.h"
#include "calibration/BasicDataFile.h"
#include "calibration/ChartRegistration.h"
#include "state/ChartState.h"

#include <QImage>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

/// The chart of the form calibrated at the window: its basic-data file and its image as shown.
struct BatchTemplate {
    QString Path;
    BasicDataContent Content;
    QImage Raster; ///< turned as the template was calibrated
};

/// Reads and checks the template as "Load Saved" would (file, image, a calibration that solves)
/// and decodes its image. False and `error` when it cannot be used.
bool LoadBatchTemplate(const QString& path, BatchTemplate& out, QString& error);

/// What makes a chart need a person.
struct BatchBounds {
    int IntervalMinutes = 15;
    double MaxResidualPx = 3.0; ///< the largest residual of a solved pick
    double MinCoverage = 0.98;  ///< samples traced of those from the start to the end time
};

/// The registration the pipeline calls (RegisterChart; tests give their own).
using ChartRegistrar = std::function<ChartRegistration(const QImage& previous, const std::vector<TCalibrationRow>& rows,
                                                       const QImage& next)>;

/// A chart's results before they are written.
struct ChartOutcome {
    ReportLine Report;
    std::optional<std::string> BasicData; ///< the basic-data file, as the window's solve writes it
    std::optional<ChartSeries> Series;    ///< only for a chart traced from its start time
    TChartState State; ///< where the pipeline left the chart (its bare image with the trace drawn on it)
};

/// A chart state as a fresh window holds it (colour table, marks, time step).
TChartState NewBatchChartState(int intervalMinutes);

/// Runs the pipeline on one chart. Never throws for a bad chart: whatever fails is a reason of a
/// chart flagged for review, which still keeps what was done before the failure (the basic-data
/// file once picks exist, the series once a trace ran), never a value it did not trace.
ChartOutcome ProcessChart(const BatchTemplate& tpl, const ManifestChart& chart, const BatchBounds& bounds,
                          const ChartRegistrar& registrar = RegisterChart);
