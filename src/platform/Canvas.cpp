#include "platform/Canvas.h"

#include "platform/FastRaster.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <climits>
#include <memory>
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

void Canvas::ClipPainter(QPainter& p) const
{
    if (!ClipRect.isNull()) p.setClipRect(ClipRect);
}

void Canvas::Dirty(const QRect& r)
{
    if (!OnDirty || !image_) return;
    QRect clipped = r.intersected(image_->rect());
    if (!clipped.isEmpty()) OnDirty(clipped);
}

bool Canvas::Writable()
{
    if (!image_ || image_->isNull()) return false;
    // A display still sharing the loaded raster would be copied by Qt on this first write, into
    // memory that takes a page fault every 4 KB: take the copy on fast memory instead.
    if (!image_->isDetached() && image_->format() == QImage::Format_RGB32) {
        QImage own = FastRasterCopy(*image_);
        if (!own.isNull()) *image_ = std::move(own);
    }
    return true;
}

void Canvas::Plot(int x, int y, QRgb rgb, bool xorMode)
{
    if (x < 0 || y < 0 || x >= image_->width() || y >= image_->height()) return;
    if (!ClipRect.isNull() && !ClipRect.contains(x, y)) return;
    QRgb* line = reinterpret_cast<QRgb*>(image_->scanLine(y));
    line[x] = xorMode ? ((line[x] ^ rgb) | 0xFF000000u) : rgb;
}

