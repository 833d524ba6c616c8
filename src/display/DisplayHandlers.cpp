// The display: redisplay and its overlays, the View-menu switches, colour swatches, the
// grid-options dialog, rotation and scrolling.
#include "calibration/BasicDataFile.h"
#include "calibration/DateEntry.h"
#include "display/Overlays.h"
#include "display/Rotation.h"
#include "platform/AreaAverage.h"
#include "shell/uVellum.h"
#include "trace/PrintedValueLines.h"
#include "window/uTimeInterval.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

OverlayControls TForm1::OverlayReadings() const
{
    OverlayControls c;
    const int mark = MarksColorRG->ItemIndex();
    c.MarkColor = State.ColorTable[size_t(mark >= 0 && mark < 4 ? mark : 0)].ToColor();
    const int line = LineColorRG->ItemIndex();
    c.LineColorKnown = line >= 0 && line < 4;
    if (c.LineColorKnown) c.LineColor = State.ColorTable[size_t(line)].ToColor();
    c.ShowHandTrace = ShowHandTraceMI->isChecked();
    c.ShowControlPoints = ShowControlPointsMI->isChecked();
    c.ShowDataPoints = ShowDataPointsMI->isChecked();
    c.GridVisible = GridOverlayVisibleMI->isChecked();
    c.GridLineWidth = TimeIntervalFrm->LineWidthRG->ItemIndex() + 1;
    c.ChartType = ChartTypeRG->ItemIndex();
    c.ViewWidth = Image1->Picture().Width(); // the raster's, whatever the zoom
    if (State.PickLeft) c.PickLabel = StringGrid1->Cells(kValueCol, State.SelRow);
    c.Residuals = ResidualsToDraw();
    c.ShowPrintedLines = ShowPrintedLinesMI->isChecked();
    return c;
}

// ---- composition ----

void TForm1::Redisplay()
{
    rubberBands_.Forget(); // the copy of the bare image takes them off
    const OverlayControls c = OverlayReadings();
    if (RedisplayOverlays(Image1->GetCanvas(), State.BareImage.Image(), State, c) == RedisplayOutcome::LineColorUnknown)
        Dialogs().MessageDlg(QStringLiteral("Error: Please choose a color different from '?' when redisplaying"),
                             TMsgDlgType::mtError, mbOK);
    else if (ControlPointsEndPick(State, c))
        State.PickLeft = State.PickRight = false;
}

void TForm1::ShowRubberBands(const std::vector<TPoint>& anchors, int x, int y)
{
    rubberBands_.Show(Image1->GetCanvas(), anchors, x, y);
}

void TForm1::HideRubberBands()
{
    rubberBands_.Hide(Image1->GetCanvas());
}

// ---- View menu ----

void TForm1::BareImgMIClick()
{
    rubberBands_.Forget();
    CopyBareImage(Image1->GetCanvas(), State.BareImage.Image());
    for (QAction* a : {ShowHandTraceMI, ShowControlPointsMI, ShowDataPointsMI, GridOverlayVisibleMI})
        a->setChecked(false);
}

void TForm1::ShowHandTraceMIClick()
{
    ShowHandTraceMI->setChecked(!ShowHandTraceMI->isChecked());
    Redisplay();
}

void TForm1::ShowControlPointsMIClick()
{
    if (State.GridPointCount == 0) return;
    ShowControlPointsMI->setChecked(!ShowControlPointsMI->isChecked());
    Redisplay();
}

void TForm1::ShowDataPointsMIClick()
{
    ShowDataPointsMI->setChecked(!ShowDataPointsMI->isChecked());
    Redisplay();
}

void TForm1::ShowPrintedLinesMIClick()
{
    ShowPrintedLinesMI->setChecked(!ShowPrintedLinesMI->isChecked());
    Redisplay();
}

void TForm1::GridOverlayVisibleMIClick()
{
    GridOverlayVisibleMI->setChecked(!GridOverlayVisibleMI->isChecked());
}

void TForm1::GridSettingsMIClick()
{
    TChartState& s = State;
    const QLocale shown = QLocale::system();
    QLineEdit* stepEdit = TimeIntervalFrm->ValueStepEdit;
    stepEdit->setText(s.PrintedValueStep > 0 ? shown.toString(s.PrintedValueStep) : QString());
    stepEdit->setPlaceholderText(s.PrintedLines && s.PrintedLines->ValueStep > 0
                                     ? QStringLiteral("counted: %1").arg(shown.toString(s.PrintedLines->ValueStep))
                                     : QStringLiteral("as counted"));
    const int result = RunTimeIntervalDialog ? RunTimeIntervalDialog(*TimeIntervalFrm) : TimeIntervalFrm->exec();
    if (result != QDialog::Accepted) return;
    const int i = TimeIntervalFrm->TimeIntervalRG->ItemIndex();
    if (i >= 0 && i < 6) s.IntervalMinutes = kIntervalTable[i];

    const QString text = stepEdit->text().trimmed();
    double step = 0;
    bool ok = text.isEmpty();
    if (!ok) step = shown.toDouble(text, &ok);
    if (!ok) step = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(step) || step < 0 || step > kMaxPrintedValueStep) {
        Dialogs().MessageDlg(QStringLiteral("The value step between printed lines must be a number above 0, or "
                                            "empty to count it on the chart."),
                             TMsgDlgType::mtError, mbOK);
        return;
    }
    if (step == s.PrintedValueStep) return;
    const TUndoStep undo = Checkpoint(QStringLiteral("Printed Value Step"));
    s.PrintedValueStep = step;
    // Before a solve the lines are looked for at the next one.
    if (s.ValueC0 != 0) ValueReadingChanged(FindPrintForValues(s, ChartTypeRG->ItemIndex()));
}

