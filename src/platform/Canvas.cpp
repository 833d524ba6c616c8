#include "platform/Canvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Aliased painter set up from the canvas state; XOR maps to the raster op that undoes itself.
void Prepare(QPainter& p, const TPen& pen, const TBrush& brush, bool usePen = true)
{
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    if (pen.Mode == TPenMode::pmXor) p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    if (usePen) {
        QPen qp(ColorToQColor(pen.Color));
        qp.setWidth(std::max(1, pen.Width));
        qp.setCapStyle(Qt::SquareCap);
        qp.setJoinStyle(Qt::MiterJoin);
        p.setPen(qp);
    } else {
        p.setPen(Qt::NoPen);
    }
    if (brush.Style == TBrushStyle::bsSolid)
        p.setBrush(ColorToQColor(brush.Color));
    else
        p.setBrush(Qt::NoBrush);
}

} // namespace

void Canvas::Dirty(const QRect& r)
{
    if (!OnDirty || !image_) return;
    QRect clipped = r.intersected(image_->rect());
    if (!clipped.isEmpty()) OnDirty(clipped);
}

void Canvas::Plot(int x, int y, QRgb rgb, bool xorMode)
{
    if (x < 0 || y < 0 || x >= image_->width() || y >= image_->height()) return;
    QRgb* line = reinterpret_cast<QRgb*>(image_->scanLine(y));
    line[x] = xorMode ? ((line[x] ^ rgb) | 0xFF000000u) : rgb;
}

void Canvas::SetPixel(int x, int y, TColor c)
{
    if (!image_ || x < 0 || y < 0 || x >= image_->width() || y >= image_->height()) return;
    reinterpret_cast<QRgb*>(image_->scanLine(y))[x] = ColorToQRgb(c);
    Dirty(QRect(x, y, 1, 1));
}

void Canvas::MoveTo(int x, int y)
{
    penX_ = x;
    penY_ = y;
}

void Canvas::LineTo(int x, int y)
{
    const int x0 = penX_, y0 = penY_;
    penX_ = x;
    penY_ = y;
    if (!image_ || image_->isNull()) return;
    if (x0 == x && y0 == y) return;
    const bool xorMode = Pen.Mode == TPenMode::pmXor;
    const int width = std::max(1, Pen.Width);
    if (width == 1) {
        // Bresenham, end point left out: exactly the pixels a thin pen covers.
        const QRgb rgb = ColorToQRgb(Pen.Color) & (xorMode ? 0x00FFFFFFu : 0xFFFFFFFFu);
        int dx = std::abs(x - x0), sx = x0 < x ? 1 : -1;
        int dy = -std::abs(y - y0), sy = y0 < y ? 1 : -1;
        int err = dx + dy, cx = x0, cy = y0;
        while (!(cx == x && cy == y)) {
            Plot(cx, cy, rgb, xorMode);
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                cx += sx;
            }
            if (e2 <= dx) {
                err += dx;
                cy += sy;
            }
        }
        Dirty(QRect(QPoint(std::min(x0, x), std::min(y0, y)), QPoint(std::max(x0, x), std::max(y0, y))));
        return;
    }
    {
        QPainter p(image_);
        Prepare(p, Pen, Brush);
        p.drawLine(x0, y0, x, y);
    }
    const int m = width;
    Dirty(QRect(QPoint(std::min(x0, x) - m, std::min(y0, y) - m), QPoint(std::max(x0, x) + m, std::max(y0, y) + m)));
}

void Canvas::Rectangle(int x1, int y1, int x2, int y2)
{
    if (!image_ || image_->isNull()) return;
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    if (x2 - x1 < 1 || y2 - y1 < 1) return;
    {
        QPainter p(image_);
        Prepare(p, Pen, Brush, false);
        const QRect r(x1, y1, x2 - x1, y2 - y1);
        const int w = std::max(1, Pen.Width);
        // Fill the inside, then the pen's frame lies inside the box, as on the chart toolkit.
        if (Brush.Style == TBrushStyle::bsSolid) p.fillRect(r.adjusted(w, w, -w, -w), ColorToQColor(Brush.Color));
        const QColor pc = ColorToQColor(Pen.Color);
        const int top = std::min(w, r.height()), side = std::min(w, r.width());
        p.fillRect(QRect(r.left(), r.top(), r.width(), top), pc);
        if (r.height() > top) p.fillRect(QRect(r.left(), r.bottom() - top + 1, r.width(), top), pc);
        const int innerH = r.height() - 2 * top;
        if (innerH > 0) {
            p.fillRect(QRect(r.left(), r.top() + top, side, innerH), pc);
            if (r.width() > side) p.fillRect(QRect(r.right() - side + 1, r.top() + top, side, innerH), pc);
        }
    }
    Dirty(QRect(x1, y1, x2 - x1, y2 - y1));
}

