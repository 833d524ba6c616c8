#pragma once
// The next chart of a station's sequence: the same printed form scanned again, shifted, turned
// and scaled by the scanner, on paper of another tone, with another ink line, through a JPEG,
// returned with where each printed intersection landed.
#include "SyntheticChart.h"
#include "state/ChartState.h"

#include <QImage>
#include <QPointF>
#include <QTransform>

#include <initializer_list>
#include <vector>

/// How the scanner took the next chart, and what differs on the paper.
struct ScanTake {
    double ShiftX = 0, ShiftY = 0; ///< pixels
    double TurnDegrees = 0;        ///< about the image centre, clockwise on screen
    double Scale = 1;              ///< about the image centre
    TColor Paper = RGBToColor(248, 246, 236);
    unsigned Seed = 1;   ///< another ink line (and noise) for another seed
    int JpegQuality = 0; ///< > 0: the scan went through a JPEG of this quality
    int Margin = 220;    ///< the scanner's bed around the chart, on every side
};

/// A take shifted by (dx, dy), turned and scaled, on `paper`, with the ink line of `seed`, through
/// a JPEG of `jpegQuality` (0: none), with `margin` pixels of the scanner's bed around it.
ScanTake TakeOf(double dx, double dy, double turn, double scale, TColor paper, unsigned seed, int jpegQuality = 0,
                int margin = ScanTake{}.Margin);

struct ScannedChart {
    SyntheticChart Chart; ///< as drawn, before the scanner's map
    QImage Image;         ///< the scan, Format_RGB32
    QTransform Map;       ///< drawn chart pixel -> scan pixel
    /// Where value line k (as in Chart.ValueLines) meets the left and the right time line in the scan.
    std::vector<QPointF> LeftTruth, RightTruth;
};

/// `form` drawn (upright) and scanned as `take` says: the scan is the drawing and the margins.
ScannedChart ScanChart(SyntheticChartOptions form, const ScanTake& take);

/// Rows for the value lines `lines`, both intersections picked at the scan's truth (rounded).
std::vector<TCalibrationRow> TruthPicks(const ScannedChart& scan, const std::vector<size_t>& lines);
