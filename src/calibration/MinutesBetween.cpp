#include "calibration/MinutesBetween.h"

#include <cmath>
#include <limits>

std::int64_t WholeMinutesBetween(TDateTime a, TDateTime b)
{
    // Date-times are a linear day count, so no correction is needed across 30/12/1899. They
    // are counted to the millisecond first: a day count near year 1 or 9999 carries rounding
    // errors far above a fixed epsilon, enough to lose a whole minute.
    constexpr double kMsPerDay = 86400000.0;
    const double ms = std::fabs(std::nearbyint(a * kMsPerDay) - std::nearbyint(b * kMsPerDay));
    const double minutes = std::floor(ms / 60000.0);
    if (!(minutes < 9.2e18)) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(minutes);
}
