// "Done" under the calibration grid: solve the models, show the check circles, write the
// basic-data file.
#include "calibration/BasicDataFile.h"
#include "calibration/CalibrationSolve.h"
#include "calibration/ChartRegistration.h"
#include "platform/TextFormat.h"
#include "shell/uVellum.h"
#include "trace/PrintedValueLines.h"

#include <QAction>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>

void TForm1::DoneGridBtnClick()
{
    const TUndoStep step = Checkpoint(QStringLiteral("Solve"));
    SolveCalibration(false);
}

TForm1::SolveResult TForm1::SolveCalibration(bool keepHandTrace)
{
    TChartState& s = State;
    Canvas& swatch = LineColorImage->GetCanvas();
    swatch.Brush.Color = s.TraceColor;
    swatch.Brush.Style = TBrushStyle::bsSolid;
    swatch.Rectangle(0, 0, 14, 14);

    const int chartType = ChartTypeRG->ItemIndex();
    QString refusal;
    if (::SolveCalibration(s, chartType, refusal) != SolveOutcome::Solved) {
        Dialogs().MessageDlg(refusal, TMsgDlgType::mtError, mbOK);
        return SolveResult::Refused;
    }
    // Where the print bows or is unevenly spaced, values are read between its lines.
    const QString printNote = FindPrintForValues(s, chartType);
    if (!printNote.isEmpty()) statusBar()->showMessage(printNote);
    ShowSolvedCalibration(chartType);
    // The next chart of the sequence is registered against this one, as it is shown now.
    auto calibrated = std::make_shared<CalibratedChart>();
    calibrated->Raster = s.BareImage.Image();
    calibrated->Rows.assign(s.Rows.begin(),
                            s.Rows.begin() + std::min<std::ptrdiff_t>(s.GridPointCount, std::ptrdiff_t(s.Rows.size())));
    calibrated->ImagePath = s.ImageFileName;
    LastCalibrated = std::move(calibrated);

    ScanBtn->setEnabled(true);
    QString error;
    // Named after the image on screen, whatever file a refused load may have offered since.
    const BasicDataSetup setup{s.ImageFileName, chartType, LineColorRG->ItemIndex(),
                               MarksColorRG->ItemIndex()};
    if (!SaveSetupFile(s, setup, error, keepHandTrace ? HandTraceBlockText(s) : std::string())) {
        Dialogs().MessageDlg(error, TMsgDlgType::mtError, mbOK);
        return SolveResult::SolvedFileNotWritten;
    }
    TraceByHandMI->setEnabled(true);
    return SolveResult::Solved;
}

void TForm1::ShowSolvedCalibration(int chartType)
{
    const TChartState& s = State;
    const bool pluviogram = chartType == ctPluviogram;
    WriteDiagnostic("Time Distance:" + FormatFixed(s.SpanMinutes, 10, 4));
    if (!pluviogram) {
        // The circles go on the display in the marker pen, whatever the last drawing left.
        Canvas& display = Image1->GetCanvas();
        display.Brush.Style = TBrushStyle::bsClear;
        const int mark = MarksColorRG->ItemIndex();
        if (mark >= 0 && mark < int(s.MarkColors.size())) display.Pen.Color = s.MarkColors[size_t(mark)];
        display.Pen.Width = 3;
        display.Pen.Mode = TPenMode::pmCopy;
        for (int k = 0; k < s.GridPointCount; ++k) {
            const TCalibrationRow& r = s.Rows[size_t(k)];
            display.Ellipse(r.Left.X - 10, r.Left.Y - 10, r.Left.X + 10, r.Left.Y + 10);
            display.Ellipse(r.Right.X - 10, r.Right.Y - 10, r.Right.X + 10, r.Right.Y + 10);
        }
    }
    CalibrationResidualsAfterSolve(chartType);
    if (!pluviogram) Dialogs().MessageDlg(kVerifyCirclesMessage, TMsgDlgType::mtInformation, mbOK);
}
