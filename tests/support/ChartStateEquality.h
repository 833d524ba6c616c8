#pragma once
// Equality of the chart's part of the state (what undo keeps), and of two displays, with a
// message that says where they differ.
#include "state/ChartHistory.h"

#include <QImage>

#include <gtest/gtest.h>

/// The chart's parts of `a` and `b` are equal field by field (rasters and pointer left out).
::testing::AssertionResult SameChartPart(const TChartState& a, const TChartState& b);
/// Same chart part, the same controls showing it, the same arc and residuals.
::testing::AssertionResult SameSnapshot(const TChartSnapshot& a, const TChartSnapshot& b);
/// Same size and every pixel the same; otherwise how many differ and the first of them.
::testing::AssertionResult SamePixels(const QImage& a, const QImage& b);
