#include "calibration/BasicDataFile.h"

#include "platform/DateTime.h"
#include "platform/TextFormat.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace {

void DateLine(std::string& out, TDateTime t, const char* lineEnd)
{
    const TDateTimeParts p = DecodeDateTime(t);
    out += FormatInt(p.Day, 3) + FormatInt(p.Month, 3) + FormatInt(p.Year, 5) + FormatInt(p.Hour, 5) +
           FormatInt(p.Minute, 5) + lineEnd;
}

void ColorLine(std::string& out, TColor c, const char* lineEnd)
{
    out += FormatInt(Red(c), 4) + FormatInt(Green(c), 4) + FormatInt(Blue(c), 4) + lineEnd;
}

} // namespace

QString BasicDataFileName(const QString& imagePath)
{
    // Both separators count: a path typed or stored on Windows may reach us with backslashes.
    const qsizetype nameStart = std::max(imagePath.lastIndexOf(QLatin1Char('/')), imagePath.lastIndexOf(QLatin1Char('\\'))) + 1;
    QString name = imagePath.mid(nameStart);
    const qsizetype jpg = name.indexOf(QLatin1String("JPG"), 0, Qt::CaseInsensitive);
    if (jpg >= 0) name.remove(jpg, 3);
    return imagePath.left(nameStart) + name + QLatin1String("WXD");
}

std::string BasicDataText(const TChartState& s, const BasicDataSetup& setup, const char* lineEnd)
{
    std::string out;
    out += setup.ImagePath.toStdString() + lineEnd;
    out += FormatInt(s.RotationAngle, 5) + lineEnd;
    out += FormatInt(setup.ChartType, 0) + lineEnd;
    out += FormatInt(setup.LineColor, 0) + lineEnd;
    out += FormatInt(setup.MarksColor, 0) + lineEnd;
    for (TDateTime t : {s.LeftTime, s.RightTime, s.StartTime, s.EndTime}) DateLine(out, t, lineEnd);
    for (TColor c : {s.BackColor, s.GridColor, s.TraceColor}) ColorLine(out, c, lineEnd);
    out += FormatInt(s.GridPointCount, 0) + lineEnd;
    for (int k = 0; k < s.GridPointCount; ++k)
        out += FormatFixed(s.GridValues[k], 10, 2) + FormatInt(s.GridLeftX[k], 6) + FormatInt(s.GridLeftY[k], 6) +
               FormatInt(s.GridRightX[k], 6) + FormatInt(s.GridRightY[k], 6) + lineEnd;
    return out;
}

bool SaveSetupFile(const TChartState& s, const BasicDataSetup& setup, QString& error)
{
    const QString fileName = BasicDataFileName(setup.ImagePath);
    const std::string text = BasicDataText(s, setup);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), qint64(text.size())) != qint64(text.size()) ||
        !file.commit()) {
        error = QStringLiteral("Could not write the basic-data file %1:\n%2").arg(fileName, file.errorString());
        return false;
    }
    return true;
}

std::string HandTraceBlockText(const TChartState& s, const char* lineEnd)
{
    const int count = std::min<int>(s.HandCount, int(s.HandPoints.size()));
    std::string out = FormatInt(count, 0) + lineEnd;
    out.reserve(out.size() + size_t(count) * 14 + 2);
    for (int i = 0; i < count; ++i)
        out += FormatInt(s.HandPoints[size_t(i)].X, 7) + FormatInt(s.HandPoints[size_t(i)].Y, 7);
    return out + lineEnd;
}

bool AppendHandTrace(const QString& imagePath, const TChartState& s, QString& error)
{
    const QString fileName = BasicDataFileName(imagePath);
    if (!QFile::exists(fileName)) {
        error = QStringLiteral("Could not append the hand trace to the basic-data file %1:\nThe file does not exist. "
                               "Solve the calibration again to write it.")
                    .arg(fileName);
        return false;
    }
    const std::string text = HandTraceBlockText(s);
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) ||
        file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.flush()) {
        error = QStringLiteral("Could not append the hand trace to the basic-data file %1:\n%2")
                    .arg(fileName, file.errorString());
        return false;
    }
    return true;
}
