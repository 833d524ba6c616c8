#include "trace/ColorDistance.h"

#include <cmath>

float ColorDistance(TColor a, TColor b)
{
    return std::sqrt(SquaredColorDistance(a, b));
}
