// The dates panel: reading the four fields, the order checks and opening the grid.
#include "FormFixture.h"
#include "WindowCalibration.h"
#include "calibration/DateEntry.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QtTest/QTest>

namespace {

using DateEntryTest = FormTest;

const QString kInvalid = QStringLiteral("Invalid Date. Please re-enter");

TEST_F(DateEntryTest, FieldsCarryTheDateMask)
{
    for (TMaskEdit* e : {form->MaskEdit1, form->MaskEdit2, form->MaskEdit3, form->MaskEdit4}) {
        EXPECT_EQ(e->maxLength(), 16);
        EXPECT_EQ(e->Text(), QStringLiteral("  /  /       :  "));
        const QFontMetrics fm(e->font()); // a fixed pitch: every digit and blank equally wide
        EXPECT_EQ(fm.horizontalAdvance(QStringLiteral("1111")), fm.horizontalAdvance(QStringLiteral("    ")));
        EXPECT_EQ(fm.horizontalAdvance(QLatin1Char('i')), fm.horizontalAdvance(QLatin1Char('W')));
        // Only digits go into the positions; the separators are fixed.
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, QStringLiteral("05a03/2019x0830"));
        EXPECT_EQ(e->Text(), QStringLiteral("05/03/2019 08:30"));
        e->clear();
    }
}

// Every field stores by its Tag; a refused text leaves the stored date-time as it was.
TEST_F(DateEntryTest, LeavingAFieldStoresOrRefusesItsText)
{
    const TDateTime before = 12345.5;
    struct Case {
        const char* text; // nullptr: the field is left untouched
        bool valid;
        TDateTime expected;
    } cases[] = {
        {"05/03/2019 08:00", true, EncodeDateTime(2019, 3, 5, 8, 0)},
        {"29/02/2020 23:59", true, EncodeDateTime(2020, 2, 29, 23, 59)},
        {"31/02/2019 10:00", false, 0},
        {"05/03/2019 24:00", false, 0},
        {"05/03/2019 10:60", false, 0},
        {"29/02/2019 10:00", false, 0},
        {"05/13/2019 10:00", false, 0},
        {nullptr, false, 0},
        {"5/03/2019 10:00", false, 0}, // one position left blank
        {"05/03/2019 10:0", false, 0},
    };
    TMaskEdit* fields[4] = {form->MaskEdit1, form->MaskEdit2, form->MaskEdit3, form->MaskEdit4};
    TDateTime* stored[4] = {&S().LeftTime, &S().RightTime, &S().StartTime, &S().EndTime};
    for (const Case& c : cases) {
        for (int f = 0; f < 4; ++f) {
            SCOPED_TRACE(std::string(c.text ? c.text : "(untouched)") + " in field " + std::to_string(f));
            for (TDateTime* t : stored) *t = before;
            fields[f]->clear();
            if (c.text) fields[f]->setText(QString::fromLatin1(c.text));
            if (!c.valid) dialogs->ExpectMessage(kInvalid);
            form->LeftDateTimeEdtExit(fields[f]);
            EXPECT_TRUE(dialogs->Done());
            for (int g = 0; g < 4; ++g)
                EXPECT_EQ(*stored[g], g == f && c.valid ? c.expected : before) << "stored " << g;
        }
    }
    EXPECT_EQ(dialogs->LastType, TMsgDlgType::mtError);
}

// The operator tabs away from a half-typed field: the message, then the cursor is back in it,
// and the field they were heading for has not been checked (it would complain too).
TEST_F(DateEntryTest, RefusedFieldTakesTheFocusBack)
{
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->MaskEdit1->setFocus();
    ASSERT_TRUE(form->MaskEdit1->hasFocus());
    QTest::keyClicks(form->MaskEdit1, QStringLiteral("0503"));
    dialogs->ExpectMessage(kInvalid);
    form->MaskEdit2->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(dialogs->Done());
    EXPECT_TRUE(form->MaskEdit1->hasFocus());
    EXPECT_EQ(S().LeftTime, 0.0);

    // Finishing the text and leaving again is accepted.
    form->MaskEdit1->setText(QStringLiteral("05/03/2019 08:00"));
    form->MaskEdit3->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(form->MaskEdit3->hasFocus());
    EXPECT_EQ(S().LeftTime, EncodeDateTime(2019, 3, 5, 8, 0));
}

