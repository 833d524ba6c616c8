#include "display/Overlays.h"

#include "calibration/ChartMapping.h"
#include "calibration/MinutesBetween.h"
#include "calibration/TimeArc.h"
#include "platform/FastRaster.h"
#include "display/ResidualArrows.h"

#include <QPainter>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Pixel coordinates far outside any raster would overflow the painter's integer maths; a
// figure that needs one is left out rather than drawn somewhere else.
constexpr double kPixelLimit = 1.0e7;

bool RoundPixel(double v, int& out)
{
    if (!std::isfinite(v) || std::fabs(v) > kPixelLimit) return false;
    out = static_cast<int>(std::llrint(v)); // halves to even
    return true;
}

void ReportAllDirty(Canvas& c)
{
    if (c.OnDirty && c.Image()) c.OnDirty(c.Image()->rect());
}

// Signed whole minutes of t after LeftTime.
std::int64_t SignedMinutes(TDateTime t, TDateTime left)
{
    const std::int64_t m = WholeMinutesBetween(t, left);
    return t < left ? -m : m;
}

// The rows whose left points are lowest and highest on the chart, whatever order they were
// typed in: ties go to the first typed for the lowest and the last typed for the highest, so
// rows typed bottom first give row 0 and row n - 1.
struct RowSpan {
    size_t Lowest = 0, Highest = 0;
};

RowSpan OuterRows(const TChartState& s, int n)
{
    RowSpan r;
    for (size_t i = 1; i < size_t(n); ++i) {
        if (s.GridLeftY[i] > s.GridLeftY[r.Lowest]) r.Lowest = i;
        if (s.GridLeftY[i] <= s.GridLeftY[r.Highest]) r.Highest = i;
    }
    return r;
}

void DrawPluvioTimeLine(Canvas& display, const TChartState& s, TDateTime t, double k, double m, RowSpan span)
{
    // The time plane reads minutes after LeftTime (the calibration solve fits it that way).
    const double minutes = 1440.0 * (t - s.LeftTime);
    int xs[2], ys[2];
    const size_t rows[2] = {span.Lowest, span.Highest};
    for (int i = 0; i < 2; ++i) {
        const double ya = s.GridLeftY[rows[i]] - k * m * s.PixelsPerMinute;
        const double xa = (minutes - (double(s.TimeCY) * ya + double(s.TimeC0))) / double(s.TimeCX);
        if (!RoundPixel(xa, xs[i]) || !RoundPixel(ya, ys[i])) return;
    }
    display.MoveTo(xs[0], ys[0]);
    display.LineTo(xs[1], ys[1]);
}

// One 4 x 4 block of a quarter turn: source rows y..y+3, columns x..x+3 (starting at `in`).
inline void TurnBlock4(const QRgb* in, size_t srcStride, QRgb* out, size_t dstStride, int x, int y, int w, int h,
                       int angle)
{
#if defined(__SSE2__)
    const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + srcStride));
    const __m128i r2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * srcStride));
    const __m128i r3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * srcStride));
    const __m128i t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpacklo_epi32(r2, r3);
    const __m128i t2 = _mm_unpackhi_epi32(r0, r1), t3 = _mm_unpackhi_epi32(r2, r3);
    // c[i]: column x + i of rows y..y+3.
    __m128i c[4] = {_mm_unpacklo_epi64(t0, t1), _mm_unpackhi_epi64(t0, t1), _mm_unpacklo_epi64(t2, t3),
                    _mm_unpackhi_epi64(t2, t3)};
    for (int i = 0; i < 4; ++i) {
        if (angle == 90) {
            // Row x + i of the turn holds the column bottom up, from column h - 4 - y on.
            const __m128i reversed = _mm_shuffle_epi32(c[i], _MM_SHUFFLE(0, 1, 2, 3));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(x + i) * dstStride + size_t(h - 4 - y)), reversed);
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(w - 1 - x - i) * dstStride + size_t(y)), c[i]);
        }
    }
#else
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const QRgb p = in[size_t(j) * srcStride + size_t(i)];
            if (angle == 90)
                out[size_t(x + i) * dstStride + size_t(h - 1 - y - j)] = p;
            else
                out[size_t(w - 1 - x - i) * dstStride + size_t(y + j)] = p;
        }
#endif
}

