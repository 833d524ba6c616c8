#pragma once
// A raster made smaller by a power of two, each pixel the mean of the block it stands for, so
// that a thin stroke fades but never drops out between samples.
#include <QImage>
#include <QRect>

/// The size of `source` (w x h) shrunk by `factor`: every part-block counts.
QSize ReducedSize(QSize source, int factor);

/// Writes into `reduced` (RGB32, ReducedSize) the pixels of `area` (in reduced pixels, clipped
/// to it): each the mean of its factor x factor block of `source` (RGB32), blocks at the edges
/// from the pixels they have. `factor` is a power of two up to 256. Large areas in two threads.
void AreaAverage(const QImage& source, int factor, QImage& reduced, const QRect& area);
