#pragma once
// The calibration a perfect solve of a synthetic chart gives, straight from its truth: for tests
// and benchmarks that start after the solve.
#include "SyntheticChart.h"
#include "state/ChartState.h"

#include <initializer_list>

/// Sets the time arc globals and `s`'s slant, value and time planes and time scale to the chart's
/// truth. The caller keeps the arc globals guarded.
void ApplyTruthCalibration(const SyntheticChart& chart, TChartState& s);

/// Appends a calibration row for each of the value lines `lines` (indices into
/// chart.ValueLines), picked at their true intersections, and counts them.
/// The value plane an operator's solve gives: fitted through the true picks of the value lines
/// `lines` (indices into chart.ValueLines) at the two end time lines, those rows picked, and
/// nothing else of the calibration set. On a bowed print the picks lie where it is lowest.
TChartState PlaneCalibratedOnRows(const SyntheticChart& chart, std::initializer_list<size_t> lines);

void AddTruthRows(const SyntheticChart& chart, std::initializer_list<int> lines, TChartState& s);
