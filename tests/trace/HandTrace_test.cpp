// Hand tracing in the window: clicking vertices, ending on the last one, undoing, cancelling,
// moving a vertex, and the trace block appended to the basic-data file.
#include "FileBytes.h"
#include "FormActions.h"
#include "FormFixture.h"
#include "calibration/BasicDataFile.h"
#include "calibration/TimeArc.h"
#include "series/SeriesExtraction.h"

#include <QDir>
#include <QFrame>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

class HandTraceTest : public FormTest {
protected:
    // A wide picture, so that the scroll box can move, with the given line colour chosen.
    void Load(int lineColor = 0)
    {
        LoadImage(WriteImage(TestPicture(3000, 300), QStringLiteral("chart.png")));
        ASSERT_TRUE(S().ImageLoaded);
        form->LineColorRG->SetItemIndex(lineColor);
        form->LineColorRGClick();
    }
    // The basic-data file the calibration solve would have written.
    QString DataFile(const std::string& content = "setup\n")
    {
        const QString path = Path(QStringLiteral("chart.pngWXD"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content.data(), qint64(content.size()));
        return path;
    }
    void Start()
    {
        form->TraceByHandMIClick();
        ASSERT_TRUE(S().HandTracing);
    }
    void Click(TPoint p) { ClickImage(*form, p.X, p.Y); }
    QImage& Display() { return form->Image1->Picture().Image(); }
    TColor DisplayAt(int x, int y) { return form->Image1->GetCanvas().Pixels(x, y); }
    TColor BareAt(int x, int y) { return S().BareImage.GetCanvas().Pixels(x, y); }
};

TEST_F(HandTraceTest, QuestionMarkColourDoesNotStart)
{
    Load(4);
    dialogs->ExpectMessage(QStringLiteral("Error: Please choose a color different from '?'"));
    form->TraceByHandMIClick();
    EXPECT_TRUE(dialogs->Done());
    EXPECT_EQ(dialogs->LastType, TMsgDlgType::mtError);
    EXPECT_FALSE(S().HandTracing);
    EXPECT_TRUE(form->ActionMsgPanel->isHidden());
}

TEST_F(HandTraceTest, ClicksAddVerticesDrawnInTheLineColour)
{
    Load(2);
    S().TimeReadout = true;
    Start();
    EXPECT_FALSE(S().TimeReadout);
    EXPECT_FALSE(form->ScanBtn->isEnabled());
    EXPECT_FALSE(form->ActionMsgPanel->isHidden());
    EXPECT_EQ(form->BlinkerLbl->text(), QStringLiteral("Hand-Tracing Line..."));
    for (QPushButton* b : {form->UndoBtn, form->EndTraceBtn, form->CancelTraceBtn}) EXPECT_FALSE(b->isHidden());
    Click({100, 100});
    Click({200, 150});
    Click({300, 100});
    ASSERT_EQ(S().HandCount, 3);
    EXPECT_EQ(S().HandPoints, (std::vector<TPoint>{{100, 100}, {200, 150}, {300, 100}}));
    EXPECT_EQ(S().LastHandPoint, (TPoint{300, 100}));
    EXPECT_EQ(S().LastClickX, 300);
    EXPECT_EQ(DisplayAt(150, 125), clBlue);
    EXPECT_EQ(DisplayAt(250, 125), clBlue);
    EXPECT_TRUE(S().HandTracing);
}

TEST_F(HandTraceTest, ClickOnTheLastVertexEndsAndAppendsTheBlock)
{
    struct Case {
        const char* Name;
        std::vector<TPoint> Clicks;
        std::string Block;
    };
    const Case cases[] = {
        {"first two clicks on one pixel", {{100, 100}, {100, 100}}, "1\n    100    100\n"},
        {"ends on the third", {{100, 100}, {2345, 7}, {2345, 7}}, "2\n    100    100   2345      7\n"},
        {"on the image edge", {{0, 0}, {2999, 299}, {2999, 299}}, "2\n      0      0   2999    299\n"},
    };
    Load();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = DataFile();
        Start();
        for (TPoint p : c.Clicks) Click(p);
        EXPECT_FALSE(S().HandTracing);
        EXPECT_EQ(S().HandCount, int(c.Clicks.size()) - 1);
        EXPECT_TRUE(form->ActionMsgPanel->isHidden());
        EXPECT_EQ(ReadAll(file), "setup\n" + c.Block);
        EXPECT_EQ(S().DataCount, 0) << "no calibration, no series";
    }
}

