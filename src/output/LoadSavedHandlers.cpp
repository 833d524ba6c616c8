// Resuming a chart from its basic-data file.
#include "calibration/BasicDataFile.h"
#include "output/DataFile.h"
#include "platform/TextFormat.h"
#include "shell/uVellum.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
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
    const auto refuse = [this](const QString& text) { Dialogs().MessageDlg(text, TMsgDlgType::mtError, mbOK); };

    // Everything is read and checked before anything changes.
    const QString fileName = OpenDialog1.FileName;
    std::string text;
    QString error;
    if (!ReadWholeFile(fileName, kMaxBasicDataBytes, text, error)) {
        refuse(QStringLiteral("Cannot read the basic-data file %1:\n%2").arg(fileName, error));
        return;
    }
    BasicDataContent content;
    if (!ParseBasicData(text, content, error)) {
        refuse(QStringLiteral("Cannot load %1:\n%2.\nNothing was changed.").arg(fileName, error));
        return;
    }
    // The image too: a chart whose image has moved is not half loaded.
    const QString imagePath = content.Setup.ImagePath;
    if (!QFileInfo(imagePath).isFile()) {
        refuse(QStringLiteral("Cannot load %1:\nits chart image %2 is not there (moved or renamed?).\nNothing was "
                              "changed.")
                   .arg(fileName, imagePath));
        return;
    }
    const QString previousImage = OpenPictureDialog1.FileName;
    OpenPictureDialog1.FileName = imagePath;
    if (!LoadChartImage()) {
        OpenPictureDialog1.FileName = previousImage;
        return;
    }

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
    // Rows the file does not have are emptied, so no earlier "done!" is taken for this chart's.
    for (int r = 1; r <= kMaxBasicDataRows; ++r) {
        const bool used = r <= s.GridPointCount;
        StringGrid1->SetCells(kValueCol, r, used ? WindowFormat("%6.1f", double(s.GridValues[size_t(r - 1)])) : QString());
        StringGrid1->SetCells(kLeftCol, r, used ? QStringLiteral("Done!") : QStringLiteral("?"));
        StringGrid1->SetCells(kRightCol, r, used ? QStringLiteral("Done!") : QStringLiteral("?"));
    }
    if (s.RotationAngle != 0) RotateImage(s.RotationAngle);

    for (QAction* a : {RotateLeftMI, RotateRightMI, TraceByHandMI, ShowHandTraceMI, ReDisplayImageMI, NextImageMI,
                       ShowControlPointsMI})
        a->setEnabled(true);
    DoneDatesBtn->setEnabled(true);
    DoneGridBtn->setEnabled(true);
    Panel3->setEnabled(true);
    s.ColorsReady = true;

    // The solve writes the file anew with the loaded trace as its only block, in one write: a
    // refused solve or a failed write leaves the file as it was, with its one block.
    const SolveResult solved = SolveCalibration(true);
    if (solved != SolveResult::Refused && s.HandCount > 0) ComputeSeries();
}