// ---- colour swatches and choices ----

void TForm1::Timer1Timer()
{
    BlinkerLbl->setVisible(BlinkerLbl->isHidden());
    TImageView* swatches[3] = {BGColorImage, GridColorImage, LineColorImage};
    if (State.ColorPickTarget >= 0 && State.ColorPickTarget <= 2) {
        TImageView* s = swatches[State.ColorPickTarget];
        s->setVisible(s->isHidden());
    }
}

void TForm1::BGColorImageClick(TImageView* swatch)
{
    for (TImageView* s : {BGColorImage, GridColorImage, LineColorImage}) s->show();
    State.ColorPickTarget = swatch->Tag;
    static const char* const kPrompts[3] = {"Pick Background Color", "Pick Grid Color", "Pick Line Color"};
    ActionMsgPanel->show();
    BlinkerLbl->show();
    if (swatch->Tag >= 0 && swatch->Tag <= 2) BlinkerLbl->setText(QString::fromLatin1(kPrompts[swatch->Tag]));
    UndoBtn->hide();
    CancelTraceBtn->hide();
    EndTraceBtn->hide();
    State.ColorsReady = State.BackColor != clWhite && State.GridColor != clWhite && State.LineChoiceColor != clWhite;
    if (State.ColorsReady) DoneDatesBtn->setEnabled(true);
    ShowDatesDoneNeeds();
}

void TForm1::LineColorRGClick()
{
    const TUndoStep step = Checkpoint(QStringLiteral("Line Color"));
    const int i = LineColorRG->ItemIndex();
    State.LineChoiceColor = i >= 0 && i < 4 ? State.ColorTable[size_t(i)].ToColor() : clWhite;
    Canvas& c = LineColorImage->GetCanvas();
    c.Brush.Color = State.LineChoiceColor;
    c.Rectangle(0, 0, 14, 14);
    State.TraceColor = State.LineChoiceColor;
    UpdateDatesDone();
}

DatesDoneNeeds TForm1::CurrentDatesDoneNeeds() const
{
    const qint64 shown = State.SourceImage.cacheKey();
    const ColorSamplesTaken taken{colorSampledOn_[0] == shown, colorSampledOn_[1] == shown,
                                  colorSampledOn_[2] == shown};
    return FindDatesDoneNeeds(State.LineChoiceColor, State.BackColor, State.GridColor, taken);
}

// The swatch click is the button's own check; without this one the button would stay disabled
// after the last sample or a named line colour, with nothing left to name.
void TForm1::UpdateDatesDone()
{
    if (!CurrentDatesDoneNeeds().Any()) {
        State.ColorsReady = true;
        DoneDatesBtn->setEnabled(true);
    }
    ShowDatesDoneNeeds();
}

void TForm1::ColorSampled(int target)
{
    if (target < 0 || target > 2) return;
    colorSampledOn_[target] = State.SourceImage.cacheKey();
    UpdateDatesDone();
}

void TForm1::ShowDatesDoneNeeds()
{
    static const QString kDateFormatHint = QStringLiteral("dd/mm/yyyyy hh:mm");
    static const QRect kFormatGeometry(170, 6, 140, 17); // where the window builds the label
    const DatesDoneNeeds needs = DoneDatesBtn->isEnabled() ? DatesDoneNeeds{} : CurrentDatesDoneNeeds();
    DoneDatesBtn->setToolTip(DatesDoneNeedsTip(needs));
    // The first window shows the date format; once a chart is loaded the label tells what
    // keeps "Done" disabled, across the top of the panel.
    if (needs.Any() && State.ImageLoaded) {
        Label6->setWordWrap(true);
        Label6->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Label6->setGeometry(8, 0, 304, 30);
        Label6->setText(DatesDoneNeedsText(needs));
    } else {
        Label6->setWordWrap(false);
        Label6->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        Label6->setGeometry(kFormatGeometry);
        Label6->setText(kDateFormatHint);
    }
}

void TForm1::ChartTypeRGClick()
{
    const TUndoStep step = Checkpoint(QStringLiteral("Chart Type"));
    SpikeValueRG->setVisible(ChartTypeRG->ItemIndex() == ctPluviogram);
}

// ---- rotation and scrolling ----

