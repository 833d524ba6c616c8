#include "WindowCalibration.h"

#include "FormActions.h"
#include "platform/TextFormat.h"
#include "shell/uVellum.h"

#include <QFrame>
#include <QtTest/QTest>

#include <gtest/gtest.h>

QString DateFieldText(TDateTime t)
{
    const TDateTimeParts p = DecodeDateTime(t);
    return QString::asprintf("%02d/%02d/%04d %02d:%02d", p.Day, p.Month, p.Year, p.Hour, p.Minute);
}

void CalibrateInWindow(TForm1& form, const WindowCalibration& c)
{
    form.ChartTypeRG->SetItemIndex(c.ChartType);
    form.ChartTypeRG->OnClick();
    form.LineColorRG->SetItemIndex(c.LineColor);
    form.LineColorRG->OnClick();
    form.MarksColorRG->SetItemIndex(c.MarksColor);
    if (form.MarksColorRG->OnClick) form.MarksColorRG->OnClick();

    const TDateTime dates[4] = {c.Left, c.Right, c.Start, c.End};
    TMaskEdit* fields[4] = {form.MaskEdit1, form.MaskEdit2, form.MaskEdit3, form.MaskEdit4};
    for (int i = 0; i < 4; ++i) {
        fields[i]->selectAll();
        QTest::keyClicks(fields[i], DateFieldText(dates[i]));
        ASSERT_EQ(fields[i]->Text(), DateFieldText(dates[i]));
        form.LeftDateTimeEdtExit(fields[i]);
    }
    form.DoneDatesBtnClick();
    ASSERT_TRUE(form.StringGrid1->isEnabled()) << "the dates were not accepted";

    TStringGrid& grid = *form.StringGrid1;
    for (int r = 1; r <= int(c.Rows.size()); ++r) {
        const SyntheticValueLine& l = c.Rows[size_t(r - 1)];
        TypeIntoCell(grid, 1, r, QString::number(l.Value));
        ASSERT_EQ(form.State.GridPointCount, r);
        for (int col : {2, 3}) {
            const QPointF p = col == 2 ? l.Left : l.Right;
            grid.SetCurrent(col, r);
            form.StringGrid1Click();
            ClickImage(form, RoundHalfEven(p.x()), RoundHalfEven(p.y()), true);
            ASSERT_EQ(grid.Cells(col, r), QStringLiteral("done!")) << "row " << r << " col " << col;
        }
    }
}
