#pragma once
// A chart calibrated in the window as the operator does it: chart type and colour choices,
// the four dates typed and left, the dates' "Done", then each row's value typed and both of its
// intersections Ctrl-picked at the chart's truth. The grid's "Done" is left to the test.
#include "SyntheticChart.h"
#include "platform/DateTime.h"

#include <QString>

#include <vector>

class TForm1;

struct WindowCalibration {
    int ChartType = 0;  ///< "Chart Type" item
    int LineColor = 2;  ///< "Line Color" item
    int MarksColor = 0; ///< "Mark Color" item
    TDateTime Left = 0, Right = 0, Start = 0, End = 0;
    std::vector<SyntheticValueLine> Rows; ///< typed in this order, rows 1, 2, ...
};

/// "dd/mm/yyyy hh:mm", as typed into a date field.
QString DateFieldText(TDateTime t);

/// Runs the calibration up to a complete grid; stops the test (fatal failure) when a step does
/// not have its effect.
void CalibrateInWindow(TForm1& form, const WindowCalibration& c);
