#include "ChartSequence.h"

#include <QBuffer>
#include <QPainter>

#include <cmath>

ScanTake TakeOf(double dx, double dy, double turn, double scale, TColor paper, unsigned seed, int jpegQuality,
                int margin)
{
    ScanTake t;
    t.ShiftX = dx;
    t.ShiftY = dy;
    t.TurnDegrees = turn;
    t.Scale = scale;
    t.Paper = paper;
    t.Seed = seed;
    t.JpegQuality = jpegQuality;
    t.Margin = margin;
    return t;
}

ScannedChart ScanChart(SyntheticChartOptions form, const ScanTake& take)
{
    form.PaperColor = take.Paper;
    form.Seed = take.Seed;
    form.JpegQuality = 0;
    ScannedChart out;
    out.Chart = RenderSyntheticChart(form);
    const QImage& drawn = out.Chart.Image;
    const QSize size(drawn.width() + 2 * take.Margin, drawn.height() + 2 * take.Margin);
    const QPointF c(size.width() / 2.0, size.height() / 2.0);
    QTransform m;
    m.translate(c.x() + take.ShiftX, c.y() + take.ShiftY);
    m.rotate(take.TurnDegrees);
    m.scale(take.Scale, take.Scale);
    m.translate(-c.x(), -c.y());
    m = QTransform::fromTranslate(take.Margin, take.Margin) * m;
    out.Map = m;
    {
        // The scanner's bed beyond the chart shows as paper.
        out.Image = QImage(size, QImage::Format_RGB32);
        out.Image.fill(ColorToQColor(take.Paper));
        QPainter p(&out.Image);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Pixel centres are at +0.5: the map is of positions, the painter's of corners.
        p.setTransform(QTransform::fromTranslate(-0.5, -0.5) * m * QTransform::fromTranslate(0.5, 0.5));
        p.drawImage(QPointF(0, 0), drawn);
    }
    if (take.JpegQuality > 0) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        out.Image.save(&buffer, "JPEG", take.JpegQuality);
        out.Image = QImage::fromData(bytes, "JPEG").convertToFormat(QImage::Format_RGB32);
    }
    for (const SyntheticValueLine& l : out.Chart.ValueLines) {
        out.LeftTruth.push_back(m.map(l.Left));
        out.RightTruth.push_back(m.map(l.Right));
    }
    return out;
}

std::vector<TCalibrationRow> TruthPicks(const ScannedChart& scan, const std::vector<size_t>& lines)
{
    std::vector<TCalibrationRow> rows;
    for (size_t k : lines) {
        TCalibrationRow r;
        r.Value = float(scan.Chart.ValueLines.at(k).Value);
        r.Left = TPoint{int(std::lround(scan.LeftTruth[k].x())), int(std::lround(scan.LeftTruth[k].y()))};
        r.Right = TPoint{int(std::lround(scan.RightTruth[k].x())), int(std::lround(scan.RightTruth[k].y()))};
        r.LeftPicked = r.RightPicked = true;
        rows.push_back(r);
    }
    return rows;
}
