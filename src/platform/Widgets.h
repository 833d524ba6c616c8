#pragma once
// The controls the window's handlers talk to, with the properties they read and set.
#include "platform/Canvas.h"

#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableWidget>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QAbstractScrollArea;
class QRadioButton;
class QButtonGroup;

/// Radio buttons in a titled box. ItemIndex -1 means none is chosen.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);

    int ItemIndex() const { return index_; }
    /// Chooses an item (-1: none) without calling OnClick.
    void SetItemIndex(int index);
    int Count() const { return int(buttons_.size()); }
    QString ItemCaption(int i) const;
    void SetItemCaption(int i, const QString& caption);
    void SetItemEnabled(int i, bool enabled);
    bool ItemEnabled(int i) const;
    QRadioButton* Button(int i) const { return buttons_.at(size_t(i)); }

    /// Runs after the operator chose an item.
    std::function<void()> OnClick;

private:
    std::vector<QRadioButton*> buttons_;
    QButtonGroup* group_;
    int index_ = -1;
};

/// The classic virtual-key codes a grid's OnKeyDown reports.
enum TVirtualKey { VK_TAB = 9, VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17, VK_MENU = 18, VK_ESCAPE = 27 };

/// A grid whose row 0 is the title row (the table's header) and whose data rows are 1..RowCount-1.
class TStringGrid : public QTableWidget {
    Q_OBJECT
public:
    TStringGrid(int colCount, int rowCount, QWidget* parent = nullptr);

    int ColCount() const { return columnCount(); }
    int RowCount() const { return rowCount() + 1; }
    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString& text);
    void SetColumnReadOnly(int col, bool readOnly);
    void SetColumnAlignment(int col, Qt::Alignment align);
    /// The selected cell in grid indices (row 0 is the title row, so data rows start at 1).
    int Col() const { return currentColumn(); }
    int Row() const { return currentRow() + 1; }
    /// Moves the selection; an edit in progress ends first (committed), as leaving a cell does.
    void SetCurrent(int col, int row);

    // Editing model: every key goes first to OnKeyDown, whether the grid or a cell's editor
    // has it, as a classic virtual-key code (13 Enter, 9 Tab, 27 Esc, 17 Ctrl, 16 Shift,
    // 18 Alt; digits and letters as their upper-case character code). When OnKeyDown is set
    // the grid does no navigation of its own on Enter and Tab: in an editor both just end
    // the edit (committed), Esc ends it with the typed text dropped. OnEditingDone runs after
    // every end of an edit, however it ended (keys, a click elsewhere, the focus leaving).
    std::function<void(int key, Qt::KeyboardModifiers shift)> OnKeyDown;
    std::function<void()> OnEditingDone;
    /// The cell whose edit is ending while OnEditingDone runs (the selection may already be
    /// on the cell that was clicked); the current cell otherwise.
    int EditCol() const;
    int EditRow() const;
    /// The open cell editor, or null.
    QWidget* Editor() const { return editor_; }
    /// Ends the edit in progress, committing the typed text.
    void EndEdit();
    static int VirtualKey(int qtKey);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class TStringGridDelegate;
    QTableWidgetItem* Item(int col, int row);
    /// A key reaching the open editor; true when it has been dealt with.
    bool EditorKey(QWidget* editor, QKeyEvent* e);
    QPointer<QWidget> editor_;
    QPersistentModelIndex editIndex_;
    QPersistentModelIndex endingIndex_;
    std::vector<bool> readOnly_;
    std::vector<Qt::Alignment> align_;
};

/// A masked date-time field "##/##/#### ##:##", 16 characters; empty positions read as blanks.
class TMaskEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TMaskEdit(QWidget* parent = nullptr);
    /// The text with every empty position a blank: "  /  /       :  " when untouched.
    QString Text() const;
    void SetText(const QString& text) { setText(text); }
    int Tag = 0;

    /// Runs when the focus moves from the field to another control of the window (not when
    /// the window itself loses the focus, e.g. to a message box).
    std::function<void(TMaskEdit*)> OnExit;
    /// Puts the focus back into the field after a refused exit. The control that had just
    /// received the focus is not reported as left.
    void SetFocusBack();

