#include "platform/MagnifierView.h"

#include <QPainter>

namespace {
constexpr int kFrame = 1;
// A screen shows a new picture about every 16 ms: painting more often only costs the pointer time.
constexpr int kFrameMs = 16;
} // namespace

TMagnifierView::TMagnifierView(int radius, int zoom, QWidget* parent) : QWidget(parent), radius_(radius), zoom_(zoom)
{
    const int side = (2 * radius + 1) * zoom + 2 * kFrame;
    setFixedSize(side, side);
    // Every pixel is painted: nothing beneath needs painting first. Clicks go to the image.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Magnifier"));
    pending_.setSingleShot(true);
    connect(&pending_, &QTimer::timeout, this, [this] { update(); });
}

void TMagnifierView::SetPatch(const QImage& patch)
{
    patch_ = patch;
    if (!sincePaint_.isValid() || sincePaint_.elapsed() >= kFrameMs) {
        update();
    } else if (!pending_.isActive()) {
        pending_.start(int(kFrameMs - sincePaint_.elapsed()));
    }
}

QRect TMagnifierView::CrosshairRect() const
{
    return QRect(kFrame + radius_ * zoom_, kFrame + radius_ * zoom_, zoom_, zoom_);
}

void TMagnifierView::paintEvent(QPaintEvent*)
{
    sincePaint_.restart();
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.setRenderHint(QPainter::Antialiasing, false);
    const int side = 2 * radius_ + 1;
    const QRect picture(kFrame, kFrame, side * zoom_, side * zoom_);
    p.fillRect(rect(), Qt::black);
    if (patch_.isNull()) {
        p.fillRect(picture, Qt::gray);
    } else {
        // Integer zoom without smoothing: every patch pixel becomes a block of its own colour.
        p.drawImage(picture, patch_);
    }

    // A box just outside the middle pixel leaves that pixel itself in view; the arms stop short
    // of the box. Black on white, so it shows on dark ink and on pale paper.
    const QRect cell = CrosshairRect();
    const QRect inner = cell.adjusted(-1, -1, 1, 1), outer = cell.adjusted(-2, -2, 2, 2);
    const auto frameOf = [&p](const QRect& r, const QColor& c) {
        p.fillRect(QRect(r.left(), r.top(), r.width(), 1), c);
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), c);
        p.fillRect(QRect(r.left(), r.top(), 1, r.height()), c);
        p.fillRect(QRect(r.right(), r.top(), 1, r.height()), c);
    };
    frameOf(outer, Qt::white);
    frameOf(inner, Qt::black);
    const int gap = 2 * zoom_;
    const int cx = cell.left() + zoom_ / 2, cy = cell.top() + zoom_ / 2;
    const QRect arms[] = {
        QRect(QPoint(picture.left(), cy), QPoint(outer.left() - gap, cy)),
        QRect(QPoint(outer.right() + gap, cy), QPoint(picture.right(), cy)),
        QRect(QPoint(cx, picture.top()), QPoint(cx, outer.top() - gap)),
        QRect(QPoint(cx, outer.bottom() + gap), QPoint(cx, picture.bottom())),
    };
    for (const QRect& a : arms) {
        p.fillRect(a.adjusted(-1, -1, 1, 1), Qt::white);
        p.fillRect(a, Qt::black);
    }
}
