// The guard that keeps one test's time arc from reaching the next.
#include "ArcGlobalsGuard.h"

#include <gtest/gtest.h>

namespace {

TEST(ArcGlobalsGuardTest, GivesBackTheArcItFound)
{
    ArcGlobalsGuard outer;
    XCenter = 1, YCenter = 2, RadiusX = 3, RadiusY = 4;
    {
        ArcGlobalsGuard guard;
        XCenter = 300, YCenter = 160, RadiusX = 130, RadiusY = 140;
    }
    EXPECT_EQ(XCenter, 1);
    EXPECT_EQ(YCenter, 2);
    EXPECT_EQ(RadiusX, 3);
    EXPECT_EQ(RadiusY, 4);
}

} // namespace
