#pragma once
// Large RGB32 rasters in memory that is cheap to fault in. A fresh 240 MB raster in 4 KB pages
// takes tens of thousands of page faults before the first pixel is written; on huge pages it
// takes a hundred, and a raster released a moment ago takes none.
#include <QImage>

#include <cstddef>

/// A w x h RGB32 raster (contents undefined). From a few MB up its lines are padded to whole
/// 64-byte cache lines and it lies on 2 MB aligned memory advised for huge pages (plain pages
/// where the system offers none), or on a spare kept from the last large rasters released
/// when that is the same size. Null when the memory cannot be had.
QImage NewFastRaster(int w, int h);

/// `image` as an RGB32 raster of its own from NewFastRaster: one plain copy.
QImage FastRasterCopy(const QImage& image);

/// Copies the pixels `dst` and `src` (both RGB32) have in common, large rasters in two threads.
void CopyRasterPixels(QImage& dst, const QImage& src);

/// Bytes of the spare rasters kept for the next requests of their size (0 when none).
std::size_t SpareRasterBytes();

/// Returns the spare rasters' memory to the system.
void ReleaseSpareRaster();

/// Keeps up to n spares of a size (1 unless set, 64 at most): n charts at once release n rasters a chart,
/// and each would otherwise fault fresh memory in for the next one. Returns the number before.
int KeepSpareRasters(int n);
