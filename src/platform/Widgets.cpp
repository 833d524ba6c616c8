#include "platform/Widgets.h"

#include "platform/AreaAverage.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// ---- TRadioGroup ----

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(0);
    group_->setExclusive(false); // lets ItemIndex be -1 again
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        b->setAutoExclusive(false);
        layout->addWidget(b);
        group_->addButton(b, i);
        buttons_.push_back(b);
    }
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
        SetItemIndex(id);
        if (OnClick) OnClick();
    });
}

void TRadioGroup::SetItemIndex(int index)
{
    if (index < -1 || index >= Count()) index = -1;
    index_ = index;
    for (int i = 0; i < Count(); ++i) buttons_[size_t(i)]->setChecked(i == index);
}

QString TRadioGroup::ItemCaption(int i) const { return buttons_.at(size_t(i))->text(); }
void TRadioGroup::SetItemCaption(int i, const QString& caption) { buttons_.at(size_t(i))->setText(caption); }
void TRadioGroup::SetItemEnabled(int i, bool enabled) { buttons_.at(size_t(i))->setEnabled(enabled); }
bool TRadioGroup::ItemEnabled(int i) const { return buttons_.at(size_t(i))->isEnabled(); }

// ---- TStringGrid ----

// Sees the keys of the cell editors (the view installs its delegate as their event filter)
// and tells the grid which editor belongs to which cell.
class TStringGridDelegate : public QStyledItemDelegate {
public:
    explicit TStringGridDelegate(TStringGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        grid_->editor_ = editor;
        grid_->editIndex_ = index;
        return editor;
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* editor = qobject_cast<QWidget*>(object);
            if (editor && grid_->EditorKey(editor, static_cast<QKeyEvent*>(event))) return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    TStringGrid* grid_;
};

TStringGrid::TStringGrid(int colCount, int rowCount, QWidget* parent)
    : QTableWidget(std::max(0, rowCount - 1), colCount, parent),
      readOnly_(size_t(colCount), false), align_(size_t(colCount), Qt::AlignLeft | Qt::AlignVCenter)
{
    verticalHeader()->hide();
    for (int c = 0; c < colCount; ++c) setHorizontalHeaderItem(c, new QTableWidgetItem());
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegate(new TStringGridDelegate(this));
}

void TStringGrid::SetCurrent(int col, int row)
{
    EndEdit();
    setCurrentCell(row - 1, col);
}

int TStringGrid::EditCol() const { return endingIndex_.isValid() ? endingIndex_.column() : currentColumn(); }
int TStringGrid::EditRow() const { return endingIndex_.isValid() ? endingIndex_.row() + 1 : currentRow() + 1; }

void TStringGrid::EndEdit()
{
    if (QWidget* editor = editor_) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

int TStringGrid::VirtualKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Alt: return VK_MENU;
    default: return qtKey; // digits and letters share their codes
    }
}

bool TStringGrid::EditorKey(QWidget* editor, QKeyEvent* e)
{
    if (editor != editor_ || !OnKeyDown) return false;
    const int vk = VirtualKey(e->key());
    OnKeyDown(vk, e->modifiers());
    if (editor_ != editor) return true; // the handler moved on and so ended the edit
    if (vk == VK_RETURN || vk == VK_TAB) {
        EndEdit();
        return true;
    }
    return false; // Esc and typing: the editor's own handling
}

void TStringGrid::keyPressEvent(QKeyEvent* e)
{
    // Keys an editor left unhandled come here too; the editor's filter has seen them.
    if (OnKeyDown && !editor_) {
        const int vk = VirtualKey(e->key());
        OnKeyDown(vk, e->modifiers());
        if (vk == VK_RETURN || vk == VK_TAB) {
            e->accept();
            return;
        }
    }
    QTableWidget::keyPressEvent(e);
}

void TStringGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    const bool ours = editor && editor == editor_;
    const QPersistentModelIndex ending = editIndex_;
    if (ours) {
        editor_ = nullptr;
        editIndex_ = QPersistentModelIndex();
    }
    QTableWidget::closeEditor(editor, hint);
    if (!ours) return;
    endingIndex_ = ending;
    if (OnEditingDone) OnEditingDone();
    endingIndex_ = QPersistentModelIndex();
}

QTableWidgetItem* TStringGrid::Item(int col, int row)
{
    if (col < 0 || col >= columnCount() || row < 0 || row >= RowCount()) return nullptr;
    if (row == 0) return horizontalHeaderItem(col);
    QTableWidgetItem* it = item(row - 1, col);
    if (!it) {
        it = new QTableWidgetItem();
        if (readOnly_[size_t(col)]) it->setFlags(it->flags() & ~Qt::ItemIsEditable);
        it->setTextAlignment(align_[size_t(col)]);
        setItem(row - 1, col, it);
    }
    return it;
}

