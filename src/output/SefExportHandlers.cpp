// Exporting the series into the station's Station Exchange Format file.
#include "output/SefFile.h"
#include "platform/FileWrite.h"
#include "platform/UserSettings.h"
#include "series/SeriesPoints.h"
#include "shell/SefStationDialog.h"
#include "shell/uVellum.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSettings>

namespace {

// A station's record for decades at a value a quarter hour is some tens of megabytes.
constexpr std::int64_t kMaxSefFileBytes = 512LL * 1024 * 1024;
const QString kFolderKey = QStringLiteral("SefExport");

QString StationKey(const QString& id)
{
    return QStringLiteral("SefStations/") + id + QLatin1Char('/');
}

bool LoadStation(const QString& id, SefStation& s)
{
    QSettings settings = UserSettings();
    const QString k = StationKey(id);
    if (!settings.contains(k + QStringLiteral("Lat"))) return false;
    s.Lat = settings.value(k + QStringLiteral("Lat")).toString();
    s.Lon = settings.value(k + QStringLiteral("Lon")).toString();
    s.Alt = settings.value(k + QStringLiteral("Alt")).toString();
    s.Source = settings.value(k + QStringLiteral("Source")).toString();
    s.Link = settings.value(k + QStringLiteral("Link")).toString();
    s.UtcOffsetMinutes = settings.value(k + QStringLiteral("UtcOffsetMinutes")).toInt();
    return true;
}

void SaveStation(const QString& id, const SefStation& s)
{
    QSettings settings = UserSettings();
    const QString k = StationKey(id);
    settings.setValue(k + QStringLiteral("Lat"), s.Lat);
    settings.setValue(k + QStringLiteral("Lon"), s.Lon);
    settings.setValue(k + QStringLiteral("Alt"), s.Alt);
    settings.setValue(k + QStringLiteral("Source"), s.Source);
    settings.setValue(k + QStringLiteral("Link"), s.Link);
    settings.setValue(k + QStringLiteral("UtcOffsetMinutes"), s.UtcOffsetMinutes);
}

// The station's files of this variable in `folder`, by the format's naming.
QStringList StationFiles(const QString& folder, const SefStation& station, int chartType)
{
    // The name of a file with any dates: its dates are the only part that moves.
    const QString sample = SefFileName(station, chartType, {}, {});
    const qsizetype datesAt = sample.lastIndexOf(QStringLiteral("_00000000-00000000_"));
    if (datesAt < 0) return {};
    const QRegularExpression pattern(QLatin1Char('^') + QRegularExpression::escape(sample.left(datesAt)) +
                                     QStringLiteral("_\\d{8}-\\d{8}_") +
                                     QRegularExpression::escape(sample.mid(datesAt + 19)) + QLatin1Char('$'));
    QStringList out;
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        if (pattern.match(name).hasMatch()) out << QDir(folder).filePath(name);
    return out;
}

} // namespace

void TForm1::ExportSefMIClick()
{
    const auto fail = [this](const QString& text) { Dialogs().MessageDlg(text, TMsgDlgType::mtError, mbOK); };
    SefChart chart;
    chart.ChartType = ChartTypeRG->ItemIndex();
    chart.Points = SeriesPointsOf(State);
    chart.IntervalMinutes = State.IntervalMinutes;
    chart.ImageFile = State.ImageFileName;
    if (SefVariable(chart.ChartType).empty()) {
        fail(QStringLiteral("Choose the chart type before exporting: it tells the variable."));
        return;
    }
    if (chart.Points.empty() || chart.IntervalMinutes <= 0) {
        fail(QStringLiteral("There is no series to export."));
        return;
    }
    SefStation station;
    station.Name = Edit1->text().trimmed();
    const QString id = SefStationId(station.Name);
    if (id.isEmpty()) {
        fail(QStringLiteral("Enter the station's name before exporting: the file is named after it."));
        return;
    }
    if (!LoadStation(id, station)) {
        const bool given = AskSefStation ? AskSefStation(station) : RunSefStationDialog(this, station);
        if (!given) return;
        SaveStation(id, station);
    }

    SefPlan fresh;
    QString problem;
    if (!PlanSefFile({}, chart, station, fresh, problem)) {
        fail(QStringLiteral("Cannot export: %1.").arg(problem));
        return;
    }
    const auto chosen = Dialogs().SaveFileName(QStringLiteral("Export Station Exchange Format"),
                                               QStringLiteral("Station Exchange Format|*.tsv"),
                                               DialogStartPath(fresh.FileName, RememberedFolder(kFolderKey)));
    if (!chosen) return;
    const QString folder = QFileInfo(*chosen).absolutePath();
    RememberFolder(kFolderKey, folder);

    // The station's file there takes the chart in; its name follows the dates it then spans.
    QString old;
    if (QFileInfo(*chosen).isFile()) {
        old = QFileInfo(*chosen).absoluteFilePath();
    } else {
        const QStringList found = StationFiles(folder, station, chart.ChartType);
        if (found.size() > 1) {
            fail(QStringLiteral("%1 holds several files of station %2 and this variable:\n%3\nMerge them into one, "
                                "or export into another folder.")
                     .arg(folder, id, found.join(QLatin1Char('\n'))));
            return;
        }
        if (!found.isEmpty()) old = found.front();
    }
    SefPlan plan = fresh;
    if (!old.isEmpty()) {
        std::string bytes;
        QString error;
        if (!ReadFileBounded(old, kMaxSefFileBytes, bytes, error)) {
            fail(QStringLiteral("Cannot read %1:\n%2").arg(old, error));
            return;
        }
        if (!PlanSefFile(bytes, chart, station, plan, problem)) {
            fail(QStringLiteral("Cannot export into %1: %2.\nThe file was left as it was.").arg(old, problem));
            return;
        }
    }
    const QString target = QDir(folder).filePath(plan.FileName);
    QString error;
    const WriteOptions options = old.isEmpty() ? WriteOptions::OnlyNew() : WriteOptions::SharedLike(old);
    if (!WriteFileAtomically(target, plan.Text, error, options)) {
        fail(QStringLiteral("Cannot write %1:\n%2\n%3")
                 .arg(target, error,
                      old.isEmpty() ? QStringLiteral("No file was made.")
                                    : QStringLiteral("%1 was left as it was.").arg(old)));
        return;
    }
    if (!old.isEmpty() && QFileInfo(old).absoluteFilePath() != QFileInfo(target).absoluteFilePath() &&
        !QFile::remove(old)) {
        fail(QStringLiteral("The series was exported to %1,\nbut the older file %2 could not be removed; the new file "
                            "holds every line of it. Remove it by hand.")
                 .arg(target, old));
        return;
    }
    QString done = QStringLiteral("Exported %1 values to %2.").arg(plan.Written).arg(target);
    if (plan.Replaced > 0) done += QStringLiteral("\n%1 values of the same times were replaced.").arg(plan.Replaced);
    Dialogs().MessageDlg(done, TMsgDlgType::mtInformation, mbOK);
}
