// Undo and redo: the chart as snapshots of its state and of the controls that show it. The
// display is drawn again from the restored state; a turn is made again from the source.
#include "calibration/CalibrationGrid.h"
#include "calibration/CalibrationResiduals.h"
#include "calibration/TimeArc.h"
#include "display/Overlays.h"
#include "platform/FileWrite.h"
#include "platform/MagnifierView.h"
#include "shell/uVellum.h"
#include "window/ResidualsPanel.h"

#include <QAbstractButton>
#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>
#include <QVariant>

#include <algorithm>

/// The item a radio group had when one of its items was pressed, until that click is handled.
const char* const kIndexBeforePress = "indexBeforePress";

namespace {

// Set while an undo or redo restores a series edit whose handler left the display as drawn from
// the state but for the marks along the changed stretch: only that stretch is drawn again.
bool redrawStretchOnly = false;

bool EditsOnlyTheSeries(const QString& caption)
{
    return caption == QLatin1String("Move Point") || caption == QLatin1String("Re-Trace");
}

// The controls that show the chart, in a fixed order: named, in this window (not a dialog's),
// neither the image area nor the spreadsheet (drawn again from the state).
std::vector<QWidget*> ChartControls(const TForm1& form)
{
    std::vector<QWidget*> out;
    for (QWidget* w : form.findChildren<QWidget*>()) {
        const QString name = w->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || w->window() != &form) continue;
        if (w == static_cast<QWidget*>(form.ScrollBox1) || w == form.Image1 || w == form.Image3 ||
            w == form.StringGrid2 || w == form.DataViewPanel || w == static_cast<QWidget*>(form.Magnifier) ||
            w == form.Label29 || w == form.DateTimeValueLbl || w == form.Label26 ||
            w == form.Label14) // the spreadsheet is drawn again; the rest follow the pointer
            continue;
        if (qobject_cast<TImageView*>(w) && w != form.BGColorImage && w != form.GridColorImage &&
            w != form.LineColorImage)
            continue;
        if (qobject_cast<TRadioGroup*>(w->parentWidget())) continue; // the group speaks for its items
        out.push_back(w);
    }
    return out;
}

std::vector<QAction*> ChartActions(const TForm1& form)
{
    std::vector<QAction*> out;
    for (QAction* a : form.findChildren<QAction*>()) {
        if (a->objectName().isEmpty() || a == form.UndoMI || a == form.RedoMI || a == form.MagnifierMI) continue;
        out.push_back(a);
    }
    return out;
}

TControlView ViewOf(QWidget* w)
{
    TControlView v;
    v.Name = w->objectName();
    v.Enabled = !w->testAttribute(Qt::WA_Disabled);
    v.Hidden = w->isHidden();
    if (auto* g = qobject_cast<TRadioGroup*>(w)) {
        v.Index = g->ItemIndex();
        for (int i = 0; i < g->Count(); ++i) {
            v.Items.push_back(g->ItemCaption(i));
            v.ItemsEnabled.push_back(g->ItemEnabled(i));
        }
    } else if (auto* grid = qobject_cast<TStringGrid*>(w)) {
        v.Rows = grid->RowCount();
        for (int r = 0; r < grid->RowCount(); ++r)
            for (int c = 0; c < grid->ColCount(); ++c) v.Items.push_back(grid->Cells(c, r));
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        v.Text = label->text();
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        v.Text = edit->text();
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        v.Text = button->text();
        v.Checked = button->isChecked();
    } else if (auto* bar = qobject_cast<QProgressBar*>(w)) {
        v.Index = bar->value();
    } else if (auto* swatch = qobject_cast<TImageView*>(w)) {
        v.Picture = swatch->Picture().Image();
    }
    return v;
}

