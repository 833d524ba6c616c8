#include "output/ResumeChart.h"

#include "output/DataFile.h"

#include <QFileInfo>

ResumeOutcome ResumeChart(const TChartState& s, const QString& basicDataPath, BasicDataContent& content,
                          QString& message)
{
    std::string text;
    QString error;
    if (!ReadWholeFile(basicDataPath, kMaxBasicDataBytes, text, error)) {
        message = QStringLiteral("Cannot read the basic-data file %1:\n%2").arg(basicDataPath, error);
        return ResumeOutcome::Unreadable;
    }
    BasicDataContent read;
    if (!ParseBasicData(text, read, error)) {
        message = QStringLiteral("Cannot load %1:\n%2.\nNothing was changed.").arg(basicDataPath, error);
        return ResumeOutcome::Malformed;
    }
    // The image too: a chart whose image has moved is not half loaded.
    const QString imagePath = read.Setup.ImagePath;
    if (!QFileInfo(imagePath).isFile()) {
        message = QStringLiteral("Cannot load %1:\nits chart image %2 is not there (moved or renamed?).\nNothing "
                                 "was changed.")
                      .arg(basicDataPath, imagePath);
        return ResumeOutcome::ImageMissing;
    }
    // Tried on a copy: a calibration that no longer solves stops the load before anything runs.
    TChartState trial = s;
    ApplyBasicData(trial, read);
    // Loading the image ends any armed pick before the solve runs.
    trial.GridCellSelected = trial.PickLeft = trial.PickRight = false;
    if (CheckCalibration(trial, read.Setup.ChartType, message) != SolveOutcome::Solved)
        return ResumeOutcome::NotSolvable;
    content = std::move(read);
    message.clear();
    return ResumeOutcome::Ready;
}
