#pragma once
// A pluviogram's siphon: the pen runs up its scale and falls back to the bottom in an instant,
// often leaving no line. How long that fall is on a scan comes from the calibration, so that
// it holds at any resolution.
#include "platform/DateTime.h"
#include "state/ChartState.h"
#include "trace/FollowState.h"
#include "trace/TraceHost.h"

#include <QString>

#include <optional>
#include <vector>

/// The reading at which the siphon empties the gauge; the pen then stands at 0.
constexpr float kPluviogramScale = 10.0f;

/// A reading in the top fifth of the scale, where a siphon starts.
bool InTopFifth(float value);
/// A reading in the bottom fifth of the scale, where a siphon ends.
bool InBottomFifth(float value);
/// A fall a siphon makes: from the top fifth to the bottom fifth. A smaller fall is the pen
/// set back by hand, not rain to carry on.
bool IsSiphonFall(float from, float to);

/// Where the calibration puts the pen at the bottom of the scale at the time of (x, y): down
/// the straight time line through (x, y) until the value plane reads 0.
struct SiphonFoot {
    int X = 0, Y = 0;
    /// Rows of the full scale along that time line: the length of a whole siphon drop.
    double ScaleRows = 0;
};
/// Nothing when the calibration has no usable scale (values not falling down the image).
std::optional<SiphonFoot> SiphonFootOf(const TChartState& s, int x, int y);

/// Looks for the pen at the bottom of the scale at the time of the step point (BestX, BestY),
/// a window of 21 pixels on rows outwards from where the calibration puts it, every search row
/// logged. Found: true, f.Y the row and f.X the middle of the later stroke in it (the run of
/// line pixels furthest right), the fall counted (SiphonOffset and SiphonFalls) and written to
/// the diagnostic file. A foot already counted once is not counted again.
bool FindSiphonFoot(TFollowState& f, TChartState& s, TraceHost& host, char axis);

/// The counted falls with their times, and the large falls that were not counted; empty when
/// there are none.
QString SiphonFallsText(const std::vector<TSiphonFall>& falls);