QString TStringGrid::Cells(int col, int row) const
{
    if (col < 0 || col >= columnCount() || row < 0 || row >= RowCount()) return {};
    const QTableWidgetItem* it = row == 0 ? horizontalHeaderItem(col) : item(row - 1, col);
    return it ? it->text() : QString();
}

void TStringGrid::SetCells(int col, int row, const QString& text)
{
    if (QTableWidgetItem* it = Item(col, row)) it->setText(text);
}

void TStringGrid::SetColumnReadOnly(int col, bool ro)
{
    readOnly_.at(size_t(col)) = ro;
    for (int r = 0; r < rowCount(); ++r)
        if (QTableWidgetItem* it = item(r, col))
            it->setFlags(ro ? it->flags() & ~Qt::ItemIsEditable : it->flags() | Qt::ItemIsEditable);
}

void TStringGrid::SetColumnAlignment(int col, Qt::Alignment a)
{
    align_.at(size_t(col)) = a;
    for (int r = 0; r < rowCount(); ++r)
        if (QTableWidgetItem* it = item(r, col)) it->setTextAlignment(a);
}

// ---- TMaskEdit ----

TMaskEdit::TMaskEdit(QWidget* parent) : QLineEdit(parent)
{
    setInputMask(QStringLiteral("99/99/9999 99:99;_"));
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

QString TMaskEdit::Text() const
{
    QString t = displayText();
    t.replace(QLatin1Char('_'), QLatin1Char(' '));
    return t;
}

namespace {
bool g_returningFocus = false;
}

void TMaskEdit::SetFocusBack()
{
    g_returningFocus = true;
    setFocus(Qt::OtherFocusReason);
    g_returningFocus = false;
}

void TMaskEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    const Qt::FocusReason why = e->reason();
    if (g_returningFocus || why == Qt::ActiveWindowFocusReason || why == Qt::PopupFocusReason) return;
    if (OnExit) OnExit(this);
}

// ---- TImageView ----

TImageView::TImageView(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Chart image"));
    HookCanvas();
}

void TImageView::HookCanvas()
{
    picture_.GetCanvas().OnDirty = [this](const QRect& r) {
        if (Stretch) {
            update();
            return;
        }
        const QRect v = ToView(r);
        if (zoomStep_ < 0) staleReduced_ += v;
        update(v);
    };
}

QSize TImageView::ViewSize() const
{
    const QSize img = picture_.Image().size();
    if (zoomStep_ >= 0) return {img.width() << zoomStep_, img.height() << zoomStep_};
    return ReducedSize(img, 1 << -zoomStep_);
}

void TImageView::Refit()
{
    if (zoomStep_ < 0) {
        const QSize size = ViewSize();
        if (reduced_.size() != size) reduced_ = QImage(size, QImage::Format_RGB32);
        staleReduced_ = QRegion(QRect(QPoint(0, 0), size));
    } else {
        reduced_ = QImage();
        staleReduced_ = QRegion();
    }
    if (Stretch) {
        resize(picture_.Width(), picture_.Height());
    } else {
        resize(ViewSize());
    }
    update();
}

void TImageView::SetMark(std::optional<QPoint> p)
{
    if (mark_) update(MarkRect());
    mark_ = p;
    if (mark_) update(MarkRect());
}

QRect TImageView::MarkRect() const
{
    if (!mark_) return {};
    const QRect pixel = ToView(QRect(*mark_, QSize(1, 1)));
    constexpr int kRing = 9;
    return QRect(pixel.center() - QPoint(kRing + 2, kRing + 2), QSize(2 * kRing + 5, 2 * kRing + 5));
}

void TImageView::SetPicture(const QImage& image)
{
    mark_.reset();
    picture_.Assign(image);
    HookCanvas();
    Refit();
}

void TImageView::SetPictureSize(int w, int h)
{
    picture_.SetSize(w, h);
    HookCanvas();
    Refit();
}

void TImageView::SetZoomStep(int step)
{
    step = std::clamp(step, kMinZoomStep, kMaxZoomStep);
    if (step == zoomStep_) return;
    zoomStep_ = step;
    Refit();
}

QPoint TImageView::ToView(const QPoint& p) const
{
    if (zoomStep_ >= 0) return {p.x() << zoomStep_, p.y() << zoomStep_};
    return {p.x() >> -zoomStep_, p.y() >> -zoomStep_};
}

QRect TImageView::ToView(const QRect& r) const
{
    if (r.isEmpty()) return {};
    const QPoint a = ToView(r.topLeft()), b = ToView(r.bottomRight());
    const int s = zoomStep_ > 0 ? 1 << zoomStep_ : 1;
    return QRect(a, QPoint(b.x() + s - 1, b.y() + s - 1));
}

