#include "SolvedChart.h"

#include "ScriptedDialogs.h"
#include "calibration/CalibrationSolve.h"
#include "shell/uVellum.h"

#include <QPushButton>

#include <gtest/gtest.h>

SyntheticChart RenderSolvableChart(SyntheticChartType type, double slant)
{
    SyntheticChartOptions o = SyntheticChartOptions::ForType(type).ScaledTo(1600, 700);
    o.Slant = slant;
    return RenderSyntheticChart(o);
}

WindowCalibration CalibrationOf(const SyntheticChart& chart, const std::vector<int>& lines)
{
    WindowCalibration c;
    c.ChartType = int(chart.Options.Type);
    c.Left = chart.LeftTime;
    c.Right = chart.RightTime;
    c.Start = chart.LeftTime + 1.0 / 24;
    c.End = chart.RightTime - 1.0 / 24;
    for (int line : lines) c.Rows.push_back(chart.ValueLines.at(size_t(line)));
    return c;
}

void SolveInWindow(TForm1& form, ScriptedDialogs& dialogs, const SyntheticChart& chart, const QString& imagePath,
                   const WindowCalibration& c)
{
    ASSERT_TRUE(SavePng(chart, imagePath));
    dialogs.ExpectFile(imagePath);
    form.LoadImgBtnClick();
    ASSERT_TRUE(form.State.ImageLoaded);
    CalibrateInWindow(form, c);
    if (c.ChartType != int(SyntheticChartType::Pluviogram)) dialogs.ExpectMessage(kVerifyCirclesMessage);
    form.DoneGridBtn->click();
    ASSERT_TRUE(dialogs.Done()) << "the solve did not run to its end";
    ASSERT_TRUE(form.ScanBtn->isEnabled());
}
