// Approving and saving the series into the data file.
#include "output/DataFile.h"
#include "output/SeriesSlots.h"
#include "shell/uVellum.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// A data file grows by a few kilobytes a chart; anything this large is not one.
constexpr std::int64_t kMaxDataFileBytes = 256LL * 1024 * 1024;

const QString kAppendQuestion = QStringLiteral("Append to File? Select 'Yes' to append\nSelect 'No', to overwrite");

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

    std::string text;
    if (QFileInfo::exists(path)) {
        const int answer = Dialogs().MessageDlg(kAppendQuestion, TMsgDlgType::mtInformation, mbYes | mbNo);
        if (answer != mrYes && answer != mrNo) return; // closed without an answer: neither
        if (answer == mrYes) {
            std::string previous;
            QString error;
            if (!ReadWholeFile(path, kMaxDataFileBytes, previous, error)) {
                fail(QStringLiteral("Cannot read the data file %1:\n%2").arg(path, error));
                return;
            }
            AppendPlan plan;
            QString problem;
            if (!PlanAppend(previous, series, plan, problem)) {
                fail(QStringLiteral("Cannot append to %1:\n%2.\nThe file was left as it was.").arg(path, problem));
                return;
            }
            if (plan.Warning != AppendWarning::None &&
                Dialogs().MessageDlg(AppendWarningText(plan.Warning, plan.SavedEnd, series.StartTime),
                                     TMsgDlgType::mtWarning, mbOK | mbCancel) != mrOK)
                return;
            // The backup holds what the file held before this append.
            if (!WriteWholeFile(DataBackupFileName(path), previous, error)) {
                fail(QStringLiteral("Cannot write the backup %1:\n%2\nThe data file was left as it was.").arg(DataBackupFileName(path), error));
                return;
            }
            text = std::move(plan.Text);
        }
    }
    if (text.empty()) text = NewDataFileText(series);

    QString error;
    if (!WriteWholeFile(path, text, error)) {
        fail(QStringLiteral("Cannot save the data file %1:\n%2\nThe file was left as it was.").arg(path, error));
        return;
    }
    State.DataSaved = true;
    Dialogs().MessageDlg(QStringLiteral("Saved!"), TMsgDlgType::mtInformation, mbOK);
}
