#pragma once
// Puts the left time arc's module-level values back as they were when the test ends.
#include "calibration/TimeArc.h"

class ArcGlobalsGuard {
public:
    ArcGlobalsGuard() : x_(XCenter), y_(YCenter), rx_(RadiusX), ry_(RadiusY) {}
    ~ArcGlobalsGuard()
    {
        XCenter = x_;
        YCenter = y_;
        RadiusX = rx_;
        RadiusY = ry_;
    }
    ArcGlobalsGuard(const ArcGlobalsGuard&) = delete;
    ArcGlobalsGuard& operator=(const ArcGlobalsGuard&) = delete;

private:
    double x_, y_, rx_, ry_;
};
