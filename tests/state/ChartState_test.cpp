// The chart state copies as a whole: copies share their rows' mark patches, which are never
// drawn on once taken, so a new save in one copy leaves the other's patch as it was.
#include "state/ChartState.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<const TBitmap> FilledPatch(QRgb colour)
{
    auto patch = std::make_shared<TBitmap>();
    patch->SetSize(32, 32);
    patch->Image().fill(colour);
    return patch;
}

TEST(ChartStateTest, ACopyKeepsItsMarkPatchesWhenTheOriginalSavesNewOnes)
{
    TChartState s;
    s.GridPointCount = 1;
    s.Rows.resize(1);
    TBitMapSaved& mark = s.Rows[0].LeftMark;
    mark.MarkPatch = FilledPatch(qRgb(255, 255, 255));
    mark.Saved = true;
    mark.X = 7;

    TChartState copy = s;
    ASSERT_TRUE(copy.Rows[0].LeftMark.MarkPatch);
    EXPECT_EQ(copy.Rows[0].LeftMark.MarkPatch->Image(), mark.MarkPatch->Image());
    EXPECT_TRUE(copy.Rows[0].LeftMark.Saved);
    EXPECT_EQ(copy.Rows[0].LeftMark.X, 7);
    EXPECT_FALSE(copy.Rows[0].RightMark.MarkPatch);
    EXPECT_TRUE(copy == s);

    // A new save replaces the original's patch; the copy still holds what lay under its mark.
    mark.MarkPatch = FilledPatch(qRgb(255, 0, 0));
    EXPECT_EQ(copy.Rows[0].LeftMark.MarkPatch->Image().pixel(3, 3), qRgb(255, 255, 255));
    EXPECT_FALSE(copy == s);
    TChartState again;
    again = copy;
    s.Rows[0].LeftMark.MarkPatch = FilledPatch(qRgb(0, 0, 255));
    EXPECT_EQ(again.Rows[0].LeftMark.MarkPatch->Image().pixel(4, 4), qRgb(255, 255, 255));
}

} // namespace
