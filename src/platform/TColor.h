#pragma once
// Colours as the chart code speaks them: $00BBGGRR, red in the lowest byte.
#include <QColor>
#include <QRgb>
#include <cstdint>

using TColor = std::uint32_t;

constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clBlack = 0x000000;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clBlue = 0xFF0000;

constexpr int Red(TColor c) { return static_cast<int>(c & 0xFF); }
constexpr int Green(TColor c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int Blue(TColor c) { return static_cast<int>((c >> 16) & 0xFF); }

constexpr TColor RGBToColor(int r, int g, int b)
{
    return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

/// Qt's 0xAARRGGBB (alpha dropped) to $00BBGGRR.
constexpr TColor QRgbToColor(QRgb q) { return RGBToColor(qRed(q), qGreen(q), qBlue(q)); }

/// $00BBGGRR to an opaque Qt 0xFFRRGGBB.
constexpr QRgb ColorToQRgb(TColor c) { return qRgb(Red(c), Green(c), Blue(c)); }

inline QColor ColorToQColor(TColor c) { return QColor(Red(c), Green(c), Blue(c)); }
