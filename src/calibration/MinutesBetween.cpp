#include "calibration/MinutesBetween.h"

#include <cmath>
#include <limits>

std::int64_t WholeMinutesBetween(TDateTime a, TDateTime b)
{
    double d = a - b;
    if (a > 0 && b < 0)
        d = d - 0.5;
    else if (a < -1 && b > -1)
        d = d + 0.5;
    const double minutes = (std::fabs(d) + 2.2204460493e-16) * 1440;
    if (!(minutes < 9.2e18)) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(minutes);
}