// The three checks in their order, on the dates as the fields show them; the grid opens only
// when all pass.
TEST_F(DateEntryTest, DoneChecksTheDatesInOrder)
{
    const TDateTime d5 = EncodeDateTime(2019, 3, 5, 8, 0);
    const TDateTime d12 = EncodeDateTime(2019, 3, 12, 8, 0);
    const QString right = QStringLiteral("Right Time must be later than Left Time");
    const QString end = QStringLiteral("End Time must be later than Start Time");
    const QString start = QStringLiteral("Start Time must be earlier than Right Time");
    struct Case {
        const char* what;
        TDateTime left, rightTime, startTime, endTime;
        QString message; // empty: all pass
    } cases[] = {
        {"a week's chart", d5, d12, d5 + 1.0 / 24, d12 - 1.0 / 24, {}},
        {"start before left, end after right", d5, d12, d5 - 1, d12 + 1, {}},
        {"right equal to left", d5, d5, d5, d12, right},
        {"right before left and end before start", d12, d5, d12, d5, right},
        {"end equal to start", d5, d12, d5 + 1, d5 + 1, end},
        {"end before start", d5, d12, d5 + 2, d5 + 1, end},
        {"start equal to right", d5, d12, d12, d12 + 1, start},
        {"start after right", d5, d12, d12 + 1, d12 + 2, start},
        {"one minute apart passes", d5, d5 + OneMinute, d5, d5 + OneMinute, {}},
    };
    TMaskEdit* fields[4] = {form->MaskEdit1, form->MaskEdit2, form->MaskEdit3, form->MaskEdit4};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CheckDateOrder(c.left, c.rightTime, c.startTime, c.endTime), c.message);

        form->Panel3->setEnabled(false);
        form->StringGrid1->setEnabled(false);
        const TDateTime dates[4] = {c.left, c.rightTime, c.startTime, c.endTime};
        for (int i = 0; i < 4; ++i) fields[i]->setText(DateFieldText(dates[i]));
        if (!c.message.isEmpty()) dialogs->ExpectMessage(c.message);
        form->DoneDatesBtnClick();
        EXPECT_TRUE(dialogs->Done());
        EXPECT_EQ(form->Panel3->isEnabled(), c.message.isEmpty());
        EXPECT_EQ(form->StringGrid1->isEnabled(), c.message.isEmpty());
        EXPECT_NEAR(S().RightTime, c.rightTime, 1e-9);
        EXPECT_NEAR(S().EndTime, c.endTime, 1e-9);
    }
}

