#pragma once
// Load Saved without the window: everything a basic-data file asks for is read and checked
// before the chart changes.
#include "calibration/BasicDataFile.h"
#include "calibration/CalibrationSolve.h"
#include "state/ChartState.h"

#include <QString>

enum class ResumeOutcome {
    Ready,        ///< read, checked and solvable: the chart can be resumed from it
    Unreadable,   ///< the file cannot be read
    Malformed,    ///< the file is not a basic-data file as written
    ImageMissing, ///< its chart image is not where it names it
    NotSolvable,  ///< its calibration does not solve (any more)
};

/// Reads `basicDataPath` and checks what resuming the chart from it needs: the whole file, its
/// image on disk, and a calibration that solves as the file's chart type. Changes nothing;
/// Ready fills `content`, anything else gives the operator's `message` and stops there.
ResumeOutcome ResumeChart(const TChartState& s, const QString& basicDataPath, BasicDataContent& content,
                          QString& message);
