// Redisplay, the View-menu switches, cross markers and their patches, the swatches, the
// grid-options dialog, rotation and scrolling, driven through the window.
#include "CalibrationRows.h"
#include "FormFixture.h"
#include "display/Overlays.h"

#include <QScrollArea>
#include <QScrollBar>

namespace {

constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kRed = 0xFFFF0000u;   // mark colour
constexpr QRgb kGreen = 0xFF00FF00u; // line colour

class DisplayTest : public FormTest {
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        QImage white(200, 120, QImage::Format_RGB32);
        white.fill(Qt::white);
        LoadImage(WriteImage(white, QStringLiteral("white.png")));
        ASSERT_TRUE(S().ImageLoaded);
    }

    QImage& Display() { return form->Image1->Picture().Image(); }
    const QImage& Bare() { return S().BareImage.Image(); }

    // A green hand trace along y = 50, a series point on it and one below, and one
    // calibration row whose value line runs down x = 140 through the lower point.
    void OverlayScene()
    {
        form->LineColorRG->SetItemIndex(1);
        form->MarksColorRG->SetItemIndex(0);
        TChartState& s = S();
        s.HandCount = 2;
        s.HandPoints = {{10, 50}, {190, 50}};
        s.DataCount = 2;
        s.DataPoints = {{60, 50}, {140, 80}};
        s.GridPointCount = 1;
        s.Rows = {PickedRow(0, 140, 50, 140, 110)};
    }

    QAction* Switch(int i)
    {
        QAction* all[4] = {form->ShowHandTraceMI, form->ShowControlPointsMI, form->ShowDataPointsMI,
                           form->GridOverlayVisibleMI};
        return all[i];
    }
};

// Later overlays cover earlier ones: hand trace, markers, series points, grid.
TEST_F(DisplayTest, OverlaysCoverInTheirOrder)
{
    OverlayScene();
    struct Case {
        const char* What;
        bool On[4]; // hand trace, control points, data points, grid
        QPoint At;
        QRgb Expected;
    };
    const Case cases[] = {
        {"trace alone", {true, true, true, true}, {30, 50}, kGreen},
        {"marker over trace", {true, true, true, true}, {133, 50}, kRed},
        {"point's white inside over trace", {true, true, true, true}, {60, 50}, kWhite},
        {"point's rim over trace", {true, true, true, true}, {56, 50}, kRed},
        {"grid over point's inside", {true, true, true, true}, {140, 80}, kRed},
        {"point's inside without grid", {true, true, true, false}, {140, 80}, kWhite},
        {"trace hidden", {false, false, false, false}, {30, 50}, kWhite},
        {"marker switched off", {true, false, false, false}, {133, 50}, kGreen},
        {"untouched paper", {true, true, true, true}, {5, 5}, kWhite},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.What);
        for (int i = 0; i < 4; ++i) Switch(i)->setChecked(k.On[i]);
        form->Redisplay();
        EXPECT_EQ(Display().pixel(k.At), k.Expected);
    }
    EXPECT_TRUE(dialogs->Shown.isEmpty());
}

TEST_F(DisplayTest, UnknownLineColourShowsTheErrorAndLeavesTheBareImage)
{
    OverlayScene();
    form->Redisplay();
    ASSERT_NE(Display(), Bare());
    form->LineColorRG->SetItemIndex(4);
    dialogs->ExpectMessage(QStringLiteral("Error: Please choose a color different from '?' when redisplaying"), mrOK);
    form->Redisplay();
    EXPECT_EQ(dialogs->LastType, TMsgDlgType::mtError);
    EXPECT_TRUE(dialogs->Done());
    EXPECT_EQ(Display(), Bare());

    // Without the trace shown the same colour choice is no error.
    form->ShowHandTraceMI->setChecked(false);
    form->Redisplay();
    EXPECT_EQ(Display().pixel(133, 50), kRed);
}

TEST_F(DisplayTest, OriginalImageUnchecksEverySwitchUntilCheckedAgain)
{
    OverlayScene();
    form->Redisplay();
    ASSERT_NE(Display(), Bare());
    form->BareImgMIClick();
    EXPECT_EQ(Display(), Bare());
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(Switch(i)->isChecked()) << i;
    form->Redisplay();
    EXPECT_EQ(Display(), Bare());
    form->ShowDataPointsMIClick();
    EXPECT_EQ(Display().pixel(56, 50), kRed);
}

