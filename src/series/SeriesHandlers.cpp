// The series from a hand trace: extraction, the trace block of the basic-data file, drawing.
#include "calibration/BasicDataFile.h"
#include "display/Overlays.h"
#include "series/SeriesExtraction.h"
#include "shell/uVellum.h"
#include "trace/Siphon.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

void TForm1::ComputeSeries()
{
    TChartState& s = State;
    Image1->setCursor(Qt::WaitCursor);
    QApplication::processEvents();
    DrawHandTrace(Image1->GetCanvas(), s, OverlayReadings(), 1);
    ProgressBar1->setValue(0);
    TimePanel->hide();

    std::vector<std::string> diagnostics;
    const SeriesOutcome outcome =
        RecomputeSeries(s, ChartTypeRG->ItemIndex() == ctPluviogram, SpikeValueRG->ItemIndex(), diagnostics);
    for (const std::string& line : diagnostics) WriteDiagnostic(line);
    // The points found, the whole series or the part before a refusal, drawn once.
    DrawDataPoints();

    switch (outcome) {
    case SeriesOutcome::StartsAfterFirstDate:
        Dialogs().MessageDlg(kLineStartsLateMessage, TMsgDlgType::mtError, mbOK);
        break;
    case SeriesOutcome::EndsBeforeLastDate:
        Dialogs().MessageDlg(kLineEndsEarlyMessage, TMsgDlgType::mtError, mbOK);
        break;
    case SeriesOutcome::Complete:
        s.TimeReadout = true;
        TimePanel->show();
        break;
    }
    ShowSiphonFalls();
    DrawHandTrace(Image1->GetCanvas(), s, OverlayReadings(), 1);
    Image1->unsetCursor();
    RefreshSeriesPlot();
}

bool TForm1::SaveHandTrace()
{
    QString error;
    if (!AppendHandTrace(State.ImageFileName, State, error)) {
        Dialogs().MessageDlg(error, TMsgDlgType::mtError, mbOK);
        return false;
    }
    return true;
}

void TForm1::DrawDataPoints()
{
    const int mark = MarksColorRG->ItemIndex();
    ::DrawDataPoints(Image1->GetCanvas(), State, State.ColorTable[size_t(mark >= 0 && mark < 4 ? mark : 0)].ToColor());
}

void TForm1::EndTraceBtnClick()
{
    const TUndoStep step = Checkpoint(QStringLiteral("End Trace"));
    TChartState& s = State;
    // The rubber band last drawn towards the pointer, which went off to the button.
    HideRubberBands();
    if (s.HandTracing && !s.HandTraceFirst) s.RubberEnd = s.LastHandPoint;
    Image1->GetCanvas().Pen.Mode = TPenMode::pmCopy;
    s.HandTracing = false;
    Timer1->stop();
    ActionMsgPanel->hide();
    const bool pluviogram = ChartTypeRG->ItemIndex() == ctPluviogram;
    if (pluviogram) DetectSpikes(s, pluviogram, SpikeValueRG->ItemIndex());
    if (!SaveHandTrace()) return;
    if (s.GridComplete) ComputeSeries();
}

void TForm1::ShowSiphonFalls()
{
    const TChartState& s = State;
    QString text;
    if (ChartTypeRG->ItemIndex() == ctPluviogram) {
        text = SiphonFallsText(s.SiphonFalls);
        if (text.isEmpty()) text = QStringLiteral("Siphons counted: none.");
        WriteDiagnostic(text.toStdString());
    }
    SiphonFallsLbl->setToolTip(text);
    SiphonFallsLbl->setText(SiphonFallsLbl->fontMetrics().elidedText(text, Qt::ElideRight, SiphonFallsLbl->width()));
}
