// Approving and saving the series into the data file.
#include "batch/BatchFolder.h"
#include "output/DataFile.h"
#include "output/SeriesSlots.h"
#include "platform/FileWrite.h"
#include "shell/uVellum.h"

#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>

namespace {

// A data file grows by a few kilobytes a chart; anything this large is not one.
constexpr std::int64_t kMaxDataFileBytes = 256LL * 1024 * 1024;

const QString kAppendQuestion = QStringLiteral("Append to File? Select 'Yes' to append\nSelect 'No', to overwrite");

enum class SaveOutcome { Saved, Stopped, StartOver };

// Another window holds the file only while it writes: a moment, not a dialog's length.
FileLock::Result LockSoon(FileLock& lock, const QString& path, QString& error)
{
    FileLock::Result r = FileLock::Result::Busy;
    for (int i = 0; i < 20 && r == FileLock::Result::Busy; ++i) {
        if (i > 0) QThread::msleep(50);
        r = lock.TryLock(path, error);
    }
    return r;
}

// One attempt: read, ask, then write under the lock if the file is still what was read.
SaveOutcome SaveOnce(DialogService& dialogs, const QString& path, const DataSeries& series)
{
    const auto fail = [&dialogs](const QString& text) {
        dialogs.MessageDlg(text, TMsgDlgType::mtError, mbOK);
        return SaveOutcome::Stopped;
    };
    const QString backup = DataBackupFileName(path);
    std::string previous;
    std::string text;
    QString error;
    const bool exists = QFileInfo::exists(path);
    if (exists) {
        const int answer = dialogs.MessageDlg(kAppendQuestion, TMsgDlgType::mtInformation, mbYes | mbNo);
        if (answer != mrYes && answer != mrNo) return SaveOutcome::Stopped; // closed without an answer
        // Overwriting keeps a backup too: the file may hold years of a station's record.
        if (!ReadWholeFile(path, kMaxDataFileBytes, previous, error))
            return fail(QStringLiteral("Cannot read the data file %1:\n%2").arg(path, error));
        if (answer == mrYes) {
            AppendPlan plan;
            QString problem;
            if (!PlanAppend(previous, series, plan, problem))
                return fail(
                    QStringLiteral("Cannot append to %1:\n%2.\nThe file was left as it was.").arg(path, problem));
            if (plan.Warning != AppendWarning::None &&
                dialogs.MessageDlg(AppendWarningText(plan.Warning, plan.SavedEnd, series.StartTime),
                                   TMsgDlgType::mtWarning, mbOK | mbCancel) != mrOK)
                return SaveOutcome::Stopped;
            text = std::move(plan.Text);
        }
    }
    if (text.empty()) text = NewDataFileText(series);

    if (!exists) {
        int code = 0;
        if (WriteFileAtomically(path, text, error, WriteOptions::OnlyNew(), &code)) return SaveOutcome::Saved;
        if (code == EEXIST) return SaveOutcome::StartOver; // made by another window meanwhile
        return fail(QStringLiteral("Cannot save the data file %1:\n%2\nNo file was made.").arg(path, error));
    }

    // From here to the rename no other window writes the file, and it must still be what the
    // questions were asked about.
    FileLock lock;
    while (true) {
        const FileLock::Result r = LockSoon(lock, path, error);
        if (r == FileLock::Result::Locked) break;
        if (r == FileLock::Result::Missing) return SaveOutcome::StartOver;
        if (r == FileLock::Result::Failed)
            return fail(
                QStringLiteral("Cannot lock the data file %1:\n%2\nThe file was left as it was.").arg(path, error));
        if (dialogs.MessageDlg(QStringLiteral("The data file %1 is being saved from another window.\nPress OK to try "
                                              "again\nPress Cancel to go back")
                                   .arg(path),
                               TMsgDlgType::mtWarning, mbOK | mbCancel) != mrOK)
            return SaveOutcome::Stopped;
    }
    bool same = false;
    if (!lock.Holds(previous, same, error))
        return fail(QStringLiteral("Cannot read the data file %1:\n%2\nThe file was left as it was.").arg(path, error));
    if (!same) return SaveOutcome::StartOver;
    // The backup holds what the file held before this save.
    // A new backup is shared as the data file is.
    if (!WriteFileAtomically(backup, previous, error, WriteOptions::SharedLike(path)))
        return fail(
            QStringLiteral("Cannot write the backup %1:\n%2\nThe data file was left as it was.").arg(backup, error));
    if (!WriteFileAtomically(path, text, error))
        return fail(QStringLiteral("Cannot save the data file %1:\n%2\nThe file was left as it was.").arg(path, error));
    return SaveOutcome::Saved;
}

} // namespace

void TForm1::ApproveBtnClick()
{
    if (!SaveDialog1.Execute()) return;
    const QString path = SaveDialog1.FileName;
    const TChartState& s = State;

    DataSeries series;
    series.StartTime = s.StartTime;
    series.IntervalMinutes = s.IntervalMinutes;
    series.Pluviogram = ChartTypeRG->ItemIndex() == ctPluviogram;
    const size_t count = std::min(size_t(std::max(s.DataCount, 0)), s.DataValues.size());
    series.Values.assign(s.DataValues.begin(), s.DataValues.begin() + std::ptrdiff_t(count));

    const auto fail = [this](const QString& text) { Dialogs().MessageDlg(text, TMsgDlgType::mtError, mbOK); };
    if (SlotsPerDay(series.IntervalMinutes) == 0) {
        fail(QStringLiteral("A time step of %1 minutes does not divide a day.").arg(series.IntervalMinutes));
        return;
    }
    if (QFileInfo(path).isDir()) {
        fail(QStringLiteral("Cannot save the data into %1: it is a folder.").arg(path));
        return;
    }

    while (true) {
        const SaveOutcome outcome = SaveOnce(Dialogs(), path, series);
        if (outcome == SaveOutcome::Stopped) return;
        if (outcome == SaveOutcome::Saved) break;
        Dialogs().MessageDlg(QStringLiteral("The data file %1 was changed from another window since it was read.\nIt "
                                            "is read again and the questions asked again.")
                                 .arg(path),
                             TMsgDlgType::mtInformation, mbOK);
    }
    State.DataSaved = true;
    // A batch's chart reviewed here: its series goes back into the batch folder for the merge.
    if (!ReviewFolder.isEmpty() && !ReviewImage.isEmpty() && s.ImageFileName == ReviewImage) {
        QString error;
        if (!SaveReviewedChart(ReviewFolder, ChartSeriesOf(s, ChartTypeRG->ItemIndex()), error))
            fail(QStringLiteral("The series was saved to %1,\nbut the batch folder could not be told: %2")
                     .arg(path, error));
        else
            ReviewImage.clear();
    }
    Dialogs().MessageDlg(QStringLiteral("Saved!"), TMsgDlgType::mtInformation, mbOK);
}
