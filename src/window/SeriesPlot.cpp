#include "window/SeriesPlot.h"

#include "platform/DateTime.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMarginLeft = 48, kMarginRight = 10, kMarginTop = 8, kMarginBottom = 20;
constexpr double kPickRadius = 6; // pixels of the plot within which a click names a point

bool Finite(float v)
{
    return std::isfinite(v);
}

} // namespace

TSeriesPlot::TSeriesPlot(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SeriesPlot"));
    setAccessibleName(QStringLiteral("Series Plot"));
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

QColor TSeriesPlot::SourceColor(PointSource source)
{
    switch (source) {
    case PointSource::AutoTrace:
        return QColor(0, 90, 200);
    case PointSource::HandTrace:
        return QColor(0, 150, 60);
    case PointSource::Moved:
        return QColor(220, 120, 0);
    case PointSource::Retraced:
        return QColor(170, 0, 170);
    }
    return Qt::black;
}

void TSeriesPlot::SetSeries(std::vector<SeriesPoint> points, bool pluviogram, std::vector<float> rowValues)
{
    points_ = std::move(points);
    pluviogram_ = pluviogram;
    rowValues_ = std::move(rowValues);
    stepRain_.clear();
    if (pluviogram_) {
        // The rise since the step before; a fall (the pen set back, a dip of the trace) is no rain.
        stepRain_.assign(points_.size(), std::nan(""));
        for (size_t i = 1; i < points_.size(); ++i)
            if (Finite(points_[i].Value) && Finite(points_[i - 1].Value))
                stepRain_[i] = std::max(0.0, double(points_[i].Value) - double(points_[i - 1].Value));
    }
    if (selected_ >= int(points_.size())) selected_ = -1;
    update();
}

void TSeriesPlot::MarkTime(std::optional<TDateTime> t)
{
    if (t == markedTime_) return;
    markedTime_ = t;
    update();
}

void TSeriesPlot::SelectPoint(int index)
{
    selected_ = index >= 0 && index < int(points_.size()) ? index : -1;
    update();
}

TSeriesPlot::Layout TSeriesPlot::LayoutNow() const
{
    Layout l;
    const QRectF all(kMarginLeft, kMarginTop, std::max(1.0, width() - kMarginLeft - kMarginRight),
                     std::max(1.0, height() - kMarginTop - kMarginBottom));
    if (pluviogram_) {
        const double rainHeight = std::floor(all.height() * 0.3);
        l.Values = QRectF(all.left(), all.top(), all.width(), all.height() - rainHeight - 6);
        l.Rain = QRectF(all.left(), all.bottom() - rainHeight, all.width(), rainHeight);
    } else {
        l.Values = all;
    }
    bool any = false;
    double lo = 0, hi = 0;
    const auto take = [&](double v) {
        if (!std::isfinite(v)) return;
        lo = any ? std::min(lo, v) : v;
        hi = any ? std::max(hi, v) : v;
        any = true;
    };
    for (const SeriesPoint& p : points_) take(p.Value);
    for (float v : rowValues_) take(v);
    if (!any) lo = 0, hi = 1;
    if (hi - lo < 1e-6) lo -= 0.5, hi += 0.5;
    const double pad = (hi - lo) * 0.04;
    l.V0 = lo - pad;
    l.V1 = hi + pad;
    if (!points_.empty()) {
        l.T0 = points_.front().Time;
        l.T1 = points_.back().Time;
    }
    if (l.T1 - l.T0 < 1e-9) l.T1 = l.T0 + 1.0 / 24;
    for (double r : stepRain_)
        if (std::isfinite(r)) l.RainMax = std::max(l.RainMax, r);
    return l;
}

double TSeriesPlot::XOf(const Layout& l, TDateTime t) const
{
    return l.Values.left() + (t - l.T0) / (l.T1 - l.T0) * l.Values.width();
}

std::optional<QPointF> TSeriesPlot::PointPosition(int index) const
{
    if (index < 0 || index >= int(points_.size()) || !Finite(points_[size_t(index)].Value)) return std::nullopt;
    const Layout l = LayoutNow();
    const SeriesPoint& p = points_[size_t(index)];
    return QPointF(XOf(l, p.Time), l.Values.bottom() - (p.Value - l.V0) / (l.V1 - l.V0) * l.Values.height());
}

int TSeriesPlot::PointAt(QPointF at) const
{
    int best = -1;
    double bestDistance = kPickRadius * kPickRadius;
    for (int i = 0; i < int(points_.size()); ++i) {
        const auto q = PointPosition(i);
        if (!q) continue;
        const double dx = q->x() - at.x(), dy = q->y() - at.y();
        const double d = dx * dx + dy * dy;
        if (d <= bestDistance) bestDistance = d, best = i;
    }
    return best;
}

void TSeriesPlot::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return;
    const int i = PointAt(e->position());
    if (i < 0) return;
    SelectPoint(i);
    if (OnPointChosen) OnPointChosen(i);
}

