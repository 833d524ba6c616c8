#include "platform/Widgets.h"

#include <QAccessible>
#include <QButtonGroup>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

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

TStringGrid::TStringGrid(int colCount, int rowCount, QWidget* parent)
    : QTableWidget(std::max(0, rowCount - 1), colCount, parent),
      readOnly_(size_t(colCount), false), align_(size_t(colCount), Qt::AlignLeft | Qt::AlignVCenter)
{
    verticalHeader()->hide();
    for (int c = 0; c < colCount; ++c) setHorizontalHeaderItem(c, new QTableWidgetItem());
    setSelectionMode(QAbstractItemView::SingleSelection);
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

void TMaskEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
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
        if (!Stretch) {
            update(r);
        } else {
            update();
        }
    };
}

void TImageView::SetPicture(const QImage& image)
{
    picture_.Assign(image);
    HookCanvas();
    resize(picture_.Width(), picture_.Height());
    update();
}

void TImageView::SetPictureSize(int w, int h)
{
    picture_.SetSize(w, h);
    HookCanvas();
    resize(w, h);
    update();
}

QRect TImageView::TargetRect() const
{
    const QSize img = picture_.Image().size();
    if (!Stretch || img.isEmpty()) return QRect(QPoint(0, 0), img);
    QSize s = Proportional ? img.scaled(size(), Qt::KeepAspectRatio) : size();
    return QRect(QPoint(0, 0), s);
}

QPoint TImageView::ToRaster(const QPoint& p) const
{
    const QRect t = TargetRect();
    const QSize img = picture_.Image().size();
    if (!Stretch || t.isEmpty() || t.size() == img) return p;
    return QPoint(int(qint64(p.x()) * img.width() / t.width()), int(qint64(p.y()) * img.height() / t.height()));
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
    if (t.size() == img.size()) {
        const QRect r = e->rect().intersected(t);
        p.drawImage(r.topLeft(), img, r);
    } else {
        p.drawImage(t, img);
    }
    const QRegion outside = QRegion(e->rect()) - QRegion(t);
    for (const QRect& r : outside) p.fillRect(r, palette().window());
}

void TImageView::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return;
    pressed_ = true;
    const QPoint r = ToRaster(e->position().toPoint());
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
    const QPoint r = ToRaster(e->position().toPoint());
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
