#pragma once
// The largest image the program decodes. Qt refuses anything above 128 MB by default,
// below one 12,000 x 5,000 scan (240 MB); the program holds up to three rasters of a
// chart, so 1 GiB of decoded pixels (about 268 megapixels) is the deliberate bound.
#include <QImageReader>

constexpr int kImageAllocationLimitMB = 1024;

/// Sets the bound process-wide; call once after the application object exists.
inline void ConfigureImageAllocationLimit() { QImageReader::setAllocationLimit(kImageAllocationLimitMB); }
