#include "ChartStateEquality.h"

#include <sstream>

namespace {

template <class T> void Note(std::ostringstream& out, const char* name, const T& a, const T& b)
{
    if (!(a == b)) out << ' ' << name;
}

} // namespace

::testing::AssertionResult SameChartPart(const TChartState& a, const TChartState& b)
{
    const TChartState x = ChartPartOf(a), y = ChartPartOf(b);
    if (x == y) return ::testing::AssertionSuccess();
    // Name the fields that differ, for the common ones; the comparison above covers all.
    std::ostringstream out;
    out << "chart parts differ in:";
    Note(out, "ImageFileName", x.ImageFileName, y.ImageFileName);
    Note(out, "RotationAngle", x.RotationAngle, y.RotationAngle);
    Note(out, "colours", std::tie(x.BackColor, x.GridColor, x.TraceColor, x.LineChoiceColor),
         std::tie(y.BackColor, y.GridColor, y.TraceColor, y.LineChoiceColor));
    Note(out, "ColorPickTarget", x.ColorPickTarget, y.ColorPickTarget);
    Note(out, "GridPointCount", x.GridPointCount, y.GridPointCount);
    for (size_t k = 0; k < std::min(x.Rows.size(), y.Rows.size()); ++k) {
        const TCalibrationRow &a = x.Rows[k], &b = y.Rows[k];
        if (!(std::tie(a.Value, a.Left, a.Right, a.LeftPicked, a.RightPicked) ==
              std::tie(b.Value, b.Left, b.Right, b.LeftPicked, b.RightPicked)))
            out << " row " << k;
        if (!(std::tie(a.LeftMark, a.RightMark) == std::tie(b.LeftMark, b.RightMark))) out << " marks of row " << k;
    }
    if (x.Rows.size() != y.Rows.size()) out << " row count";
    Note(out, "picks", std::tie(x.PickLeft, x.PickRight, x.GridCellSelected, x.SelCol, x.SelRow),
         std::tie(y.PickLeft, y.PickRight, y.GridCellSelected, y.SelCol, y.SelRow));
    Note(out, "dates", std::tie(x.LeftTime, x.RightTime, x.StartTime, x.EndTime),
         std::tie(y.LeftTime, y.RightTime, y.StartTime, y.EndTime));
    Note(out, "value plane", std::tie(x.ValueC0, x.ValueCX, x.ValueCY), std::tie(y.ValueC0, y.ValueCX, y.ValueCY));
    Note(out, "time plane", std::tie(x.TimeC0, x.TimeCX, x.TimeCY), std::tie(y.TimeC0, y.TimeCX, y.TimeCY));
    Note(out, "series", std::tie(x.DataCount, x.DataPoints, x.DataTimes, x.DataValues, x.DataSources),
         std::tie(y.DataCount, y.DataPoints, y.DataTimes, y.DataValues, y.DataSources));
    Note(out, "hand trace", std::tie(x.HandCount, x.HandPoints, x.HandTracing),
         std::tie(y.HandCount, y.HandPoints, y.HandTracing));
    Note(out, "modes", std::tie(x.ScanArmed, x.MovePoint, x.MovePointStage, x.EditMode, x.EditRescan, x.HandPointEdit),
         std::tie(y.ScanArmed, y.MovePoint, y.MovePointStage, y.EditMode, y.EditRescan, y.HandPointEdit));
    return ::testing::AssertionFailure() << out.str();
}

::testing::AssertionResult SameSnapshot(const TChartSnapshot& a, const TChartSnapshot& b)
{
    if (auto chart = SameChartPart(a.Chart, b.Chart); !chart) return chart;
    static const std::vector<TPoint> kNoPoints;
    if ((a.HandPoints ? *a.HandPoints : kNoPoints) != (b.HandPoints ? *b.HandPoints : kNoPoints))
        return ::testing::AssertionFailure() << "the hand traces differ";
    if (a.Arc != b.Arc) return ::testing::AssertionFailure() << "the time arcs differ";
    if (a.Residuals != b.Residuals) return ::testing::AssertionFailure() << "the residuals differ";
    if (a.ColorSampledOn != b.ColorSampledOn) return ::testing::AssertionFailure() << "the colour samples differ";
    static const std::vector<TControlView> kNone;
    const std::vector<TControlView>& ca = a.Controls ? *a.Controls : kNone;
    const std::vector<TControlView>& cb = b.Controls ? *b.Controls : kNone;
    if (ca.size() != cb.size()) return ::testing::AssertionFailure() << ca.size() << " controls against " << cb.size();
    for (size_t i = 0; i < ca.size(); ++i) {
        const TControlView& x = ca[i];
        const TControlView& y = cb[i];
        if (!(x == y))
            return ::testing::AssertionFailure()
                   << "control " << x.Name.toStdString() << " differs (enabled " << x.Enabled << "/" << y.Enabled
                   << ", hidden " << x.Hidden << "/" << y.Hidden << ", text '" << x.Text.toStdString() << "'/'"
                   << y.Text.toStdString() << "', index " << x.Index << "/" << y.Index << ")";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SamePixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return ::testing::AssertionFailure()
               << "sizes " << a.width() << "x" << a.height() << " and " << b.width() << "x" << b.height();
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    long differ = 0;
    int fx = -1, fy = -1;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            if ((p[col] & 0xFFFFFFu) != (q[col] & 0xFFFFFFu)) {
                if (differ++ == 0) fx = col, fy = row;
            }
    }
    if (differ == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differ << " pixels differ, the first at (" << fx << ", " << fy << ")";
}