void Canvas::FillRect(const TRect& r)
{
    if (!image_ || image_->isNull() || r.Width() <= 0 || r.Height() <= 0) return;
    {
        QPainter p(image_);
        p.fillRect(r.ToQRect(), ColorToQColor(Brush.Color));
    }
    Dirty(r.ToQRect());
}

void Canvas::Ellipse(int x1, int y1, int x2, int y2)
{
    if (!image_ || image_->isNull()) return;
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    if (x2 - x1 < 1 || y2 - y1 < 1) return;
    {
        QPainter p(image_);
        Prepare(p, Pen, Brush);
        p.drawEllipse(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
    }
    const int m = std::max(1, Pen.Width);
    Dirty(QRect(x1 - m, y1 - m, x2 - x1 + 2 * m, y2 - y1 + 2 * m));
}

void Canvas::Arc(int x1, int y1, int x2, int y2, int sx, int sy, int ex, int ey)
{
    if (!image_ || image_->isNull()) return;
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    if (x2 - x1 < 1 || y2 - y1 < 1) return;
    const QRectF box(x1, y1, x2 - x1 - 1, y2 - y1 - 1);
    const QPointF c = box.center();
    // Angles of the radial points, counter-clockwise with Y growing downward.
    const double a0 = std::atan2(-(sy - c.y()), sx - c.x()) * 180.0 / M_PI;
    const double a1 = std::atan2(-(ey - c.y()), ex - c.x()) * 180.0 / M_PI;
    double span = a1 - a0;
    while (span <= 0) span += 360.0;
    {
        QPainter p(image_);
        TBrush none{Brush.Color, TBrushStyle::bsClear};
        Prepare(p, Pen, none);
        p.drawArc(box, static_cast<int>(std::lround(a0 * 16)), static_cast<int>(std::lround(span * 16)));
    }
    const int m = std::max(1, Pen.Width);
    Dirty(QRect(x1 - m, y1 - m, x2 - x1 + 2 * m, y2 - y1 + 2 * m));
}

void Canvas::TextOut(int x, int y, const QString& text)
{
    if (!image_ || image_->isNull() || text.isEmpty()) return;
    const QFontMetrics fm(Font);
    const QRect r(x, y, fm.horizontalAdvance(text), fm.height());
    {
        QPainter p(image_);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        p.setFont(Font);
        if (Brush.Style == TBrushStyle::bsSolid) p.fillRect(r, ColorToQColor(Brush.Color));
        p.setPen(ColorToQColor(FontColor));
        p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    }
    penX_ = x + r.width();
    penY_ = y;
    Dirty(r);
}

QSize Canvas::TextExtent(const QString& text) const
{
    const QFontMetrics fm(Font);
    return QSize(fm.horizontalAdvance(text), fm.height());
}

void Canvas::CopyRect(const TRect& dest, const Canvas& source, const TRect& src)
{
    if (!image_ || !source.image_ || image_->isNull() || source.image_->isNull()) return;
    if (dest.Width() <= 0 || dest.Height() <= 0 || src.Width() <= 0 || src.Height() <= 0) return;
    if (dest.Width() == src.Width() && dest.Height() == src.Height()) {
        // Plain row copy; parts outside either raster are left alone.
        QRect s = src.ToQRect();
        QRect d = dest.ToQRect();
        const QPoint shift = d.topLeft() - s.topLeft();
        s = s.intersected(source.image_->rect());
        s = s.intersected(image_->rect().translated(-shift));
        if (s.isEmpty()) return;
        d = s.translated(shift);
        const bool same = source.image_ == image_;
        if (same) {
            QImage tmp = image_->copy(s);
            for (int row = 0; row < s.height(); ++row)
                std::memcpy(image_->scanLine(d.top() + row) + 4 * d.left(), tmp.constScanLine(row), 4 * size_t(s.width()));
        } else {
            for (int row = 0; row < s.height(); ++row)
                std::memcpy(image_->scanLine(d.top() + row) + 4 * d.left(),
                            source.image_->constScanLine(s.top() + row) + 4 * s.left(), 4 * size_t(s.width()));
        }
        Dirty(d);
        return;
    }
    {
        QPainter p(image_);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(dest.ToQRect(), *source.image_, src.ToQRect());
    }
    Dirty(dest.ToQRect());
}

void TBitmap::SetSize(int w, int h)
{
    if (w <= 0 || h <= 0) {
        image_ = QImage();
    } else if (w != image_.width() || h != image_.height()) {
        image_ = QImage(w, h, QImage::Format_RGB32);
        image_.fill(Qt::white);
    }
    canvas_.SetImage(&image_);
}

void TBitmap::Assign(const QImage& image)
{
    image_ = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    canvas_.SetImage(&image_);
}
