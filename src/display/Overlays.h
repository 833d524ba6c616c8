#pragma once
// Drawing the chart's overlays into the display raster. Every figure sets the pen and brush
// it needs and leaves them behind for the next one, so the order of calls matters.
#include "platform/Canvas.h"
#include "state/ChartState.h"

#include <QString>

#include <vector>

struct CalibrationResiduals;

/// What the overlays read from the window's controls, taken at the moment of drawing.
struct OverlayControls {
    TColor MarkColor = clRed;
    /// The line-colour choice is one of the four named colours (not "?").
    bool LineColorKnown = false;
    TColor LineColor = clRed;
    bool ShowHandTrace = true;
    bool ShowControlPoints = true;
    bool ShowDataPoints = true;
    bool GridVisible = true;
    /// Pen width of the grid overlay: the dialog's "Line Width" choice + 1.
    int GridLineWidth = 1;
    /// ChartTypeRG.ItemIndex: a TChartType, -1 before a choice.
    int ChartType = -1;
    /// Width of the image control: where the right value label goes.
    int ViewWidth = 0;
    /// Text of the selected row's "Value" cell, written beside a left marker.
    QString PickLabel;
    /// Residuals of the last solve, drawn as arrows with the control points; null: none drawn.
    const CalibrationResiduals* Residuals = nullptr;
    /// The printed value lines found at the last solve, which values are read against.
    bool ShowPrintedLines = false;
};

enum class RedisplayOutcome { Drawn, LineColorUnknown };

/// Makes `display` an exact copy of `bare` with one plain copy of the raster, and reports
/// the whole raster dirty.
void CopyBareImage(Canvas& display, const QImage& bare);

/// Copies `bare` back and draws the switched-on overlays in their covering order, the proposed
/// picks last. Stops after the copy (and the proposals) when a hand trace is to be shown but its
/// colour is not known.
RedisplayOutcome RedisplayOverlays(Canvas& display, const QImage& bare, const TChartState& s, const OverlayControls& c);

/// The switched-on overlays over whatever `display` holds, in their covering order.
RedisplayOutcome DrawOverlays(Canvas& display, const TChartState& s, const OverlayControls& c);
/// What RedisplayOverlays gives inside `area`, pixel for pixel, drawing only there: the bare
/// pixels copied back and every overlay clipped to it.
RedisplayOutcome RedisplayOverlaysIn(Canvas& display, const QImage& bare, const TChartState& s,
                                     const OverlayControls& c, const QRect& area);
void DrawHandTrace(Canvas& display, const TChartState& s, const OverlayControls& c, int width);
/// A cross at both picks of every row in use; the first carries the pick labels while a left
/// pick is pending. Whoever draws them ends the pending pick (ControlPointsEndPick).
void DrawControlPoints(Canvas& display, const TChartState& s, const OverlayControls& c);
/// True when drawing the control points marks a pending grid pick as recorded.
bool ControlPointsEndPick(const TChartState& s, const OverlayControls& c);
/// A cross marker at (x, y), with the pick label on the left and at the right edge when
/// `labels`. A drawn marker means the pick was recorded: the caller ends it.
void DrawCrossMarker(Canvas& display, const OverlayControls& c, int x, int y, bool labels);
void DrawDataOverlay(Canvas& display, const TChartState& s, const OverlayControls& c);
/// A diagonal cross in kProposedMarkColor at every proposed pick: not a pick until accepted.
void DrawProposedPicks(Canvas& display, const TChartState& s);
inline constexpr TColor kProposedMarkColor = 0x000080FF; // orange: apart from the four mark colours
/// Each found printed value line along its followed length, one pixel wide in kPrintedLineColor.
void DrawPrintedLines(Canvas& display, const PrintedValueLines& lines);
inline constexpr TColor kPrintedLineColor = 0x00FF00FF; // magenta: no chart prints in it
/// Value lines at every row; time lines from LeftTime every TimeLineStride steps of
/// IntervalMinutes, so that none fall closer than 8 pixels apart.
void DrawGridOverlay(Canvas& display, const TChartState& s, const OverlayControls& c);
/// How many steps of IntervalMinutes lie between two drawn time lines: 1 unless the lines would
/// fall closer than 8 pixels apart.
int TimeLineStride(const TChartState& s, bool pluviogram);
/// Undraws anchor→previous and draws anchor→(x, y), both in XOR.
void DrawRubberBand(Canvas& display, TPoint anchor, TPoint previous, int x, int y);

/// The rubber bands on the display together with the pixels they cover, so that taking them
/// off gives the display back exactly: an XOR undraw leaves flecks wherever anything was drawn
/// over the band in between.
class TRubberBands {
public:
    /// Takes the shown bands off and draws one from each anchor to (x, y), in XOR.
    void Show(Canvas& display, const std::vector<TPoint>& anchors, int x, int y);
    /// Gives back the pixels under the bands; nothing when none are shown.
    void Hide(Canvas& display);
    /// Drops the bands without touching the display, which has been drawn afresh.
    void Forget() { shown_ = false; }
    bool Shown() const { return shown_; }

private:
    TBitmap under_;
    TRect rect_;
    bool shown_ = false;
};

void SaveMarkPatch(const Canvas& display, TBitMapSaved& entry, int x, int y);
void RestoreMarkPatch(Canvas& display, const TBitMapSaved& entry);
void SaveLabelPatches(const Canvas& display, TBitMapSaved& entry, const QString& text, int viewWidth);
void RestoreLabelPatches(Canvas& display, const TBitMapSaved& entry);