QRect TImageView::TargetRect() const
{
    const QSize img = picture_.Image().size();
    if (!Stretch || img.isEmpty()) return QRect(QPoint(0, 0), Stretch ? img : ViewSize());
    QSize s = Proportional ? img.scaled(size(), Qt::KeepAspectRatio) : size();
    return QRect(QPoint(0, 0), s);
}

QPoint TImageView::ToRaster(const QPoint& p) const
{
    const QSize img = picture_.Image().size();
    if (!Stretch) {
        if (zoomStep_ == 0) return p;
        if (zoomStep_ > 0) return {p.x() >> zoomStep_, p.y() >> zoomStep_};
        // A screen pixel shows a block: the block's middle pixel stands for it.
        const int f = 1 << -zoomStep_;
        const auto inside = [f](int v, int size) { return std::clamp(v * f + f / 2, 0, std::max(0, size - 1)); };
        return {inside(p.x(), img.width()), inside(p.y(), img.height())};
    }
    const QRect t = TargetRect();
    if (t.isEmpty() || t.size() == img) return p;
    return QPoint(int(qint64(p.x()) * img.width() / t.width()), int(qint64(p.y()) * img.height() / t.height()));
}

QPoint TImageView::PointerPixel(const QPointF& position) const
{
    // The screen pixel the pointer is in, not the nearest corner: at a zoom a half pixel is a
    // whole raster pixel away.
    return ToRaster(QPoint(int(std::floor(position.x())), int(std::floor(position.y()))));
}

void TImageView::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    const QImage& img = picture_.Image();
    const QRect t = TargetRect();
    if (img.isNull()) {
        p.fillRect(e->rect(), palette().window());
        return;
    }
    const QRect r = e->rect().intersected(t);
    if (Stretch && t.size() != img.size()) {
        p.drawImage(t, img);
    } else if (Stretch || zoomStep_ == 0) {
        p.drawImage(r.topLeft(), img, r);
    } else if (zoomStep_ > 0) {
        // Sharp squares: each raster pixel drawn whole, the painter clipping to the exposed part.
        const int k = zoomStep_;
        const QRect src = QRect(QPoint(r.left() >> k, r.top() >> k), QPoint(r.right() >> k, r.bottom() >> k))
                              .intersected(img.rect());
        if (!src.isEmpty())
            p.drawImage(QRect(src.x() << k, src.y() << k, src.width() << k, src.height() << k), img, src);
    } else {
        for (const QRect& stale : staleReduced_.intersected(r)) AreaAverage(img, 1 << -zoomStep_, reduced_, stale);
        staleReduced_ -= r;
        p.drawImage(r.topLeft(), reduced_, r);
    }
    const QRegion outside = QRegion(e->rect()) - QRegion(t);
    for (const QRect& o : outside) p.fillRect(o, palette().window());
    if (mark_ && !Stretch) {
        const QRect ring = MarkRect().adjusted(2, 2, -3, -3);
        p.setPen(QPen(QColor(255, 0, 160), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(ring);
    }
}

void TImageView::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return;
    pressed_ = true;
    const QPoint r = PointerPixel(e->position());
    if (OnMouseDown) OnMouseDown(r.x(), r.y(), e->modifiers());
}

void TImageView::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    if (rect().contains(e->position().toPoint()) && OnClick) OnClick();
}

void TImageView::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint r = PointerPixel(e->position());
    if (OnMouseMove) OnMouseMove(r.x(), r.y());
}

void TImageView::enterEvent(QEnterEvent*)
{
    if (OnMouseEnter) OnMouseEnter();
}

void TImageView::leaveEvent(QEvent*)
{
    if (OnMouseLeave) OnMouseLeave();
}

// ---- TGrowLayout ----

TGrowLayout::TGrowLayout(QWidget* client, QSize design, QWidget* grower, int growerMinHeight)
    : QObject(client), client_(client), grower_(grower), design_(design), growerDesign_(grower->geometry())
{
    const int lowerEdge = growerDesign_.y() + growerDesign_.height();
    for (QObject* o : client->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && w != grower && w->y() >= lowerEdge) below_.emplace_back(w, w->pos());
    }
    const int shrink = std::max(0, growerDesign_.height() - growerMinHeight);
    client->setMinimumSize(design_.width(), design_.height() - shrink);
    client->installEventFilter(this);
}

