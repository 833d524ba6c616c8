#pragma once
// From a raster pixel to what the calibration says it means, and back. The pointer readout, the
// followers' sample timing, sample recording, the series, point moves, the residuals, the
// overlay and the hand-trace crossing all read a pixel through these functions and nothing
// else, so no two of them can disagree on a pixel. The series and its files hold single
// precision: the whole-pixel functions compute in it, in the order of terms the files were
// always written with.
#include "platform/DateTime.h"
#include "state/ChartState.h"

#include <optional>

// ---- value ----

/// The value of pixel (x, y): where the chart is read against its print and the printed value
/// lines above and below the pixel were found at its column, the value between them; else the
/// hygrogram spline at the de-slanted height once it is fitted, else the value plane. What the
/// series, its files and the readouts hold.
float PixelValue(const TChartState& s, int x, int y);

/// PixelValue once the chart type's value model is solved (the spline on hygrograms, the value
/// plane on the other chart types, which ignore a spline); nothing before that.
std::optional<float> CalibratedValue(const TChartState& s, int chartType, int x, int y);

/// The same model between pixels, in double precision, for searches that move a point by
/// fractions of a pixel. Within single-precision rounding of PixelValue at whole pixels.
double ModelValueAt(const TChartState& s, double x, double y);

/// Height of (x, y) moved along the value lines to x = SlantX0.
float DeslantedY(const TChartState& s, int x, int y);

// ---- time ----

/// The time of the time line through pixel (x, y): on pluviograms the time plane (minutes after
/// LeftTime); on the other chart types, where the chart is read against its print and the
/// printed time lines on either side of the pixel were found at its row, the time between them;
/// else the time ellipse through the de-slanted pixel. Nothing where (x, y) lies above or below
/// the ellipse. What a traced sample is timed with.
std::optional<TDateTime> TimeOfPixel(const TChartState& s, int chartType, int x, int y);

/// Charts with curved time lines: minutes after LeftTime of the calibrated time ellipse through
/// (x, y), between pixels, in double precision; nothing above or below the ellipse.
std::optional<double> ArcMinutesAt(const TChartState& s, double x, double y);

/// Where TimeOfPixel reads (x, y) between printed time lines: its minutes after LeftTime there,
/// between pixels; nothing where it reads the model.
std::optional<double> PrintMinutesAt(const TChartState& s, int chartType, double x, double y);

/// Pluviograms: the column at height y of the time line `minutes` after LeftTime (the time plane
/// solved for x). Nothing without a time plane that depends on x.
std::optional<double> ColumnOfTime(const TChartState& s, double minutes, double y);

/// Pluviograms: how far up the value rows lie on the time line `minutes` after LeftTime, in
/// pixels (the slant over the pixels those minutes span). The overlay draws a time line from the
/// lowest to the highest row lifted by this; the hand-trace crossing reads it the same way.
double TimeLineLift(const TChartState& s, double minutes);

/// Charts with curved time lines: centre of the time ellipse of the line `minutes` after
/// LeftTime, the fitted left arc (the RadiusX, RadiusY globals) moved right by
/// minutes / MinutesPerPixel pixels and up along the slanted value lines by the slant over those
/// pixels. The overlay draws its left half, the series crosses it.
struct TimeLineCentre {
    double X = 0, Y = 0;
};
TimeLineCentre TimeLineCentreAt(const TChartState& s, double minutes);

/// Signed distance along x of (x, y) from the time line `minutes` after LeftTime (positive:
/// right of it, later), between pixels, for the calibration residuals.
double TimeLineOffset(const TChartState& s, int chartType, double minutes, double x, double y);

/// Pluviograms: the time plane at (x, y) between pixels, in minutes after LeftTime.
double ModelMinutesAt(const TChartState& s, double x, double y);
