// "Done" under the calibration grid: solve the models, show the check circles, write the
// basic-data file.
#include "calibration/BasicDataFile.h"
#include "calibration/CalibrationSolve.h"
#include "calibration/TimeArc.h"
#include "platform/TextFormat.h"
#include "shell/uVellum.h"

#include <QAction>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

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
    if (chartType == -1) {
        Dialogs().MessageDlg(kNoChartTypeMessage, TMsgDlgType::mtError, mbOK);
        return SolveResult::Refused;
    }
    const bool pluviogram = chartType == ctPluviogram;

    // The loader marks its rows "Done!", the grid "done!": both are complete.
    std::vector<bool> doneCells;
    for (int r = 1; r <= s.GridPointCount && r < StringGrid1->RowCount(); ++r) {
        const auto done = [&](int col) {
            return StringGrid1->Cells(col, r).compare(QLatin1String("done!"), Qt::CaseInsensitive) == 0;
        };
        doneCells.push_back(done(kLeftCol) && done(kRightCol));
    }
    if (const auto refusal = CheckSolvable(s, chartType, doneCells)) {
        Dialogs().MessageDlg(*refusal, TMsgDlgType::mtError, mbOK);
        return SolveResult::Refused;
    }
    const int n = s.GridPointCount;

    ComputeSlant(s);
    s.SplineCount = n - 1;
    // A spline left from an earlier solve as a hygrogram must not read this chart's values.
    s.SplineReady = false;
    if (chartType == ctHygrogram) SetupValueSpline(s);

    const ArcLists arc = PackArcPoints(s.GridLeftX, s.GridLeftY, s.GridRightX, s.GridRightY, n);

    Canvas& display = Image1->GetCanvas();
    if (!pluviogram) {
        const CircleStart start = CircleFrom3Points(TPoint{s.GridLeftX[0], s.GridLeftY[0]},
                                                    TPoint{s.GridLeftX[n / 2], s.GridLeftY[n / 2]},
                                                    TPoint{s.GridLeftX[n - 1], s.GridLeftY[n - 1]});
        if (start.RadiusY < 0) {
            Dialogs().MessageDlg(kStraightLineMessage, TMsgDlgType::mtError, mbOK);
            return SolveResult::Refused;
        }
        XCenter = start.XCenter;
        YCenter = start.YCenter;
        RadiusY = RadiusX = start.RadiusY;

        ArcParams p{};
        p[1] = YCenter;
        p[2] = XCenter;
        p[3] = RadiusY;
        p[4] = RadiusX;
        const bool failed = FitTimeArc(4, n, p, arc.Y, arc.X);
        YCenter = p[1];
        XCenter = p[2];
        RadiusY = p[3];
        RadiusX = p[4];
        if (failed) {
            Dialogs().MessageDlg(kEllipseFitMessage, TMsgDlgType::mtError, mbOK);
            return SolveResult::Refused;
        }

        // The circles go on the display in the marker pen, whatever the last drawing left.
        display.Brush.Style = TBrushStyle::bsClear;
        const int mark = MarksColorRG->ItemIndex();
        if (mark >= 0 && mark < int(s.MarkColors.size())) display.Pen.Color = s.MarkColors[size_t(mark)];
        display.Pen.Width = 3;
        display.Pen.Mode = TPenMode::pmCopy;
    }

    ComputeTimeScale(s);
    WriteDiagnostic("Time Distance:" + FormatFixed(s.SpanMinutes, 10, 4));
    if (!pluviogram) {
        for (int k = 0; k < n; ++k) {
            display.Ellipse(s.GridLeftX[k] - 10, s.GridLeftY[k] - 10, s.GridLeftX[k] + 10, s.GridLeftY[k] + 10);
            display.Ellipse(s.GridRightX[k] - 10, s.GridRightY[k] - 10, s.GridRightX[k] + 10, s.GridRightY[k] + 10);
        }
    }

    FitPlanes(s);
    CalibrationResidualsAfterSolve(chartType);

    if (!pluviogram) Dialogs().MessageDlg(kVerifyCirclesMessage, TMsgDlgType::mtInformation, mbOK);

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