TEST_F(HandTraceTest, BlockGoesToTheFileTheSolveNamed)
{
    // The "JPG" of the folder's name stays; the file name's own is the one replaced.
    ASSERT_TRUE(QDir(Folder()).mkdir(QStringLiteral("JPGscans")));
    LoadImage(WriteImage(TestPicture(600, 200), QStringLiteral("JPGscans/b01.JPG")));
    ASSERT_TRUE(S().ImageLoaded);
    form->LineColorRG->SetItemIndex(3);
    form->LineColorRGClick();
    const QString file = Path(QStringLiteral("JPGscans/b01.WXD"));
    ASSERT_EQ(BasicDataFileName(form->OpenPictureDialog1.FileName), file);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("setup\n");
    }
    Start();
    Click({10, 20});
    Click({30, 40});
    form->EndTraceBtn->click();
    EXPECT_EQ(ReadAll(file), std::string("setup\n2\n     10     20     30     40\n"));
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("scans/b01.JPGWXD"))));
}

TEST_F(HandTraceTest, EndTraceWithoutTheBasicDataFileComputesNothing)
{
    Load();
    Start();
    Click({100, 100});
    Click({200, 100});
    S().GridComplete = true; // the series would be computed next
    S().DataCount = 0;
    dialogs->ExpectMessagePrefix(QStringLiteral("Could not append the hand trace to the basic-data file"));
    form->EndTraceBtn->click();
    EXPECT_TRUE(dialogs->Done());
    EXPECT_EQ(dialogs->LastType, TMsgDlgType::mtError);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("chart.pngWXD")))) << "no file without its set-up";
    EXPECT_FALSE(S().HandTracing);
    EXPECT_EQ(S().HandCount, 2);
    EXPECT_EQ(S().DataCount, 0);
}

TEST_F(HandTraceTest, EndTraceButtonErasesTheRubberBand)
{
    Load();
    DataFile();
    Start();
    Click({100, 100});
    Click({200, 100});
    form->Image1MouseMove(400, 200); // the band to the pointer, which then leaves for the button
    ASSERT_NE(DisplayAt(300, 150), BareAt(300, 150));
    form->EndTraceBtn->click();
    EXPECT_EQ(DisplayAt(300, 150), BareAt(300, 150));
    EXPECT_EQ(DisplayAt(150, 100), clRed) << "the trace itself stays";
}

TEST_F(HandTraceTest, Undo)
{
    Load();
    Start();
    // With no vertex: nothing changes.
    form->UndoBtn->click();
    EXPECT_EQ(S().HandCount, 0);
    EXPECT_TRUE(S().HandTraceFirst);

    Click({100, 100});
    Click({200, 120});
    form->UndoBtn->click();
    EXPECT_EQ(S().HandPoints, (std::vector<TPoint>{{100, 100}}));
    EXPECT_EQ(S().LastHandPoint, (TPoint{100, 100}));
    EXPECT_EQ(S().RubberEnd, (TPoint{100, 100}));
    EXPECT_NE(DisplayAt(150, 110), clRed) << "the undone segment is gone from the display";

    // With one vertex: an empty trace, and the next click starts it again.
    form->UndoBtn->click();
    EXPECT_EQ(S().HandCount, 0);
    EXPECT_TRUE(S().HandPoints.empty());
    Click({300, 50});
    EXPECT_EQ(S().HandPoints, (std::vector<TPoint>{{300, 50}}));
    Click({400, 50});
    EXPECT_EQ(S().HandCount, 2);
    EXPECT_EQ(DisplayAt(350, 50), clRed);
}

TEST_F(HandTraceTest, ScrollKeepsTwoHundredPixelsLeftOfTheVertex)
{
    Load();
    const struct {
        int X, Scroll;
    } cases[] = {{150, 0}, {700, 500}, {1500, 1300}};
    for (const auto& c : cases) {
        Start();
        form->ScrollBox1->horizontalScrollBar()->setValue(900);
        Click({100, 100});
        Click({c.X, 120});
        EXPECT_EQ(form->ScrollBox1->horizontalScrollBar()->value(), c.Scroll) << c.X;
    }
}

TEST_F(HandTraceTest, CancelAsksAndDiscardsOnYes)
{
    Load();
    Start();
    Click({100, 100});
    Click({200, 100});
    dialogs->ExpectMessage(QStringLiteral("Cancel Hand Trace?"), mrNo);
    form->CancelTraceBtn->click();
    EXPECT_EQ(dialogs->LastType, TMsgDlgType::mtConfirmation);
    EXPECT_TRUE(S().HandTracing);
    EXPECT_EQ(S().HandCount, 2);

    dialogs->ExpectMessage(QStringLiteral("Cancel Hand Trace?"), mrYes);
    form->CancelTraceBtn->click();
    EXPECT_FALSE(S().HandTracing);
    EXPECT_EQ(S().HandCount, 0);
    EXPECT_TRUE(S().HandPoints.empty());
    EXPECT_TRUE(form->ActionMsgPanel->isHidden());
    EXPECT_FALSE(form->ScanBtn->isEnabled());
    EXPECT_NE(DisplayAt(150, 100), clRed);
}