protected:
    void focusOutEvent(QFocusEvent* e) override;
};

/// A raster shown 1:1 (or scaled into the control when Stretch is on), reporting pointer
/// positions in raster pixels.
class TImageView : public QWidget {
    Q_OBJECT
public:
    explicit TImageView(QWidget* parent = nullptr);

    /// The displayed raster; drawing on its canvas repaints only what changed.
    TBitmap& Picture() { return picture_; }
    Canvas& GetCanvas() { return picture_.GetCanvas(); }
    /// Replaces the picture and sizes the control to it.
    void SetPicture(const QImage& image);
    /// Sizes the control and the raster to w x h.
    void SetPictureSize(int w, int h);

    bool Stretch = false;
    bool Proportional = false;
    int Tag = 0;

    std::function<void(int x, int y, Qt::KeyboardModifiers)> OnMouseDown;
    std::function<void(int x, int y)> OnMouseMove;
    std::function<void()> OnClick;
    std::function<void()> OnMouseEnter;
    std::function<void()> OnMouseLeave;

    /// Raster pixel under a point of the control.
    QPoint ToRaster(const QPoint& p) const;

    // Zoom: each raster pixel shown as 2^ZoomStep screen pixels (a negative step shows the mean
    // of each block of pixels). The raster itself stays as it is.
    static constexpr int kMaxZoomStep = 3;
    static constexpr int kMinZoomStep = -8;
    int ZoomStep() const { return zoomStep_; }
    /// Sets the zoom (clamped to its range) and sizes the control to the zoomed raster.
    void SetZoomStep(int step);
    /// Where raster pixel `p` is drawn on the control: the top left of its square (at a negative
    /// step, of the block that holds it).
    QPoint ToView(const QPoint& p) const;
    /// The control's rectangle that shows raster rectangle `r`.
    QRect ToView(const QRect& r) const;

    /// Rings raster pixel `p` on screen, over the picture and not in it; nothing: no ring.
    /// A new picture takes the ring away.
    void SetMark(std::optional<QPoint> p);
    std::optional<QPoint> Mark() const { return mark_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    QRect TargetRect() const;
    void HookCanvas();
    QSize ViewSize() const;
    /// Sizes the control for the picture and zoom; the reduced view is made again when shown.
    void Refit();
    QPoint PointerPixel(const QPointF& position) const;

    TBitmap picture_;
    bool pressed_ = false;
    int zoomStep_ = 0;
    std::optional<QPoint> mark_;
    QRect MarkRect() const; // what the ring covers on the control
    QImage reduced_;      // the picture at a negative step: the mean of each block
    QRegion staleReduced_; // parts of reduced_ the picture has changed under since they were made
};

/// Lets a window laid out at fixed positions grow: `grower` takes every pixel the client
/// gains over its design size, and the widgets that start below `grower` keep their distance
/// to its lower edge. The client never gets smaller than its design width, nor shorter than
/// the design height less what `grower` may give up (down to `growerMinHeight`).
class TGrowLayout : public QObject {
    Q_OBJECT
public:
    /// `design` is the client's size in the fixed layout, `grower`'s geometry is read now.
    TGrowLayout(QWidget* client, QSize design, QWidget* grower, int growerMinHeight);
    /// Places everything for the client's present size.
    void Apply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* client_;
    QWidget* grower_;
    QSize design_;
    QRect growerDesign_;
    std::vector<std::pair<QPointer<QWidget>, QPoint>> below_;
};

/// Keys and wheel for an image area: with the area focused, the arrow keys step, Page Up and
/// Page Down move by a screenful and Home and End go to the left and right ends; Shift + wheel
/// scrolls sideways.
void AddScrollKeys(QAbstractScrollArea* area);

/// Ctrl + wheel over the area's viewport calls `zoom` with whole notches (up positive) and the
/// pointer's place in the viewport.
void InstallWheelZoom(QAbstractScrollArea* area, std::function<void(int steps, QPoint at)> zoom);

/// Runs `action` whenever `object` receives an event of `type` (before the object's own handling).
void WatchEvent(QObject* object, QEvent::Type type, std::function<void()> action);
