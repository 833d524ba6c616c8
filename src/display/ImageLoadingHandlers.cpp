// Loading a scanned chart and clearing the calibration grid.
#include "calibration/CalibrationGrid.h"
#include "display/ImageDecode.h"
#include "display/RebuildableRasters.h"
#include "shell/uVellum.h"

#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include <QFrame>
#include <QPushButton>
#include <QScrollArea>

void TForm1::LoadImgBtnClick()
{
    if (EndTraceFirst([this] { LoadImgBtnClick(); })) return;
    const TUndoStep chart = NewChart();
    if (!OpenPictureDialog1.Execute()) return;
    if (!LoadChartImage(OpenPictureDialog1.FileName)) return;
    State.RotationAngle = 0;
    if (State.GridPointCount > 0) ClearCalibration();
    State.GridPointCount = 0;
    for (QAction* a : {RotateLeftMI, RotateRightMI, TraceByHandMI, ShowHandTraceMI, ReDisplayImageMI, NextImageMI})
        a->setEnabled(true);
    State.ColorsReady = false;
    DoneDatesBtn->setEnabled(false);
    for (TImageView* s : {BGColorImage, GridColorImage, LineColorImage}) PaintSwatch(s, clWhite);
    ShowDatesDoneNeeds();
}

bool TForm1::LoadChartImage(const QString& path)
{
    TChartState& s = State;
    // Decoded into locals first: a file that cannot be read or is refused leaves the chart on
    // screen, its name and the basic-data file named after it exactly as they were.
    QImage decoded;
    QString error = CheckBeforeDecoding(path);
    bool decodedOk = false;
    if (error.isEmpty()) {
        // The turned copy and the display are made again from the source if the decode fails:
        // meanwhile the load holds no more than the old source and the new chart.
        ReleasedRasters released;
        released.Release(s.SourceImage, s.BareImage.Image(), Image1->Picture().Image(), bareOrigin_);
        decodedOk = DecodeCheckedImageFile(path, decoded, error);
        if (!decodedOk) released.Restore(s.SourceImage, s.BareImage.Image(), Image1->Picture().Image(), bareOrigin_);
    }
    if (!decodedOk) {
        // The next picture dialog starts at the chart on screen again.
        OpenPictureDialog1.FileName = s.ImageFileName;
        Dialogs().MessageDlg(error, TMsgDlgType::mtError, mbOK);
        return false;
    }
    EndArmedPicks();
    s.Proposals.clear(); // proposed for the chart that goes
    AcceptProposedBtn->setEnabled(false);
    s.ImageFileName = path;
    s.SourceImage = std::move(decoded);
    Edit1->setText(QFileInfo(s.ImageFileName).fileName());

    // The display, the bare copy and the source share one raster until the display is drawn on.
    Image1->Stretch = Image1->Proportional = false;
    rubberBands_.Forget();
    Image1->SetPicture(s.SourceImage);
    if (QWidget* holder = ScrollBox1->widget()) holder->resize(Image1->x() + Image1->width(), Image1->y() + Image1->height());
    if (Image1->ZoomStep() == 0 &&
        (Image1->width() < s.SourceImage.width() || Image1->height() < s.SourceImage.height()))
        Image1->Stretch = Image1->Proportional = true;

    Panel2->setEnabled(true);
    Panel3->setEnabled(false);
    StringGrid1->setEnabled(false);
    s.ImageLoaded = true;
    UpdateZoomActions();
    // Pluviograms are chosen like the other charts; nothing else could ever reach them.
    ChartTypeRG->SetItemEnabled(ctPluviogram, true);
    s.BareImage.Assign(s.SourceImage);
    bareOrigin_ = BareOrigin();
    return true;
}

void TForm1::EndArmedPicks()
{
    TChartState& s = State;
    const bool gridPick = s.PickLeft || s.PickRight || s.GridCellSelected;
    const bool colourPick = s.ColorPickTarget >= 0;
    // The armed side shows again what the row holds.
    if (gridPick && s.SelRow >= 1 && s.SelRow <= s.GridPointCount) ShowGridRowStatus(s.SelRow);
    s.PickLeft = s.PickRight = s.GridCellSelected = false;
    s.ColorPickTarget = -1;
    // The blinking may have left the target swatch hidden.
    if (colourPick)
        for (TImageView* sw : {BGColorImage, GridColorImage, LineColorImage}) sw->show();
    Image1->unsetCursor();
    if (gridPick || colourPick) {
        CancelPtBtn->hide();
        ActionMsgPanel->hide();
    }
}

void TForm1::ClearCalibration()
{
    const bool proposed = !State.Proposals.empty();
    State.Proposals.clear();
    ClearCalibrationRows(State);
    ShowCalibrationRows();
    if (proposed) ShowProposals(); // their marks off the display, "Accept Proposed Picks" off
}

void TForm1::ClearGridBtnClick()
{
    if (Dialogs().MessageDlg(QStringLiteral("Really clear?"), TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrNo) return;
    const TUndoStep step = Checkpoint(QStringLiteral("Clear"));
    ClearCalibration();
}
