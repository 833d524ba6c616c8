#include "FormActions.h"

#include "shell/uVellum.h"

#include <QtTest/QTest>

void ClickImage(TForm1& form, int x, int y, bool ctrl)
{
    form.Image1MouseMove(x, y);
    form.Image1MouseDown(x, y, ctrl ? Qt::ControlModifier : Qt::NoModifier);
    form.Image1Click();
}

void TypeIntoCell(TStringGrid& grid, int col, int row, const QString& text, Qt::Key endKey)
{
    grid.SetCurrent(col, row);
    if (text.isEmpty()) {
        grid.editItem(grid.item(row - 1, col));
    } else {
        QTest::keyClick(&grid, text.at(0).toLatin1());
    }
    if (QWidget* editor = grid.Editor()) {
        if (text.size() > 1) QTest::keyClicks(editor, text.mid(1));
        QTest::keyClick(editor, endKey);
    }
}
