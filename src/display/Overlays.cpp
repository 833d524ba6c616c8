#include "display/Overlays.h"

#include "calibration/ChartMapping.h"
#include "calibration/MinutesBetween.h"
#include "calibration/TimeArc.h"
#include "display/ResidualArrows.h"
#include "platform/FastRaster.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

/// Time lines closer than this on the display would hide the chart under hatching.
constexpr double kMinTimeLineSpacing = 8.0;

} // namespace

int TimeLineStride(const TChartState& s, bool pluviogram)
{
    double minutesPerPixel = 0;
    if (pluviogram) {
        // Minutes across one pixel square to the straight time lines.
        minutesPerPixel = std::hypot(double(s.TimeCX), double(s.TimeCY));
    } else {
        minutesPerPixel = s.MinutesPerPixel;
    }
    if (!(minutesPerPixel > 0) || !std::isfinite(minutesPerPixel) || s.IntervalMinutes <= 0) return 1;
    const double spacing = s.IntervalMinutes / minutesPerPixel;
    if (spacing >= kMinTimeLineSpacing) return 1;
    return int(std::min(1e6, std::ceil(kMinTimeLineSpacing / spacing)));
}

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
        if (s.Rows[i].Left.Y > s.Rows[r.Lowest].Left.Y) r.Lowest = i;
        if (s.Rows[i].Left.Y <= s.Rows[r.Highest].Left.Y) r.Highest = i;
    }
    return r;
}

// The line the hand trace is crossed with for the same whole minute.
void DrawPluvioTimeLine(Canvas& display, const TChartState& s, double m, RowSpan span)
{
    int xs[2], ys[2];
    const size_t rows[2] = {span.Lowest, span.Highest};
    const double lift = TimeLineLift(s, m);
    for (int i = 0; i < 2; ++i) {
        const double ya = s.Rows[rows[i]].Left.Y - lift;
        const std::optional<double> xa = ColumnOfTime(s, m, ya);
        if (!xa || !RoundPixel(*xa, xs[i]) || !RoundPixel(ya, ys[i])) return;
    }
    display.MoveTo(xs[0], ys[0]);
    display.LineTo(xs[1], ys[1]);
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
    CopyRasterPixels(*img, src);
    ReportAllDirty(display);
}

RedisplayOutcome RedisplayOverlays(Canvas& display, const QImage& bare, const TChartState& s, const OverlayControls& c)
{
    CopyBareImage(display, bare);
    return DrawOverlays(display, s, c);
}

RedisplayOutcome RedisplayOverlaysIn(Canvas& display, const QImage& bare, const TChartState& s,
                                     const OverlayControls& c, const QRect& area)
{
    QImage* img = display.Image();
    if (!img || img->isNull() || bare.isNull() || img->size() != bare.size() || bare.format() != QImage::Format_RGB32 ||
        img->format() != QImage::Format_RGB32)
        return RedisplayOverlays(display, bare, s, c);
    const QRect r = area.intersected(img->rect());
    if (r.isEmpty()) return RedisplayOutcome::Drawn;
    TBitmap under;
    under.Assign(bare);
    display.CopyRect(Rect(r.left(), r.top(), r.right() + 1, r.bottom() + 1), under.GetCanvas(),
                     Rect(r.left(), r.top(), r.right() + 1, r.bottom() + 1));
    const QRect before = display.ClipRect;
    display.ClipRect = r;
    const RedisplayOutcome outcome = DrawOverlays(display, s, c);
    display.ClipRect = before;
    return outcome;
}

