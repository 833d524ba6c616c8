#pragma once
#include "platform/TColor.h"

#include <cmath>

/// The square of ColorDistance, without the root: ColorDistance is its correctly rounded root.
inline float SquaredColorDistance(TColor a, TColor b)
{
    const int r1 = Red(a), g1 = Green(a), b1 = Blue(a);
    const int r2 = Red(b), g2 = Green(b), b2 = Blue(b);

    const float rmean = static_cast<float>(r1 + r2) * 0.5f;
    const int dR = r1 - r2;
    const int dG = g1 - g2;
    const int dB = b1 - b2;
    const auto dR2 = static_cast<float>(dR * dR);
    const auto dG2 = static_cast<float>(dG * dG);
    const auto dB2 = static_cast<float>(dB * dB);

    const float wR = 2.0f + rmean * 0.00390625f;
    const float wB = 2.0f + (255.0f - rmean) * 0.00390625f;

    return (dB2 * wB + dR2 * wR) + dG2 * 4.0f;
}

/// Weighted ("redmean") RGB distance in single precision: 0 for equal colours,
/// symmetric, about 764.83 for black against white.
float ColorDistance(TColor a, TColor b);

/// ColorDistance(c, a) <= ColorDistance(c, b) from the squares `a2`, `b2`: the roots are taken
/// only where the squares are so close that their roots may round alike.
inline bool RootNotAbove(float a2, float b2)
{
    return a2 <= b2 || (a2 - b2 <= 4e-7f * a2 && std::sqrt(a2) <= std::sqrt(b2));
}