TEST_F(HandTraceTest, SegmentAfterTheChoiceTurnedToQuestionMarkKeepsTheTraceColour)
{
    Load(2);
    Start();
    Click({100, 100});
    form->LineColorRG->SetItemIndex(4);
    Click({200, 100});
    EXPECT_EQ(DisplayAt(150, 100), clBlue);
}

TEST_F(HandTraceTest, EditingWithNoVerticesDoesNothing)
{
    Load();
    const QImage before = Display().copy();
    form->EditHandTracePointMI->trigger();
    EXPECT_FALSE(S().HandPointEdit);
    EXPECT_EQ(Display(), before);
}

TEST_F(HandTraceTest, SelectingAVertexRecordsItsNeighbours)
{
    Load();
    const std::vector<TPoint> v = {{100, 100}, {200, 100}, {300, 100}};
    const struct {
        TPoint Click;
        int Index, Case;
    } cases[] = {{{90, 95}, 0, 0}, {{290, 120}, 2, 1}, {{195, 100}, 1, 2}, {{150, 100}, 0, 0}};
    for (const auto& c : cases) {
        S().HandPoints = v;
        S().HandCount = 3;
        form->EditHandTracePointMI->trigger();
        ASSERT_TRUE(S().HandPointEdit);
        EXPECT_TRUE(S().FirstPass);
        EXPECT_EQ(DisplayAt(296, 100), clBlack) << "a box around every vertex";
        EXPECT_EQ(DisplayAt(299, 99), clWhite) << "filled white";
        Click(c.Click);
        EXPECT_EQ(S().SelectedIdx, c.Index);
        EXPECT_EQ(S().NeighbourCase, c.Case);
        EXPECT_EQ(S().RubberEnd, v[size_t(c.Index)]);
        if (c.Case != 1) {
            EXPECT_EQ(S().NextPoint, v[size_t(c.Index + 1)]);
        }
        if (c.Case != 0) {
            EXPECT_EQ(S().PrevPoint, v[size_t(c.Index - 1)]);
        }
        EXPECT_EQ(DisplayAt(v[size_t(c.Index)].X, v[size_t(c.Index)].Y), clBlack) << "the selected box is filled";
        S().HandPointEdit = false;
    }
}

TEST_F(HandTraceTest, PlacingMovesTheSelectedVertexEvenNearerAnother)
{
    Load();
    S().HandPoints = {{100, 100}, {200, 100}, {300, 100}};
    S().HandCount = 3;
    form->EditHandTracePointMI->trigger();
    Click({195, 100});
    ASSERT_EQ(S().SelectedIdx, 1);
    form->Image1MouseMove(250, 140); // the two edges follow the pointer
    Click({298, 101});
    EXPECT_EQ(S().HandPoints, (std::vector<TPoint>{{100, 100}, {298, 101}, {300, 100}}));
    EXPECT_FALSE(S().HandPointEdit);
    EXPECT_EQ(S().SelectedIdx, -1);
    EXPECT_TRUE(form->ShowHandTraceMI->isChecked());
    EXPECT_TRUE(form->ShowDataPointsMI->isChecked());
    // Redisplayed: the moved trace, no boxes and no rubber band left.
    EXPECT_EQ(DisplayAt(200, 100), clRed);
    EXPECT_EQ(DisplayAt(200, 130), BareAt(200, 130));
}

TEST_F(HandTraceTest, SingleVertexHasNoNeighbourToDrawFrom)
{
    Load();
    S().HandPoints = {{100, 100}};
    S().HandCount = 1;
    form->EditHandTracePointMI->trigger();
    Click({120, 120});
    EXPECT_EQ(S().SelectedIdx, 0);
    EXPECT_EQ(S().NeighbourCase, -1);
    const QImage before = Display().copy();
    form->Image1MouseMove(150, 150);
    EXPECT_EQ(Display(), before);
    Click({150, 150});
    EXPECT_EQ(S().HandPoints, (std::vector<TPoint>{{150, 150}}));
}

// Ending a trace on a calibrated chart: one pixel a minute, the left time line the left half
// of a circle of radius 500 about (600, 150), so the line m minutes on passes (100 + m, 150).
class HandTraceSeriesTest : public HandTraceTest {
protected:
    void SetUp() override
    {
        HandTraceTest::SetUp();
        saved_ = {XCenter, YCenter, RadiusX, RadiusY};
        XCenter = 600;
        YCenter = 150;
        RadiusX = RadiusY = 500;
    }
    void TearDown() override
    {
        XCenter = saved_[0];
        YCenter = saved_[1];
        RadiusX = saved_[2];
        RadiusY = saved_[3];
        HandTraceTest::TearDown();
    }
    void Calibrated()
    {
        Load(2);
        DataFile();
        TChartState& s = S();
        s.LeftTime = EncodeDateTime(2019, 3, 5, 8, 0);
        s.StartTime = EncodeDateTime(2019, 3, 5, 9, 0);
        s.EndTime = EncodeDateTime(2019, 3, 6, 9, 0);
        s.MinutesPerPixel = s.PixelsPerMinute = 1;
        s.SlantDX = 1000;
        s.ValueC0 = 1100;
        s.ValueCY = -0.25f;
        s.GridComplete = true;
    }
    void TraceAndEnd(std::vector<TPoint> vertices)
    {
        Start();
        for (TPoint p : vertices) Click(p);
        Click(vertices.back());
    }
    std::array<double, 4> saved_{};
};