RedisplayOutcome DrawOverlays(Canvas& display, const TChartState& s, const OverlayControls& c)
{
    if (s.HandCount > 0 && c.ShowHandTrace) {
        if (!c.LineColorKnown) {
            DrawProposedPicks(display, s);
            return RedisplayOutcome::LineColorUnknown;
        }
        DrawHandTrace(display, s, c, 2);
    }
    if (c.ShowControlPoints) DrawControlPoints(display, s, c);
    if (c.ShowDataPoints) DrawDataOverlay(display, s, c);
    if (c.GridVisible) DrawGridOverlay(display, s, c);
    if (c.ShowPrintedLines && s.PrintedLines) DrawPrintedLines(display, *s.PrintedLines);
    // On top of everything: an arrow along a row's value line must not vanish under it.
    if (c.ShowControlPoints && c.Residuals) DrawResidualArrows(display, *c.Residuals);
    // Over all: the proposals wait for the operator's word.
    DrawProposedPicks(display, s);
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

void DrawControlPoints(Canvas& display, const TChartState& s, const OverlayControls& c)
{
    display.Pen.Color = c.MarkColor;
    display.Pen.Mode = TPenMode::pmCopy;
    const size_t rows = s.Rows.size();
    for (int i = 0; i < s.GridPointCount && size_t(i) < rows; ++i) {
        // Only the first marker drawn carries the labels of a pending pick. A side not picked on
        // this chart (the next of a sequence) has no marker.
        const TCalibrationRow& r = s.Rows[size_t(i)];
        if (r.LeftPicked || (i == 0 && s.PickLeft))
            DrawCrossMarker(display, c, r.Left.X, r.Left.Y, i == 0 && s.PickLeft);
        if (r.RightPicked) DrawCrossMarker(display, c, r.Right.X, r.Right.Y, false);
    }
}

bool ControlPointsEndPick(const TChartState& s, const OverlayControls& c)
{
    return c.ShowControlPoints && s.GridPointCount > 0 && !s.Rows.empty();
}

void DrawCrossMarker(Canvas& display, const OverlayControls& c, int x, int y, bool labels)
{
    display.Pen.Color = c.MarkColor;
    display.Pen.Width = 3;
    display.Pen.Mode = TPenMode::pmCopy;
    display.MoveTo(x, y - 10);
    display.LineTo(x, y + 10);
    display.MoveTo(x - 10, y);
    display.LineTo(x + 10, y);
    if (labels) {
        display.TextOut(std::max(0, x - 40), y, c.PickLabel);
        display.TextOut(c.ViewWidth - 40, y, c.PickLabel);
    }
}

void DrawProposedPicks(Canvas& display, const TChartState& s)
{
    display.Pen.Color = kProposedMarkColor;
    display.Pen.Width = 2;
    display.Pen.Mode = TPenMode::pmCopy;
    for (const TProposedPick& p : s.Proposals) {
        display.MoveTo(p.At.X - 8, p.At.Y - 8);
        display.LineTo(p.At.X + 8, p.At.Y + 8);
        display.MoveTo(p.At.X - 8, p.At.Y + 8);
        display.LineTo(p.At.X + 8, p.At.Y - 8);
    }
    display.Pen.Width = 1;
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
    const int n = std::min<int>(s.GridPointCount, int(s.Rows.size()));
    if (n <= 0) return;

    const float k = s.SlantDY / s.SlantDX;
    const bool pluvio = c.ChartType == ctPluviogram;
    // Time lines need a solved calibration; before it the scale is zero and they have no place.
    const bool timeLines =
        s.IntervalMinutes > 0 && std::isfinite(k) &&
        (pluvio ? s.TimeCX != 0 && std::isfinite(s.TimeCX) : s.MinutesPerPixel > 0 && std::isfinite(s.MinutesPerPixel));
    const double step = timeLines ? TimeLineStride(s, pluvio) * s.IntervalMinutes / 1440.0 : 0.0;
    // Each arc runs counter-clockwise from the highest row down the left side to the lowest,
    // the stretch where the rows are.
    const RowSpan span = OuterRows(s, n);
    const size_t top = span.Highest, bottom = span.Lowest;
    std::vector<Canvas::ArcSpec> arcs;
    for (TDateTime t = s.LeftTime; timeLines && t - step <= s.RightTime; t += step) {
        const double m = double(SignedMinutes(t, s.LeftTime));
        if (pluvio) {
            DrawPluvioTimeLine(display, s, m, span);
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
        arcs.push_back({x1, y1, x2, y2, s.Rows[top].Left.X + dx, s.Rows[top].Left.Y - dy, s.Rows[bottom].Left.X + dx,
                        s.Rows[bottom].Left.Y - dy});
    }
    display.Arcs(arcs); // all time lines in one pass over the raster

    for (int i = 0; i < n; ++i) {
        display.MoveTo(s.Rows[size_t(i)].Left.X, s.Rows[size_t(i)].Left.Y);
        display.LineTo(s.Rows[size_t(i)].Right.X, s.Rows[size_t(i)].Right.Y);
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

void TRubberBands::Show(Canvas& display, const std::vector<TPoint>& anchors, int x, int y)
{
    Hide(display);
    const QImage* image = display.Image();
    if (!image || image->isNull() || anchors.empty()) return;
    // The pen is 3 wide: a pixel either side of each line, and one more for rounding.
    int left = x, top = y, right = x, bottom = y;
    for (const TPoint a : anchors) {
        left = std::min(left, a.X);
        top = std::min(top, a.Y);
        right = std::max(right, a.X);
        bottom = std::max(bottom, a.Y);
    }
    const QRect covered = QRect(QPoint(left - 3, top - 3), QPoint(right + 3, bottom + 3)).intersected(image->rect());
    if (!covered.isEmpty()) {
        under_.Assign(image->copy(covered));
        rect_ = Rect(covered.left(), covered.top(), covered.right() + 1, covered.bottom() + 1);
        shown_ = true;
    }
    display.Pen.Mode = TPenMode::pmXor;
    display.Pen.Color = clRed;
    display.Pen.Width = 3;
    for (const TPoint a : anchors) {
        display.MoveTo(a.X, a.Y);
        display.LineTo(x, y);
    }
}

void TRubberBands::Hide(Canvas& display)
{
    if (!shown_) return;
    shown_ = false;
    display.CopyRect(rect_, under_.GetCanvas(), Rect(0, 0, under_.Width(), under_.Height()));
}

void SaveMarkPatch(const Canvas& display, TBitMapSaved& entry, int x, int y)
{
    // A new patch, not the old one drawn over: copies of the state kept for undo share the old.
    auto patch = entry.MarkPatch ? std::make_shared<TBitmap>(*entry.MarkPatch) : std::make_shared<TBitmap>();
    if (patch->Width() < 32 || patch->Height() < 32) patch->SetSize(32, 32);
    patch->GetCanvas().CopyRect(Rect(0, 0, 31, 31), display, Rect(x - 16, y - 16, x + 15, y + 15));
    entry.MarkPatch = std::move(patch);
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
    auto leftPatch = std::make_shared<TBitmap>();
    auto rightPatch = std::make_shared<TBitmap>();
    leftPatch->SetSize(entry.LabelWidth, entry.LabelHeight);
    rightPatch->SetSize(entry.LabelWidth, entry.LabelHeight);
    entry.LabelPatchRect = Rect(0, 0, entry.LabelWidth, entry.LabelHeight);
    const int l = std::max(0, entry.X - 40);
    entry.LeftLabelRect = Rect(l, entry.Y, l + entry.LabelWidth, entry.Y + entry.LabelHeight);
    const int r = viewWidth - 40;
    entry.RightLabelRect = Rect(r, entry.Y, r + entry.LabelWidth, entry.Y + entry.LabelHeight);
    leftPatch->GetCanvas().CopyRect(entry.LabelPatchRect, display, entry.LeftLabelRect);
    rightPatch->GetCanvas().CopyRect(entry.LabelPatchRect, display, entry.RightLabelRect);
    entry.LeftLabelPatch = std::move(leftPatch);
    entry.RightLabelPatch = std::move(rightPatch);
}

void RestoreLabelPatches(Canvas& display, const TBitMapSaved& entry)
{
    if (entry.LeftLabelPatch)
        display.CopyRect(entry.LeftLabelRect, entry.LeftLabelPatch->GetCanvas(), entry.LabelPatchRect);
    if (entry.RightLabelPatch)
        display.CopyRect(entry.RightLabelRect, entry.RightLabelPatch->GetCanvas(), entry.LabelPatchRect);
}

void DrawPrintedLines(Canvas& display, const PrintedValueLines& lines)
{
    display.Pen.Color = kPrintedLineColor;
    display.Pen.Width = 1;
    display.Pen.Mode = TPenMode::pmCopy;
    for (const PrintedValueLine& line : lines.Lines) {
        bool drawing = false;
        for (size_t j = 0; j < line.Y.size(); ++j) {
            if (std::isnan(line.Y[j])) {
                drawing = false;
                continue;
            }
            const int x = lines.X0 + int(j) * lines.Step, y = int(std::lround(line.Y[j]));
            if (drawing)
                display.LineTo(x, y);
            else
                display.MoveTo(x, y);
            drawing = true;
        }
    }
}