void TSeriesPlot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const Layout l = LayoutNow();
    const QFontMetrics fm(font());

    p.setPen(QColor(160, 160, 160));
    p.drawRect(l.Values);
    if (pluviogram_) p.drawRect(l.Rain);
    if (points_.empty()) {
        p.drawText(l.Values, Qt::AlignCenter, QStringLiteral("No series yet"));
        return;
    }

    const auto yOf = [&](double v) { return l.Values.bottom() - (v - l.V0) / (l.V1 - l.V0) * l.Values.height(); };
    // The calibration rows: what the operator picked, as light lines to read values against.
    p.setPen(QPen(QColor(210, 210, 230), 1, Qt::DashLine));
    for (float v : rowValues_) {
        const double y = yOf(v);
        p.drawLine(QPointF(l.Values.left(), y), QPointF(l.Values.right(), y));
    }
    p.setPen(Qt::darkGray);
    const auto label = [&](double v) {
        const QString t = QString::number(v, 'f', std::abs(l.V1 - l.V0) < 5 ? 2 : 1);
        const double y = yOf(v);
        p.drawText(QRectF(0, y - fm.height() / 2.0, kMarginLeft - 4, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
                   t);
    };
    label(l.V1);
    label(l.V0);
    if (!points_.empty()) {
        const QString from = FormatDateTime(QStringLiteral("dd/mm/yyyy hh:mm"), points_.front().Time);
        const QString to = FormatDateTime(QStringLiteral("dd/mm/yyyy hh:mm"), points_.back().Time);
        const QRectF under(l.Values.left(), height() - kMarginBottom + 2, l.Values.width(), kMarginBottom - 2);
        p.drawText(under, Qt::AlignLeft | Qt::AlignTop, from);
        p.drawText(under, Qt::AlignRight | Qt::AlignTop, to);
    }

    // The line, broken at every slot the trace left empty.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    QPainterPath line;
    bool drawing = false;
    for (int i = 0; i < int(points_.size()); ++i) {
        const auto q = PointPosition(i);
        if (!q) {
            drawing = false;
            continue;
        }
        if (drawing)
            line.lineTo(*q);
        else
            line.moveTo(*q);
        drawing = true;
    }
    p.drawPath(line);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < int(points_.size()); ++i)
        if (const auto q = PointPosition(i)) {
            p.setBrush(SourceColor(points_[size_t(i)].Source));
            p.drawEllipse(*q, 2.2, 2.2);
        }

    if (pluviogram_ && !stepRain_.empty()) {
        const double w = std::max(1.0, l.Rain.width() / double(std::max<size_t>(points_.size(), 1)));
        p.setBrush(QColor(0, 90, 200, 150));
        for (size_t i = 0; i < stepRain_.size(); ++i) {
            const double r = stepRain_[i];
            if (!std::isfinite(r) || r <= 0) continue;
            const double h = r / l.RainMax * l.Rain.height();
            p.drawRect(QRectF(XOf(l, points_[i].Time) - w / 2, l.Rain.bottom() - h, w, h));
        }
        p.setPen(Qt::darkGray);
        p.drawText(QRectF(0, l.Rain.top(), kMarginLeft - 4, fm.height()), Qt::AlignRight | Qt::AlignTop,
                   QString::number(l.RainMax, 'f', 1));
    }

    if (selected_ >= 0)
        if (const auto q = PointPosition(selected_)) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(Qt::black, 1.5));
            p.drawEllipse(*q, 5, 5);
        }
    if (markedTime_ && !points_.empty()) {
        const double x = XOf(l, *markedTime_);
        if (x >= l.Values.left() && x <= l.Values.right()) {
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(QPen(QColor(200, 0, 0), 1));
            p.drawLine(QPointF(x, l.Values.top()), QPointF(x, pluviogram_ ? l.Rain.bottom() : l.Values.bottom()));
        }
    }
}
