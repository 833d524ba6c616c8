// The calibration grid as the operator types and picks: rows, statuses, markers, completeness.
#include "FormActions.h"
#include "FormFixture.h"
#include "calibration/CalibrationGrid.h"
#include "platform/TextFormat.h"

#include <QAction>
#include <QtTest/QTest>

namespace {

const QString kDone = QStringLiteral("done!");

class CalibrationGridTest : public FormTest {
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        LoadImage(WriteImage(TestPicture(400, 240), QStringLiteral("chart.png")));
        ASSERT_TRUE(S().ImageLoaded);
        S().LeftTime = EncodeDateTime(2019, 3, 5, 12, 30);
        S().RightTime = EncodeDateTime(2019, 3, 12, 12, 30);
        form->Panel3->setEnabled(true);
        form->StringGrid1->setEnabled(true);
        grid = form->StringGrid1;
    }
    void TearDown() override
    {
        grid->EndEdit();
        FormTest::TearDown();
    }

    std::vector<float> RowValues()
    {
        std::vector<float> v;
        for (int k = 0; k < S().GridPointCount; ++k) v.push_back(S().Rows[size_t(k)].Value);
        return v;
    }

    void Type(int col, int row, const QString& text, Qt::Key endKey = Qt::Key_Return)
    {
        TypeIntoCell(*grid, col, row, text, endKey);
    }

    /// The operator clicks a "Left" (2) or "Right" (3) cell.
    void Arm(int col, int row)
    {
        grid->SetCurrent(col, row);
        form->StringGrid1Click();
    }

    /// A click on the image at exactly (x, y) (Ctrl held).
    void ClickExact(int x, int y) { ClickImage(*form, x, y, true); }

    void Pick(int col, int row, int x, int y)
    {
        Arm(col, row);
        ClickExact(x, y);
    }

    void ThreeRows()
    {
        Type(1, 1, QStringLiteral("1000"));
        Type(1, 2, QStringLiteral("1010"));
        Type(1, 3, QStringLiteral("1020"));
        ASSERT_EQ(S().GridPointCount, 3);
    }

    QImage& Display() { return form->Image1->Picture().Image(); }

    TStringGrid* grid = nullptr;
};

TEST_F(CalibrationGridTest, TypingIntoRowOneAddsTheFirstRow)
{
    Type(1, 1, QStringLiteral("1010"));
    EXPECT_EQ(S().GridPointCount, 1);
    EXPECT_EQ(form->Label1->text(), QStringLiteral("1"));
    ASSERT_EQ(S().Rows.size(), 1u);
    EXPECT_EQ(S().Rows[0].Value, 1010.0f);
    EXPECT_EQ(S().Rows[0].Left, TPoint{});
    EXPECT_EQ(S().Rows[0].Right, TPoint{});
    EXPECT_FALSE(S().Rows[0].LeftPicked || S().Rows[0].RightPicked);
    ASSERT_TRUE(S().Rows[0].LeftMark.MarkPatch);
    ASSERT_TRUE(S().Rows[0].RightMark.MarkPatch);
    EXPECT_EQ(S().Rows[0].LeftMark.MarkPatch->Width(), 32);
    EXPECT_TRUE(S().Rows[0].LeftMark.LeftLabelPatch && S().Rows[0].LeftMark.RightLabelPatch);
    EXPECT_FALSE(S().Rows[0].LeftMark.Saved);
    EXPECT_FALSE(S().Rows[0].RightMark.Saved);
    // Enter walked down the "Value" column.
    EXPECT_EQ(grid->Col(), 1);
    EXPECT_EQ(grid->Row(), 2);

    Type(1, 2, QStringLiteral("1020.5"));
    EXPECT_EQ(S().GridPointCount, 2);
    EXPECT_EQ(form->Label1->text(), QStringLiteral("2"));
    EXPECT_EQ(S().Rows[1].Value, 1020.5f);
    EXPECT_EQ(S().Rows.size(), 2u);
    EXPECT_TRUE(S().Rows[1].RightMark.MarkPatch);
}

