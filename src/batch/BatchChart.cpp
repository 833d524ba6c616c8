#include "batch/BatchChart.h"

#include "calibration/CalibrationResiduals.h"
#include "calibration/CalibrationSolve.h"
#include "display/ImageDecode.h"
#include "display/Rotation.h"
#include "output/ResumeChart.h"
#include "series/SeriesPoints.h"
#include "trace/FollowLine.h"
#include "trace/InkOnTimeLine.h"
#include "trace/PrintedValueLines.h"
#include "trace/TraceChart.h"
#include "trace/TraceHost.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>

namespace {

// The followers on the chart's own display raster: nothing to show, nothing to press.
class BatchTraceHost : public TraceHost {
public:
    explicit BatchTraceHost(QImage* display) : canvas_(display) {}
    Canvas& Display() override { return canvas_; }
    void SetProgress(int) override {}
    void ShowColumn(int) override {}
    void ProcessEvents() override {}
    void Diagnostic(const std::string&) override {}
    void TraceCancelled() override {}
    void TraceLost() override { Lost = true; }
    void TraceFinished() override { Finished = true; }
    bool Lost = false, Finished = false;

private:
    Canvas canvas_;
};

QString When(TDateTime t)
{
    return FormatDateTime(QStringLiteral("DD/MM/YYYY hh:mm"), t);
}

QString Fixed(double v, int decimals)
{
    return QString::fromStdString(fmt::format("{:.{}f}", v, decimals));
}

} // namespace

bool LoadBatchTemplate(const QString& path, BatchTemplate& out, QString& error)
{
    BatchTemplate t;
    t.Path = path;
    QString message;
    if (ResumeChart(NewBatchChartState(15), path, t.Content, message) != ResumeOutcome::Ready) {
        error = QStringLiteral("The template cannot be used: %1").arg(message);
        return false;
    }
    if (t.Content.Setup.ChartType < 0 || t.Content.Setup.ChartType > ctPluviogram) {
        error = QStringLiteral("The template %1 names no chart type.").arg(path);
        return false;
    }
    // Its raster as the window registers the next chart against it.
    CalibratedChart reference;
    if (!ReadCalibratedChart(path, reference, message)) {
        error = QStringLiteral("The template cannot be used: %1").arg(message);
        return false;
    }
    t.Raster = reference.Raster;
    out = std::move(t);
    return true;
}

TChartState NewBatchChartState(int intervalMinutes)
{
    TChartState s;
    s.ColorTable = {TColorTableEntry{0, 0, 255, 255}, TColorTableEntry{0, 255, 0, 255},
                    TColorTableEntry{255, 0, 0, 255}, TColorTableEntry{0, 0, 0, 255}};
    for (int i = 0; i < 4; ++i) s.MarkColors[size_t(i)] = s.ColorTable[size_t(i)].ToColor();
    s.IntervalMinutes = intervalMinutes;
    s.Rows.assign(1, TCalibrationRow{});
    return s;
}

