#include "state/ChartHistory.h"

#include <utility>

TChartState ChartPartOf(const TChartState& s)
{
    TChartState c = s; // the rasters are shared here, then let go
    c.SourceImage = QImage();
    c.BareImage = TBitmap();
    c.MouseX = c.MouseY = 0;
    c.CtrlDown = false;
    c.ScanCancel = false;
    // Where the pointer's readout and rubber band are: they follow the pointer, not the chart.
    c.TimeCentreX = 0;
    c.RubberEnd = TPoint{};
    return c;
}

void RestoreChartPart(TChartState& live, const TChartState& chart)
{
    QImage source = std::move(live.SourceImage);
    TBitmap bare = std::move(live.BareImage);
    const int mouseX = live.MouseX, mouseY = live.MouseY;
    const bool ctrl = live.CtrlDown, cancel = live.ScanCancel;
    const float timeCentreX = live.TimeCentreX;
    const TPoint rubberEnd = live.RubberEnd;
    live = chart;
    live.TimeCentreX = timeCentreX;
    live.RubberEnd = rubberEnd;
    live.SourceImage = std::move(source);
    live.BareImage = std::move(bare);
    live.MouseX = mouseX;
    live.MouseY = mouseY;
    live.CtrlDown = ctrl;
    live.ScanCancel = cancel;
}

void TakeChartPart(TChartSnapshot& snapshot, const TChartState& s)
{
    snapshot.Chart = ChartPartOf(s);
    snapshot.HandPoints = std::make_shared<const std::vector<TPoint>>(std::move(snapshot.Chart.HandPoints));
    snapshot.Chart.HandPoints.clear();
}

void RestoreChartPart(TChartState& live, const TChartSnapshot& snapshot)
{
    RestoreChartPart(live, snapshot.Chart);
    if (snapshot.HandPoints) live.HandPoints = *snapshot.HandPoints;
}

bool TChartSnapshot::operator==(const TChartSnapshot& o) const
{
    static const std::vector<TPoint> kNoPoints;
    const std::vector<TPoint>& hand = HandPoints ? *HandPoints : kNoPoints;
    const std::vector<TPoint>& otherHand = o.HandPoints ? *o.HandPoints : kNoPoints;
    if (HandPoints != o.HandPoints && hand != otherHand) return false;
    const bool sameControls = Controls == o.Controls || (Controls && o.Controls && *Controls == *o.Controls) ||
                              ((!Controls || Controls->empty()) && (!o.Controls || o.Controls->empty()));
    return sameControls && Arc == o.Arc && ColorSampledOn == o.ColorSampledOn && Residuals == o.Residuals &&
           Chart == o.Chart;
}

namespace {

// Lets `s` hold the controls and the hand trace of the neighbouring step where they are the
// same, so that only one copy stays.
void ShareWithNeighbour(TChartSnapshot& s, const std::vector<ChartHistory::Step>& list)
{
    if (list.empty()) return;
    const TChartSnapshot& n = list.back().Snapshot;
    if (n.Controls && s.Controls && n.Controls != s.Controls && *n.Controls == *s.Controls) s.Controls = n.Controls;
    if (n.HandPoints && s.HandPoints && n.HandPoints != s.HandPoints && *n.HandPoints == *s.HandPoints)
        s.HandPoints = n.HandPoints;
}

} // namespace

void ChartHistory::Record(const QString& caption, TChartSnapshot before, int savesBefore)
{
    ShareWithNeighbour(before, undo_);
    undo_.push_back(Step{caption, std::move(before), savesBefore});
    redo_.clear();
}

std::optional<ChartHistory::Step> ChartHistory::Undo(TChartSnapshot current)
{
    if (undo_.empty()) return std::nullopt;
    Step back = std::move(undo_.back());
    undo_.pop_back();
    ShareWithNeighbour(current, redo_);
    redo_.push_back(Step{back.Caption, std::move(current), back.SavesBefore});
    return back;
}

std::optional<ChartHistory::Step> ChartHistory::Redo(TChartSnapshot current)
{
    if (redo_.empty()) return std::nullopt;
    Step forward = std::move(redo_.back());
    redo_.pop_back();
    ShareWithNeighbour(current, undo_);
    undo_.push_back(Step{forward.Caption, std::move(current), forward.SavesBefore});
    return forward;
}

void ChartHistory::Clear()
{
    undo_.clear();
    redo_.clear();
}

QString UndoMenuCaption(const ChartHistory& h)
{
    return h.CanUndo() ? QStringLiteral("Undo ") + h.UndoCaption() : QStringLiteral("Undo");
}

QString RedoMenuCaption(const ChartHistory& h)
{
    return h.CanRedo() ? QStringLiteral("Redo ") + h.RedoCaption() : QStringLiteral("Redo");
}
