// The main window as the operator first sees it, and how it ends.
#include "FormFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

namespace {

QString CaptionOf(QWidget* w)
{
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
    if (auto* e = qobject_cast<TMaskEdit*>(w)) return e->Text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    return {};
}

using MainWindowTest = FormTest;

TEST_F(MainWindowTest, ControlsAfterStartUp)
{
    struct Case {
        const char* name;
        bool visible;
        bool enabled;
        const char* caption; // nullptr: not checked
    } cases[] = {
        {"Image3", true, true, nullptr},
        {"TimePanel", false, true, nullptr},
        {"DateTimeValueLbl", false, true, "Date: xx/xx/xxxx. Time: yy:yy. Value: zzz"},
        {"ScrollBox1", true, true, nullptr},
        {"Image1", true, true, nullptr},
        {"Panel1", true, true, nullptr},
        {"Label1", true, true, "Station Name"},
        {"Edit1", true, true, ""},
        {"ChartTypeRG", true, true, "Chart Type"},
        {"LineColorRG", true, true, "Line Color"},
        {"MarksColorRG", true, true, "Mark Color"},
        {"SpikeValueRG", false, true, "Spike Value"},
        {"LoadImgBtn", true, true, "Load Image"},
        {"ExitBtn", true, true, "Exit"},
        {"Label29", false, true, nullptr},
        {"Panel2", true, true, nullptr},
        {"Label2", true, true, "Left Date and Time"},
        {"Label3", true, true, "Right Date and Time"},
        {"Label4", true, true, "Start Date and Time"},
        {"Label5", true, true, "End Date and Time"},
        {"MaskEdit1", true, true, "  /  /       :  "},
        {"MaskEdit4", true, true, "  /  /       :  "},
        {"Label6", true, true, "dd/mm/yyyyy hh:mm"},
        {"DoneDatesBtn", true, false, "Done"},
        {"BGColorImage", true, true, nullptr},
        {"GridColorImage", true, true, nullptr},
        {"LineColorImage", true, true, nullptr},
        {"Label8", true, true, "BG       Grid      Line"},
        {"Panel3", true, false, nullptr},
        {"StringGrid1", true, false, nullptr},
        {"ClearGridBtn", true, false, "Clear"},
        {"DoneGridBtn", true, false, "Done"},
        {"ScanBtn", true, false, "Scan"},
        {"ProgressBar1", false, false, nullptr},
        {"Label7", false, false, "Progress"},
        {"SmartTraceCB", false, false, "Smart Trace"},
        {"Label26", true, false, nullptr},
        {"EditPanel", false, true, nullptr},
        {"EditRG", false, true, "Edit Scan"},
        {"CancelBtn", false, true, "Cancel"},
        {"DoneBtn", false, true, "Done"},
        {"ActionMsgPanel", false, true, nullptr},
        {"BlinkerLbl", false, true, "Hand-Tracing Line"},
        {"UndoBtn", false, true, "Undo"},
        {"EndTraceBtn", false, true, "EndTrace"},
        {"CancelTraceBtn", false, true, "Cancel"},
        {"ScanCancelBtn", false, true, "Cancel Scan"},
        {"CancelPtBtn", false, true, "Cancel Point"},
        {"EditHandTraceBtn", false, true, "Edit Trace"},
        {"ScrollLeftBtn", true, true, nullptr},
        {"ScrollRightBtn1", true, true, nullptr},
        {"LoadSavedBtn", true, true, "Load Saved"},
        {"Button1", false, true, nullptr},
        {"DataViewPanel", false, true, nullptr},
        {"StringGrid2", false, true, nullptr},
        {"BitBtn1", false, true, "Close"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* w = form->findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->isVisible(), c.visible);
        EXPECT_EQ(w->isEnabled(), c.enabled);
        if (c.caption) {
            EXPECT_EQ(CaptionOf(w).toStdString(), c.caption);
        }
    }
}

TEST_F(MainWindowTest, PanelsSitWhereTheLayoutPutsThem)
{
    struct Case {
        const char* name;
        QRect geometry;
    } cases[] = {
        {"Image3", {96, 0, 939, 57}},           {"TimePanel", {352, 1, 360, 50}},
        {"ScrollBox1", {83, 56, 989, 336}},     {"Panel1", {40, 400, 272, 296}},
        {"Panel2", {424, 400, 320, 297}},       {"Panel3", {792, 398, 272, 296}},
        {"EditPanel", {440, 400, 288, 192}},    {"ActionMsgPanel", {480, 424, 229, 91}},
        {"DataViewPanel", {88, 96, 1004, 340}},
    };
    for (const Case& c : cases) {
        auto* w = form->findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_EQ(w->geometry(), c.geometry) << c.name;
    }
    EXPECT_EQ(form->centralWidget()->size(), QSize(1170, 703));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Tracewise"));
    EXPECT_EQ(form->Image1->pos(), QPoint(8, 0));
    EXPECT_EQ(form->Image1->size(), QSize(948, 328));
}

TEST_F(MainWindowTest, MenuItemsInOrderWithTheirStates)
{
    struct Item {
        const char* caption; // "-" separator
        bool enabled;
        int checked; // -1 not checkable
    };
    auto check = [](QMenu* menu, std::initializer_list<Item> items) {
        const QList<QAction*> actions = menu->actions();
        ASSERT_EQ(actions.size(), qsizetype(items.size())) << menu->title().toStdString();
        int i = 0;
        for (const Item& it : items) {
            QAction* a = actions[i++];
            SCOPED_TRACE(it.caption);
            if (std::string(it.caption) == "-") {
                EXPECT_TRUE(a->isSeparator());
                continue;
            }
            EXPECT_EQ(a->text().toStdString(), it.caption);
            EXPECT_EQ(a->isEnabled(), it.enabled);
            if (it.checked >= 0) {
                EXPECT_TRUE(a->isCheckable());
                EXPECT_EQ(a->isChecked(), it.checked == 1);
            } else {
                EXPECT_FALSE(a->isChecked());
            }
        }
    };
    check(form->FileMI, {{"Load Image...", true, -1},
                         {"Next Image in Sequence...", false, -1},
                         {"Open Next Chart for Review", true, -1},
                         {"-", true, -1},
                         {"Setup", false, -1},
                         {"-", true, -1},
                         {"Approve and Save...", true, -1},
                         {"Export Station Exchange Format...", true, -1},
                         {"Exit", true, -1}});
    check(form->EditMI, {{"Undo", false, -1},
                         {"Redo", false, -1},
                         {"-", true, -1},
                         {"Trace By Hand", false, -1},
                         {"Edit Hand Trace Point", true, -1},
                         {"-", true, -1},
                         {"Edit Single Data Point", true, -1},
                         {"Edit Multiple Data Points", true, -1}});
    check(form->ViewMI, {{"Rotate Left", true, -1},
                         {"Rotate Right", true, -1},
                         {"Zoom Out", false, -1},
                         {"Zoom In", false, -1},
                         {"Fit Whole Chart", false, -1},
                         {"-", true, -1},
                         {"Original Image", true, -1},
                         {"Show Hand Trace", false, 1},
                         {"Show Control Points", false, 1},
                         {"Show Data Points", true, 1},
                         {"Printed Grid Lines", true, 0},
                         {"Read Values Against", true, -1},
                         {"Grid Overlay...", true, -1},
                         {"Re-Display", false, -1},
                         {"Show Spreadsheet Output", false, -1},
                         {"-", true, -1},
                         {"Magnifier", true, 1},
                         {"Calibration Residuals", true, 0},
                         {"Series Plot", true, 0}});
    check(form->GridOverlayMI, {{"Visible", true, 1}, {"Grid Settings...", true, -1}});
    check(form->ReadValuesAgainstMI, {{"Printed Lines", false, 0}, {"Calibration Model", false, 0}});
    const QList<QAction*> top = form->menuBar()->actions();
    ASSERT_EQ(top.size(), 3);
    EXPECT_EQ(top[0]->text(), QStringLiteral("File"));
    EXPECT_EQ(top[1]->text(), QStringLiteral("Edit"));
    EXPECT_EQ(top[2]->text(), QStringLiteral("View"));
}

TEST_F(MainWindowTest, StartUpFillsGridsStateAndSwatches)
{
    TStringGrid* g2 = form->StringGrid2;
    ASSERT_EQ(g2->ColCount(), 97);
    ASSERT_EQ(g2->RowCount(), 9);
    EXPECT_EQ(g2->Cells(0, 0), QString());
    EXPECT_EQ(g2->Cells(1, 0), QStringLiteral("00:00"));
    EXPECT_EQ(g2->Cells(2, 0), QStringLiteral("00:15"));
    EXPECT_EQ(g2->Cells(41, 0), QStringLiteral("10:00"));
    EXPECT_EQ(g2->Cells(96, 0), QStringLiteral("23:45"));

    TStringGrid* g1 = form->StringGrid1;
    ASSERT_EQ(g1->RowCount(), 13);
    const char* titles[4] = {"Point#", "Value", "Left", "Right"};
    for (int c = 0; c < 4; ++c) EXPECT_EQ(g1->Cells(c, 0).toStdString(), titles[c]);
    for (int r = 1; r <= 12; ++r) {
        EXPECT_EQ(g1->Cells(0, r), QString::number(r));
        EXPECT_EQ(g1->Cells(1, r), QString());
        EXPECT_EQ(g1->Cells(2, r), QStringLiteral("?"));
        EXPECT_EQ(g1->Cells(3, r), QStringLiteral("?"));
    }

    EXPECT_EQ(S().IntervalMinutes, 15);
    EXPECT_EQ(S().ColorPickTarget, -1);
    EXPECT_EQ(S().LineChoiceColor, clWhite);
    EXPECT_EQ(S().Rows.size(), 1u);
    EXPECT_EQ(S().Rows[0].Value, 0.0f);
    EXPECT_FALSE(S().ImageLoaded);
    EXPECT_EQ(S().MarkColors[0], clRed);
    EXPECT_EQ(S().MarkColors[1], clLime);
    EXPECT_EQ(S().MarkColors[2], clBlue);
    EXPECT_EQ(S().MarkColors[3], clBlack);
    EXPECT_EQ(form->ChartTypeRG->ItemIndex(), -1);
    EXPECT_FALSE(form->ChartTypeRG->ItemEnabled(3));
    EXPECT_EQ(form->LineColorRG->ItemIndex(), 4);
    EXPECT_EQ(form->MarksColorRG->ItemIndex(), 0);
    EXPECT_EQ(form->SpikeValueRG->ItemIndex(), 0);
    for (TImageView* s : {form->BGColorImage, form->GridColorImage, form->LineColorImage}) {
        EXPECT_EQ(s->GetCanvas().Pixels(0, 0), clBlack);
        EXPECT_EQ(s->GetCanvas().Pixels(7, 7), clWhite);
    }
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("DummyFile.txt"))));
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_EQ(form->Timer1->interval(), 1000);
    EXPECT_FALSE(form->TimeIntervalFrm->isVisible());
    EXPECT_EQ(form->SaveDialog1.Filter, QStringLiteral("Comma-Separated Values|*.csv"));
}

