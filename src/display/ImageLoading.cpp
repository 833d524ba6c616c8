// Loading a scanned chart and clearing the calibration grid.
#include "display/ImageDecode.h"
#include "shell/uVellum.h"

#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include <QFrame>
#include <QPushButton>
#include <QScrollArea>

void TForm1::LoadImgBtnClick()
{
    if (!OpenPictureDialog1.Execute()) return;
    // Refuse an oversized scan before anything changes.
    if (const QString tooBig = CheckDecodedSize(OpenPictureDialog1.FileName); !tooBig.isEmpty()) {
        Dialogs().MessageDlg(tooBig, TMsgDlgType::mtError, mbOK);
        return;
    }
    State.RotationAngle = 0;
    if (State.GridPointCount > 0) ClearCalibration();
    State.GridPointCount = 0;
    if (!LoadChartImage()) return;
    for (QAction* a : {RotateLeftMI, RotateRightMI, TraceByHandMI, ShowHandTraceMI, ReDisplayImageMI, NextImageMI})
        a->setEnabled(true);
    State.ColorsReady = false;
    DoneDatesBtn->setEnabled(false);
    for (TImageView* s : {BGColorImage, GridColorImage, LineColorImage}) PaintSwatch(s, clWhite);
    ShowDatesDoneNeeds();
}

void TForm1::LoadMIClick() { LoadImgBtnClick(); }

bool TForm1::LoadChartImage()
{
    TChartState& s = State;
    s.ImageFileName = OpenPictureDialog1.FileName;
    QImage decoded;
    QString error;
    if (!DecodeImageFile(s.ImageFileName, decoded, error)) {
        Dialogs().MessageDlg(error, TMsgDlgType::mtError, mbOK);
        return false;
    }
    s.SourceImage = std::move(decoded);
    Edit1->setText(QFileInfo(s.ImageFileName).fileName());

    // The display, the bare copy and the source share one raster until the display is drawn on.
    Image1->Stretch = Image1->Proportional = false;
    Image1->SetPicture(s.SourceImage);
    if (QWidget* holder = ScrollBox1->widget()) holder->resize(Image1->x() + Image1->width(), Image1->height());
    if (Image1->width() < s.SourceImage.width() || Image1->height() < s.SourceImage.height())
        Image1->Stretch = Image1->Proportional = true;

    Panel2->setEnabled(true);
    Panel3->setEnabled(false);
    StringGrid1->setEnabled(false);
    s.ImageLoaded = true;
    s.BareImage.Assign(s.SourceImage);
    return true;
}

void TForm1::ClearCalibration()
{
    TChartState& s = State;
    for (int r = 1; r <= 12; ++r) {
        StringGrid1->SetCells(1, r, QString());
        StringGrid1->SetCells(2, r, QStringLiteral("?"));
        StringGrid1->SetCells(3, r, QStringLiteral("?"));
    }
    s.GridValues.assign(1, 0.0f);
    s.GridLeftX.assign(1, 0);
    s.GridLeftY.assign(1, 0);
    s.GridRightX.assign(1, 0);
    s.GridRightY.assign(1, 0);
    // Dropping the entries releases their patch bitmaps.
    s.LeftMarks.clear();
    s.RightMarks.clear();
    s.LeftMarks.resize(1);
    s.RightMarks.resize(1);
    s.GridPointCount = 0;
}

void TForm1::ClearGridBtnClick()
{
    if (Dialogs().MessageDlg(QStringLiteral("Really clear?"), TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrNo) return;
    ClearCalibration();
}
