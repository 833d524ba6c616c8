#pragma once
// The worked example chart: a week's barogram from 05/03/2019 08:00 to 12/03/2019 08:00,
// extracted from 05/03/2019 12:00 to 11/03/2019 18:30, with sampled paper, grid and ink.
#include "platform/DateTime.h"
#include "state/ChartState.h"

inline void ApplyExampleChart(TChartState& s)
{
    s.LeftTime = EncodeDateTime(2019, 3, 5, 8, 0);
    s.RightTime = EncodeDateTime(2019, 3, 12, 8, 0);
    s.StartTime = EncodeDateTime(2019, 3, 5, 12, 0);
    s.EndTime = EncodeDateTime(2019, 3, 11, 18, 30);
    s.BackColor = RGBToColor(248, 246, 236);
    s.GridColor = RGBToColor(205, 120, 70);
    s.TraceColor = RGBToColor(25, 35, 190);
}