TEST_F(CalibrationGridTest, ChangedValueKeepsThePickedPositions)
{
    ThreeRows();
    Pick(2, 2, 60, 70);
    Pick(3, 2, 300, 72);
    Type(1, 2, QStringLiteral("1015"));
    EXPECT_EQ(S().GridPointCount, 3);
    EXPECT_EQ(form->Label1->text(), QStringLiteral("3"));
    EXPECT_EQ(RowValues(), (std::vector<float>{1000, 1015, 1020}));
    EXPECT_EQ(S().Rows[1].Left.X, 60);
    EXPECT_EQ(S().Rows[1].Left.Y, 70);
    EXPECT_EQ(S().Rows[1].Right.X, 300);
    EXPECT_EQ(S().Rows[1].Right.Y, 72);
    EXPECT_EQ(grid->Cells(2, 2), kDone);
}

// How an edit of the first row ends: Enter and Tab check and store, Esc drops the text, and
// the cell always ends up showing what is stored (nothing, for a row not in use).
TEST_F(CalibrationGridTest, EndOfEditingByKey)
{
    struct Case {
        const char* what;
        QString text;
        Qt::Key key;
        QString message;   // expected dialog, empty: none
        int rows;          // GridPointCount afterwards
        QString cellAfter; // the "Value" cell afterwards
        bool timer;        // Timer1 running afterwards
    } cases[] = {
        {"a number and Enter", QStringLiteral("990"), Qt::Key_Return, {}, 1, QStringLiteral("990"), false},
        {"empty and Enter", QString(), Qt::Key_Return, {}, 0, QString(), true},
        {"not a number and Enter", QStringLiteral("12a"), Qt::Key_Return,
         QStringLiteral("Input is not a valid number!"), 0, QString(), true},
        {"a comma is not this system's separator", QStringLiteral("12,5"), Qt::Key_Return,
         QStringLiteral("Input is not a valid number!"), 0, QString(), true},
        {"not a number and Esc", QStringLiteral("12a"), Qt::Key_Escape, {}, 0, QString(), false},
        {"a number and Esc", QStringLiteral("990"), Qt::Key_Escape, {}, 0, QString(), false},
        {"not a number and Tab", QStringLiteral("12a"), Qt::Key_Tab,
         QStringLiteral("Input is not a valid number!"), 0, QString(), true},
        {"a number and Tab", QStringLiteral("990"), Qt::Key_Tab, {}, 1, QStringLiteral("990"), false},
        {"the stored value's own text", QStringLiteral("0990.50"), Qt::Key_Return, {}, 1, QStringLiteral("990.5"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form->ClearCalibration();
        form->Label1->setText(QStringLiteral("Station Name"));
        form->Timer1->stop();
        if (!c.message.isEmpty()) dialogs->ExpectMessage(c.message);
        Type(1, 1, c.text, c.key);
        EXPECT_TRUE(dialogs->Done());
        EXPECT_EQ(grid->Editor(), nullptr);
        EXPECT_EQ(S().GridPointCount, c.rows);
        EXPECT_EQ(S().Rows.size(), 1u);
        EXPECT_EQ(grid->Cells(1, 1), c.cellAfter);
        if (c.rows) {
            EXPECT_EQ(S().Rows[0].Value, c.cellAfter.toFloat());
        }
        EXPECT_EQ(form->Timer1->isActive(), c.timer);
        EXPECT_EQ(form->Label1->text(), c.rows ? QStringLiteral("1") : QStringLiteral("Station Name"));
    }
    EXPECT_EQ(dialogs->LastType, TMsgDlgType::mtError);
}

// A row in use edited every way an edit can end: the cell, the stored value, the pick prompt
// and the basic-data text all carry one value.
TEST_F(CalibrationGridTest, EditedRowShowsWhatIsStored)
{
    ThreeRows();
    struct Case {
        const char* what;
        QString text;
        Qt::Key key;
        QString message;
        float stored; // row 2 afterwards
    } cases[] = {
        {"retyped and Tab", QStringLiteral("2222"), Qt::Key_Tab, {}, 2222},
        {"retyped and Enter", QStringLiteral("1015"), Qt::Key_Return, {}, 1015},
        {"retyped and Esc", QStringLiteral("3333"), Qt::Key_Escape, {}, 1010},
        {"not a number and Enter", QStringLiteral("abc"), Qt::Key_Return, QStringLiteral("Input is not a valid number!"), 1010},
        {"not a number and Tab", QStringLiteral("abc"), Qt::Key_Tab, QStringLiteral("Input is not a valid number!"), 1010},
        {"emptied and Enter", QString(), Qt::Key_Return, {}, 1010},
        {"written another way", QStringLiteral("1.01e3"), Qt::Key_Return, {}, 1010},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Type(1, 2, QStringLiteral("1010"));
        if (!c.message.isEmpty()) dialogs->ExpectMessage(c.message);
        if (c.text.isEmpty()) {
            // Select the text, delete it, end the edit.
            grid->SetCurrent(1, 2);
            grid->editItem(grid->item(1, 1));
            ASSERT_NE(grid->Editor(), nullptr);
            QTest::keyClick(grid->Editor(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(grid->Editor(), Qt::Key_Delete);
            QTest::keyClick(grid->Editor(), c.key);
        } else {
            Type(1, 2, c.text, c.key);
        }
        EXPECT_TRUE(dialogs->Done());
        EXPECT_EQ(S().GridPointCount, 3);
        EXPECT_EQ(S().Rows[1].Value, c.stored);
        EXPECT_EQ(grid->Cells(1, 2), QString::number(double(c.stored)));
        Arm(2, 2);
        EXPECT_EQ(form->BlinkerLbl->text(),
                  QStringLiteral("Select Grid Intersection\nfor %1 @ 05/03/2019 12:30:00").arg(double(c.stored)));
        form->CancelPtBtnClick();
        S().PickLeft = S().GridCellSelected = false;
        grid->SetCells(2, 2, QStringLiteral("?"));
    }
}

// A first value ended with Tab adds its row, so its "Left" cell then arms a pick.
TEST_F(CalibrationGridTest, FirstValueEndedWithTabAddsTheRow)
{
    Type(1, 1, QStringLiteral("1000"), Qt::Key_Tab);
    EXPECT_EQ(S().GridPointCount, 1);
    EXPECT_EQ(S().Rows[0].Value, 1000.0f);
    EXPECT_EQ(grid->Row(), 2);
    Arm(2, 1);
    EXPECT_TRUE(S().GridCellSelected);
    EXPECT_TRUE(S().PickLeft);
    ClickExact(50, 60);
    EXPECT_EQ(S().Rows[0].Left.X, 50);
    EXPECT_EQ(grid->Cells(2, 1), kDone);
}

// Ctrl (e.g. for a paste) leaves the next end of editing unchecked, so the cell goes back to
// what is stored; typing re-arms the check.
TEST_F(CalibrationGridTest, CtrlSkipsTheCheckUntilTheNextKey)
{
    grid->SetCurrent(1, 1);
    QTest::keyClick(grid, 'x');
    QWidget* editor = grid->Editor();
    ASSERT_NE(editor, nullptr);
    QTest::keyPress(editor, Qt::Key_Control);
    EXPECT_TRUE(S().SkipEditCheck);
    grid->EndEdit(); // e.g. a click elsewhere
    EXPECT_EQ(S().GridPointCount, 0);

    EXPECT_EQ(grid->Cells(1, 1), QString());

    dialogs->ExpectMessage(QStringLiteral("Input is not a valid number!"));
    Type(1, 1, QStringLiteral("y"));
    EXPECT_TRUE(dialogs->Done());
    EXPECT_FALSE(S().SkipEditCheck);
}

// The row below the first unused one has no place yet: refused, nothing changes.
TEST_F(CalibrationGridTest, ValueBelowTheFirstUnusedRowIsRefused)
{
    Type(1, 1, QStringLiteral("1000"));
    dialogs->ExpectMessage(QStringLiteral("Rows are filled from the top: please type this value into row 2."));
    Type(1, 3, QStringLiteral("1020"));
    EXPECT_TRUE(dialogs->Done());
    EXPECT_EQ(S().GridPointCount, 1);
    EXPECT_EQ(RowValues(), std::vector<float>{1000});
    EXPECT_EQ(S().Rows.size(), 1u);
    EXPECT_EQ(grid->Cells(1, 3), QString());
    EXPECT_EQ(form->Label1->text(), QStringLiteral("1"));
}

// Row 12 is the last: Enter and Tab keep the selection there.
TEST_F(CalibrationGridTest, LastRowKeepsTheSelection)
{
    for (int r = 1; r <= 11; ++r) Type(1, r, QString::number(900 + 10 * r));
    EXPECT_EQ(grid->Row(), 12);
    Type(1, 12, QStringLiteral("1030"));
    EXPECT_EQ(S().GridPointCount, 12);
    EXPECT_EQ(grid->Row(), 12);
    EXPECT_EQ(grid->Col(), 1);
    Type(1, 12, QStringLiteral("1031"), Qt::Key_Tab);
    EXPECT_EQ(grid->Row(), 12);
    EXPECT_EQ(S().Rows[11].Value, 1031.0f);
    EXPECT_EQ(grid->Cells(1, 12), QStringLiteral("1031"));
}

TEST_F(CalibrationGridTest, StatusColumnsTakeNoTyping)
{
    Type(1, 1, QStringLiteral("1000"));
    for (int col : {2, 3}) {
        grid->SetCurrent(col, 1);
        QTest::keyClick(grid, '5');
        EXPECT_EQ(grid->Editor(), nullptr);
        EXPECT_EQ(grid->Cells(col, 1), QStringLiteral("?"));
    }
}

// Clicking a status cell arms a pick only for a row in use with a value.
TEST_F(CalibrationGridTest, ClickArmsAPickOnlyForARowInUse)
{
    Type(1, 1, QStringLiteral("1010"));
    Arm(2, 2); // no value, not in use
    EXPECT_FALSE(S().GridCellSelected);
    EXPECT_EQ(grid->Cells(2, 2), QStringLiteral("?"));
    EXPECT_FALSE(form->ActionMsgPanel->isVisible());

    form->Timer1->start();
    Arm(2, 1);
    EXPECT_TRUE(S().GridCellSelected);
    EXPECT_TRUE(S().PickLeft);
    EXPECT_FALSE(S().PickRight);
    EXPECT_TRUE(S().SkipEditCheck);
    EXPECT_EQ(S().SelCol, 2);
    EXPECT_EQ(S().SelRow, 1);
    EXPECT_EQ(grid->Cells(2, 1), QStringLiteral("Select..."));
    EXPECT_EQ(form->Image1->cursor().shape(), Qt::CrossCursor);
    EXPECT_TRUE(form->ActionMsgPanel->isVisible());
    EXPECT_TRUE(form->CancelPtBtn->isVisible());
    EXPECT_EQ(form->CancelPtBtn->text(), QStringLiteral("Cancel Selection"));
    EXPECT_FALSE(form->UndoBtn->isVisible());
    EXPECT_FALSE(form->EndTraceBtn->isVisible());
    EXPECT_FALSE(form->CancelTraceBtn->isVisible());
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_TRUE(form->BlinkerLbl->isVisible());
    EXPECT_EQ(form->BlinkerLbl->text(), QStringLiteral("Select Grid Intersection\nfor 1010 @ 05/03/2019 12:30:00"));

    Arm(3, 1);
    EXPECT_TRUE(S().PickRight);
    EXPECT_FALSE(S().PickLeft);
    EXPECT_EQ(form->BlinkerLbl->text(), QStringLiteral("Select Grid Intersection\nfor 1010 @ 12/03/2019 12:30:00"));
    EXPECT_EQ(grid->Cells(2, 1), QStringLiteral("Select...")); // the abandoned pick keeps its text
}

TEST(GridPickPromptTest, DateTimeTextLeavesOutMidnight)
{
    struct Case {
        TDateTime t;
        const char* text;
    } cases[] = {
        {EncodeDateTime(2019, 3, 5, 12, 30), "for 1010 @ 05/03/2019 12:30:00"},
        {EncodeDateTime(2019, 3, 5, 0, 0), "for 1010 @ 05/03/2019"},
        {EncodeDateTime(2019, 3, 5, 0, 1), "for 1010 @ 05/03/2019 00:01:00"},
        {EncodeDateTime(2019, 12, 31, 23, 59), "for 1010 @ 31/12/2019 23:59:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GridPickPrompt(QStringLiteral("1010"), c.t),
                  QStringLiteral("Select Grid Intersection\n") + QString::fromLatin1(c.text));
}

TEST_F(CalibrationGridTest, PickOnRowTwoSurvivesAClickOnAValueCell)
{
    ThreeRows();
    Arm(2, 2);
    grid->SetCurrent(1, 3);
    form->StringGrid1Click();
    EXPECT_FALSE(S().SkipEditCheck);
    EXPECT_TRUE(S().PickLeft);
    EXPECT_TRUE(S().GridCellSelected);
    ClickExact(77, 88);
    EXPECT_EQ(S().Rows[1].Left.X, 77);
    EXPECT_EQ(S().Rows[1].Left.Y, 88);
    EXPECT_EQ(S().Rows[2].Left.X, 0);
    EXPECT_EQ(grid->Cells(2, 2), kDone);
    EXPECT_EQ(grid->Cells(2, 3), QStringLiteral("?"));
    EXPECT_FALSE(S().GridCellSelected);
    EXPECT_FALSE(S().PickLeft);
    EXPECT_EQ(form->Image1->cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(form->ActionMsgPanel->isVisible());
}

// A re-picked intersection undraws the first marker and labels exactly.
TEST_F(CalibrationGridTest, RepickLeavesOnlyTheSecondMarker)
{
    ThreeRows();
    const QImage before = Display().copy();
    Pick(2, 2, 100, 60);
    ASSERT_NE(Display(), before);
    const QImage afterFirst = Display().copy();
    Pick(2, 2, 160, 150);
    EXPECT_EQ(S().Rows[1].Left.X, 160);

    // Outside the new marker's block and its two labels the display is as before the first pick.
    const TBitMapSaved& e = S().Rows[1].LeftMark;
    ASSERT_TRUE(e.Saved);
    QRegion mine(QRect(160 - 16, 150 - 16, 31, 31));
    mine += e.LeftLabelRect.ToQRect();
    mine += e.RightLabelRect.ToQRect();
    int differing = 0, drawn = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) {
            const bool same = Display().pixel(x, y) == before.pixel(x, y);
            if (mine.contains(QPoint(x, y))) {
                drawn += !same;
            } else {
                differing += !same;
            }
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(drawn, 0);
    // Where only the first marker was, the first pick had drawn.
    EXPECT_NE(afterFirst.pixel(100, 60), before.pixel(100, 60));
}

TEST_F(CalibrationGridTest, RightRepickRestoresOnlyTheMarker)
{
    ThreeRows();
    Pick(2, 1, 40, 40);
    const QImage before = Display().copy();
    Pick(3, 1, 300, 100);
    Pick(3, 1, 320, 180);
    const QRect block(320 - 16, 180 - 16, 31, 31);
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (!block.contains(x, y)) {
                ASSERT_EQ(Display().pixel(x, y), before.pixel(x, y)) << x << "," << y;
            }
}

TEST_F(CalibrationGridTest, CompleteAfterTheSixthDone)
{
    ThreeRows();
    const QPoint at[3][2] = {{{40, 40}, {350, 40}}, {{40, 120}, {350, 120}}, {{40, 200}, {350, 200}}};
    int done = 0;
    for (int r = 1; r <= 3; ++r)
        for (int side = 0; side < 2; ++side) {
            Pick(2 + side, r, at[r - 1][side].x(), at[r - 1][side].y());
            ++done;
            SCOPED_TRACE(done);
            EXPECT_EQ(S().GridComplete, done == 6);
            EXPECT_EQ(form->DoneGridBtn->isEnabled(), done == 6);
            EXPECT_EQ(form->ShowControlPointsMI->isEnabled(), done == 6);
        }
    // A fourth row in use, not yet picked, makes the grid incomplete again for the test, but
    // nothing is ever disabled.
    Type(1, 4, QStringLiteral("1030"));
    Pick(2, 1, 41, 41);
    EXPECT_TRUE(S().GridComplete);
    EXPECT_TRUE(form->DoneGridBtn->isEnabled());
}

TEST_F(CalibrationGridTest, AbandonedSelectDoesNotCount)
{
    ThreeRows();
    Pick(2, 1, 40, 40);
    Pick(3, 1, 350, 40);
    Pick(2, 2, 40, 120);
    Pick(3, 2, 350, 120);
    Pick(2, 3, 40, 200);
    Arm(3, 3);       // armed, never picked
    Pick(2, 2, 42, 122); // another pick completes instead
    EXPECT_EQ(grid->Cells(3, 3), QStringLiteral("Select..."));
    EXPECT_FALSE(S().GridComplete);
    EXPECT_FALSE(form->DoneGridBtn->isEnabled());
}

// The grid is a view of the rows: whatever it showed before, it shows what the state holds.
TEST_F(CalibrationGridTest, GridShowsTheRowsOfTheState)
{
    using Captions = TForm1::GridCaptions;
    const struct Case {
        const char* Name;
        int InUse;
        std::vector<std::pair<bool, bool>> Picked; // left, right of each row in use
        Captions Style;
        QStringList Row1, Row2, Row3; // value, left, right cells
    } cases[] = {
        {"none in use", 0, {}, Captions::Typed, {"", "?", "?"}, {"", "?", "?"}, {"", "?", "?"}},
        {"two typed, one side picked", 2, {{true, false}, {false, true}}, Captions::Typed,
         {"1000.5", "done!", "?"}, {"1010", "?", "done!"}, {"", "?", "?"}},
        {"three loaded", 3, {{true, true}, {true, true}, {true, true}}, Captions::Loaded,
         {WindowFormat("%6.1f", 1000.5), "Done!", "Done!"}, {WindowFormat("%6.1f", 1010), "Done!", "Done!"},
         {WindowFormat("%6.1f", 1020), "Done!", "Done!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        for (int r = 1; r <= 12; ++r)
            for (int col = 1; col <= 3; ++col) grid->SetCells(col, r, QStringLiteral("stale"));
        TChartState& s = S();
        s.GridPointCount = c.InUse;
        s.Rows.assign(size_t(std::max(c.InUse, 1)), TCalibrationRow{});
        for (int k = 0; k < c.InUse; ++k) {
            s.Rows[size_t(k)].Value = 1000.5f + float(k) * 10 - (k > 0 ? 0.5f : 0);
            std::tie(s.Rows[size_t(k)].LeftPicked, s.Rows[size_t(k)].RightPicked) = c.Picked[size_t(k)];
        }
        form->ShowCalibrationRows(c.Style);
        const QStringList* expected[] = {&c.Row1, &c.Row2, &c.Row3};
        for (int r = 1; r <= 3; ++r)
            for (int col = 1; col <= 3; ++col)
                EXPECT_EQ(grid->Cells(col, r), expected[r - 1]->at(col - 1)) << "row " << r << " col " << col;
        for (int r = 4; r <= 12; ++r) EXPECT_EQ(grid->Cells(1, r), QString()) << r;
    }
}

TEST(GridRowsCompleteTest, CountsPickedIntersections)
{
    // Left and right picked flags of each row in use, in row order.
    const bool d = true, o = false;
    struct Case {
        std::vector<bool> picked;
        int rows;
        bool complete;
    } cases[] = {
        {{d, d, d, d}, 2, false},
        {{d, d, d, d, d, d}, 3, true},
        {{d, d, d, d, d, o}, 3, false},
        {{o, d, d, d, d, d}, 3, false},
        {{d, d, d, d, d, d, d, o}, 4, false},
        {{d, d, d, d, d, d}, 4, false}, // a fourth row in use, never picked
        {{}, 0, false},
    };
    for (const Case& c : cases) {
        TChartState s;
        s.GridPointCount = c.rows;
        s.Rows.resize(size_t(std::max(c.rows, 1)));
        for (size_t k = 0; k < c.picked.size(); ++k)
            (k % 2 == 0 ? s.Rows[k / 2].LeftPicked : s.Rows[k / 2].RightPicked) = c.picked[k];
        EXPECT_EQ(GridRowsComplete(s), c.complete) << "case with " << c.rows << " rows, " << c.picked.size() << " flags";
    }
}

} // namespace