// "Done" reads the four fields as shown: a field holding an invalid text its own check did not
// stop (the window lost the focus meanwhile) stops "Done" with the same message and the cursor
// in the first bad field; a valid text that was never left is what gets used.
TEST_F(DateEntryTest, DoneChecksTheFieldsAsShown)
{
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const char* texts[4] = {"05/03/2019 08:00", "12/03/2019 08:00", "05/03/2019 09:00", "12/03/2019 07:00"};
    TMaskEdit* fields[4] = {form->MaskEdit1, form->MaskEdit2, form->MaskEdit3, form->MaskEdit4};
    for (int i = 0; i < 4; ++i) {
        fields[i]->setText(QString::fromLatin1(texts[i]));
        form->LeftDateTimeEdtExit(fields[i]);
    }
    const TDateTime right = S().RightTime;
    form->DoneDatesBtn->setEnabled(true); // the colours have been sampled

    struct Case {
        const char* what;
        std::vector<std::pair<int, const char*>> shown; // field, text
        int focus;                                      // the field that gets the cursor
    } cases[] = {
        {"an impossible date", {{1, "31/02/2019 10:00"}}, 1},
        {"a half-typed field", {{3, "12/03/2019 0"}}, 3},
        {"an emptied field", {{2, ""}}, 2},
        {"two bad fields", {{3, "99/99/2019 07:00"}, {0, "05/03/2019 24:00"}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form->DoneDatesBtn->setFocus();
        ASSERT_TRUE(form->DoneDatesBtn->hasFocus());
        // Texts the fields' own check never saw, as when the window lost the focus meanwhile.
        for (auto [f, text] : c.shown) fields[f]->setText(QString::fromLatin1(text));
        form->Panel3->setEnabled(false);
        form->StringGrid1->setEnabled(false);
        dialogs->ExpectMessage(kInvalid);
        form->DoneDatesBtnClick();
        EXPECT_TRUE(dialogs->Done());
        EXPECT_EQ(dialogs->LastType, TMsgDlgType::mtError);
        EXPECT_TRUE(fields[c.focus]->hasFocus());
        EXPECT_FALSE(form->Panel3->isEnabled());
        EXPECT_FALSE(form->StringGrid1->isEnabled());
        EXPECT_EQ(S().RightTime, right);
        for (int i = 0; i < 4; ++i) fields[i]->setText(QString::fromLatin1(texts[i]));
    }

    // A corrected end date typed but never left: "Done" uses it.
    fields[3]->setText(QStringLiteral("11/03/2019 18:30"));
    form->DoneDatesBtnClick();
    EXPECT_TRUE(form->StringGrid1->isEnabled());
    EXPECT_EQ(S().EndTime, EncodeDateTime(2019, 3, 11, 18, 30));
}

// Charts from before 30/12/1899 are compared in time order like any other.
TEST_F(DateEntryTest, DatesBeforeEighteenNinetyNinePassTheChecks)
{
    struct Case {
        const char* what;
        const char* texts[4];
        QString message;
    } cases[] = {
        {"a day in 1800", {"01/01/1800 08:00", "01/01/1800 20:00", "01/01/1800 09:00", "01/01/1800 19:00"}, {}},
        {"across 30/12/1899",
         {"29/12/1899 12:00", "31/12/1899 00:00", "29/12/1899 18:00", "30/12/1899 18:00"},
         {}},
        {"a week in the year 1", {"01/01/0001 06:00", "08/01/0001 06:00", "01/01/0001 12:00", "07/01/0001 12:00"}, {}},
        {"right before left in 1800",
         {"01/01/1800 20:00", "01/01/1800 08:00", "01/01/1800 09:00", "01/01/1800 19:00"},
         QStringLiteral("Right Time must be later than Left Time")},
        {"end before start, the same day in 1850",
         {"03/06/1850 06:00", "04/06/1850 06:00", "03/06/1850 18:00", "03/06/1850 07:00"},
         QStringLiteral("End Time must be later than Start Time")},
    };
    TMaskEdit* fields[4] = {form->MaskEdit1, form->MaskEdit2, form->MaskEdit3, form->MaskEdit4};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form->Panel3->setEnabled(false);
        form->StringGrid1->setEnabled(false);
        for (int i = 0; i < 4; ++i) {
            fields[i]->setText(QString::fromLatin1(c.texts[i]));
            form->LeftDateTimeEdtExit(fields[i]);
        }
        if (!c.message.isEmpty()) dialogs->ExpectMessage(c.message);
        form->DoneDatesBtnClick();
        EXPECT_TRUE(dialogs->Done());
        EXPECT_EQ(form->StringGrid1->isEnabled(), c.message.isEmpty());
    }
}

// The fields typed as the operator would, then "Done": the grid opens.
TEST_F(DateEntryTest, TypedDatesOpenTheGrid)
{
    const char* texts[4] = {"05/03/2019 08:00", "12/03/2019 08:00", "05/03/2019 09:00", "12/03/2019 07:00"};
    TMaskEdit* fields[4] = {form->MaskEdit1, form->MaskEdit2, form->MaskEdit3, form->MaskEdit4};
    for (int i = 0; i < 4; ++i) {
        fields[i]->setText(QString::fromLatin1(texts[i]));
        form->LeftDateTimeEdtExit(fields[i]);
    }
    EXPECT_EQ(S().StartTime, EncodeDateTime(2019, 3, 5, 9, 0));
    EXPECT_EQ(S().EndTime, EncodeDateTime(2019, 3, 12, 7, 0));
    form->DoneDatesBtnClick();
    EXPECT_TRUE(form->Panel3->isEnabled());
    EXPECT_TRUE(form->StringGrid1->isEnabled());
}

} // namespace
