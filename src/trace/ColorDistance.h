#pragma once
#include "platform/TColor.h"

/// Weighted ("redmean") RGB distance in single precision: 0 for equal colours,
/// symmetric, about 764.83 for black against white.
float ColorDistance(TColor a, TColor b);