void TGrowLayout::Apply()
{
    const QSize min = client_->minimumSize();
    const int dw = std::max(client_->width(), min.width()) - design_.width();
    const int dh = std::max(client_->height(), min.height()) - design_.height();
    grower_->setGeometry(growerDesign_.adjusted(0, 0, std::max(0, dw), dh));
    for (const auto& [w, pos] : below_)
        if (w) w->move(pos.x(), pos.y() + dh);
}

bool TGrowLayout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == client_ && event->type() == QEvent::Resize) Apply();
    return QObject::eventFilter(watched, event);
}

// ---- scroll keys ----

namespace {

class ScrollKeys : public QObject {
public:
    explicit ScrollKeys(QAbstractScrollArea* area) : QObject(area), area_(area) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Wheel && watched == area_->viewport())
            return ShiftWheel(static_cast<QWheelEvent*>(event));
        if (event->type() == QEvent::KeyPress && watched == area_) return Key(static_cast<QKeyEvent*>(event));
        return false;
    }

private:
    bool ShiftWheel(QWheelEvent* e)
    {
        if (!(e->modifiers() & Qt::ShiftModifier)) return false;
        QScrollBar* h = area_->horizontalScrollBar();
        // Some platforms already turn a shifted wheel sideways; take whichever axis moved.
        const QPoint pixels = e->pixelDelta();
        const QPoint angle = e->angleDelta();
        double move = 0;
        if (!pixels.isNull()) {
            move = pixels.y() != 0 ? pixels.y() : pixels.x();
        } else {
            const int degrees = angle.y() != 0 ? angle.y() : angle.x();
            move = degrees / 120.0 * QApplication::wheelScrollLines() * h->singleStep();
        }
        // Fine-grained wheels send fractions of a notch: keep what a step did not use.
        remainder_ += move;
        const int whole = int(remainder_);
        remainder_ -= whole;
        h->setValue(h->value() - whole);
        e->accept();
        return true;
    }

    bool Key(QKeyEvent* e)
    {
        if (e->modifiers() & ~Qt::KeypadModifier) return false;
        QScrollBar* h = area_->horizontalScrollBar();
        QScrollBar* v = area_->verticalScrollBar();
        const QSize page = area_->viewport()->size();
        switch (e->key()) {
        case Qt::Key_Left: h->setValue(h->value() - h->singleStep()); break;
        case Qt::Key_Right: h->setValue(h->value() + h->singleStep()); break;
        case Qt::Key_Up: v->setValue(v->value() - v->singleStep()); break;
        case Qt::Key_Down: v->setValue(v->value() + v->singleStep()); break;
        case Qt::Key_PageUp: v->setValue(v->value() - page.height()); break;
        case Qt::Key_PageDown: v->setValue(v->value() + page.height()); break;
        case Qt::Key_Home: h->setValue(h->minimum()); break;
        case Qt::Key_End: h->setValue(h->maximum()); break;
        default: return false;
        }
        e->accept();
        return true;
    }

    QAbstractScrollArea* area_;
    double remainder_ = 0;
};

} // namespace

void AddScrollKeys(QAbstractScrollArea* area)
{
    auto* keys = new ScrollKeys(area);
    area->installEventFilter(keys);
    area->viewport()->installEventFilter(keys);
    // A click on the image focuses the area, so the keys reach it.
    area->setFocusPolicy(Qt::StrongFocus);
}

namespace {

class EventWatch : public QObject {
public:
    EventWatch(QObject* object, QEvent::Type type, std::function<void()> action)
        : QObject(object), type_(type), action_(std::move(action))
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == type_ && action_) action_();
        return false;
    }

private:
    QEvent::Type type_;
    std::function<void()> action_;
};

} // namespace

void WatchEvent(QObject* object, QEvent::Type type, std::function<void()> action)
{
    object->installEventFilter(new EventWatch(object, type, std::move(action)));
}

namespace {

class WheelZoom : public QObject {
public:
    WheelZoom(QObject* parent, std::function<void(int, QPoint)> zoom) : QObject(parent), zoom_(std::move(zoom)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel) return false;
        auto* e = static_cast<QWheelEvent*>(event);
        if (!(e->modifiers() & Qt::ControlModifier)) return false;
        // Fine-grained wheels send parts of a notch: a step is taken once a whole notch is in.
        eighths_ += e->angleDelta().y();
        const int steps = eighths_ / 120;
        eighths_ -= steps * 120;
        if (steps != 0 && zoom_) zoom_(steps, e->position().toPoint());
        e->accept();
        return true;
    }

private:
    std::function<void(int, QPoint)> zoom_;
    int eighths_ = 0;
};

} // namespace

void InstallWheelZoom(QAbstractScrollArea* area, std::function<void(int steps, QPoint at)> zoom)
{
    area->viewport()->installEventFilter(new WheelZoom(area, std::move(zoom)));
}
