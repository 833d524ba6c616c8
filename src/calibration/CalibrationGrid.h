#pragma once
// The rows of the calibration grid: accepting typed values, growing the per-row arrays,
// the completeness test and the pick prompt.
#include "platform/DateTime.h"
#include "state/ChartState.h"

#include <QString>
#include <QStringList>

enum class GridValueResult {
    Empty,      ///< nothing typed
    NotANumber, ///< not a number in the system's number format
    NotNextRow, ///< below the first unused row: rows are filled from the top
    Replaced,   ///< a row in use got a new value; its picks stay
    Added,      ///< the first unused row came into use
};

/// Takes `text` typed into the "Value" cell of grid row `row` (1-based). Adds the row when it
/// is the first unused one; otherwise changes nothing unless the result is Replaced.
GridValueResult AcceptGridValue(TChartState& s, int row, const QString& text);

/// The shortest text that reads back as `value`, in the system's number format ("1013.25").
QString GridValueText(float value);
/// What the "Value" cell of grid row `row` (1-based) shows: its stored value, or nothing for
/// a row not in use.
QString StoredGridValueText(const TChartState& s, int row);

/// Brings the next row into use: GridPointCount grows by one and the new row is blank, with
/// fresh patch bitmaps.
void AddGridRow(TChartState& s);

/// Rows in use are complete when both intersections of each are picked and there are at
/// least three of them.
bool GridRowsComplete(const TChartState& s);

/// No row in use: the one blank row kept while none is.
void ClearCalibrationRows(TChartState& s);

/// "dd/mm/yyyy hh:mm:ss", or the date alone at midnight.
QString PromptDateTime(TDateTime t);
/// The two-line prompt shown while a pick is armed.
QString GridPickPrompt(const QString& valueText, TDateTime t);
