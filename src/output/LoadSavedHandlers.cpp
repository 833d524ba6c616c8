// Resuming a chart from its basic-data file.
#include "calibration/BasicDataFile.h"
#include "output/ResumeChart.h"
#include "platform/TextFormat.h"
#include "shell/uVellum.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QPushButton>
#include <QScopeGuard>

void TForm1::LoadSavedBtnClick()
{
    if (EndTraceFirst([this] { LoadSavedBtnClick(); })) return;
    const TUndoStep chart = NewChart();
    OpenDialog1.Filter = QStringLiteral("Tracewise Basic Data|*.WXD");
    GridOverlayVisibleMI->setChecked(false);
    if (!OpenDialog1.Execute()) return;
    LoadSavedFile(OpenDialog1.FileName);
}

bool TForm1::LoadSavedFile(const QString& path)
{
    TChartState& s = State;
    setCursor(Qt::WaitCursor);
    Image1->setCursor(Qt::WaitCursor);
    repaint();
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    bool applied = false;
    const auto restore = qScopeGuard([&] {
        unsetCursor();
        Image1->unsetCursor();
        if (applied) s.GridComplete = true;
    });
    // Everything is read and checked before anything changes.
    BasicDataContent content;
    QString message;
    if (ResumeChart(s, path, content, message) != ResumeOutcome::Ready) {
        Dialogs().MessageDlg(message, TMsgDlgType::mtError, mbOK);
        return false;
    }
    if (!LoadChartImage(content.Setup.ImagePath)) return false;
    // The next picture dialog starts at the resumed chart.
    OpenPictureDialog1.FileName = s.ImageFileName;

    ApplyBasicData(s, content);
    applied = true;
    ChartTypeRG->SetItemIndex(content.Setup.ChartType);
    LineColorRG->SetItemIndex(content.Setup.LineColor);
    MarksColorRG->SetItemIndex(content.Setup.MarksColor);
    const TDateTime times[4] = {s.LeftTime, s.RightTime, s.StartTime, s.EndTime};
    TMaskEdit* fields[4] = {MaskEdit1, MaskEdit2, MaskEdit3, MaskEdit4};
    for (int i = 0; i < 4; ++i) fields[i]->SetText(FormatDateTime(QStringLiteral("DD/MM/YYYY hh:mm"), times[i]));
    PaintSwatch(BGColorImage, s.BackColor);
    PaintSwatch(GridColorImage, s.GridColor);
    PaintSwatch(LineColorImage, s.LineChoiceColor);
    ShowCalibrationRows(GridCaptions::Loaded);
    if (s.RotationAngle != 0) RotateImage(s.RotationAngle);

    for (QAction* a : {RotateLeftMI, RotateRightMI, TraceByHandMI, ShowHandTraceMI, ReDisplayImageMI, NextImageMI,
                       ShowControlPointsMI})
        a->setEnabled(true);
    DoneDatesBtn->setEnabled(true);
    DoneGridBtn->setEnabled(true);
    Panel3->setEnabled(true);
    s.ColorsReady = true;

    // The solve writes the file anew with the loaded trace as its only block, in one write: a
    // failed write leaves the file as it was, with its one block. (ResumeChart has already
    // refused a calibration that does not solve, before anything changed.)
    const SolveResult solved = SolveCalibration(true);
    if (solved != SolveResult::Refused && s.HandCount > 0) ComputeSeries();
    return true;
}
