#pragma once
// From a raster pixel to what the calibration says it means: its value and its time.
// Shared by the pointer readout, the followers' sample timing, the series extraction and
// point moves, so that every one of them reads a pixel the same way.
#include "platform/DateTime.h"
#include "shell/ChartState.h"

#include <optional>

/// Height of (x, y) moved along the value lines to x = SlantX0.
float DeslantedY(const TChartState& s, int x, int y);

/// The value shown in the calibration panel: the spline on hygrograms (once fitted), the
/// value plane on the other chart types (once solved); nothing before that.
std::optional<float> CalibratedValue(const TChartState& s, int chartType, int x, int y);

/// The value of the series readout: the spline when there is one, else the value plane.
float SeriesValue(const TChartState& s, int x, int y);

/// The time of the time line through (x, y): the time ellipse on charts with curved time
/// lines (also writing TimeCentreX), the time plane (minutes after LeftTime) on pluviograms.
/// Nothing when (x, y) lies above or below the ellipse.
std::optional<TDateTime> PointerTime(TChartState& s, int chartType, int x, int y);

/// Centre of the time ellipse of the line `minutes` after LeftTime (charts with curved time
/// lines): the fitted left arc moved right by minutes / MinutesPerPixel pixels and up along the
/// slanted value lines by the slant over those pixels. The overlay draws it, the series crosses it.
struct TimeLineCentre {
    double X = 0, Y = 0;
};
TimeLineCentre TimeLineCentreAt(const TChartState& s, double minutes);
