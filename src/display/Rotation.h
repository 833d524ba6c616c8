#pragma once
#include <QImage>

/// `source` turned clockwise by `angle` degrees about its centre pixel. Multiples of 90 are
/// exact pixel moves onto a raster from NewFastRaster; other angles are resampled onto a square
/// that holds every turn, with uncovered pixels black.
QImage RotateRaster(const QImage& source, int angle);