TEST_F(DisplayTest, VisibleOnlyFlipsItsCheckUntilTheNextRedisplay)
{
    OverlayScene();
    form->Redisplay();
    const QImage shown = Display().copy();
    form->GridOverlayVisibleMIClick();
    EXPECT_FALSE(form->GridOverlayVisibleMI->isChecked());
    EXPECT_EQ(Display(), shown);
    form->GridOverlayVisibleMIClick();
    EXPECT_TRUE(form->GridOverlayVisibleMI->isChecked());
    EXPECT_EQ(Display(), shown);
}

// Chosen from the menu, each switch flips once (Qt's own flip of a checkable item is undone).
TEST_F(DisplayTest, MenuSwitchesFlipOnceWhenTriggered)
{
    OverlayScene();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        Switch(i)->setEnabled(true);
        const bool before = Switch(i)->isChecked();
        Switch(i)->trigger();
        EXPECT_EQ(Switch(i)->isChecked(), !before);
    }
    EXPECT_EQ(Display().pixel(30, 50), kWhite) << "hand trace switched off and redisplayed";
}

TEST_F(DisplayTest, ControlPointsSwitchIsInertWithoutRows)
{
    form->Redisplay();
    form->ShowControlPointsMIClick();
    EXPECT_TRUE(form->ShowControlPointsMI->isChecked());
    OverlayScene();
    form->ShowControlPointsMIClick();
    EXPECT_FALSE(form->ShowControlPointsMI->isChecked());
}

TEST_F(DisplayTest, RedisplayDuringAPickEndsIt)
{
    OverlayScene();
    for (bool left : {true, false}) {
        SCOPED_TRACE(left);
        S().PickLeft = left;
        S().PickRight = !left;
        form->StringGrid1->SetCells(1, 1, QStringLiteral("1000"));
        S().SelRow = 1;
        form->ShowDataPointsMIClick();
        EXPECT_FALSE(S().PickLeft);
        EXPECT_FALSE(S().PickRight);
    }
}

// What a grid pick does with a marker: save what lies under it, draw, and undo exactly.
TEST_F(DisplayTest, SavedPatchesRestoreTheDisplayPixelForPixel)
{
    QImage picture = TestPicture(200, 120);
    LoadImage(WriteImage(picture, QStringLiteral("picture.png")));
    form->StringGrid1->SetCells(1, 1, QStringLiteral("1010.5"));
    S().SelRow = 1;
    const QPoint at[] = {{100, 60}, {3, 4}, {195, 117}, {40, 0}};
    for (QPoint p : at) {
        SCOPED_TRACE(p.x() * 1000 + p.y());
        const QImage before = Display().copy();
        TBitMapSaved entry;
        SaveMarkPatch(form->Image1->GetCanvas(), entry, p.x(), p.y());
        EXPECT_TRUE(entry.Saved);
        SaveLabelPatches(form->Image1->GetCanvas(), entry, QStringLiteral("1010.5"), form->Image1->width());
        EXPECT_EQ(entry.LeftLabelRect.Left, std::max(0, p.x() - 40));
        EXPECT_EQ(entry.RightLabelRect.Left, form->Image1->width() - 40);
        S().PickLeft = true;
        DrawCrossMarker(form->Image1->GetCanvas(), form->OverlayReadings(), p.x(), p.y(), S().PickLeft);
        EXPECT_TRUE(S().PickLeft) << "drawing leaves ending the pick to its caller";
        ASSERT_NE(Display(), before);
        // The label is written on the left and at the right edge.
        const QImage marked = Display().copy();
        RestoreMarkPatch(form->Image1->GetCanvas(), entry);
        EXPECT_NE(Display(), before) << "labels still shown";
        RestoreLabelPatches(form->Image1->GetCanvas(), entry);
        EXPECT_EQ(Display(), before);
        EXPECT_NE(marked.copy(entry.RightLabelRect.ToQRect()), before.copy(entry.RightLabelRect.ToQRect()));
    }
}

