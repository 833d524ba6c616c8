#include "TruthCalibration.h"
#include "CalibrationRows.h"

#include "calibration/PlaneFit.h"
#include "calibration/TimeArc.h"

#include <cmath>
#include <vector>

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
        s.Rows.push_back(PickedRow(float(l.Value), int(std::lrint(l.Left.x())), int(std::lrint(l.Left.y())),
                                   int(std::lrint(l.Right.x())), int(std::lrint(l.Right.y()))));
    }
    s.GridPointCount = int(s.Rows.size());
}

TChartState PlaneCalibratedOnRows(const SyntheticChart& chart, std::initializer_list<size_t> lines)
{
    TChartState s;
    std::vector<double> x, y, v;
    for (size_t k : lines) {
        const SyntheticValueLine& line = chart.ValueLines[k];
        TCalibrationRow row;
        row.Value = float(line.Value);
        row.Left = TPoint{int(std::lround(line.Left.x())), int(std::lround(line.Left.y()))};
        row.Right = TPoint{int(std::lround(line.Right.x())), int(std::lround(line.Right.y()))};
        row.LeftPicked = row.RightPicked = true;
        s.Rows.push_back(row);
        for (const TPoint& p : {row.Left, row.Right}) {
            x.push_back(p.X);
            y.push_back(p.Y);
            v.push_back(line.Value);
        }
    }
    s.GridPointCount = int(s.Rows.size());
    const PlaneFitResult plane = FitPlane(x, y, v);
    s.ValueC0 = float(plane.b0);
    s.ValueCX = float(plane.b1);
    s.ValueCY = float(plane.b2);
    return s;
}