void ApplyView(QWidget* w, const TControlView& v)
{
    const QSignalBlocker quiet(w);
    if (auto* g = qobject_cast<TRadioGroup*>(w)) {
        for (int i = 0; i < g->Count() && size_t(i) < v.Items.size(); ++i) {
            g->SetItemCaption(i, v.Items[size_t(i)]);
            g->SetItemEnabled(i, v.ItemsEnabled[size_t(i)]);
        }
        g->SetItemIndex(v.Index);
    } else if (auto* grid = qobject_cast<TStringGrid*>(w)) {
        if (grid->RowCount() != v.Rows) grid->setRowCount(std::max(0, v.Rows - 1));
        const int cols = grid->ColCount();
        for (int r = 0; r < v.Rows; ++r)
            for (int c = 0; c < cols && size_t(r * cols + c) < v.Items.size(); ++c)
                if (grid->Cells(c, r) != v.Items[size_t(r * cols + c)])
                    grid->SetCells(c, r, v.Items[size_t(r * cols + c)]);
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        if (label->text() != v.Text) label->setText(v.Text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        if (edit->text() != v.Text) edit->setText(v.Text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        if (button->text() != v.Text) button->setText(v.Text);
        if (button->isCheckable()) button->setChecked(v.Checked);
    } else if (auto* bar = qobject_cast<QProgressBar*>(w)) {
        bar->setValue(v.Index);
    } else if (auto* swatch = qobject_cast<TImageView*>(w)) {
        if (swatch->Picture().Image() != v.Picture) swatch->SetPicture(v.Picture);
    }
    if (w->testAttribute(Qt::WA_Disabled) == v.Enabled) w->setEnabled(v.Enabled);
    if (w->isHidden() != v.Hidden) w->setHidden(v.Hidden);
}

TControlView ViewOf(QAction* a)
{
    TControlView v;
    v.Name = a->objectName();
    v.Enabled = a->isEnabled();
    v.Hidden = !a->isVisible();
    v.Checked = a->isChecked();
    v.Text = a->text();
    return v;
}

void ApplyView(QAction* a, const TControlView& v)
{
    const QSignalBlocker quiet(a);
    a->setEnabled(v.Enabled);
    a->setVisible(!v.Hidden);
    if (a->isCheckable()) a->setChecked(v.Checked);
    if (a->text() != v.Text) a->setText(v.Text);
}

bool SameReadings(const OverlayControls& a, const OverlayControls& b)
{
    return a.MarkColor == b.MarkColor && a.LineColorKnown == b.LineColorKnown && a.LineColor == b.LineColor &&
           a.ShowHandTrace == b.ShowHandTrace && a.ShowControlPoints == b.ShowControlPoints &&
           a.ShowDataPoints == b.ShowDataPoints && a.GridVisible == b.GridVisible &&
           a.GridLineWidth == b.GridLineWidth && a.ChartType == b.ChartType && a.ViewWidth == b.ViewWidth &&
           a.PickLabel == b.PickLabel && a.Residuals == b.Residuals && a.ShowPrintedLines == b.ShowPrintedLines;
}

// Every input of the overlays but the series points.
bool SameFiguresBesideSeries(const TChartSnapshot& a, const TChartSnapshot& b)
{
    const TChartState& x = a.Chart;
    const TChartState& y = b.Chart;
    return a.Arc == b.Arc && x.RotationAngle == y.RotationAngle && x.HandCount == y.HandCount &&
           x.PrintedLines == y.PrintedLines && x.PrintedTimes == y.PrintedTimes &&
           (a.HandPoints == b.HandPoints || (a.HandPoints && b.HandPoints && *a.HandPoints == *b.HandPoints)) &&
           x.GridPointCount == y.GridPointCount && x.Rows == y.Rows && x.LeftTime == y.LeftTime &&
           x.RightTime == y.RightTime && x.IntervalMinutes == y.IntervalMinutes &&
           x.MinutesPerPixel == y.MinutesPerPixel && x.PixelsPerMinute == y.PixelsPerMinute &&
           x.SpanPixels == y.SpanPixels && x.SpanMinutes == y.SpanMinutes && x.TimeC0 == y.TimeC0 &&
           x.TimeCX == y.TimeCX && x.TimeCY == y.TimeCY && x.SlantDX == y.SlantDX && x.SlantDY == y.SlantDY &&
           x.SlantX0 == y.SlantX0 && x.ValueC0 == y.ValueC0 && x.ValueCX == y.ValueCX && x.ValueCY == y.ValueCY;
}

// Where the series' figures differ: each point's circle with its pen, for every point that
// moved, came or went. Null when none did.
QRect SeriesChange(const TChartState& a, const TChartState& b)
{
    constexpr int kReach = 4 + 3 + 1; // circle radius, pen, rounding
    const auto shown = [](const TChartState& s) {
        return std::min<size_t>(size_t(std::max(s.DataCount, 0)), s.DataPoints.size());
    };
    const size_t na = shown(a), nb = shown(b);
    QRect r;
    for (size_t i = 0; i < std::max(na, nb); ++i) {
        const bool inA = i < na, inB = i < nb;
        if (inA && inB && a.DataPoints[i] == b.DataPoints[i]) continue;
        for (const TChartState* s : {&a, &b}) {
            if ((s == &a && !inA) || (s == &b && !inB)) continue;
            const TPoint p = s->DataPoints[i];
            r |= QRect(p.X - kReach, p.Y - kReach, 2 * kReach + 1, 2 * kReach + 1);
        }
    }
    return r;
}

} // namespace

// ---- one step ----

TUndoStep::TUndoStep(TForm1* form, const QString& caption, bool newChart)
{
    if (!form) return;
    if (newChart) {
        // The solve and the trace a resumed chart runs are part of its loading.
        form_ = form;
        newChart_ = true;
        sourceKey_ = form->State.SourceImage.cacheKey();
        ++form->undoDepth_;
        return;
    }
    // Nested in another step, or inside a running trace: part of that one.
    if (form->undoDepth_++ > 0 || form->TraceRunning()) {
        --form->undoDepth_;
        return;
    }
    form_ = form;
    caption_ = caption;
    before_ = form->TakeSnapshot();
    savesBefore_ = FilesWrittenCount();
    // A radio item is chosen before its handler runs: the chart was as before the press.
    auto controls = std::make_shared<std::vector<TControlView>>(*before_.Controls);
    for (TControlView& v : *controls) {
        const auto* g = form->findChild<TRadioGroup*>(v.Name);
        const QVariant pressed = g ? g->property(kIndexBeforePress) : QVariant();
        if (pressed.isValid()) v.Index = pressed.toInt();
    }
    before_.Controls = std::move(controls);
}

TUndoStep::~TUndoStep()
{
    if (!form_) return;
    --form_->undoDepth_;
    // Whatever the action did to the series, the plot shows it.
    form_->RefreshSeriesPlot();
    if (newChart_) {
        if (form_->State.SourceImage.cacheKey() != sourceKey_) form_->ForgetHistory();
        return;
    }
    // A refused action changed nothing and leaves no step behind.
    if (form_->TakeSnapshot() == before_) return;
    form_->History.Record(caption_, std::move(before_), savesBefore_);
    form_->UpdateUndoMenu();
}

// ---- the window's side ----

TChartSnapshot TForm1::TakeSnapshot() const
{
    TChartSnapshot s;
    TakeChartPart(s, State);
    auto controls = std::make_shared<std::vector<TControlView>>();
    for (QWidget* w : ChartControls(*this)) controls->push_back(ViewOf(w));
    for (QAction* a : ChartActions(*this)) controls->push_back(ViewOf(a));
    s.Controls = std::move(controls);
    s.Arc = {XCenter, YCenter, RadiusX, RadiusY};
    s.ColorSampledOn = {colorSampledOn_[0], colorSampledOn_[1], colorSampledOn_[2]};
    s.Residuals = LastResiduals;
    return s;
}

void TForm1::RestoreSnapshot(const TChartSnapshot& to, const TChartSnapshot& from)
{
    const OverlayControls readingsBefore = OverlayReadings();
    RestoreChartPart(State, to);
    XCenter = to.Arc[0];
    YCenter = to.Arc[1];
    RadiusX = to.Arc[2];
    RadiusY = to.Arc[3];
    for (int i = 0; i < 3; ++i) colorSampledOn_[i] = to.ColorSampledOn[size_t(i)];
    LastResiduals = std::static_pointer_cast<const CalibrationResiduals>(to.Residuals);

    const std::vector<QWidget*> widgets = ChartControls(*this);
    const std::vector<QAction*> actions = ChartActions(*this);
    static const std::vector<TControlView> kNone;
    const std::vector<TControlView>& views = to.Controls ? *to.Controls : kNone;
    size_t k = 0;
    for (QWidget* w : widgets) {
        if (k < views.size() && views[k].Name == w->objectName()) ApplyView(w, views[k]);
        ++k;
    }
    for (QAction* a : actions) {
        if (k < views.size() && views[k].Name == a->objectName()) ApplyView(a, views[k]);
        ++k;
    }

    // A value typed into the grid is in its cell before the step begins: the cells show what is stored.
    for (int r = 1; r < StringGrid1->RowCount(); ++r) {
        const QSignalBlocker quiet(StringGrid1);
        StringGrid1->SetCells(1, r, StoredGridValueText(State, r));
    }

    HideRubberBands();
    // The display is drawn from the state with no pick armed: a drawn cross would end it.
    const bool pickLeft = State.PickLeft, pickRight = State.PickRight;
    State.PickLeft = State.PickRight = false;
    const OverlayControls readings = OverlayReadings();
    if (to.Chart.RotationAngle != from.Chart.RotationAngle) {
        RotateImage(to.Chart.RotationAngle);
        RedisplayOverlays(Image1->GetCanvas(), State.BareImage.Image(), State, readings);
    } else if (redrawStretchOnly && SameReadings(readingsBefore, readings) && SameFiguresBesideSeries(to, from)) {
        const QRect changed = SeriesChange(to.Chart, from.Chart);
        if (!changed.isNull())
            RedisplayOverlaysIn(Image1->GetCanvas(), State.BareImage.Image(), State, readings, changed);
    } else {
        RedisplayOverlays(Image1->GetCanvas(), State.BareImage.Image(), State, readings);
    }
    State.PickLeft = pickLeft;
    State.PickRight = pickRight;
    if (DataViewPanel->isVisible()) FillSpreadsheet();
    RefreshSeriesPlot();
    if (ResidualsPanel && ResidualsPanel->isVisible()) RefreshResidualsPanel();
}

void TForm1::UndoMIClick()
{
    if (traceRunning_) {
        ShowUndoStatus(QStringLiteral("Undo is not possible while a trace runs"));
        return;
    }
    if (!History.CanUndo()) return;
    TChartSnapshot now = TakeSnapshot();
    std::optional<ChartHistory::Step> step = History.Undo(now);
    redrawStretchOnly = EditsOnlyTheSeries(step->Caption);
    RestoreSnapshot(step->Snapshot, now);
    redrawStretchOnly = false;
    UpdateUndoMenu();
    QString text = QStringLiteral("Undone: ") + step->Caption;
    if (FilesWrittenCount() != step->SavesBefore) text += QStringLiteral(" (files already written stay as written)");
    ShowUndoStatus(text);
}

void TForm1::RedoMIClick()
{
    if (traceRunning_) {
        ShowUndoStatus(QStringLiteral("Redo is not possible while a trace runs"));
        return;
    }
    if (!History.CanRedo()) return;
    TChartSnapshot now = TakeSnapshot();
    std::optional<ChartHistory::Step> step = History.Redo(now);
    redrawStretchOnly = EditsOnlyTheSeries(step->Caption);
    RestoreSnapshot(step->Snapshot, now);
    redrawStretchOnly = false;
    UpdateUndoMenu();
    ShowUndoStatus(QStringLiteral("Redone: ") + step->Caption);
}

void NoteIndexBeforePress(TRadioGroup* group)
{
    for (int i = 0; i < group->Count(); ++i)
        QObject::connect(group->Button(i), &QAbstractButton::pressed, group, [group] {
            group->setProperty(kIndexBeforePress, group->ItemIndex());
            QTimer::singleShot(0, group, [group] { group->setProperty(kIndexBeforePress, QVariant()); });
        });
}

void TForm1::ForgetHistory()
{
    History.Clear();
    UpdateUndoMenu();
}

void TForm1::UpdateUndoMenu()
{
    UndoMI->setText(UndoMenuCaption(History));
    UndoMI->setEnabled(History.CanUndo());
    RedoMI->setText(RedoMenuCaption(History));
    RedoMI->setEnabled(History.CanRedo());
}

void TForm1::ShowUndoStatus(const QString& text)
{
    UndoStatusText = text;
    statusBar()->showMessage(text);
}