TEST_F(DisplayTest, SwatchClickArmsThePickWithItsPrompt)
{
    struct Case {
        TImageView* TForm1::*Swatch;
        int Target;
        const char* Prompt;
    };
    const Case cases[] = {{&TForm1::BGColorImage, 0, "Pick Background Color"},
                          {&TForm1::GridColorImage, 1, "Pick Grid Color"},
                          {&TForm1::LineColorImage, 2, "Pick Line Color"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Prompt);
        form->LineColorRG->SetItemIndex(4);
        form->LineColorRGClick();
        form->BGColorImageClick(form.get()->*k.Swatch);
        EXPECT_EQ(S().ColorPickTarget, k.Target);
        EXPECT_EQ(form->BlinkerLbl->text(), QString::fromLatin1(k.Prompt));
        EXPECT_TRUE(form->ActionMsgPanel->isVisible());
        EXPECT_FALSE(form->UndoBtn->isVisibleTo(form->ActionMsgPanel));
        EXPECT_FALSE(form->CancelTraceBtn->isVisibleTo(form->ActionMsgPanel));
        EXPECT_FALSE(form->EndTraceBtn->isVisibleTo(form->ActionMsgPanel));
        // Two ticks blink the prompt and the target swatch off and on again.
        TImageView* target = form.get()->*k.Swatch;
        form->Timer1Timer();
        EXPECT_TRUE(form->BlinkerLbl->isHidden());
        EXPECT_TRUE(target->isHidden());
        form->Timer1Timer();
        EXPECT_FALSE(form->BlinkerLbl->isHidden());
        EXPECT_FALSE(target->isHidden());
    }
    // Line colour still "?": Done stays off; a named colour and never-sampled colours enable it.
    EXPECT_FALSE(form->DoneDatesBtn->isEnabled());
    form->LineColorRG->SetItemIndex(2);
    form->LineColorRGClick();
    EXPECT_EQ(S().LineChoiceColor, clBlue);
    EXPECT_EQ(S().TraceColor, clBlue);
    EXPECT_EQ(form->LineColorImage->Picture().Image().pixel(7, 7), 0xFF0000FFu);
    form->BGColorImageClick(form->BGColorImage);
    EXPECT_TRUE(S().ColorsReady);
    EXPECT_TRUE(form->DoneDatesBtn->isEnabled());
}

TEST_F(DisplayTest, SpikeValueShowsForPluviogramsOnly)
{
    for (int type : {3, 0, 2, 3, -1}) {
        form->ChartTypeRG->SetItemIndex(type);
        form->ChartTypeRGClick();
        EXPECT_EQ(form->SpikeValueRG->isVisibleTo(form->Panel1), type == 3) << type;
    }
}

TEST_F(DisplayTest, GridOptionsDialogSetsTheStepOnlyOnOk)
{
    struct Case {
        const char* What;
        int Interval; // dialog choice, -1 none
        int Width;    // dialog choice
        int Result;
        int Minutes;
    };
    const Case cases[] = {
        {"ok without a choice keeps 15", -1, 0, QDialog::Accepted, 15},
        {"cancel keeps the step", 5, 2, QDialog::Rejected, 15},
        {"ok with 12 hours", 5, 1, QDialog::Accepted, 720},
        {"ok with 30 minutes", 1, 0, QDialog::Accepted, 30},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.What);
        S().IntervalMinutes = 15;
        int runs = 0;
        form->RunTimeIntervalDialog = [&](TTimeIntervalFrm& f) {
            ++runs;
            f.TimeIntervalRG->SetItemIndex(k.Interval);
            f.LineWidthRG->SetItemIndex(k.Width);
            return k.Result;
        };
        form->GridSettingsMIClick();
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(S().IntervalMinutes, k.Minutes);
        EXPECT_EQ(form->OverlayReadings().GridLineWidth, k.Width + 1);
    }
}

