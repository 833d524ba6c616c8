// The spreadsheet view of the series, the test series, and the next chart of a sequence.
#include "calibration/ChartRegistration.h"
#include "output/DataFile.h"
#include "output/ImageSequence.h"
#include "output/SeriesSlots.h"
#include "output/SpreadsheetView.h"
#include "shell/uVellum.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>

void TForm1::FillSpreadsheet()
{
    const TChartState& s = State;
    const size_t count = std::min(size_t(std::max(s.DataCount, 0)), s.DataValues.size());
    const std::vector<float> values(s.DataValues.begin(), s.DataValues.begin() + std::ptrdiff_t(count));
    for (const SpreadsheetCell& c :
         SpreadsheetCells(s.StartTime, s.IntervalMinutes, values, ChartTypeRG->ItemIndex() == ctPluviogram))
        StringGrid2->SetCells(c.Col, c.Row, c.Text);
    GridName->setText(QStringLiteral("Data scanned from: ") + Edit1->text());
}

void TForm1::ShowSpreadsheetOutputMIClick()
{
    FillSpreadsheet();
    DataViewPanel->show();
    DataViewPanel->raise();
}

void TForm1::BitBtn1Click() { DataViewPanel->hide(); }

void TForm1::NextImageMIClick()
{
    if (EndTraceFirst([this] { NextImageMIClick(); })) return;
    const TUndoStep chart = NewChart();
    TChartState& s = State;
    const bool loaded = OpenPictureDialog1.Execute() && LoadChartImage(OpenPictureDialog1.FileName);

    // The values stay; the intersections are picked again on the new chart.
    for (int r = 1; r <= s.GridPointCount && size_t(r - 1) < s.Rows.size(); ++r) {
        TCalibrationRow& row = s.Rows[size_t(r - 1)];
        row.LeftPicked = row.RightPicked = false;
        row.LeftMark.Saved = row.RightMark.Saved = false;
        ShowGridRowStatus(r);
    }
    // The new scan's intersections proposed from the last chart calibrated.
    if (loaded && LastCalibrated) ProposePicksFrom(*LastCalibrated);

    if (Dialogs().MessageDlg(QStringLiteral("Guess Dates to next image dates?"), TMsgDlgType::mtConfirmation,
                             mbYes | mbNo) != mrYes)
        return;
    ChartDates next;
    if (!NextChartDates({s.LeftTime, s.RightTime, s.StartTime, s.EndTime}, s.IntervalMinutes, next)) return;
    s.LeftTime = next.Left;
    s.RightTime = next.Right;
    s.StartTime = next.Start;
    s.EndTime = next.End;
    const QString format = QStringLiteral("DD/MM/YYYY hh:mm");
    MaskEdit1->SetText(FormatDateTime(format, s.LeftTime));
    MaskEdit2->SetText(FormatDateTime(format, s.RightTime));
    MaskEdit3->SetText(FormatDateTime(format, s.StartTime));
    MaskEdit4->SetText(FormatDateTime(format, s.EndTime));
}

void TForm1::Button1Click()
{
    const QString path = !TestSeriesPath.isEmpty()
                             ? TestSeriesPath
                             : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/values");
    std::string text;
    QString error;
    TestSeries series;
    if (!ReadWholeFile(path, 64LL * 1024 * 1024, text, error) || !ParseTestSeries(text, series, error)) {
        Dialogs().MessageDlg(QStringLiteral("Cannot load the test series %1:\n%2").arg(path, error), TMsgDlgType::mtError,
                             mbOK);
        return;
    }
    TChartState& s = State;
    s.StartTime = series.Start;
    s.DataCount = int(series.Values.size());
    s.DataValues = std::move(series.Values);
    s.DataSources.clear();
    // Times at the steps and no pixels, so whatever reads the series stays inside its arrays.
    const std::int64_t start = SplitDayTime(s.StartTime).Total();
    s.DataTimes.assign(size_t(s.DataCount), s.StartTime);
    for (int i = 0; i < s.DataCount; ++i)
        DateTimeFromMs(start + std::int64_t(i) * s.IntervalMinutes * 60000, s.DataTimes[size_t(i)]);
    s.DataPoints.assign(size_t(s.DataCount), TPoint{});
    RefreshSeriesPlot();
}
