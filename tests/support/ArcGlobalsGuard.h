#pragma once
// The left time arc (XCenter, YCenter, RadiusX, RadiusY) is module state that tests set and
// every calibration solve overwrites: the guard gives it back as it found it.
#include "calibration/TimeArc.h"

#include <array>

class ArcGlobalsGuard {
public:
    ArcGlobalsGuard() : saved_{XCenter, YCenter, RadiusX, RadiusY} {}
    ~ArcGlobalsGuard()
    {
        XCenter = saved_[0];
        YCenter = saved_[1];
        RadiusX = saved_[2];
        RadiusY = saved_[3];
    }
    ArcGlobalsGuard(const ArcGlobalsGuard&) = delete;
    ArcGlobalsGuard& operator=(const ArcGlobalsGuard&) = delete;

private:
    std::array<double, 4> saved_;
};
