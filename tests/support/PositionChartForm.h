#pragma once
// A window with a large position chart loaded (every pixel names its own place), so that what
// the screen shows can be traced back to the raster: for the scrolling and magnifier tests.
#include "FormFixture.h"
#include "PositionImage.h"

class PositionChartFormTest : public FormTest {
protected:
    // Larger than the window both ways, so that both scroll bars are in play.
    static constexpr int kWidth = 2400, kHeight = 1200;

    void SetUp() override
    {
        FormTest::SetUp();
        chart = PositionImage(kWidth, kHeight);
        LoadImage(WriteImage(chart, QStringLiteral("positions.png")));
        ASSERT_TRUE(S().ImageLoaded);
    }

    QImage chart;
};
