#pragma once
// What the operator does with the mouse and keys, as the window delivers it to its handlers.
#include <QString>
#include <Qt>

class TForm1;
class TStringGrid;

/// A click on the chart image at raster pixel (x, y): the pointer moves there, the button
/// goes down (with Ctrl held or not), the click.
void ClickImage(TForm1& form, int x, int y, bool ctrl = false);

/// Selects the cell (col, row), types `text` through key events (the first key opens the
/// editor; an empty text opens it and types nothing) and ends the edit with `endKey`.
void TypeIntoCell(TStringGrid& grid, int col, int row, const QString& text, Qt::Key endKey = Qt::Key_Return);
