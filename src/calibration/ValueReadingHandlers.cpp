// What a chart's values are read against: its printed lines or the calibration model, and the
// value step between printed lines.
#include "calibration/BasicDataFile.h"
#include "calibration/CalibrationResiduals.h"
#include "series/SeriesExtraction.h"
#include "shell/uVellum.h"
#include "trace/PrintedValueLines.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>

void TForm1::ReadValuesAgainstMIClick(ValueReading reading)
{
    const TUndoStep step = Checkpoint(QStringLiteral("Read Values Against"));
    State.ReadValuesAgainst = reading;
    ValueReadingChanged(ApplyValueReading(State, ChartTypeRG->ItemIndex()));
}

void TForm1::ShowValueReading()
{
    const TChartState& s = State;
    const int chartType = ChartTypeRG->ItemIndex();
    // A hygrogram's times are read against its print, its values through the spline.
    const bool printable = chartType == ctBarogram || chartType == ctThermogram || chartType == ctHygrogram;
    ReadAgainstPrintMI->setEnabled(printable);
    ReadAgainstModelMI->setEnabled(printable);
    ReadAgainstPrintMI->setChecked(s.ReadAgainstPrint);
    ReadAgainstModelMI->setChecked(printable && !s.ReadAgainstPrint);
}

void TForm1::ValueReadingChanged(const QString& note)
{
    TChartState& s = State;
    const int chartType = ChartTypeRG->ItemIndex();
    RereadSeriesValues(s, chartType);
    ShowValueReading();
    if (!note.isEmpty()) statusBar()->showMessage(note);
    LastResiduals = std::make_shared<const CalibrationResiduals>(ComputeCalibrationResiduals(s, chartType));
    if (ShowResidualsMI->isChecked()) RefreshResidualsPanel();
    if (ShowPrintedLinesMI->isChecked() || ShowResidualsMI->isChecked()) Redisplay();
    if (DataViewPanel->isVisible()) FillSpreadsheet();
    QString error;
    if (!SaveValueReading(s.ImageFileName, s, error)) Dialogs().MessageDlg(error, TMsgDlgType::mtError, mbOK);
}
