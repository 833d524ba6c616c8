#include "OnScreenCalibration.h"

#include "FormActions.h"
#include "ScriptedDialogs.h"
#include "WindowCalibration.h"
#include "calibration/CalibrationSolve.h"
#include "shell/uVellum.h"

#include <QAction>
#include <QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

double InkDistance(const SyntheticChart& chart, QPointF p)
{
    const double m0 = chart.MinutesAt(p);
    double best = 1e9;
    for (double m = std::max(chart.InkFirstMinute, m0 - 240); m <= std::min(chart.InkLastMinute, m0 + 240); m += 1) {
        const QPointF q = chart.TrueInkPointAtMinute(m);
        best = std::min(best, std::hypot(q.x() - p.x(), q.y() - p.y()));
    }
    return best;
}

const int kPickedLines[] = {0, 3, 5, 7, 10};

} // namespace

QPoint PaperPixel(const SyntheticChart& chart)
{
    const int step = chart.Options.TimeLineStepMinutes;
    for (size_t i = 4; i + 1 < chart.ValueLines.size(); ++i) {
        const double u = 0.5 * (chart.DeslantedHeight(chart.ValueLines[i].Left) +
                                chart.DeslantedHeight(chart.ValueLines[i + 1].Left));
        for (int k = 2; (k + 1) * step < chart.SpanMinutes; ++k) {
            const QPointF p = chart.TimeLinePoint((k + 0.5) * step, u);
            if (InkDistance(chart, p) > 15) return RoundedPoint(p);
        }
    }
    ADD_FAILURE() << "no paper away from the ink";
    return {};
}

QPoint GridPixel(const SyntheticChart& chart)
{
    struct Candidate {
        double off;
        QPoint at;
    };
    std::vector<Candidate> candidates;
    for (size_t k = 0; k < chart.ValueLines.size(); ++k) {
        const SyntheticValueLine& l = chart.ValueLines[k];
        // Where the line is printed, bowed or not (ValueLines runs from the top line down).
        const int line = int(chart.ValueLines.size() - 1 - k);
        for (int x = int(l.Left.x()) + 10; x < int(l.Right.x()) - 10; x += 3) {
            const double y = chart.PrintedLineY(line, x);
            candidates.push_back({std::fabs(y - std::round(y)), QPoint(x, int(std::round(y)))});
        }
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.off < b.off; });
    for (const Candidate& c : candidates)
        if (InkDistance(chart, c.at) > 8) return c.at;
    ADD_FAILURE() << "no grid pixel away from the ink";
    return {};
}

void CalibrateOnScreen(TForm1& form, ScriptedDialogs& dialogs, const SyntheticChart& chart, const OnScreenSetup& setup)
{
    ASSERT_EQ(chart.Options.ScannedSideways, 0);
    ASSERT_TRUE(chart.Options.JpegQuality > 0 ? SaveJpeg(chart, setup.ImagePath) : SavePng(chart, setup.ImagePath));
    dialogs.ExpectFile(setup.ImagePath);
    form.LoadImgBtn->click();
    ASSERT_TRUE(form.State.ImageLoaded);

    form.ChartTypeRG->SetItemIndex(int(chart.Options.Type));
    form.ChartTypeRG->OnClick();
    form.LineColorRG->SetItemIndex(setup.LineColor);
    form.LineColorRG->OnClick();
    form.MarksColorRG->SetItemIndex(setup.MarksColor);

    const QPoint ink = RoundedPoint(chart.TrueInkPointAtMinute(0.4 * chart.SpanMinutes));
    const QPoint at[3] = {PaperPixel(chart), GridPixel(chart), ink};
    TImageView* swatches[3] = {form.BGColorImage, form.GridColorImage, form.LineColorImage};
    for (int i = 0; i < 3; ++i) {
        swatches[i]->OnClick();
        ClickImage(form, at[i].x(), at[i].y());
    }
    ASSERT_TRUE(form.DoneDatesBtn->isEnabled());

    const TDateTime dates[4] = {chart.LeftTime, chart.RightTime, setup.Start, setup.End};
    TMaskEdit* fields[4] = {form.MaskEdit1, form.MaskEdit2, form.MaskEdit3, form.MaskEdit4};
    for (int i = 0; i < 4; ++i) {
        fields[i]->selectAll();
        QTest::keyClicks(fields[i], DateFieldText(dates[i]));
        form.LeftDateTimeEdtExit(fields[i]);
    }
    form.DoneDatesBtn->click();
    ASSERT_TRUE(form.StringGrid1->isEnabled());

    TStringGrid& grid = *form.StringGrid1;
    const std::vector<int> picked = setup.PickedLines.empty()
                                        ? std::vector<int>(std::begin(kPickedLines), std::end(kPickedLines))
                                        : setup.PickedLines;
    for (int r = 1; r <= int(picked.size()); ++r) {
        const SyntheticValueLine& l = chart.ValueLines[size_t(picked[size_t(r - 1)])];
        TypeIntoCell(grid, 1, r, QString::number(l.Value));
        ASSERT_EQ(form.State.GridPointCount, r);
        for (int col : {2, 3}) {
            const QPoint p = RoundedPoint(col == 2 ? l.Left : l.Right);
            grid.SetCurrent(col, r);
            form.StringGrid1Click();
            ClickImage(form, p.x(), p.y(), true);
        }
    }
    ASSERT_TRUE(form.State.GridComplete);
    if (chart.Options.Type != SyntheticChartType::Pluviogram) dialogs.ExpectMessage(kVerifyCirclesMessage);
    form.DoneGridBtn->click();
    ASSERT_TRUE(dialogs.Done()) << "the solve was not run";
    ASSERT_TRUE(form.ScanBtn->isEnabled());
}
