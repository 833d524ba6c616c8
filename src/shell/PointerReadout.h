#pragma once
// What the calibration says about the pixel under the pointer, as the window shows it.
#include "calibration/ChartMapping.h"

#include <QString>

#include <optional>

/// "DD/MM/YYYY hh:mm. Value: vvv.vv", or "Value: vvv.vv" without a time.
QString SeriesReadoutText(std::optional<TDateTime> t, float value);