ChartOutcome ProcessChart(const BatchTemplate& tpl, const ManifestChart& chart, const BatchBounds& bounds,
                          const ChartRegistrar& registrar)
{
    const auto began = std::chrono::steady_clock::now();
    ChartOutcome o;
    ReportLine& r = o.Report;
    r.Image = chart.Image;
    r.Flag = kFlagOk;
    r.Coverage = 0;
    r.MaxResidualPx = std::nan("");
    r.RegistrationScore = std::nan("");
    const auto done = [&]() -> ChartOutcome {
        if (!r.Reasons.isEmpty()) r.Flag = kFlagReview;
        r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        return std::move(o);
    };
    const int chartType = tpl.Content.Setup.ChartType;

    QImage source;
    QString message;
    if (!DecodeImageFile(chart.ImagePath, source, message)) {
        r.Reasons << QStringLiteral("image not read: %1").arg(message.simplified());
        return done();
    }
    TChartState& s = o.State;
    s = NewBatchChartState(bounds.IntervalMinutes);
    ApplyBasicData(s, tpl.Content);
    s.HandPoints.clear();
    s.HandCount = 0;
    s.LeftTime = chart.Left;
    s.RightTime = chart.Right;
    s.StartTime = chart.Start;
    s.EndTime = chart.End;
    s.ImageFileName = chart.ImagePath;
    // The scan is held once: as the bare display, which the trace then draws on (nothing reads it
    // as bare after that), so no copy of a large raster is made.
    s.BareImage.Assign(s.RotationAngle != 0 ? RotateRaster(source, s.RotationAngle) : source);
    source = QImage();
    s.ImageLoaded = s.ColorsReady = s.GridComplete = true;
    const BasicDataSetup setup{chart.ImagePath, chartType, tpl.Content.Setup.LineColor, tpl.Content.Setup.MarksColor};

    std::vector<TCalibrationRow> rows(s.Rows.begin(), s.Rows.begin() + s.GridPointCount);
    const ChartRegistration reg = registrar(tpl.Raster, rows, s.BareImage.Image());
    r.RegistrationScore = reg.Score;
    if (!reg.Trusted) {
        // The review starts where "Next Image in Sequence..." would: the template's picks.
        r.Reasons << QStringLiteral("not registered: %1").arg(reg.Message.simplified());
        o.BasicData = BasicDataText(s, setup);
        return done();
    }
    for (TCalibrationRow& row : rows) row.LeftPicked = row.RightPicked = false;
    AcceptProposedPicks(reg, rows);
    std::vector<TCalibrationRow> found;
    for (const TCalibrationRow& row : rows) {
        if (row.LeftPicked && row.RightPicked)
            found.push_back(row);
        else
            r.Reasons << QStringLiteral("the row of %1 not found on the chart").arg(Fixed(row.Value, 2));
    }
    s.GridPointCount = int(found.size());
    s.Rows = found.empty() ? std::vector<TCalibrationRow>(1) : found;

    QString refusal;
    if (SolveCalibration(s, chartType, refusal) != SolveOutcome::Solved) {
        r.Reasons << QStringLiteral("not solved: %1").arg(refusal.simplified());
        if (s.GridPointCount > 0) o.BasicData = BasicDataText(s, setup);
        return done();
    }
    FindPrintForValues(s, chartType);
    o.BasicData = BasicDataText(s, setup);
    const CalibrationResiduals residuals = ComputeCalibrationResiduals(s, chartType);
    if (residuals.WorstRow >= 0) {
        r.MaxResidualPx = residuals.Rows[size_t(residuals.WorstRow)].OffPixels();
        if (r.MaxResidualPx > bounds.MaxResidualPx)
            r.Reasons << QStringLiteral("residual %1 px over the bound %2 px")
                             .arg(Fixed(r.MaxResidualPx, 2), Fixed(bounds.MaxResidualPx, 2));
    }

    // The display the trace reads and draws on, as "Scan" leaves it: the bare image.
    QImage& display = s.BareImage.Image();
    const std::optional<TPoint> start =
        FindInkOnTimeLine(s, chartType, TraceRaster::Of(&display), s.StartTime, s.TraceColor, s.BackColor, s.GridColor);
    if (!start) {
        r.Reasons << QStringLiteral("no ink found on the start time line %1").arg(When(s.StartTime));
        return done();
    }
    s.MouseX = start->X;
    s.MouseY = start->Y;
    TFollowState f;
    const TraceChoices choices{chartType, setup.LineColor, setup.MarksColor};
    BatchTraceHost host(&display);
    const InkReference ink = BeginTrace(f, s, choices, host.Display());
    FollowLine(f, s, host);
    s.ScanArmed = s.EditRescan = false;
    // A follower that lost the pen may go on along a printed line: what it read there is no
    // value of the pen, and goes.
    const int onInk = FirstSampleOffInk(s, TraceRaster::Of(&display), ink.Color, s.BackColor, s.GridColor, f.MarkColor);
    bool leftInk = false;
    if (onInk < s.DataCount) {
        leftInk = true;
        r.Reasons << QStringLiteral("trace left the ink at %1").arg(When(s.DataTimes[size_t(onInk)]));
        s.DataCount = onInk;
        s.DataPoints.resize(size_t(onInk));
        s.DataTimes.resize(size_t(onInk));
        s.DataValues.resize(size_t(onInk));
        s.DataSources.resize(std::min(s.DataSources.size(), size_t(onInk)));
    }

    const double step = s.IntervalMinutes / 1440.0;
    const int expected = int(std::floor((s.EndTime - s.StartTime) / step + 1e-9)) + 1;
    int traced = 0;
    for (int i = 0; i < s.DataCount && i < int(s.DataTimes.size()); ++i)
        if (s.DataTimes[size_t(i)] <= s.EndTime + 1e-9) ++traced;
    r.Coverage = std::min(1.0, double(traced) / expected);
    if (!leftInk && (host.Lost || !host.Finished))
        r.Reasons << QStringLiteral("trace lost at %1")
                         .arg(When(s.DataCount > 0 ? s.DataTimes[size_t(s.DataCount - 1)] : s.StartTime));
    if (r.Coverage < bounds.MinCoverage)
        r.Reasons << QStringLiteral("coverage %1 under %2").arg(Fixed(r.Coverage, 3), Fixed(bounds.MinCoverage, 3));
    if (chartType == ctPluviogram)
        for (const TSiphonFall& fall : s.SiphonFalls)
            if (!fall.Counted) r.Reasons << QStringLiteral("a fall at %1 not counted as a siphon").arg(When(fall.Time));

    o.Series = ChartSeriesOf(s, chartType);
    return done();
}
