#pragma once
// JPEG charts straight from libjpeg-turbo into the canvas's RGB32 layout, on fast memory.
#include <QImage>

#include <cstddef>

/// Decodes the JPEG in `data` into `out` (RGB32, from NewFastRaster), giving the same pixels as
/// Qt's reader. Declines (false, `out` untouched) whatever it does not take as a whole: CMYK and
/// YCCK files, anything libjpeg-turbo refuses or warns about (a truncated or damaged file), too
/// many progressive scans. The caller hands those to Qt's reader, whose messages the operator
/// sees today.
bool DecodeJpegFast(const unsigned char* data, std::size_t size, QImage& out);

/// The file starts like a JPEG (SOI followed by a marker).
bool LooksLikeJpeg(const unsigned char* data, std::size_t size);