// Exact quarter and half turns by tiles, so both rasters stay in cache while a block moves.
QImage TurnExactly(const QImage& src, int angle)
{
    const int w = src.width(), h = src.height();
    if (angle == 0) return FastRasterCopy(src);
    const bool quarter = angle == 90 || angle == 270;
    QImage dst = NewFastRaster(quarter ? h : w, quarter ? w : h);
    if (dst.isNull()) return dst;
    const auto srcStride = size_t(src.bytesPerLine()) / 4;
    const auto dstStride = size_t(dst.bytesPerLine()) / 4;
    const auto* in = reinterpret_cast<const QRgb*>(src.constBits());
    auto* out = reinterpret_cast<QRgb*>(dst.bits());
    if (angle == 180) {
        for (int y = 0; y < h; ++y) {
            const QRgb* row = in + size_t(y) * srcStride;
            QRgb* o = out + size_t(h - 1 - y) * dstStride + size_t(w - 1);
            for (int x = 0; x < w; ++x) *(o - x) = row[x];
        }
        return dst;
    }
    // Tiles small enough that the source rows of one tile stay in cache while the
    // destination rows are written; inside a tile, 4 x 4 blocks are turned in registers.
    constexpr int kTile = 64;
    const int h4 = h & ~3, w4 = w & ~3;
    for (int y0 = 0; y0 < h; y0 += kTile) {
        const int y1 = std::min(h, y0 + kTile);
        for (int x0 = 0; x0 < w; x0 += kTile) {
            const int x1 = std::min(w, x0 + kTile);
            for (int y = y0; y < y1; y += 4) {
                for (int x = x0; x < x1; x += 4) {
                    if (y + 4 <= h4 && x + 4 <= w4) {
                        TurnBlock4(in + size_t(y) * srcStride + size_t(x), srcStride, out, dstStride, x, y, w, h, angle);
                        continue;
                    }
                    for (int yy = y; yy < std::min(y + 4, y1); ++yy)
                        for (int xx = x; xx < std::min(x + 4, x1); ++xx) {
                            const QRgb p = in[size_t(yy) * srcStride + size_t(xx)];
                            // Clockwise: (x, y) -> (h - 1 - y, x); anticlockwise: (x, y) -> (y, w - 1 - x).
                            if (angle == 90)
                                out[size_t(xx) * dstStride + size_t(h - 1 - yy)] = p;
                            else
                                out[size_t(w - 1 - xx) * dstStride + size_t(yy)] = p;
                        }
                }
            }
        }
    }
    return dst;
}

} // namespace

void CopyBareImage(Canvas& display, const QImage& bare)
{
    QImage* img = display.Image();
    if (!img) return;
    if (bare.isNull()) {
        *img = QImage();
        return;
    }
    const QImage src = bare.format() == QImage::Format_RGB32 ? bare : bare.convertToFormat(QImage::Format_RGB32);
    if (img->size() != src.size() || img->format() != QImage::Format_RGB32 || !img->isDetached()) {
        // A shared or wrongly sized display would be copied once more on its first write.
        *img = NewFastRaster(src.width(), src.height());
        if (img->isNull()) return;
    }
    if (img->bytesPerLine() == src.bytesPerLine()) {
        std::memcpy(img->bits(), src.constBits(), size_t(src.sizeInBytes()));
    } else {
        const size_t rowBytes = size_t(src.width()) * 4;
        for (int y = 0; y < src.height(); ++y) std::memcpy(img->scanLine(y), src.constScanLine(y), rowBytes);
    }
    ReportAllDirty(display);
}

RedisplayOutcome RedisplayOverlays(Canvas& display, const QImage& bare, TChartState& s, const OverlayControls& c)
{
    CopyBareImage(display, bare);
    if (s.HandCount > 0 && c.ShowHandTrace) {
        if (!c.LineColorKnown) return RedisplayOutcome::LineColorUnknown;
        DrawHandTrace(display, s, c, 2);
    }
    if (c.ShowControlPoints) DrawControlPoints(display, s, c);
    if (c.ShowDataPoints) DrawDataOverlay(display, s, c);
    if (c.GridVisible) DrawGridOverlay(display, s, c);
    // On top of everything: an arrow along a row's value line must not vanish under it.
    if (c.ShowControlPoints && c.Residuals) DrawResidualArrows(display, *c.Residuals);
    return RedisplayOutcome::Drawn;
}

void DrawHandTrace(Canvas& display, const TChartState& s, const OverlayControls& c, int width)
{
    const int count = std::min<int>(s.HandCount, int(s.HandPoints.size()));
    if (count <= 0 || !c.ShowHandTrace || !c.LineColorKnown) return;
    display.Pen.Width = width;
    display.Pen.Color = c.LineColor;
    display.Pen.Mode = TPenMode::pmCopy;
    display.MoveTo(s.HandPoints[0].X, s.HandPoints[0].Y);
    for (int i = 1; i < count; ++i) display.LineTo(s.HandPoints[size_t(i)].X, s.HandPoints[size_t(i)].Y);
    display.Pen.Width = 1;
}