TEST_F(MainWindowTest, LaterActivationsChangeNothing)
{
    S().IntervalMinutes = 60;
    S().ColorPickTarget = 1;
    form->FormActivate();
    EXPECT_EQ(S().IntervalMinutes, 60);
    EXPECT_EQ(S().ColorPickTarget, 1);
}

TEST_F(MainWindowTest, ExitAsksUntilTheDataIsSaved)
{
    const QString question =
        QStringLiteral("Confirm Exit? (File not saved!)\nRespond 'Yes' to exit 'Cancel' to return to program");
    struct Case {
        bool saved;
        bool asked;
        int answer;
        bool closes;
    } cases[] = {
        {false, true, mrCancel, false},
        {false, true, mrNo, false},
        {false, true, mrYes, true},
        {true, false, 0, true},
    };
    for (const Case& c : cases) {
        form->show();
        S().DataSaved = c.saved;
        if (c.asked) dialogs->ExpectMessage(question, c.answer);
        form->ExitMI->trigger();
        EXPECT_EQ(form->isVisible(), !c.closes) << "saved " << c.saved << " answer " << c.answer;
        if (c.asked) {
            EXPECT_EQ(dialogs->LastType, TMsgDlgType::mtWarning);
        }
    }
    EXPECT_TRUE(dialogs->Done());
}

class StartUpFailureTest : public TempDirTest {};

TEST_F(StartUpFailureTest, UnwritableDiagnosticFileStopsTheProgram)
{
    // A folder in the way stops the file even for a privileged user.
    ASSERT_TRUE(QDir().mkdir(Path(QStringLiteral("DummyFile.txt"))));
    ScriptedDialogs dialogs;
    dialogs.ExpectMessagePrefix(QStringLiteral("DummyFile.txt: "));
    TForm1 form(&dialogs);
    EXPECT_TRUE(form.StartupFailed());
    EXPECT_EQ(dialogs.LastType, TMsgDlgType::mtError);
    EXPECT_GT(dialogs.Shown.value(0).size(), QStringLiteral("DummyFile.txt: ").size());
}

} // namespace