void Canvas::SetPixel(int x, int y, TColor c)
{
    if (!image_ || x < 0 || y < 0 || x >= image_->width() || y >= image_->height()) return;
    if (!ClipRect.isNull() && !ClipRect.contains(x, y)) return;
    if (!Writable()) return;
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
    if (ClippedAway(QRect(QPoint(std::min(x0, x) - width, std::min(y0, y) - width),
                          QPoint(std::max(x0, x) + width, std::max(y0, y) + width))))
        return;
    Writable();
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
        ClipPainter(p);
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
    if (ClippedAway(QRect(x1, y1, x2 - x1, y2 - y1))) return;
    Writable();
    {
        QPainter p(image_);
        Prepare(p, Pen, Brush, false);
        ClipPainter(p);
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
    if (r.Width() <= 0 || r.Height() <= 0 || ClippedAway(r.ToQRect()) || !Writable()) return;
    {
        QPainter p(image_);
        ClipPainter(p);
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
    const int pen = std::max(1, Pen.Width);
    if (ClippedAway(QRect(x1 - pen, y1 - pen, x2 - x1 + 2 * pen, y2 - y1 + 2 * pen))) return;
    Writable();
    {
        QPainter p(image_);
        Prepare(p, Pen, Brush);
        ClipPainter(p);
        p.drawEllipse(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
    }
    const int m = std::max(1, Pen.Width);
    Dirty(QRect(x1 - m, y1 - m, x2 - x1 + 2 * m, y2 - y1 + 2 * m));
}

namespace {

// The pixels of one arc shape as spans per row, relative to its box's top-left corner.
// Arcs that differ only by a translation share one shape.
struct ArcShape {
    int Top = 0; // first row, relative to the box top
    std::vector<std::vector<std::pair<int, int>>> Rows; // inclusive x spans
    QRect Bounds; // relative to the box top-left
};

struct ArcKey {
    int W, H, SX, SY, EX, EY, Pen;
    bool operator==(const ArcKey&) const = default;
};

void AddSpan(std::vector<std::pair<int, int>>& row, int a, int b)
{
    if (a > b) std::swap(a, b);
    row.emplace_back(a, b);
}

void MergeSpans(std::vector<std::pair<int, int>>& row)
{
    std::sort(row.begin(), row.end());
    size_t out = 0;
    for (size_t i = 0; i < row.size(); ++i) {
        if (out > 0 && row[i].first <= row[out - 1].second + 1)
            row[out - 1].second = std::max(row[out - 1].second, row[i].second);
        else
            row[out++] = row[i];
    }
    row.resize(out);
}

// Rasterises the outline of the ellipse inscribed in a w x h box (right and bottom exclusive)
// one pixel thick, keeps the part counter-clockwise from the start ray to the end ray, then
// widens it to the pen: a square of `pen` pixels around every kept pixel.
ArcShape BuildArcShape(const ArcKey& k)
{
    const double cx = (k.W - 1) / 2.0, cy = (k.H - 1) / 2.0;
    const double rx = cx, ry = cy;
    const double a0 = std::atan2(-(k.SY - cy), k.SX - cx);
    const double a1 = std::atan2(-(k.EY - cy), k.EX - cx);
    double span = a1 - a0;
    while (span <= 0) span += 2 * M_PI;
    auto kept = [&](int px, int py) {
        double a = std::atan2(-(py - cy), px - cx) - a0;
        while (a < 0) a += 2 * M_PI;
        while (a >= 2 * M_PI) a -= 2 * M_PI;
        return a <= span + 1e-12;
    };
    auto halfWidth = [&](double y) {
        if (ry <= 0) return rx;
        const double u = (y - cy) / ry;
        return u * u >= 1 ? 0.0 : rx * std::sqrt(1 - u * u);
    };

    std::vector<std::vector<std::pair<int, int>>> thin(size_t(k.H));
    for (int y = 0; y < k.H; ++y) {
        // The band of this pixel row, clipped to the ellipse's height.
        const double lo = std::max(y - 0.5, cy - ry), hi = std::min(y + 0.5, cy + ry);
        if (lo > hi) continue;
        const double nearCentre = std::clamp(cy, lo, hi);
        const double far = std::fabs(lo - cy) > std::fabs(hi - cy) ? lo : hi;
        const double dMax = halfWidth(nearCentre), dMin = halfWidth(far);
        const int l0 = int(std::llrint(cx - dMax)), l1 = int(std::llrint(cx - dMin));
        const int r0 = int(std::llrint(cx + dMin)), r1 = int(std::llrint(cx + dMax));
        auto keep = [&](int a, int b) {
            int runStart = INT_MIN;
            for (int x = a; x <= b + 1; ++x) {
                const bool in = x <= b && kept(x, y);
                if (in && runStart == INT_MIN) runStart = x;
                if (!in && runStart != INT_MIN) {
                    AddSpan(thin[size_t(y)], runStart, x - 1);
                    runStart = INT_MIN;
                }
            }
        };
        if (l1 >= r0 - 1) {
            keep(l0, r1);
        } else {
            keep(l0, l1);
            keep(r0, r1);
        }
    }

    const int pen = std::max(1, k.Pen);
    const int before = (pen - 1) / 2, after = pen - 1 - before;
    ArcShape shape;
    shape.Top = -before;
    shape.Rows.resize(size_t(k.H + pen - 1));
    for (int y = 0; y < k.H; ++y)
        for (const auto& [a, b] : thin[size_t(y)])
            for (int oy = -before; oy <= after; ++oy)
                shape.Rows[size_t(y + oy - shape.Top)].emplace_back(a - before, b + after);
    int minX = INT_MAX, maxX = INT_MIN, minY = INT_MAX, maxY = INT_MIN;
    for (size_t r = 0; r < shape.Rows.size(); ++r) {
        auto& row = shape.Rows[r];
        if (row.empty()) continue;
        MergeSpans(row);
        minX = std::min(minX, row.front().first);
        maxX = std::max(maxX, row.back().second);
        minY = std::min(minY, int(r) + shape.Top);
        maxY = std::max(maxY, int(r) + shape.Top);
    }
    if (minX <= maxX) shape.Bounds = QRect(QPoint(minX, minY), QPoint(maxX, maxY));
    return shape;
}

// Shapes are kept while they are reused: the time lines of one chart are a handful of shapes.
std::shared_ptr<const ArcShape> CachedArcShape(const ArcKey& key)
{
    static std::vector<std::pair<ArcKey, std::shared_ptr<const ArcShape>>> cache;
    for (auto& [k, shape] : cache)
        if (k == key) return shape;
    if (cache.size() >= 32) cache.erase(cache.begin());
    cache.emplace_back(key, std::make_shared<const ArcShape>(BuildArcShape(key)));
    return cache.back().second;
}

} // namespace

void Canvas::Arc(int x1, int y1, int x2, int y2, int sx, int sy, int ex, int ey)
{
    Arcs({ArcSpec{x1, y1, x2, y2, sx, sy, ex, ey}});
}

void Canvas::Arcs(const std::vector<ArcSpec>& arcs)
{
    if (!image_ || image_->isNull() || arcs.empty()) return;
    struct Placed {
        const ArcShape* Shape;
        int X, Y; // box top-left
    };
    std::vector<Placed> placed;
    placed.reserve(arcs.size());
    // This call's shapes, held until it is done: the shared cache may let go of them when one
    // call brings more shapes than it keeps.
    std::vector<std::pair<ArcKey, std::shared_ptr<const ArcShape>>> shapes;
    QRect bounds;
    for (ArcSpec a : arcs) {
        if (a.X2 < a.X1) std::swap(a.X1, a.X2);
        if (a.Y2 < a.Y1) std::swap(a.Y1, a.Y2);
        if (a.X2 - a.X1 < 1 || a.Y2 - a.Y1 < 1) continue;
        const ArcKey key{a.X2 - a.X1, a.Y2 - a.Y1, a.SX - a.X1, a.SY - a.Y1, a.EX - a.X1, a.EY - a.Y1, Pen.Width};
        auto held = std::find_if(shapes.begin(), shapes.end(), [&key](const auto& e) { return e.first == key; });
        if (held == shapes.end()) held = shapes.insert(shapes.end(), {key, CachedArcShape(key)});
        const ArcShape& shape = *held->second;
        if (shape.Bounds.isEmpty()) continue;
        placed.push_back({&shape, a.X1, a.Y1});
        bounds |= shape.Bounds.translated(a.X1, a.Y1);
    }
    const QRect clip = bounds.intersected(ClipRect.isNull() ? image_->rect() : image_->rect().intersected(ClipRect));
    if (clip.isEmpty()) return;
    Writable();
    const bool xorMode = Pen.Mode == TPenMode::pmXor;
    const QRgb rgb = ColorToQRgb(Pen.Color) & (xorMode ? 0x00FFFFFFu : 0xFFFFFFFFu);
    const int left = clip.left(), right = clip.right();
    // Row by row over every arc: each raster row is visited once, not once per arc.
    for (int y = clip.top(); y <= clip.bottom(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image_->scanLine(y));
        for (const Placed& p : placed) {
            const int r = y - p.Y - p.Shape->Top;
            if (r < 0 || r >= int(p.Shape->Rows.size())) continue;
            for (const auto& [a, b] : p.Shape->Rows[size_t(r)]) {
                const int from = std::max(left, p.X + a), to = std::min(right, p.X + b);
                if (xorMode)
                    for (int x = from; x <= to; ++x) line[x] = (line[x] ^ rgb) | 0xFF000000u;
                else
                    for (int x = from; x <= to; ++x) line[x] = rgb;
            }
        }
    }
    Dirty(clip);
}

void Canvas::TextOut(int x, int y, const QString& text)
{
    if (text.isEmpty()) return;
    const QFontMetrics fm(Font);
    const QRect r(x, y, fm.horizontalAdvance(text), fm.height());
    if (ClippedAway(r)) {
        penX_ = x + r.width();
        penY_ = y;
        return;
    }
    if (!Writable()) return;
    {
        QPainter p(image_);
        ClipPainter(p);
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
    Writable();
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
