#pragma once
// How far each calibration pick lies from what the solved calibration makes of it: the value the
// value model reads at the pick against the typed value, and the pick's distance from the time
// line of its date. One mis-picked intersection shifts a whole week of values; this is where the
// operator finds it.
#include "state/ChartState.h"

#include <vector>

/// Residual arrows on the display are drawn this many times longer than the residual itself.
inline constexpr double kResidualArrowScale = 10.0;

struct PickResidual {
    TPoint Pick;
    /// The value of the pick's pixel (as the readout and the series read it).
    float PickValue = 0;
    /// PickValue minus the typed value, in value units.
    double ValueError = 0;
    /// The same as a distance in pixels from the model's line of the typed value (sign of ValueError).
    double ValuePixels = 0;
    /// Along x from the time line of the pick's date (the left or the right time); positive: the
    /// pick lies right of (later than) its line.
    double TimePixels = 0;
    double TimeMinutes = 0;
    /// Where the model puts the pick: the point that reads the typed value on the time line of the
    /// pick's date. Not found when the model cannot be inverted there.
    bool ModelFound = false;
    double ModelX = 0, ModelY = 0;
    /// Distance from the pick to where the model puts it.
    double OffPixels = 0;
};

struct ResidualRow {
    float Value = 0; ///< the typed value
    PickResidual Left, Right;
    double OffPixels() const { return Left.OffPixels > Right.OffPixels ? Left.OffPixels : Right.OffPixels; }
};

/// Root mean square of each residual column over the rows.
struct ResidualRms {
    double LeftValue = 0, RightValue = 0;
    double LeftPixels = 0, LeftMinutes = 0;
    double RightPixels = 0, RightMinutes = 0;
};

struct CalibrationResiduals {
    int ChartType = -1;
    std::vector<ResidualRow> Rows; ///< in grid order: Rows[k] is grid row k + 1
    ResidualRms Rms;
    int WorstRow = -1; ///< index into Rows of the largest OffPixels; -1 without rows
};

/// The residuals of every calibration row under the models the last solve left in `s` and in the
/// time-arc globals: the hygrogram spline when it is set up, else the value plane; the time plane
/// on pluviograms, else the fitted left arc and the right time's line moved from it.
CalibrationResiduals ComputeCalibrationResiduals(const TChartState& s, int chartType);

/// The rows the residuals were computed for are still the grid's rows (same picks, same values).
bool ResidualsMatchRows(const CalibrationResiduals& r, const TChartState& s);
