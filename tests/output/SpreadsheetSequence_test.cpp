// The spreadsheet view, the next chart of a sequence and the prepared test series.
#include "FileBytes.h"
#include "FormFixture.h"
#include "output/ImageSequence.h"
#include "output/SpreadsheetView.h"
#include "platform/TextFormat.h"

#include <QFile>

#include <string>
#include <vector>

namespace {

class SpreadsheetTest : public FormTest {
protected:
    void SetSeries(TDateTime start, int interval, int count)
    {
        S().StartTime = start;
        S().IntervalMinutes = interval;
        S().DataValues.clear();
        for (int i = 0; i < count; ++i) S().DataValues.push_back(1000.0f + 0.25f * float(i));
        S().DataCount = count;
    }
    // Marks every value cell, so untouched cells can be told from written ones.
    void Mark()
    {
        for (int r = 1; r <= 8; ++r)
            for (int c = 0; c < 97; ++c) form->StringGrid2->SetCells(c, r, QStringLiteral("x"));
    }
    QString Cell(int c, int r) { return form->StringGrid2->Cells(c, r); }
};

TEST_F(SpreadsheetTest, DayRowsFromEightOClock)
{
    SetSeries(EncodeDateTime(2019, 3, 5, 8, 0), 15, 96 + 4);
    form->Edit1->setText(QStringLiteral("Station 12.jpg"));
    Mark();
    form->ShowSpreadsheetOutputMI->setEnabled(true);
    form->ShowSpreadsheetOutputMI->trigger();
    EXPECT_TRUE(form->DataViewPanel->isVisible());
    EXPECT_EQ(form->GridName->text(), QStringLiteral("Data scanned from: Station 12.jpg"));
    EXPECT_EQ(Cell(0, 1), QStringLiteral("05/03/2019"));
    for (int c = 1; c <= 32; ++c) EXPECT_EQ(Cell(c, 1), QStringLiteral("x")) << c;
    EXPECT_EQ(form->StringGrid2->Cells(33, 0), QStringLiteral("08:00"));
    EXPECT_EQ(Cell(33, 1), WindowFormat("%8.2f", 1000.0));
    EXPECT_EQ(Cell(96, 1), WindowFormat("%8.2f", 1000.0 + 0.25 * 63));
    EXPECT_EQ(Cell(0, 2), QStringLiteral("06/03/2019"));
    EXPECT_EQ(Cell(1, 2), WindowFormat("%8.2f", 1000.0 + 0.25 * 64));
    EXPECT_EQ(Cell(36, 2), WindowFormat("%8.2f", 1000.0 + 0.25 * 99));
    EXPECT_EQ(Cell(37, 2), QStringLiteral("x"));
    EXPECT_EQ(Cell(0, 3), QStringLiteral("x"));
    EXPECT_EQ(S().DataCount, 100);

    form->BitBtn1->click();
    EXPECT_FALSE(form->DataViewPanel->isVisible());
}

TEST_F(SpreadsheetTest, OnlyTheFirstEightDays)
{
    SetSeries(EncodeDateTime(2019, 3, 5, 0, 0), 60, 24 * 10);
    Mark();
    form->ShowSpreadsheetOutputMIClick();
    EXPECT_EQ(Cell(0, 8), QStringLiteral("12/03/2019"));
    EXPECT_EQ(Cell(24, 8), WindowFormat("%8.2f", 1000.0 + 0.25 * (24 * 8 - 1)));
    EXPECT_EQ(Cell(25, 8), QStringLiteral("x")); // hourly values take the next columns, not their hours'
    const std::vector<SpreadsheetCell> cells = SpreadsheetCells(S().StartTime, 60, S().DataValues, false);
    for (const SpreadsheetCell& c : cells) {
        EXPECT_LE(c.Row, 8);
        EXPECT_LT(c.Col, 97);
    }
}

TEST_F(SpreadsheetTest, PluviogramShowsDatesOnly)
{
    SetSeries(EncodeDateTime(2019, 3, 5, 23, 0), 15, 8);
    form->ChartTypeRG->SetItemIndex(ctPluviogram);
    Mark();
    form->ShowSpreadsheetOutputMIClick();
    EXPECT_EQ(Cell(0, 1), QStringLiteral("05/03/2019"));
    EXPECT_EQ(Cell(93, 1), QStringLiteral("x"));
    EXPECT_EQ(Cell(0, 2), QStringLiteral("06/03/2019"));
    EXPECT_EQ(Cell(4, 2), QStringLiteral("x"));
}

TEST_F(SpreadsheetTest, NextImageGuessesTheNextWeek)
{
    TChartState& s = S();
    s.LeftTime = EncodeDateTime(2019, 5, 1, 7, 0);
    s.RightTime = EncodeDateTime(2019, 5, 8, 7, 0);
    s.StartTime = EncodeDateTime(2019, 5, 1, 8, 0);
    s.EndTime = EncodeDateTime(2019, 5, 8, 8, 0);
    s.GridPointCount = 2;
    s.Rows.assign(2, TCalibrationRow{});
    for (int r = 1; r <= 2; ++r) {
        TCalibrationRow& row = s.Rows[size_t(r - 1)];
        row.Value = 10;
        row.LeftPicked = row.RightPicked = true;
        row.LeftMark.Saved = row.RightMark.Saved = true;
    }
    form->ShowCalibrationRows();
    s.GridComplete = true;
    s.DataCount = 3;
    s.DataValues = {1, 2, 3};

    // Cancelled picture dialog: the picks are still reset and the dates still offered.
    dialogs->ExpectFile(std::nullopt).ExpectMessage(QStringLiteral("Guess Dates to next image dates?"), mrYes);
    form->NextImageMIClick();
    EXPECT_EQ(dialogs->LastType, TMsgDlgType::mtConfirmation);
    for (int r = 1; r <= 2; ++r) {
        EXPECT_EQ(form->StringGrid1->Cells(1, r), QStringLiteral("10"));
        EXPECT_EQ(form->StringGrid1->Cells(2, r), QStringLiteral("?"));
        EXPECT_EQ(form->StringGrid1->Cells(3, r), QStringLiteral("?"));
        EXPECT_FALSE(s.Rows[size_t(r - 1)].LeftMark.Saved);
        EXPECT_FALSE(s.Rows[size_t(r - 1)].RightMark.Saved);
        EXPECT_FALSE(s.Rows[size_t(r - 1)].LeftPicked || s.Rows[size_t(r - 1)].RightPicked);
    }
    EXPECT_EQ(s.StartTime, EncodeDateTime(2019, 5, 8, 8, 15));
    EXPECT_EQ(s.EndTime, EncodeDateTime(2019, 5, 15, 8, 15));
    EXPECT_EQ(s.LeftTime, EncodeDateTime(2019, 5, 8, 7, 15));
    EXPECT_EQ(s.RightTime, EncodeDateTime(2019, 5, 15, 7, 15));
    EXPECT_EQ(form->MaskEdit3->Text(), QStringLiteral("08/05/2019 08:15"));
    EXPECT_EQ(form->MaskEdit4->Text(), QStringLiteral("15/05/2019 08:15"));
    EXPECT_TRUE(s.GridComplete);
    EXPECT_EQ(s.DataCount, 3);

    // A new image, dates kept on No.
    const QString image = WriteImage(TestPicture(300, 200), QStringLiteral("next.png"));
    dialogs->ExpectFile(image).ExpectMessage(QStringLiteral("Guess Dates to next image dates?"), mrNo);
    form->NextImageMIClick();
    EXPECT_EQ(form->Image1->size(), QSize(300, 200));
    EXPECT_EQ(s.StartTime, EncodeDateTime(2019, 5, 8, 8, 15));
}

TEST(NextChartDatesTest, AYearOfWeeksDoesNotDrift)
{
    ChartDates d{EncodeDateTime(2019, 1, 1, 8, 0), EncodeDateTime(2019, 1, 8, 8, 0), EncodeDateTime(2019, 1, 1, 8, 0),
                 EncodeDateTime(2019, 1, 8, 7, 45)};
    for (int week = 0; week < 52; ++week) ASSERT_TRUE(NextChartDates(d, 15, d));
    EXPECT_EQ(d.Start, EncodeDateTime(2019, 12, 31, 8, 0));
    EXPECT_EQ(d.End, EncodeDateTime(2020, 1, 7, 7, 45));
}

TEST_F(SpreadsheetTest, TestSeriesFromItsFile)
{
    const QString path = Path(QStringLiteral("values"));
    WriteAll(path, "5 3 2019 8 0\n1013.5\n-2.25\n\n7\n");
    form->TestSeriesPath = path;
    form->Button1Click();
    const TChartState& s = S();
    EXPECT_EQ(s.StartTime, EncodeDateTime(2019, 3, 5, 8, 0));
    ASSERT_EQ(s.DataCount, 3);
    EXPECT_EQ(s.DataValues, (std::vector<float>{1013.5f, -2.25f, 7.0f}));
    ASSERT_EQ(s.DataTimes.size(), 3u);
    EXPECT_EQ(s.DataTimes[2], EncodeDateTime(2019, 3, 5, 8, 30));
    EXPECT_EQ(s.DataPoints.size(), 3u);

    const struct {
        const char* Name;
        const char* Text;
        const char* Error;
    } bad[] = {
        {"a value that is no number", "5 3 2019 8 0\n1.5\n1,5\n", "line 3: expected a number"},
        {"an impossible date", "30 2 2019 8 0\n1.5\n", "line 1: expected day, month, year"},
        {"empty", "", "line 1: expected day, month, year"},
    };
    for (const auto& b : bad) {
        WriteAll(path, b.Text);
        dialogs->ExpectMessagePrefix(QStringLiteral("Cannot load the test series "));
        form->Button1Click();
        EXPECT_TRUE(dialogs->Shown.last().contains(QString::fromLatin1(b.Error))) << b.Name;
        EXPECT_EQ(s.DataCount, 3) << b.Name;
    }
    form->TestSeriesPath = Path(QStringLiteral("missing"));
    dialogs->ExpectMessagePrefix(QStringLiteral("Cannot load the test series "));
    form->Button1Click();
    EXPECT_EQ(s.DataCount, 3);
}

} // namespace