void DrawControlPoints(Canvas& display, TChartState& s, const OverlayControls& c)
{
    display.Pen.Color = c.MarkColor;
    display.Pen.Mode = TPenMode::pmCopy;
    const size_t rows = std::min({s.GridLeftX.size(), s.GridLeftY.size(), s.GridRightX.size(), s.GridRightY.size()});
    for (int i = 0; i < s.GridPointCount && size_t(i) < rows; ++i) {
        DrawCrossMarker(display, s, c, s.GridLeftX[size_t(i)], s.GridLeftY[size_t(i)]);
        DrawCrossMarker(display, s, c, s.GridRightX[size_t(i)], s.GridRightY[size_t(i)]);
    }
}

void DrawCrossMarker(Canvas& display, TChartState& s, const OverlayControls& c, int x, int y)
{
    display.Pen.Color = c.MarkColor;
    display.Pen.Width = 3;
    display.Pen.Mode = TPenMode::pmCopy;
    display.MoveTo(x, y - 10);
    display.LineTo(x, y + 10);
    display.MoveTo(x - 10, y);
    display.LineTo(x + 10, y);
    if (s.PickLeft) {
        display.TextOut(std::max(0, x - 40), y, c.PickLabel);
        display.TextOut(c.ViewWidth - 40, y, c.PickLabel);
    }
    s.PickLeft = false;
    s.PickRight = false;
}

void DrawDataOverlay(Canvas& display, const TChartState& s, const OverlayControls& c)
{
    display.Brush.Style = TBrushStyle::bsSolid;
    display.Pen.Color = c.MarkColor;
    display.Pen.Width = 3;
    display.Pen.Mode = TPenMode::pmCopy;
    const int count = std::min<int>(s.DataCount, int(s.DataPoints.size()));
    for (int i = 0; i < count; ++i) {
        const TPoint p = s.DataPoints[size_t(i)];
        display.Ellipse(p.X - 4, p.Y - 4, p.X + 4, p.Y + 4);
    }
    display.Brush.Style = TBrushStyle::bsClear;
}

void DrawGridOverlay(Canvas& display, const TChartState& s, const OverlayControls& c)
{
    display.Pen.Color = c.MarkColor;
    display.Pen.Width = c.GridLineWidth;
    display.Pen.Mode = TPenMode::pmCopy;
    const int n = std::min<int>(s.GridPointCount, int(std::min({s.GridLeftX.size(), s.GridLeftY.size(),
                                                                  s.GridRightX.size(), s.GridRightY.size()})));
    if (n <= 0) return;

    const float k = s.SlantDY / s.SlantDX;
    const double step = s.IntervalMinutes / 1440.0;
    const bool pluvio = c.ChartType == 3;
    // Time lines need a solved calibration; before it the scale is zero and they have no place.
    const bool timeLines = step > 0 && std::isfinite(k) &&
                           (pluvio ? s.TimeCX != 0 && std::isfinite(s.TimeCX)
                                   : s.MinutesPerPixel > 0 && std::isfinite(s.MinutesPerPixel));
    // Each arc runs counter-clockwise from the highest row down the left side to the lowest,
    // the stretch where the rows are.
    const RowSpan span = OuterRows(s, n);
    const size_t top = span.Highest, bottom = span.Lowest;
    std::vector<Canvas::ArcSpec> arcs;
    for (TDateTime t = s.LeftTime; timeLines && t - step <= s.RightTime; t += step) {
        const double m = double(SignedMinutes(t, s.LeftTime));
        if (pluvio) {
            DrawPluvioTimeLine(display, s, t, k, m, span);
            continue;
        }
        const double shiftX = m / s.MinutesPerPixel;
        // The series crosses the same ellipse.
        const TimeLineCentre centre = TimeLineCentreAt(s, m);
        const float cx = static_cast<float>(centre.X);
        const float cy = static_cast<float>(centre.Y);
        int x1, y1, x2, y2, dx, dy;
        if (!RoundPixel(cx - RadiusX, x1) || !RoundPixel(cy - RadiusY, y1) || !RoundPixel(cx + RadiusX, x2) ||
            !RoundPixel(cy + RadiusY, y2) || !RoundPixel(shiftX, dx) || !RoundPixel(double(k) * shiftX, dy))
            continue;
        // Later lines lie further right: once one starts past the raster, none can show.
        if (x1 - c.GridLineWidth > display.Width() && display.Width() > 0) break;
        arcs.push_back({x1, y1, x2, y2, s.GridLeftX[top] + dx, s.GridLeftY[top] - dy, s.GridLeftX[bottom] + dx,
                        s.GridLeftY[bottom] - dy});
    }
    display.Arcs(arcs); // all time lines in one pass over the raster

    for (int i = 0; i < n; ++i) {
        display.MoveTo(s.GridLeftX[size_t(i)], s.GridLeftY[size_t(i)]);
        display.LineTo(s.GridRightX[size_t(i)], s.GridRightY[size_t(i)]);
    }
}