void TForm1::RotateRightMIClick()
{
    const TUndoStep step = Checkpoint(QStringLiteral("Rotate Right"));
    setCursor(Qt::WaitCursor);
    QApplication::processEvents();
    RotateImage(90);
    unsetCursor();
}

void TForm1::RotateLeftMIClick()
{
    const TUndoStep step = Checkpoint(QStringLiteral("Rotate Left"));
    setCursor(Qt::WaitCursor);
    QApplication::processEvents();
    RotateImage(270);
    unsetCursor();
}

// Angles turn clockwise on screen and always start from the unrotated SourceImage. A pixel's
// centre is (x + ½, y + ½) and the turn is about the raster's centre point, so a quarter turn
// maps the whole raster onto the whole turned raster: (x, y) -> (H-1-y, x) for 90 and
// (y, W-1-x) for 270, no row or column lost. Other angles are resampled.
void TForm1::RotateImage(int angle)
{
    if (State.SourceImage.isNull()) return;
    // Both are replaced by the turn: released first, the turn is made while only the source is held.
    Image1->Picture().Image() = QImage();
    State.BareImage.Image() = QImage();
    rubberBands_.Forget();
    Image1->SetPicture(RotateRaster(State.SourceImage, angle));
    if (QWidget* holder = ScrollBox1->widget())
        holder->resize(Image1->x() + Image1->width(), Image1->y() + Image1->height());
    // The bare copy shares the turned raster until the first overlay is drawn.
    State.BareImage.Assign(Image1->Picture().Image());
    bareOrigin_.Note(State.SourceImage, State.BareImage.Image(), angle);
    State.RotationAngle = angle;
}

// A page is the visible width of the image, not the box's, which includes its frame and
// scroll bar: consecutive pages meet with no column skipped.
void TForm1::ScrollLeftBtnClick()
{
    QScrollBar* bar = ScrollBox1->horizontalScrollBar();
    bar->setValue(bar->value() - ScrollBox1->viewport()->width());
}

void TForm1::ScrollRightBtn1Click()
{
    QScrollBar* bar = ScrollBox1->horizontalScrollBar();
    bar->setValue(bar->value() + ScrollBox1->viewport()->width());
}

// ---- zoom ----

int TForm1::FitZoomStep() const
{
    const QSize raster = Image1->Picture().Image().size();
    const QSize area = ScrollBox1->viewport()->size();
    if (raster.isEmpty() || area.isEmpty()) return 0;
    int step = 0;
    while (step > TImageView::kMinZoomStep && (ReducedSize(raster, 1 << -step).width() > area.width() ||
                                               ReducedSize(raster, 1 << -step).height() > area.height()))
        --step;
    return step;
}

void TForm1::ZoomAbout(int step, QPoint anchor)
{
    if (!State.ImageLoaded) return;
    step = std::clamp(step, std::min(0, FitZoomStep()), TImageView::kMaxZoomStep);
    if (step == Image1->ZoomStep()) return;
    QScrollBar* h = ScrollBox1->horizontalScrollBar();
    QScrollBar* v = ScrollBox1->verticalScrollBar();
    // The raster point under the anchor stays under it.
    const QPointF inView = QPointF(h->value() + anchor.x() - Image1->x(), v->value() + anchor.y() - Image1->y());
    const double before = std::ldexp(1.0, Image1->ZoomStep());
    const QPointF raster = inView / before;
    Image1->SetZoomStep(step);
    if (QWidget* holder = ScrollBox1->widget())
        holder->resize(Image1->x() + Image1->width(), Image1->y() + Image1->height());
    const double after = std::ldexp(1.0, step);
    h->setValue(int(std::lround(raster.x() * after)) + Image1->x() - anchor.x());
    v->setValue(int(std::lround(raster.y() * after)) + Image1->y() - anchor.y());
    UpdateZoomActions();
    UpdateMagnifier();
}

void TForm1::UpdateZoomActions()
{
    const bool loaded = State.ImageLoaded;
    ZoomInMI->setEnabled(loaded);
    ZoomOutMI->setEnabled(loaded);
    FitWholeChartMI->setEnabled(loaded);
}

QPoint TForm1::ViewportMiddle() const
{
    const QSize area = ScrollBox1->viewport()->size();
    return {area.width() / 2, area.height() / 2};
}

void TForm1::ZoomInMIClick()
{
    ZoomAbout(Image1->ZoomStep() + 1, ViewportMiddle());
}
void TForm1::ZoomOutMIClick()
{
    ZoomAbout(Image1->ZoomStep() - 1, ViewportMiddle());
}
void TForm1::FitWholeChartMIClick()
{
    ZoomAbout(FitZoomStep(), QPoint(0, 0));
}

void TForm1::ScrollToPixel(TPoint p)
{
    const QPoint at = Image1->ToView(QPoint(p.X, p.Y)) + Image1->pos();
    const QSize area = ScrollBox1->viewport()->size();
    ScrollBox1->horizontalScrollBar()->setValue(at.x() - area.width() / 2);
    ScrollBox1->verticalScrollBar()->setValue(at.y() - area.height() / 2);
}
