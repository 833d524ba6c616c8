#pragma once
#include "state/ChartState.h"
// The calibration residuals as a table beside the window: one line per calibration row, the
// root mean square of each column below, the worst row highlighted. A view only: the
// calibration grid stays where it is.
#include "calibration/CalibrationResiduals.h"

#include <QDialog>

#include <functional>
#include <vector>

class QLabel;
class QTableWidget;

/// Where the residuals window (of frame size `size`) opens: beside the main window's frame on
/// the screen, right or else left; where neither side has room, on the screen clear of every
/// rectangle in `keepClear` (the image and the calibration grid), made smaller if it must.
QRect ResidualsPanelPlace(const QRect& window, const std::vector<QRect>& keepClear, const QRect& screen, QSize size);

class TResidualsPanel : public QDialog {
    Q_OBJECT
public:
    explicit TResidualsPanel(QWidget* parent = nullptr);

    /// Fills the table from `r`; `current` false adds a note that the grid's rows have changed
    /// since that solve.
    void ShowResiduals(const CalibrationResiduals& r, bool current);
    /// Empties the table and says that nothing has been solved yet.
    void ShowNoSolve();
    /// The picks proposed for the grid's rows (`values` in grid order): each proposal's residual,
    /// the pixels between where the registration put it and the crossing found there, in the
    /// pixel column of its side.
    void ShowProposals(const std::vector<TProposedPick>& proposals, const std::vector<float>& values);

    QLabel* CaptionLbl;
    QTableWidget* ResidualsGrid;
    QLabel* LegendLbl;

    /// Table columns.
    enum Column {
        colValue,
        colLeftValue,
        colRightValue,
        colLeftPx,
        colLeftMin,
        colRightPx,
        colRightMin,
        colOffPx,
        colCount
    };

    /// A calibration row was clicked: its index (0 for grid row 1) and whether the clicked column
    /// is about its right pick (the value and distance columns: whichever pick is further off).
    std::function<void(int row, bool right)> OnPickChosen;
    /// The panel was closed by the operator.
    std::function<void()> OnClosed;

    void reject() override;

private:
    void CellClicked(int tableRow, int column);
    CalibrationResiduals shown_;
};
