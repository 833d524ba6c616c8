#pragma once
// Fixtures shared by the benchmarks: the large chart the performance budgets are stated for.
#include "SyntheticChart.h"

#include <QString>

#include <functional>

/// A 12,000 x 5,000 barogram: a large scan, drawn with the default chart's geometry.
SyntheticChartOptions LargeBarogramOptions();

/// Path of its JPEG (quality 90), rendered once per process into a temporary folder that is
/// removed at exit. The first call takes a few seconds; call it before timing.
const QString& LargeBarogramJpegPath();

/// The same chart's truth; its Image is left empty so that no benchmark pays for a resident copy.
const SyntheticChart& LargeBarogramTruth();

/// A 12,000 x 5,000 weekly pluviogram from 0 mm with 34 mm of steady rain: three siphon drops.
SyntheticChartOptions LargePluviogramOptions();
const QString& LargePluviogramJpegPath();
const SyntheticChart& LargePluviogramTruth();

/// The benchmark binary run with this flag and a JPEG path runs one working session on that
/// chart in a fresh process and prints its peak resident memory (see BM_SessionPeak).
inline constexpr const char* kSessionPeakChildFlag = "--session-peak-child";
int RunSessionPeakChild(const QString& jpegPath);

/// Runs `release` before the application object goes, for scenes that hold windows: a widget
/// destroyed after the application crashes the process on its way out.
void ReleaseBeforeExit(std::function<void()> release);
/// Runs what ReleaseBeforeExit collected, the latest first; main calls it before returning.
void ReleaseBenchScenes();