TEST_F(HandTraceSeriesTest, CompleteSeriesShowsItsPointsAndTheTimeReadout)
{
    Calibrated();
    TraceAndEnd({{0, 150}, {1000, 150}, {2000, 150}});
    EXPECT_TRUE(dialogs->Done());
    ASSERT_EQ(S().DataCount, 97);
    EXPECT_EQ(S().DataPoints[0], (TPoint{160, 150}));
    EXPECT_EQ(S().DataPoints[96], (TPoint{1600, 150}));
    EXPECT_FLOAT_EQ(S().DataValues[0], 1100 - 0.25f * 150);
    EXPECT_TRUE(S().TimeReadout);
    EXPECT_FALSE(form->TimePanel->isHidden());
    EXPECT_EQ(form->Image1->cursor().shape(), Qt::ArrowCursor);
    // Each point a circle in the mark colour, the trace drawn over them thin in its own.
    for (TPoint p : S().DataPoints) {
        int red = 0;
        for (int y = p.Y - 4; y <= p.Y + 4; ++y)
            for (int x = p.X - 4; x <= p.X + 4; ++x) red += DisplayAt(x, y) == clRed;
        EXPECT_GE(red, 12) << p.X;
        EXPECT_EQ(DisplayAt(p.X, p.Y), clBlue);
    }
}

TEST_F(HandTraceSeriesTest, TheTwoMessagesAndWhatTheyLeave)
{
    struct Case {
        const char* Name;
        std::vector<TPoint> Vertices;
        const QString* Message;
        int Count;
    };
    const Case cases[] = {
        {"starts right of the start curve", {{200, 150}, {2000, 150}}, &kLineStartsLateMessage, 0},
        {"lies wholly right of the end curve", {{1700, 150}, {2000, 150}}, &kLineStartsLateMessage, 0},
        {"lies wholly left of the start curve", {{0, 150}, {150, 150}}, &kLineStartsLateMessage, 0},
        {"ends before the end curve", {{0, 150}, {1000, 150}}, &kLineEndsEarlyMessage, 57},
    };
    Calibrated();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        S().TimeReadout = false;
        form->TimePanel->hide();
        dialogs->ExpectMessage(*c.Message);
        TraceAndEnd(c.Vertices);
        EXPECT_TRUE(dialogs->Done());
        EXPECT_EQ(dialogs->LastType, TMsgDlgType::mtError);
        EXPECT_EQ(S().DataCount, c.Count);
        if (c.Count > 0) {
            EXPECT_EQ(S().DataPoints.back(), (TPoint{1000, 150}));
        }
        EXPECT_FALSE(S().TimeReadout);
        EXPECT_TRUE(form->TimePanel->isHidden());
        EXPECT_EQ(form->Image1->cursor().shape(), Qt::ArrowCursor);
    }
}

TEST_F(HandTraceSeriesTest, EndTraceWithOneVertexOrNone)
{
    Calibrated();
    for (int vertices : {0, 1}) {
        Start();
        if (vertices == 1) Click({100, 150});
        dialogs->ExpectMessage(kLineStartsLateMessage);
        form->EndTraceBtn->click();
        EXPECT_TRUE(dialogs->Done()) << vertices;
        EXPECT_EQ(S().DataCount, 0);
        EXPECT_FALSE(S().HandTracing);
    }
}

TEST_F(HandTraceSeriesTest, MovingAVertexComputesTheSeriesAgain)
{
    Calibrated();
    TraceAndEnd({{0, 150}, {1000, 150}, {2000, 150}});
    ASSERT_EQ(S().DataCount, 97);
    form->EditHandTracePointMI->trigger();
    Click({1000, 150});
    Click({1000, 50});
    EXPECT_TRUE(dialogs->Done());
    ASSERT_EQ(S().DataCount, 97);
    // The trace now peaks 100 pixels higher at x = 1000: the value there rises by 25.
    const auto peak = std::max_element(S().DataValues.begin(), S().DataValues.end());
    EXPECT_NEAR(*peak, 1100 - 0.25f * 50, 0.25f * 2);
}

} // namespace
