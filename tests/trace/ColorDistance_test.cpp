/*
 * Pins the colour metric to known distances and to the properties a metric must have: symmetry,
 * zero for equal colours and more than zero once a channel changes. Values are compared within
 * 1e-4, but symmetry is checked exactly.
 */
#include "trace/ColorDistance.h"

#include <gtest/gtest.h>

namespace {

struct DistanceCase {
    TColor a, b;
    float distance;
};

TEST(ColorDistanceTest, MatchesTheReferenceValuesInEitherOrder)
{
    const DistanceCase cases[] = {
        {RGBToColor(255, 0, 0), RGBToColor(0, 0, 0), 403.0329f},
        {RGBToColor(0, 0, 255), RGBToColor(255, 0, 0), 569.9745f},
        {RGBToColor(255, 255, 255), RGBToColor(0, 0, 255), 650.0273f},
        {RGBToColor(200, 180, 160), RGBToColor(190, 185, 150), 24.4869f},
        {clBlack, clWhite, 764.8339f}, // the largest distance there is
    };
    for (const DistanceCase& c : cases) {
        EXPECT_NEAR(ColorDistance(c.a, c.b), c.distance, 1e-4) << std::hex << c.a << " / " << c.b;
        EXPECT_EQ(ColorDistance(c.a, c.b), ColorDistance(c.b, c.a)) << std::hex << c.a << " / " << c.b;
    }
}

TEST(ColorDistanceTest, IsZeroOnlyForEqualColours)
{
    for (TColor c : {clBlack, clWhite, RGBToColor(200, 180, 160), RGBToColor(1, 2, 3)}) {
        EXPECT_EQ(ColorDistance(c, c), 0.0f) << std::hex << c;
        // Flipping a channel's lowest bit keeps the change inside that channel. Adding one to the
        // 255 of white would carry into the next channel instead.
        EXPECT_GT(ColorDistance(c, c ^ 0x000001u), 0.0f) << "red differs by one";
        EXPECT_GT(ColorDistance(c, c ^ 0x000100u), 0.0f) << "green differs by one";
        EXPECT_GT(ColorDistance(c, c ^ 0x010000u), 0.0f) << "blue differs by one";
    }
}

} // namespace