TEST_F(DisplayTest, WidthChosenBeforeCancelShowsAtTheNextRedisplay)
{
    OverlayScene();
    form->ShowHandTraceMI->setChecked(false);
    form->ShowDataPointsMI->setChecked(false);
    form->ShowControlPointsMI->setChecked(false);
    form->Redisplay();
    EXPECT_EQ(Display().pixel(141, 100), kWhite);
    form->RunTimeIntervalDialog = [](TTimeIntervalFrm& f) {
        f.LineWidthRG->SetItemIndex(2);
        return int(QDialog::Rejected);
    };
    form->GridSettingsMIClick();
    EXPECT_EQ(Display().pixel(141, 100), kWhite) << "nothing is redrawn by the dialog";
    form->Redisplay();
    EXPECT_EQ(Display().pixel(139, 100), kRed);
    EXPECT_EQ(Display().pixel(141, 100), kRed);
}

TEST_F(DisplayTest, RotationStartsFromTheSourceEveryTime)
{
    const QImage src = TestPicture(90, 40);
    LoadImage(WriteImage(src, QStringLiteral("scan.png")));
    const QImage source = S().SourceImage.convertToFormat(QImage::Format_RGB32);
    const int w = source.width(), h = source.height();
    struct Case {
        const char* What;
        std::vector<void (TForm1::*)()> Clicks;
        int Angle;
        QPoint (*Where)(int x, int y, int w, int h);
    };
    const Case cases[] = {
        {"right", {&TForm1::RotateRightMIClick}, 90, [](int x, int y, int, int hh) { return QPoint(hh - 1 - y, x); }},
        {"right twice", {&TForm1::RotateRightMIClick, &TForm1::RotateRightMIClick}, 90,
         [](int x, int y, int, int hh) { return QPoint(hh - 1 - y, x); }},
        {"right then left", {&TForm1::RotateRightMIClick, &TForm1::RotateLeftMIClick}, 270,
         [](int x, int y, int ww, int) { return QPoint(y, ww - 1 - x); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.What);
        for (auto click : k.Clicks) (form.get()->*click)();
        EXPECT_EQ(S().RotationAngle, k.Angle);
        ASSERT_EQ(Display().size(), QSize(h, w));
        EXPECT_EQ(form->Image1->size(), QSize(h, w));
        EXPECT_EQ(Bare(), Display());
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) wrong += Display().pixel(k.Where(x, y, w, h)) != source.pixel(x, y);
        EXPECT_EQ(wrong, 0);
    }
    EXPECT_EQ(S().SourceImage.size(), QSize(w, h)) << "the source is never turned";
}

TEST_F(DisplayTest, RotationShowsNoOverlaysUntilTheNextRedisplay)
{
    OverlayScene();
    form->Redisplay();
    form->RotateRightMIClick();
    EXPECT_EQ(Display(), Bare());
    form->Redisplay();
    EXPECT_NE(Display(), Bare());
    EXPECT_EQ(Display().size(), QSize(120, 200));
}

using BareWindowTest = FormTest;

TEST_F(BareWindowTest, RotationBeforeLoadingDoesNothing)
{
    const QImage before = form->Image1->Picture().Image().copy();
    form->RotateRightMIClick();
    EXPECT_EQ(S().RotationAngle, 0);
    EXPECT_EQ(form->Image1->Picture().Image(), before);
}

TEST_F(DisplayTest, ScrollingStopsAtBothEnds)
{
    LoadImage(WriteImage(TestPicture(3000, 100), QStringLiteral("wide.png")));
    QScrollBar* bar = form->ScrollBox1->horizontalScrollBar();
    const int page = form->ScrollBox1->viewport()->width(); // the visible part, not the box
    ASSERT_GT(bar->maximum(), page);
    std::vector<int> seen{bar->value()};
    for (int i = 0; i < 6; ++i) {
        form->ScrollRightBtn1Click();
        seen.push_back(bar->value());
    }
    EXPECT_EQ(seen[1], page);
    EXPECT_EQ(seen.back(), bar->maximum());
    EXPECT_EQ(seen[seen.size() - 2], bar->maximum()) << "stays at the right end";
    for (int i = 0; i < 6; ++i) form->ScrollLeftBtnClick();
    EXPECT_EQ(bar->value(), 0);
    form->ScrollLeftBtnClick();
    EXPECT_EQ(bar->value(), 0);
}

} // namespace
