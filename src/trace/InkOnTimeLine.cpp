#include "trace/InkOnTimeLine.h"

#include "calibration/ChartMapping.h"
#include "calibration/TimeArc.h"
#include "series/SeriesExtraction.h"
#include "trace/ColorDistance.h"
#include "trace/PixelClass.h"

#include <algorithm>
#include <cmath>

namespace {

// The column of time line `minutes` at height y, between pixels; nothing off the line.
std::optional<double> ColumnAt(const TChartState& s, int chartType, double minutes, double y)
{
    if (chartType == ctPluviogram) return ColumnOfTime(s, minutes, y);
    const TimeLineCentre c = TimeLineCentreAt(s, minutes);
    if (RadiusY <= 0) return std::nullopt;
    const double q = (y - c.Y) / RadiusY;
    if (std::fabs(q) >= 1) return std::nullopt;
    return c.X - RadiusX * std::sqrt(1 - q * q);
}

} // namespace

std::optional<TPoint> FindInkOnTimeLine(const TChartState& s, int chartType, const TraceRaster& raster, TDateTime t,
                                        TColor ink, TColor paper, TColor grid)
{
    if (s.GridPointCount < 1 || raster.Width <= 0) return std::nullopt;
    int top = raster.Height, bottom = -1;
    for (int k = 0; k < s.GridPointCount; ++k) {
        const TCalibrationRow& r = s.Rows[size_t(k)];
        top = std::min({top, r.Left.Y, r.Right.Y});
        bottom = std::max({bottom, r.Left.Y, r.Right.Y});
    }
    const int margin = std::max(4, (bottom - top) / 5);
    top = std::max(0, top - margin);
    bottom = std::min(raster.Height - 1, bottom + margin);
    const double minutes = double(MinutesAfter(t, s.LeftTime));

    struct Run {
        int First = 0, Last = -2, Count = 0;
    };
    Run best, run;
    std::vector<int> columns(size_t(std::max(0, bottom - top + 1)), -1);
    for (int y = top; y <= bottom; ++y) {
        const std::optional<double> cx = ColumnAt(s, chartType, minutes, y);
        bool isInk = false;
        if (cx) {
            const int x0 = int(std::lround(*cx));
            float nearest = 1e30f;
            int at = -1;
            // The line passes between pixels and the pen is a few pixels wide: the best of its neighbours.
            for (int x = x0 - 2; x <= x0 + 2; ++x) {
                if (x < 0 || x >= raster.Width) continue;
                const TColor p = raster.Pixel(x, y);
                const float d = ColorDistance(p, ink);
                if (d < ColorDistance(p, paper) && d < ColorDistance(p, grid) && d < nearest) nearest = d, at = x;
            }
            if (at >= 0) {
                isInk = true;
                columns[size_t(y - top)] = at;
            }
        }
        if (isInk) {
            if (y > run.Last + 2) run = Run{y, y, 0};
            run.Last = y;
            ++run.Count;
            if (run.Count > best.Count) best = run;
        }
    }
    if (best.Count == 0) return std::nullopt;
    // The inked row nearest the middle of the run.
    const int mid = (best.First + best.Last) / 2;
    for (int d = 0; d <= best.Last - best.First; ++d)
        for (int y : {mid - d, mid + d})
            if (y >= best.First && y <= best.Last && columns[size_t(y - top)] >= 0)
                return TPoint{columns[size_t(y - top)], y};
    return std::nullopt;
}

int FirstSampleOffInk(const TChartState& s, const TraceRaster& raster, TColor ink, TColor paper, TColor grid,
                      TColor mark, int reach, int run)
{
    const int count = std::min(s.DataCount, int(s.DataPoints.size()));
    // The trace is drawn over the pen's middle: what is left of the pen beside it are its
    // edges, half-tones between paper and ink, which a printed line's edges are not.
    const float notPaper = 0.25f * ColorDistance(ink, paper);
    const auto onInk = [&](TPoint p) {
        for (int y = p.Y - reach; y <= p.Y + reach; ++y)
            for (int x = p.X - 1; x <= p.X + 1; ++x) {
                if (x < 0 || y < 0 || x >= raster.Width || y >= raster.Height) continue;
                const TColor c = raster.Pixel(x, y);
                if (c == mark || ColorDistance(c, paper) < notPaper) continue;
                if (HalfToneDistance(c, paper, ink) < HalfToneDistance(c, paper, grid)) return true;
            }
        return false;
    };
    int off = 0;
    for (int i = 0; i < count; ++i) {
        off = onInk(s.DataPoints[size_t(i)]) ? 0 : off + 1;
        if (off >= run) return i - run + 1;
    }
    return count;
}
