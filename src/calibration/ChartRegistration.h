#pragma once
// The next chart of a sequence calibrated from the last: the new scan registered against the
// previous one on the printed grid, every previous intersection mapped into it and snapped to
// the grid's crossing there. Widget-free, so the window and the batch program call the same
// operation; the image library it uses stays inside ChartRegistration.cpp.
#include "platform/Types.h"
#include "state/ChartState.h"

#include <QImage>
#include <QPointF>
#include <QString>

#include <array>
#include <vector>

/// A calibrated chart to register the next one against: its raster as shown when it was
/// calibrated (turned upright) and its rows in use.
struct CalibratedChart {
    QImage Raster;
    std::vector<TCalibrationRow> Rows;
    QString ImagePath; ///< for messages
};

/// The chart a basic-data file describes: its rows and its image, decoded and turned as the file
/// says. False and `error` (naming the file) when either cannot be read.
bool ReadCalibratedChart(const QString& basicDataPath, CalibratedChart& out, QString& error);

/// Why a registration was not trusted.
enum class RegistrationRefusal {
    None,            ///< trusted
    NoPicks,         ///< the previous chart has no picked intersection to map
    BlankPrevious,   ///< no printed grid found on the previous chart
    BlankPage,       ///< no printed grid found on the new scan
    QuarterTurned,   ///< the new scan lies a quarter turn from the previous one
    WeakCorrelation, ///< the grids do not correlate well enough (or the map is out of bounds)
    OtherForm,       ///< the grids align, but the intersections are not where they were
};

/// The map from the previous chart's pixels to the new scan's: x' = M[0]x + M[1]y + M[2],
/// y' = M[3]x + M[4]y + M[5].
struct ChartTransform {
    std::array<double, 6> M{1, 0, 0, 0, 1, 0};
    QPointF Map(QPointF p) const { return {M[0] * p.x() + M[1] * p.y() + M[2], M[3] * p.x() + M[4] * p.y() + M[5]}; }
    /// Mean scale of the linear part, and its turn in degrees (clockwise on screen, y down).
    double Scale() const;
    double RotationDegrees() const;
};

/// One previous intersection mapped into the new scan.
struct ProposedPick {
    int Row = 0;         ///< index into the rows passed in (0-based)
    bool Right = false;  ///< the right time line's intersection, else the left's
    QPointF Mapped;      ///< where the registration put it
    TPoint At;           ///< the crossing found there, to the nearest pixel
    double Residual = 0; ///< pixels from Mapped to the crossing (sub-pixel)
};

struct ChartRegistration {
    bool Trusted = false;
    RegistrationRefusal Refusal = RegistrationRefusal::None;
    QString Message;  ///< why not, in plain words; empty when trusted
    double Score = 0; ///< the grids' correlation after alignment, -1..1
    ChartTransform Transform;
    /// The picked intersections of the previous rows whose crossing was found, in row order (left
    /// before right); empty unless trusted.
    std::vector<ProposedPick> Picks;
};

/// Registers `next` against `previous` (both as shown, upright) on their printed grids and
/// proposes, for every picked intersection of `rows` (the previous chart's rows in use, picked
/// on `previous`), the grid crossing it lands on in `next`. Holds for shifts up to a fifth of the
/// chart, turns of a few degrees and scales within a few per cent, another ink line, paper tone
/// and JPEG noise. Reads its arguments only; costs less than decoding `next` from a JPEG.
ChartRegistration RegisterChart(const QImage& previous, const std::vector<TCalibrationRow>& rows, const QImage& next);

/// Makes every proposal of a trusted `registration` a pick of `rows` (the rows passed to
/// RegisterChart, or rows with the same values): position and picked flag set, marks untouched.
/// Returns how many picks it set.
int AcceptProposedPicks(const ChartRegistration& registration, std::vector<TCalibrationRow>& rows);

/// What a trusted registration proposes for the grid of the chart on screen.
struct GridProposals {
    std::vector<float> NewRows;           ///< values an empty grid takes first, in order
    std::vector<TProposedPick> Proposals; ///< rows index the grid with NewRows added
    QString Message;                      ///< why there is nothing to propose; empty otherwise
};

/// The proposals of `registration` (made against `referenceRows`) for the grid of `s`: each
/// reference row's picks go to the grid row of the same value, and an empty grid takes the
/// reference's values. An intersection already picked on this chart keeps its pick.
GridProposals ProposalsForGrid(const TChartState& s, const std::vector<TCalibrationRow>& referenceRows,
                               const ChartRegistration& registration);
