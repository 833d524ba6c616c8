#pragma once
// A picture in which every pixel names its own position, so that what the screen shows can be
// traced back to the raster pixel it came from.
#include <QImage>
#include <QPoint>

/// Red and green hold the low bytes of x and y, blue their high nibbles (up to 4096 x 4096).
inline QImage PositionImage(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) line[x] = qRgb(x & 0xFF, y & 0xFF, ((x >> 8) & 0x0F) | (((y >> 8) & 0x0F) << 4));
    }
    return img;
}

/// The position a colour of PositionImage names; (-1, -1) when no pixel of `img` has it there.
inline QPoint PositionOf(QRgb c, const QImage& img)
{
    const QPoint p(qRed(c) | ((qBlue(c) & 0x0F) << 8), qGreen(c) | ((qBlue(c) >> 4) << 8));
    if (!img.rect().contains(p) || (img.pixel(p) & 0xFFFFFF) != (c & 0xFFFFFF)) return {-1, -1};
    return p;
}
