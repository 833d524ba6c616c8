#pragma once
// The main window: its controls, their bindings, start-up and shut-down. Handlers are
// declared here and defined in the handler file of their subsystem.
#include "display/Overlays.h"
#include "display/RebuildableRasters.h"
#include "platform/Dialogs.h"
#include "platform/Widgets.h"
#include "state/ChartHistory.h"
#include "state/ChartState.h"

#include <QFile>
#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTimer;
class QToolButton;
class TMagnifierView;
class TTimeIntervalFrm;
class TResidualsPanel;
class TSeriesPlot;
class QDockWidget;
struct CalibrationResiduals;
struct CalibratedChart;
struct DatesDoneNeeds;
struct OverlayControls;
struct SefStation;

class TForm1;

/// One undoable action under way: when it ends, the chart as it was before goes on the history
/// if the action changed it (a refusal changes nothing and leaves no step). Inside another step,
/// or while a trace runs, it is part of that one.
class TUndoStep {
public:
    /// With `newChart`, a chart loaded while this lives replaces the history: nothing before it
    /// can be undone, and no step inside it is recorded.
    TUndoStep(TForm1* form, const QString& caption, bool newChart = false);
    ~TUndoStep();
    TUndoStep(const TUndoStep&) = delete;
    TUndoStep& operator=(const TUndoStep&) = delete;

private:
    TForm1* form_ = nullptr; // null: nested, records nothing
    QString caption_;
    TChartSnapshot before_;
    int savesBefore_ = 0;
    bool newChart_ = false;
    long long sourceKey_ = 0;
};

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    /// Builds the window and runs FormCreate. `dialogs` answers every question the window
    /// asks (QtDialogs when null). When the diagnostic file cannot be created the window
    /// reports the error and StartupFailed() is true: the program must not start.
    explicit TForm1(DialogService* dialogs = nullptr, QWidget* parent = nullptr);
    ~TForm1() override;

    bool StartupFailed() const { return startupFailed_; }
    DialogService& Dialogs() { return *dialogs_; }

    TChartState State;

    // ---- controls (objectName = member name) ----
    TImageView* Image3;
    QFrame* TimePanel;
    QLabel* DateTimeValueLbl;
    QLabel* SiphonFallsLbl;
    QScrollArea* ScrollBox1;
    TImageView* Image1;

    QFrame* Panel1;
    QLabel* Label1;
    QLineEdit* Edit1;
    TRadioGroup* ChartTypeRG;
    TRadioGroup* LineColorRG;
    TRadioGroup* MarksColorRG;
    TRadioGroup* SpikeValueRG;
    QPushButton* LoadImgBtn;
    QPushButton* ExitBtn;
    QLabel* Label29;

    QFrame* Panel2;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    TMaskEdit* MaskEdit1;
    TMaskEdit* MaskEdit2;
    TMaskEdit* MaskEdit3;
    TMaskEdit* MaskEdit4;
    QLabel* Label6;
    QPushButton* DoneDatesBtn;
    TImageView* BGColorImage;
    TImageView* GridColorImage;
    TImageView* LineColorImage;
    QLabel* Label8;

    QFrame* Panel3;
    TStringGrid* StringGrid1;
    QPushButton* ClearGridBtn;
    QPushButton* DoneGridBtn;
    QPushButton* ScanBtn;
    QPushButton* ProposePicksBtn;   // "Propose Picks": from the last chart calibrated, or a basic-data file
    QPushButton* AcceptProposedBtn; // "Accept Proposed Picks"
    QProgressBar* ProgressBar1;
    QLabel* Label7;
    QLabel* Label14;
    QCheckBox* SmartTraceCB;
    QLabel* Label26;

    QFrame* EditPanel;
    TRadioGroup* EditRG;
    QPushButton* CancelBtn;
    QPushButton* DoneBtn;

    QFrame* ActionMsgPanel;
    QLabel* BlinkerLbl;
    QPushButton* UndoBtn;
    QPushButton* EndTraceBtn;
    QPushButton* CancelTraceBtn;
    QPushButton* ScanCancelBtn;
    QPushButton* CancelPtBtn;

    QPushButton* EditHandTraceBtn;
    QToolButton* ScrollLeftBtn;
    QToolButton* ScrollRightBtn1;
    QPushButton* LoadSavedBtn;
    QPushButton* Button1;

    QFrame* DataViewPanel;
    TStringGrid* StringGrid2;
    QLabel* GridName;
    QPushButton* BitBtn1;

    QMenu* FileMI;
    QAction* LoadMI;
    QAction* NextImageMI;
    QAction* NextReviewMI; // "Open Next Chart for Review": a batch folder's charts flagged for review
    QAction* SetupMI;
    QAction* ApproveMI;
    QAction* ExportSefMI; // "Export Station Exchange Format..."
    QAction* ExitMI;
    QMenu* EditMI;
    QAction* TraceByHandMI;
    QAction* EditHandTracePointMI;
    QAction* EditSinglePointMI;
    QAction* EditMultiplePointsMI;
    QMenu* ViewMI;
    QAction* RotateLeftMI;
    QAction* RotateRightMI;
    QAction* ZoomOutMI;
    QAction* ZoomInMI;
    QAction* FitWholeChartMI; // "Fit Whole Chart"
    QAction* BareImgMI;
    QAction* ShowHandTraceMI;
    QAction* ShowControlPointsMI;
    QAction* ShowDataPointsMI;
    QAction* ShowPrintedLinesMI; // "Printed Grid Lines": the lines values and times are read against
    QMenu* ReadValuesAgainstMI;  // "Read Values Against": the chart's choice, kept in its basic-data file
    QAction* ReadAgainstPrintMI; // "Printed Lines"
    QAction* ReadAgainstModelMI; // "Calibration Model"
    QMenu* GridOverlayMI;
    QAction* GridOverlayVisibleMI;
    QAction* GridSettingsMI;
    QAction* ReDisplayImageMI;
    QAction* ShowSpreadsheetOutputMI;
    QAction* ShowResidualsMI;

    QTimer* Timer1;
    TOpenPictureDialog OpenPictureDialog1;
    TOpenDialog OpenDialog1;
    TSaveDialog SaveDialog1;
    TTimeIntervalFrm* TimeIntervalFrm;

    /// Appends one line (a line end is added) to "DummyFile.txt".
    void WriteDiagnostic(const std::string& line);

    // ---- start-up and shut-down ----
    void FormCreate();
    void FormActivate();
    void FormDestroy();
    void ExitBtnClick();

    // ---- click dispatcher and pointer readout ----
    void Image1Click();
    void Image1MouseDown(int x, int y, Qt::KeyboardModifiers shift);
    void Image1MouseMove(int x, int y);
    void Image1MouseLeave();

    // ---- image loading, rotation, display ----
    void LoadImgBtnClick();
    /// Every image load goes here: decodes `path`; failing, shows the error, returns false and changes nothing (names,
    /// rasters, picks; the picture dialog starts at the chart on screen again); succeeding, shows the image, makes
    /// `path` the chart's ImageFileName and ends any armed pick.
    bool LoadChartImage(const QString& path);
    /// Ends an armed grid or colour pick and hides its prompt.
    void EndArmedPicks();
    void ClearCalibration();
    void ClearGridBtnClick();
    void RotateLeftMIClick();
    void RotateRightMIClick();
    void ZoomOutMIClick();
    void ZoomInMIClick();
    void FitWholeChartMIClick();
    /// The zoom `step` (clamped between the whole chart and 8x), the raster point under
    /// `anchor` (viewport coordinates of the image area) kept under it.
    void ZoomAbout(int step, QPoint anchor);
    /// The largest power-of-two step at which the whole chart fits the image area (0 at most).
    int FitZoomStep() const;
    /// Zoom In, Zoom Out and Fit Whole Chart: enabled once an image is loaded.
    void UpdateZoomActions();
    QPoint ViewportMiddle() const;
    /// Scrolls the image area so that raster pixel `p` is in its middle (as near as the ends allow).
    void ScrollToPixel(TPoint p);
    void ScrollLeftBtnClick();
    void ScrollRightBtn1Click();
    void Timer1Timer();
    void BareImgMIClick();
    void ShowHandTraceMIClick();
    void ShowControlPointsMIClick();
    void ShowDataPointsMIClick();
    void ShowPrintedLinesMIClick();
    void ReadValuesAgainstMIClick(ValueReading reading);
    /// The marks of "Read Values Against" as the chart reads its values; usable once it is solved.
    void ShowValueReading();
    /// After what values are read against changed: the series read again, its views, the status
    /// line (`note`) and the basic-data file.
    void ValueReadingChanged(const QString& note);
    void GridOverlayVisibleMIClick();
    void GridSettingsMIClick();
    void BGColorImageClick(TImageView* swatch);
    void LineColorRGClick();
    void ChartTypeRGClick();
    /// White (or `color`) with a black frame: what a swatch shows.
    void PaintSwatch(TImageView* swatch, TColor color);
    void RotateImage(int angle);
    /// "Re-Display": the bare image again with every overlay the View menu has switched on.
    void Redisplay();
    /// The rubber bands from `anchors` to (x, y), the ones shown before taken off first.
    void ShowRubberBands(const std::vector<TPoint>& anchors, int x, int y);
    /// Gives the display back the pixels under the rubber bands.
    void HideRubberBands();
    /// Runs the grid-options dialog and returns its result; empty means exec(). Tests script it.
    std::function<int(TTimeIntervalFrm&)> RunTimeIntervalDialog;
    /// The control readings the overlays draw with, taken now.
    OverlayControls OverlayReadings() const;

    // ---- undo and redo ----
    QAction* UndoMI; // "Undo <action>" at the top of the Edit menu
    QAction* RedoMI;
    ChartHistory History;
    void UndoMIClick();
    void RedoMIClick();
    /// Call at the start of an undoable action, keeping the result until it ends.
    [[nodiscard]] TUndoStep Checkpoint(const QString& caption) { return TUndoStep(this, caption); }
    /// Call at the start of a handler that may load a chart, keeping the result until it ends.
    [[nodiscard]] TUndoStep NewChart() { return TUndoStep(this, QString(), true); }
    /// The chart as it stands, rasters left out.
    TChartSnapshot TakeSnapshot() const;
    /// A new chart: nothing before it can be undone.
    void ForgetHistory();
    /// The menu captions after the history changed.
    void UpdateUndoMenu();
    /// Said in the status line after an undo or redo, or why one was refused.
    QString UndoStatusText;

    // ---- magnifier ----
    TMagnifierView* Magnifier; // the pixels around the pointer, enlarged, while a pick is armed
    QAction* MagnifierMI;      // "Magnifier" in the View menu, checked: shown during picks
    void MagnifierMIClick();
    /// Shows the pixel under the pointer in the magnifier while it is wanted, hides it otherwise.
    /// Only a pointer move or the menu (`mayShow`) brings it up.
    void UpdateMagnifier(bool mayShow = false);
    void MagnifierPointerAt(int x, int y); // the pointer is over raster pixel (x, y)
    void MagnifierPointerLeft();           // the pointer has left the image

    // ---- calibration ----
    void LeftDateTimeEdtExit(TMaskEdit* field);
    void DoneDatesBtnClick();
    void StringGrid1Click();
    void StringGrid1EditingDone();
    void StringGrid1KeyDown(int key, Qt::KeyboardModifiers shift);
    void DoneGridBtnClick();
    /// What a calibration solve came to.
    enum class SolveResult { Refused, SolvedFileNotWritten, Solved };
    /// The solve behind "Done"; with `keepHandTrace` the basic-data file gets the hand trace in
    /// the same write, so resuming a chart is never left with only half a file.
    SolveResult SolveCalibration(bool keepHandTrace);
    /// The check circles, the residuals and the verify prompt of a solved calibration.
    void ShowSolvedCalibration(int chartType);
    void RecordGridPoint(int x, int y);
    /// How the grid shows its rows: as typed and picked, or as read from a basic-data file.
    enum class GridCaptions { Typed, Loaded };
    /// The calibration grid's value and status cells, from the chart state.
    void ShowCalibrationRows(GridCaptions captions = GridCaptions::Typed);
    /// The "Left" and "Right" status cells of grid row r, from the chart state.
    void ShowGridRowStatus(int r, GridCaptions captions = GridCaptions::Typed);

    // ---- picks proposed from the last chart ----
    void ProposePicksBtnClick();
    void AcceptProposedBtnClick();
    /// The last chart calibrated since the program started (its raster as shown and its rows),
    /// the one the next chart is registered against; null before the first solve.
    std::shared_ptr<const CalibratedChart> LastCalibrated;
    /// Registers the chart on screen against `reference` and shows the proposals, or says why
    /// there are none (nothing else changes then).
    void ProposePicksFrom(const CalibratedChart& reference);
    /// The proposals on the display, in the grid's cells, in the buttons and in the residual table.
    void ShowProposals();

    // ---- calibration residuals ----
    /// The residual table; made when first shown.
    TResidualsPanel* ResidualsPanel = nullptr;
    /// The residuals of the last successful solve; null before one.
    std::shared_ptr<const CalibrationResiduals> LastResiduals;
    void ShowResidualsMIClick();
    /// After a successful solve: computes the residuals and, when switched on, shows them.
    void CalibrationResidualsAfterSolve(int chartType);
    /// Shows the panel with the last residuals (or that there are none).
    void RefreshResidualsPanel();
    /// Puts the residuals window beside the window, or where it covers neither image nor grid.
    void PlaceResidualsPanel();
    /// Scrolls the image to the left or right pick of calibration row index `row`.
    void ResidualsPickChosen(int row, bool right);
    /// Arrows are drawn: switched on, control points shown, residuals of the grid's own rows.
    const CalibrationResiduals* ResidualsToDraw() const;

    // ---- trace capture ----
    void ScanBtnClick();
    void ScanCancelBtnClick();
    void TraceByHandMIClick();
    void ReTraceBtnClick();
    void EditHandTraceBtnClick();
    void UndoBtnClick();
    void EndTraceBtnClick();
    void CancelTraceBtnClick();
    void CancelPtBtnClick();
    /// An automatic trace is running (inside the click that started it).
    bool TraceRunning() const { return traceRunning_; }

    // ---- data series ----
    /// Rebuilds the series from the hand trace (HandPoints) at the chosen time step.
    void ComputeSeries();
    /// Shows (and writes to the diagnostic file) which falls the series counted as siphons.
    void ShowSiphonFalls();
    /// Appends the hand trace to the chart's basic-data file; false (after the message) when it cannot.
    bool SaveHandTrace();
    /// Draws every series point on the display.
    void DrawDataPoints();
    void EditSinglePointMIClick();
    void EditBtnClick();
    void EditRGClick();
    void CancelBtnClick();
    void DoneBtnClick();

    // ---- series plot ----
    QDockWidget* SeriesPlotDock; // "Series Plot", beside or below the chart
    TSeriesPlot* SeriesPlot;
    QAction* SeriesPlotMI; // "Series Plot" in the View menu, checked while the panel shows
    void SeriesPlotMIClick();
    /// The plot shows the series as the chart state holds it now.
    void RefreshSeriesPlot();
    /// A point of the plot was clicked: the image scrolls to it, rings it, and it is the point
    /// "Edit Single Data Point" moves next.
    void SeriesPlotPointChosen(int index);

    // ---- persistence and output ----
    void ApproveBtnClick();
    void LoadSavedBtnClick();
    /// Load Saved of `path`, the dialog's part done: true when the chart was resumed from it.
    bool LoadSavedFile(const QString& path);
    void NextReviewMIClick();
    /// The batch folder whose charts are being reviewed (chosen once a session), and the chart
    /// of it on screen: "Approve and Save..." marks that one reviewed.
    QString ReviewFolder;
    QString ReviewImage;
    void NextImageMIClick();
    void ShowSpreadsheetOutputMIClick();
    void FillSpreadsheet();
    void Button1Click();
    void BitBtn1Click();
    /// Writes the series into the station's file in the Station Exchange Format.
    void ExportSefMIClick();
    /// Asks for a station's position, source and link (true when given); empty means the
    /// station dialog. Tests script it.
    std::function<bool(SefStation&)> AskSefStation;
    /// The test series Button1 loads; empty means "values" in the documents folder.
    QString TestSeriesPath;

    // ---- the dates' "Done": colour readiness and what it still needs ----
    /// Enables the dates' "Done" once nothing it needs is missing, then shows what it needs.
    void UpdateDatesDone();
    /// While the dates' "Done" is disabled, its tooltip and the hint label say what it needs.
    void ShowDatesDoneNeeds();
    /// Notes a colour sample (0 paper, 1 grid, 2 line) taken on the image now shown.
    void ColorSampled(int target);
    /// What the dates' "Done" still needs for the image now shown, whatever its state.
    DatesDoneNeeds CurrentDatesDoneNeeds() const;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    friend class TUndoStep;
    int undoDepth_ = 0; // steps under way, the outermost records
    /// Puts `to` in place of the chart now shown (`from`); the display is drawn again where they differ.
    void RestoreSnapshot(const TChartSnapshot& to, const TChartSnapshot& from);
    void ShowUndoStatus(const QString& text);

    // Click steps of the image's modes (the dispatcher picks one per click).
    void SampleColorClick(int x, int y);
    void GridPickClick(int x, int y);
    void MovePointClick();
    /// Stage one of a point move: point `index` is the one to move.
    void SelectPointToMove(int index);
    QString reviewKey_;        // the batch chart opened for review last
    int plotChosenPoint_ = -1; // chosen on the plot, moved by the next "Edit Single Data Point"
    void HandPointEditClick();
    void HandTraceClick();
    void EditPointClick();
    void StartTrace();
    TRubberBands rubberBands_;
    int mouseMoveSerial_ = 0;     // tells a pointer move that a later one has run inside it
    QPoint magnifierPointer_;     // the pointer's last place in the image area (viewport coordinates)
    bool pointerOnImage_ = false; // the pointer has moved over the image and not left it since
    bool clickRunning_ = false;   // Image1Click is under way; another click is ignored
    bool traceRunning_ = false;
    std::vector<std::function<void()>> afterTrace_; // what handlers asked for while a trace ran
    /// While a trace runs: cancels it and runs `then` once it has ended; true when it did so.
    bool EndTraceFirst(std::function<void()> then);

    void BuildLayout();
    void BuildMenu();
    void BindEvents();

    std::unique_ptr<DialogService> ownDialogs_;
    DialogService* dialogs_;
    QFile dummyFile_;
    bool startupFailed_ = false;
    bool activated_ = false;
    qint64 colorSampledOn_[3] = {-1, -1, -1}; // the image each colour sample was taken on
    BareOrigin bareOrigin_; // which turn of the source the bare copy is, to make it again after a failed load
};
