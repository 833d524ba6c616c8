// "Open Next Chart for Review": the charts a batch run could not do alone, one after the other,
// opened as "Load Saved" opens them.
#include "batch/BatchFolder.h"
#include "shell/uVellum.h"

#include <QAction>
#include <QFileInfo>
#include <QStatusBar>

void TForm1::NextReviewMIClick()
{
    if (EndTraceFirst([this] { NextReviewMIClick(); })) return;
    const TUndoStep chart = NewChart();
    if (ReviewFolder.isEmpty()) {
        const auto chosen = Dialogs().OpenFileName(QStringLiteral("Open Next Chart for Review"),
                                                   QStringLiteral("Batch report|report.csv"), QString());
        if (!chosen) return;
        ReviewFolder = QFileInfo(*chosen).absolutePath();
    }
    const std::optional<ChartForReview> next = NextChartForReview(ReviewFolder, reviewKey_);
    if (!next) {
        Dialogs().MessageDlg(QStringLiteral("No chart of %1 is waiting for review.").arg(ReviewFolder),
                             TMsgDlgType::mtInformation, mbOK);
        return;
    }
    reviewKey_ = next->Key;
    GridOverlayVisibleMI->setChecked(false);
    if (!LoadSavedFile(next->BasicData)) return;
    ReviewImage = State.ImageFileName;
    statusBar()->showMessage(QStringLiteral("For review (%1 waiting): %2")
                                 .arg(next->Waiting)
                                 .arg(next->Report.Reasons.join(QStringLiteral("; "))));
}