void DrawRubberBand(Canvas& display, TPoint anchor, TPoint previous, int x, int y)
{
    display.Pen.Mode = TPenMode::pmXor;
    display.Pen.Color = clRed;
    display.Pen.Width = 3;
    display.MoveTo(anchor.X, anchor.Y);
    display.LineTo(previous.X, previous.Y);
    display.MoveTo(anchor.X, anchor.Y);
    display.LineTo(x, y);
}

void SaveMarkPatch(const Canvas& display, TBitMapSaved& entry, int x, int y)
{
    if (!entry.MarkPatch) entry.MarkPatch = std::make_unique<TBitmap>();
    if (entry.MarkPatch->Width() < 32 || entry.MarkPatch->Height() < 32) entry.MarkPatch->SetSize(32, 32);
    entry.MarkPatch->GetCanvas().CopyRect(Rect(0, 0, 31, 31), display, Rect(x - 16, y - 16, x + 15, y + 15));
    entry.X = x;
    entry.Y = y;
    entry.Saved = true;
}

void RestoreMarkPatch(Canvas& display, const TBitMapSaved& entry)
{
    if (!entry.MarkPatch) return;
    display.CopyRect(Rect(entry.X - 16, entry.Y - 16, entry.X + 15, entry.Y + 15), entry.MarkPatch->GetCanvas(),
                     Rect(0, 0, 31, 31));
}

void SaveLabelPatches(const Canvas& display, TBitMapSaved& entry, const QString& text, int viewWidth)
{
    const QSize extent = display.TextExtent(text);
    entry.LabelWidth = extent.width();
    entry.LabelHeight = extent.height();
    if (!entry.LeftLabelPatch) entry.LeftLabelPatch = std::make_unique<TBitmap>();
    if (!entry.RightLabelPatch) entry.RightLabelPatch = std::make_unique<TBitmap>();
    entry.LeftLabelPatch->SetSize(entry.LabelWidth, entry.LabelHeight);
    entry.RightLabelPatch->SetSize(entry.LabelWidth, entry.LabelHeight);
    entry.LabelPatchRect = Rect(0, 0, entry.LabelWidth, entry.LabelHeight);
    const int l = std::max(0, entry.X - 40);
    entry.LeftLabelRect = Rect(l, entry.Y, l + entry.LabelWidth, entry.Y + entry.LabelHeight);
    const int r = viewWidth - 40;
    entry.RightLabelRect = Rect(r, entry.Y, r + entry.LabelWidth, entry.Y + entry.LabelHeight);
    entry.LeftLabelPatch->GetCanvas().CopyRect(entry.LabelPatchRect, display, entry.LeftLabelRect);
    entry.RightLabelPatch->GetCanvas().CopyRect(entry.LabelPatchRect, display, entry.RightLabelRect);
}

void RestoreLabelPatches(Canvas& display, const TBitMapSaved& entry)
{
    if (entry.LeftLabelPatch) display.CopyRect(entry.LeftLabelRect, entry.LeftLabelPatch->GetCanvas(), entry.LabelPatchRect);
    if (entry.RightLabelPatch)
        display.CopyRect(entry.RightLabelRect, entry.RightLabelPatch->GetCanvas(), entry.LabelPatchRect);
}

QImage RotateRaster(const QImage& source, int angle)
{
    if (source.isNull()) return QImage();
    const QImage src = source.format() == QImage::Format_RGB32 ? source : source.convertToFormat(QImage::Format_RGB32);
    const int turn = ((angle % 360) + 360) % 360;
    if (turn % 90 == 0) return TurnExactly(src, turn);

    const int w = src.width(), h = src.height();
    const int d = static_cast<int>(std::ceil(std::sqrt(double(w) * w + double(h) * h)));
    QImage t(d, d, QImage::Format_ARGB32_Premultiplied);
    if (t.isNull()) return t;
    t.fill(Qt::transparent);
    {
        QPainter p(&t);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true); // bilinear stands in for the cosine kernel
        p.translate(d / 2, d / 2);
        p.rotate(angle);
        p.translate(-(w / 2), -(h / 2));
        p.drawImage(0, 0, src);
    }
    // Premultiplied: whatever no source pixel covers is 0, i.e. black once alpha is dropped.
    return t.convertToFormat(QImage::Format_RGB32);
}
