#pragma once
// The point of a list nearest to a given pixel.
#include "platform/Types.h"

#include <vector>

/// Index of the point among points[0..count-1] nearest to (x, y); the first of equally near
/// points, and 0 when there is none.
int NearestPointIndex(const std::vector<TPoint>& points, int count, int x, int y);
