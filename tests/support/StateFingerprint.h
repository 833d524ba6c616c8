#pragma once
// Every number of a chart state that a calibration, a load or a series can change, as text,
// so that "nothing changed" can be checked field for field.
#include "state/ChartState.h"

#include <string>

std::string StateFingerprint(const TChartState& s);
