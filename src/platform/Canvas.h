#pragma once
// A drawing surface over a QImage with the state the chart code expects to carry
// between figures: pen (colour, width, copy or XOR), brush (colour, solid or clear),
// font and the current position. All drawing is aliased so XOR figures undo exactly.
#include "platform/TColor.h"
#include "platform/Types.h"

#include <QFont>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

enum class TPenMode { pmCopy, pmXor };
enum class TBrushStyle { bsSolid, bsClear };

struct TPen {
    TColor Color = clBlack;
    int Width = 1;
    TPenMode Mode = TPenMode::pmCopy;
};

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = TBrushStyle::bsSolid;
};

class QPainter;

class Canvas {
public:
    /// The canvas draws into `image` (kept in Format_RGB32), which it does not own.
    explicit Canvas(QImage* image = nullptr) : image_(image) {}
    void SetImage(QImage* image) { image_ = image; }
    QImage* Image() const { return image_; }

    TPen Pen;
    TBrush Brush;
    QFont Font;
    TColor FontColor = clBlack;

    /// Called with every rectangle a drawing operation may have changed.
    std::function<void(const QRect&)> OnDirty;
    /// When not null, drawing changes no pixel outside it, and a figure wholly outside is not
    /// drawn at all: part of the display drawn again gets the pixels the whole drawing gives there.
    QRect ClipRect;

    void MoveTo(int x, int y);
    /// Draws from the current position to (x, y), leaving out (x, y) itself,
    /// so consecutive XOR segments do not cancel at their corners.
    void LineTo(int x, int y);
    TPoint PenPos() const { return TPoint{penX_, penY_}; }

    /// Outline with the pen, inside filled with the brush; covers left..right-1, top..bottom-1.
    void Rectangle(int x1, int y1, int x2, int y2);
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    void FillRect(const TRect& r);
    /// The ellipse inscribed in the bounding box, outline and fill as Rectangle.
    void Ellipse(int x1, int y1, int x2, int y2);
    /// Arc of the ellipse inscribed in the box, counter-clockwise from the ray
    /// through (sx, sy) to the ray through (ex, ey), both from the box centre.
    void Arc(int x1, int y1, int x2, int y2, int sx, int sy, int ex, int ey);

    /// One arc of a batch: bounding box and radial start and end points, as Arc takes them.
    struct ArcSpec {
        int X1, Y1, X2, Y2, SX, SY, EX, EY;
    };
    /// Draws many arcs with the current pen, row by row across all of them: the same pixels as
    /// one Arc call each, without walking the raster once per arc.
    void Arcs(const std::vector<ArcSpec>& arcs);

    /// Text with its top-left corner at (x, y), on the brush colour unless the brush is clear.
    void TextOut(int x, int y, const QString& text);
    QSize TextExtent(const QString& text) const;

    /// The colour at (x, y); 0 (black) outside the raster.
    TColor Pixels(int x, int y) const
    {
        if (!image_ || x < 0 || y < 0 || x >= image_->width() || y >= image_->height()) return 0;
        return QRgbToColor(reinterpret_cast<const QRgb*>(image_->constScanLine(y))[x]);
    }
    void SetPixel(int x, int y, TColor c);

    /// Copies `src` of `source` onto `dest` of this canvas (same size: plain copy).
    void CopyRect(const TRect& dest, const Canvas& source, const TRect& src);

    int Width() const { return image_ ? image_->width() : 0; }
    int Height() const { return image_ ? image_->height() : 0; }

private:
    /// A figure covering `r` would change nothing inside the clip.
    bool ClippedAway(const QRect& r) const { return !ClipRect.isNull() && !ClipRect.intersects(r); }
    void ClipPainter(QPainter& p) const;
    /// False without a raster; otherwise gives the raster memory of its own first.
    bool Writable();
    void Dirty(const QRect& r);
    void Plot(int x, int y, QRgb rgb, bool xorMode);

    QImage* image_;
    int penX_ = 0, penY_ = 0;
};

/// A raster that owns its image and draws through its own canvas.
class TBitmap {
public:
    TBitmap() { canvas_.SetImage(&image_); }
    TBitmap(const TBitmap& o) : image_(o.image_), canvas_(o.canvas_) { canvas_.SetImage(&image_); }
    TBitmap& operator=(const TBitmap& o)
    {
        if (this != &o) {
            image_ = o.image_;
            canvas_ = o.canvas_;
            canvas_.SetImage(&image_);
        }
        return *this;
    }

    /// Resizes to w x h (contents undefined where new); 0 x 0 releases the raster.
    void SetSize(int w, int h);
    /// Shares `image` (converted to RGB32 when it is not) until either side is drawn on.
    void Assign(const QImage& image);
    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }
    bool Empty() const { return image_.isNull(); }
    bool operator==(const TBitmap& o) const { return image_ == o.image_; }

    Canvas& GetCanvas() { return canvas_; }
    const Canvas& GetCanvas() const { return canvas_; }
    QImage& Image() { return image_; }
    const QImage& Image() const { return image_; }

private:
    QImage image_;
    Canvas canvas_;
};
