#include "BatchCharts.h"

#include "calibration/BasicDataFile.h"
#include "platform/TextFormat.h"

#include <QDir>
#include <QFile>

#include <fmt/format.h>

#include <cmath>

namespace {

constexpr int kWidth = 1600, kHeight = 720, kSpan = 2880;

} // namespace

bool WriteBatchTemplate(const ScannedChart& tpl, const SyntheticChartOptions& form, const std::vector<size_t>& rows,
                        const QString& image, const QString& path)
{
    TChartState s;
    s.Rows = TruthPicks(tpl, rows);
    s.GridPointCount = int(s.Rows.size());
    s.LeftTime = form.LeftTime;
    s.RightTime = form.RightTime();
    s.StartTime = form.LeftTime + 60 * OneMinute;
    s.EndTime = form.RightTime() - 60 * OneMinute;
    s.BackColor = form.PaperColor;
    s.GridColor = form.GridColor;
    s.TraceColor = RGBToColor(0, 0, 255);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    const QByteArray text = QByteArray::fromStdString(
        BasicDataText(s, BasicDataSetup{image, int(SyntheticChartType::Barogram), 2, 0}));
    return f.write(text) == text.size();
}

SyntheticChartOptions BatchFormOptions(SyntheticChartType type, int chartIndex)
{
    SyntheticChartOptions o = SyntheticChartOptions::ForType(type).ScaledTo(kWidth, kHeight);
    const double spanPixels = o.PixelsPerMinute * o.SpanMinutes;
    o.SpanMinutes = kSpan;
    o.PixelsPerMinute = spanPixels / kSpan;
    // One chart every two days, each of its own days.
    o.LeftTime += 2.0 * chartIndex;
    o.Noise = 4;
    return o;
}

namespace {

QString Date(TDateTime t)
{
    return FormatDateTime(QStringLiteral("DD/MM/YYYY hh:mm"), t);
}

ScanTake Take(double dx, double dy, double turn, double scale, TColor paper, unsigned seed)
{
    return TakeOf(dx, dy, turn, scale, paper, seed);
}

} // namespace

std::string BatchManifestLine(const QString& image, const SyntheticChartOptions& o, int intervalMinutes)
{
    const double step = intervalMinutes * OneMinute;
    const TDateTime start = o.LeftTime + std::ceil(0.02 * o.SpanMinutes / intervalMinutes) * step;
    const TDateTime end = o.RightTime() - std::floor(0.05 * o.SpanMinutes / intervalMinutes) * step;
    return fmt::format("{},{},{},{},{}\n", image.toStdString(), Date(o.LeftTime).toStdString(),
                       Date(o.RightTime()).toStdString(), Date(start).toStdString(), Date(end).toStdString());
}

BatchChartsFolder WriteBatchCharts(const QString& folder, bool firstOnly)
{
    BatchChartsFolder b;
    b.Folder = folder;
    const QDir dir(folder);
    const TColor white = RGBToColor(248, 246, 236), cream = RGBToColor(236, 226, 196);
    struct Chart {
        const char* Name;
        ScanTake Take;
        int Jpeg;
    };
    // Listed out of date order: the merge puts them in order.
    const Chart charts[] = {
        {"c2_shifted.png", Take(200, -120, 0, 1, white, 12), 0},
        {"c1_newink.png", Take(0, 0, 0, 1, white, 11), 0},
        {"c3_turned.png", Take(35, 20, 2.0, 1, white, 13), 0},
        {"c4_larger.png", Take(-60, 25, 0, 1.02, white, 14), 0},
        {"c5_smaller.png", Take(40, -30, -1.0, 0.98, white, 15), 0},
        {"c6_tinted.png", Take(10, 10, 0, 1, cream, 16), 0},
        {"c7_scan.jpg", Take(-20, 15, 0.5, 1, white, 17), 75},
        {"c8_everything.jpg", Take(-150, 60, -2.0, 1.015, cream, 18), 75},
    };
    std::string manifest = "image,left,right,start,end\n";
    const auto line = [&manifest, &b](const QString& name, const SyntheticChartOptions& o) {
        manifest += BatchManifestLine(name, o, b.IntervalMinutes);
    };

    // The template: the form's first chart as the scanner took it, calibrated on its truth.
    const SyntheticChartOptions first = BatchFormOptions(SyntheticChartType::Barogram, 0);
    const ScannedChart tpl = ScanChart(first, ScanTake{});
    const QString tplImage = dir.filePath(QStringLiteral("first.png"));
    tpl.Image.save(tplImage);
    b.Template = dir.filePath(QStringLiteral("first.WXD"));
    const size_t n = tpl.Chart.ValueLines.size();
    WriteBatchTemplate(tpl, first, {0, n / 4, n / 2, (3 * n) / 4, n - 1}, tplImage, b.Template);
    b.ValueStep = first.ValueStep;

    for (size_t i = 0; i < std::size(charts); ++i) {
        const Chart& c = charts[i];
        if (firstOnly && i != 1) continue;
        const int index = c.Name[1] - '0';
        const SyntheticChartOptions o = BatchFormOptions(SyntheticChartType::Barogram, index);
        const ScannedChart scan = ScanChart(o, c.Take);
        const QString name = QString::fromLatin1(c.Name);
        scan.Image.save(dir.filePath(name), nullptr, c.Jpeg > 0 ? c.Jpeg : -1);
        b.Truth.emplace(name, scan.Chart);
        b.ScanMap.emplace(name, scan.Map);
        b.FormCharts << name;
        line(name, o);
    }
    // A blank page of the scanner, and a hygrogram among the barograms.
    if (!firstOnly) {
        const SyntheticChartOptions o = BatchFormOptions(SyntheticChartType::Barogram, 9);
        QImage blank(tpl.Image.size(), QImage::Format_RGB32);
        blank.fill(ColorToQColor(white));
        b.BlankPage = QStringLiteral("c9_blank.png");
        blank.save(dir.filePath(b.BlankPage));
        line(b.BlankPage, o);
    }
    if (!firstOnly) {
        const SyntheticChartOptions o = BatchFormOptions(SyntheticChartType::Hygrogram, 10);
        const ScannedChart scan = ScanChart(o, Take(0, 0, 0, 1, white, 20));
        b.OtherForm = QStringLiteral("c10_hygrogram.png");
        scan.Image.save(dir.filePath(b.OtherForm));
        line(b.OtherForm, o);
    }
    b.Manifest = dir.filePath(QStringLiteral("charts.csv"));
    QFile m(b.Manifest);
    m.open(QIODevice::WriteOnly);
    m.write(QByteArray::fromStdString(manifest));
    return b;
}
