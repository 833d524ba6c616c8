#pragma once
// Undo and redo as whole snapshots of the chart. A snapshot is a copy of the chart's part of
// the state with none of its rasters: the display is drawn again from it, a turn made again
// from the source. Copies of the state's vectors are what a step costs.
#include "state/ChartState.h"

#include <QImage>
#include <QString>

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

/// What one control showed of the chart, and whether it could be used.
struct TControlView {
    QString Name;
    bool Enabled = true;
    bool Hidden = false;
    bool Checked = false;
    QString Text;
    int Index = -1;
    int Rows = 0;
    std::vector<QString> Items; ///< item captions or grid cells, row by row
    std::vector<bool> ItemsEnabled;
    QImage Picture; ///< a swatch's few pixels (shared until either side is drawn on)
    bool operator==(const TControlView&) const = default;
};

/// The chart at one moment: the state without rasters or pointer, the controls that show it,
/// and what the window keeps beside the state.
struct TChartSnapshot {
    TChartState Chart; ///< its HandPoints empty: they are kept below
    /// The hand trace's vertices, shared with the neighbouring step when the same: a long trace
    /// is the largest part of a step, and most actions leave it as it is.
    std::shared_ptr<const std::vector<TPoint>> HandPoints;
    /// Shared with the neighbouring step when the controls showed the same: most actions change none.
    std::shared_ptr<const std::vector<TControlView>> Controls;
    std::array<double, 4> Arc{}; ///< the left time arc: centre x, y, radii x, y
    std::array<long long, 3> ColorSampledOn{};
    std::shared_ptr<const void> Residuals;
    bool operator==(const TChartSnapshot& o) const;
};

/// The chart's part of `s`: everything but the rasters and the pointer.
TChartState ChartPartOf(const TChartState& s);
/// The chart's part of `s` as a snapshot keeps it: the hand trace moved out of `Chart`.
void TakeChartPart(TChartSnapshot& snapshot, const TChartState& s);
/// Puts the chart of `snapshot` into `live`, keeping the rasters and the pointer of `live`.
void RestoreChartPart(TChartState& live, const TChartSnapshot& snapshot);
/// Puts `chart` into `live`, keeping the rasters and the pointer of `live`.
void RestoreChartPart(TChartState& live, const TChartState& chart);

class ChartHistory {
public:
    struct Step {
        QString Caption;
        TChartSnapshot Snapshot;
        int SavesBefore = 0; ///< files written before the step's "before" was taken
    };

    /// `before` is the chart as it was before the action `caption`; the redo list goes.
    void Record(const QString& caption, TChartSnapshot before, int savesBefore);
    /// The step to go back to; `current` goes to the redo list under the same caption.
    std::optional<Step> Undo(TChartSnapshot current);
    /// The step to go forward to; `current` goes back on the undo list.
    std::optional<Step> Redo(TChartSnapshot current);
    void Clear();

    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    QString UndoCaption() const { return undo_.empty() ? QString() : undo_.back().Caption; }
    QString RedoCaption() const { return redo_.empty() ? QString() : redo_.back().Caption; }
    std::size_t UndoCount() const { return undo_.size(); }
    std::size_t RedoCount() const { return redo_.size(); }

private:
    std::vector<Step> undo_, redo_;
};

/// "Undo Move Point", or plain "Undo" when there is nothing to take back; likewise "Redo".
QString UndoMenuCaption(const ChartHistory& h);
QString RedoMenuCaption(const ChartHistory& h);
