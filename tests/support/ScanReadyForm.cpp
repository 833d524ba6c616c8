#include "ScanReadyForm.h"

#include "TruthCalibration.h"

#include <QFile>
#include <QObject>
#include <QRadioButton>
#include <QTimer>

void ScanReadyFormTest::SetUp()
{
    FormTest::SetUp();
    SyntheticChartOptions o = SyntheticChartOptions::ForType(SyntheticChartType::Barogram).ScaledTo(kWidth, kHeight);
    o.Noise = 0;
    chart = RenderSyntheticChart(o);
    ASSERT_TRUE(SavePng(chart, Path(QStringLiteral("chart.png"))));
    LoadImage(Path(QStringLiteral("chart.png")));
    ASSERT_TRUE(S().ImageLoaded);

    // FormTest's arc guard gives the arc back after the test.
    TChartState& s = S();
    ApplyTruthCalibration(chart, s);
    s.RightTime = chart.RightTime;
    s.StartTime = chart.LeftTime + 120 * OneMinute;
    s.EndTime = chart.RightTime - 120 * OneMinute;
    s.BackColor = chart.Options.PaperColor;
    s.GridColor = chart.Options.GridColor;
    s.TraceColor = chart.Options.InkColor;
    form->ChartTypeRG->SetItemIndex(0);
    form->LineColorRG->SetItemIndex(2);
    form->MarksColorRG->SetItemIndex(0);
    form->ScanBtn->setEnabled(true);
    form->Panel3->setEnabled(true);
}

void ScanReadyFormTest::DuringTrace(std::function<void()> action)
{
    auto* timer = new QTimer(form.get());
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, form.get(), [this, timer, action] {
        if (!form->TraceRunning()) return;
        timer->stop();
        timer->deleteLater();
        sawRunningTrace = true;
        action();
    });
    timer->start();
}

std::string ScanReadyFormTest::TraceLogText() const
{
    QFile f(Path(QStringLiteral("Distances.csv")));
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll().toStdString();
}
