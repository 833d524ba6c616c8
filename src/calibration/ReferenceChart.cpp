// The chart a basic-data file describes, as a reference to register the next chart against.
#include "calibration/BasicDataFile.h"
#include "calibration/ChartRegistration.h"
#include "display/ImageDecode.h"
#include "display/Rotation.h"
#include "output/DataFile.h"

bool ReadCalibratedChart(const QString& basicDataPath, CalibratedChart& out, QString& error)
{
    std::string text;
    BasicDataContent content;
    QString why;
    if (!ReadWholeFile(basicDataPath, kMaxBasicDataBytes, text, why) || !ParseBasicData(text, content, why)) {
        error = QStringLiteral("Cannot read the basic-data file %1:\n%2").arg(basicDataPath, why);
        return false;
    }
    QImage image;
    if (!DecodeImageFile(content.Setup.ImagePath, image, why)) {
        error = QStringLiteral("Cannot read the chart image %1 of the basic-data file %2:\n%3")
                    .arg(content.Setup.ImagePath, basicDataPath, why);
        return false;
    }
    CalibratedChart chart;
    chart.Raster = content.RotationAngle != 0 ? RotateRaster(image, content.RotationAngle) : image;
    chart.ImagePath = content.Setup.ImagePath;
    for (const BasicDataRow& r : content.Rows) {
        TCalibrationRow row;
        row.Value = r.Value;
        row.Left = TPoint{r.LeftX, r.LeftY};
        row.Right = TPoint{r.RightX, r.RightY};
        row.LeftPicked = row.RightPicked = true;
        chart.Rows.push_back(row);
    }
    out = std::move(chart);
    return true;
}
