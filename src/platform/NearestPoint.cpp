#include "platform/NearestPoint.h"

#include <algorithm>
#include <cmath>

int NearestPointIndex(const std::vector<TPoint>& points, int count, int x, int y)
{
    float best = 1e10f;
    int bestIdx = 0;
    const int n = std::min(count, int(points.size()));
    for (int i = 0; i < n; ++i) {
        const float dx = float(x - points[size_t(i)].X);
        const float dy = float(y - points[size_t(i)].Y);
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d < best) {
            best = d;
            bestIdx = i;
        }
    }
    return bestIdx;
}
