#include "CalibrationRows.h"
#include "TruthCalibration.h"

#include "calibration/TimeArc.h"

#include <cmath>

void ApplyTruthCalibration(const SyntheticChart& chart, TChartState& s)
{
    XCenter = chart.XCenter;
    YCenter = chart.YCenter;
    RadiusX = chart.RadiusX;
    RadiusY = chart.RadiusY;
    s.SlantDX = 1000;
    s.SlantDY = float(1000 * chart.Slant);
    s.SlantX0 = float(chart.SlantX0);
    s.ValueC0 = float(chart.ValueC0);
    s.ValueCX = float(chart.ValueCX);
    s.ValueCY = float(chart.ValueCY);
    s.TimeC0 = float(chart.TimeC0);
    s.TimeCX = float(chart.TimeCX);
    s.TimeCY = float(chart.TimeCY);
    s.MinutesPerPixel = 1 / chart.PixelsPerMinute;
    s.LeftTime = chart.LeftTime;
}

void AddTruthRows(const SyntheticChart& chart, std::initializer_list<int> lines, TChartState& s)
{
    for (const int line : lines) {
        const SyntheticValueLine& l = chart.ValueLines.at(size_t(line));
        s.Rows.push_back(PickedRow(float(l.Value), int(std::lrint(l.Left.x())), int(std::lrint(l.Left.y())), int(std::lrint(l.Right.x())), int(std::lrint(l.Right.y()))));
    }
    s.GridPointCount = int(s.Rows.size());
}
