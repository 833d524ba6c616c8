// Clicks on the chart image: which mode takes them, colour sampling and calibration picks.
#include "FormActions.h"
#include "FormFixture.h"
#include "SyntheticChart.h"
#include "platform/NearestPoint.h"
#include "shell/ClickDispatcher.h"
#include "trace/ColorSampling.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextStream>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

TEST(ChooseClickCaseTest, TheEarlierModeWins)
{
    enum Mode { Move, Vertex, Colour, Hand, Pick, Edit, Rescan, Scan };
    auto state = [](std::initializer_list<Mode> modes) {
        TChartState s;
        s.ColorPickTarget = -1;
        for (Mode m : modes) {
            switch (m) {
            case Move: s.MovePoint = true; s.MovePointStage = 1; break;
            case Vertex: s.HandPointEdit = true; break;
            case Colour: s.ColorPickTarget = 2; break;
            case Hand: s.HandTracing = true; break;
            case Pick: s.PickRight = true; break;
            case Edit: s.EditMode = true; break;
            case Rescan: s.EditRescan = true; break;
            case Scan: s.ScanArmed = true; break;
            }
        }
        return s;
    };
    struct Case {
        std::initializer_list<Mode> modes;
        ClickCase expected;
    } cases[] = {
        {{}, ClickCase::None},
        {{Scan}, ClickCase::StartTrace},
        {{Rescan}, ClickCase::StartTrace},
        {{Colour, Hand}, ClickCase::ColorSample},
        {{Pick, Edit}, ClickCase::GridPick},
        {{Move, Vertex}, ClickCase::MovePoint},
        {{Vertex, Colour}, ClickCase::HandPointEdit},
        {{Hand, Pick}, ClickCase::HandTrace},
        {{Edit, Scan}, ClickCase::EditPoint},
        {{Scan, Pick}, ClickCase::GridPick},
        {{Move, Vertex, Colour, Hand, Pick, Edit, Rescan, Scan}, ClickCase::MovePoint},
    };
    for (const Case& c : cases) {
        const TChartState s = state(c.modes);
        EXPECT_EQ(int(ChooseClickCase(s)), int(c.expected)) << "case with " << c.modes.size() << " modes";
    }

    // A point move in neither stage is passed over.
    TChartState s = state({Move, Hand});
    s.MovePointStage = 0;
    EXPECT_EQ(ChooseClickCase(s), ClickCase::HandTrace);
    s.HandTracing = false;
    EXPECT_EQ(ChooseClickCase(s), ClickCase::None);
    // The left pick counts as a pick too, and a colour target of 0 is a target.
    s = state({});
    s.PickLeft = true;
    EXPECT_EQ(ChooseClickCase(s), ClickCase::GridPick);
    s.ColorPickTarget = 0;
    EXPECT_EQ(ChooseClickCase(s), ClickCase::ColorSample);
}

TEST(NearestPointIndexTest, FirstOfTheNearest)
{
    const std::vector<TPoint> pts = {{10, 10}, {20, 10}, {0, 10}, {20, 10}, {15, 30}};
    struct Case {
        int count, x, y, expected;
    } cases[] = {
        {5, 10, 10, 0}, {5, 19, 11, 1}, {5, 20, 10, 1}, // equal points: the first
        {5, 15, 10, 0},                                  // halfway between 0 and 1: the lower index
        {5, -3, 9, 2},  {5, 15, 29, 4},  {5, 15, 100, 4},
        {2, 0, 10, 0},                                   // only the first two are looked at
        {0, 20, 10, 0},                                  // no points
    };
    for (const Case& c : cases)
        EXPECT_EQ(NearestPointIndex(pts, c.count, c.x, c.y), c.expected) << c.x << "," << c.y << " of " << c.count;
    EXPECT_EQ(NearestPointIndex({}, 0, 1, 1), 0);
}

TEST(GridPickLineTest, FixedWidthFields)
{
    EXPECT_EQ(GridPickLine(true, 123, 45, 10080), "Left :   123   45  0.0");
    EXPECT_EQ(GridPickLine(false, 1874, 402, 10080), "Right:  1874  40210080.0");
    EXPECT_EQ(GridPickLine(false, 12, 7, 1440), "Right:    12    71440.0");
    EXPECT_EQ(GridPickLine(false, 123456, -3, 0), "Right: 123456   -3  0.0");
}

QStringList DiagnosticLines()
{
    QFile f(QStringLiteral("DummyFile.txt"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'));
    lines.removeAll(QString());
    return lines;
}

// The operator's set-up of a synthetic barogram: colours, dates, values and six picks.
class ChartSetupTest : public FormTest {
protected:
    void SetUp() override
    {
        FormTest::SetUp();
        // Printed time lines 60 px apart: one of them in the snap window around a click.
        SyntheticChartOptions o = SyntheticChartOptions::ForType(SyntheticChartType::Barogram);
        o.TimeLineStepMinutes = 360;
        chart = RenderSyntheticChart(o);
        ASSERT_TRUE(SavePng(chart, Path(QStringLiteral("chart.png"))));
        LoadImage(Path(QStringLiteral("chart.png")));
        ASSERT_TRUE(S().ImageLoaded);
    }

    void ClickAt(double x, double y, bool ctrl = false)
    {
        ClickImage(*form, int(std::lround(x)), int(std::lround(y)), ctrl);
    }

    /// A point of paper well away from ink and grid lines.
    QPoint Paper() const
    {
        const SyntheticValueLine& a = chart.ValueLines[0];
        const SyntheticValueLine& b = chart.ValueLines[1];
        return QPoint(int((a.Left.x() + a.Right.x()) / 2) + 3, int((a.Left.y() + b.Left.y()) / 2));
    }

    /// Value lines whose intersections have no ink nearby (the ink would draw the snap).
    std::vector<SyntheticValueLine> CleanLines() const
    {
        std::vector<SyntheticValueLine> out;
        for (const SyntheticValueLine& l : chart.ValueLines) {
            double nearest = 1e9;
            for (double m = chart.InkFirstMinute; m <= chart.InkLastMinute; m += 5) {
                const QPointF p = chart.TrueInkPointAtMinute(m);
                nearest = std::min({nearest, std::hypot(p.x() - l.Left.x(), p.y() - l.Left.y()),
                                    std::hypot(p.x() - l.Right.x(), p.y() - l.Right.y())});
            }
            if (nearest > 30) out.push_back(l);
        }
        // Nearest the middle first, where the left time line runs upright: on its slanted ends
        // the snap, averaging 16 rows, lands where the line is half a window away.
        std::sort(out.begin(), out.end(), [this](const SyntheticValueLine& a, const SyntheticValueLine& b) {
            return std::fabs(a.Left.y() - chart.YCenter) < std::fabs(b.Left.y() - chart.YCenter);
        });
        return out;
    }

    SyntheticChart chart;
};

TEST_F(ChartSetupTest, ColourSamplesByTarget)
{
    const QPoint paper = Paper();
    const SyntheticValueLine& line = chart.ValueLines[2];
    const QPoint onGrid(int(std::lround(line.Left.x() + 40)), int(std::lround(line.Left.y())));
    const QPointF inkF = chart.TrueInkPointAtMinute(chart.SpanMinutes / 2.0);
    const QPoint ink(int(std::lround(inkF.x())), int(std::lround(inkF.y())) + 4);
    const Canvas& display = form->Image1->GetCanvas();
    const TColor paperMean = SampleMeanColor(display, paper.x(), paper.y());

    struct Case {
        int target;
        QPoint at;
        bool ctrl;
        TColor expected;
        TImageView* swatch;
    } cases[] = {
        {0, paper, false, paperMean, form->BGColorImage},
        {0, paper, true, paperMean, form->BGColorImage}, // Ctrl changes nothing here
        {1, onGrid, false, display.Pixels(onGrid.x(), onGrid.y()), form->GridColorImage},
        {1, onGrid, true, display.Pixels(onGrid.x(), onGrid.y()), form->GridColorImage},
        {2, ink, false, SampleInkColor(display, paperMean, ink.x(), ink.y()), form->LineColorImage},
        {2, ink, true, display.Pixels(ink.x(), ink.y()), form->LineColorImage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "target " << c.target << (c.ctrl ? " with Ctrl" : ""));
        S().BackColor = paperMean;
        form->BGColorImageClick(c.target == 0 ? form->BGColorImage : c.target == 1 ? form->GridColorImage : form->LineColorImage);
        ASSERT_EQ(S().ColorPickTarget, c.target);
        c.swatch->hide();
        ClickAt(c.at.x(), c.at.y(), c.ctrl);
        const TColor got = c.target == 0 ? S().BackColor : c.target == 1 ? S().GridColor : S().TraceColor;
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(c.swatch->GetCanvas().Pixels(7, 7), c.expected);
        EXPECT_TRUE(c.swatch->isVisible());
        EXPECT_FALSE(form->ActionMsgPanel->isVisible());
        EXPECT_EQ(S().ColorPickTarget, -1);
    }
    // The ink sample is the ink, not the paper around the click.
    EXPECT_NE(SampleInkColor(display, paperMean, ink.x(), ink.y()), paperMean);
}

TEST_F(ChartSetupTest, SnappedPicksLandOnTheIntersections)
{
    // Colours as the operator samples them.
    form->BGColorImageClick(form->BGColorImage);
    ClickAt(Paper().x(), Paper().y());
    const std::vector<SyntheticValueLine> lines = CleanLines();
    ASSERT_GE(lines.size(), 3u);

    S().LeftTime = chart.LeftTime;
    S().RightTime = chart.RightTime;
    S().SpanMinutes = chart.SpanMinutes;
    form->Panel3->setEnabled(true);
    form->StringGrid1->setEnabled(true);
    for (int r = 1; r <= 3; ++r) {
        form->StringGrid1->SetCells(1, r, QString::number(lines[size_t(r - 1)].Value));
        form->StringGrid1->SetCurrent(1, r);
        form->StringGrid1EditingDone();
    }
    ASSERT_EQ(S().GridPointCount, 3);

    const QPointF offsets[3] = {{3, -2}, {-4, 1}, {2, 2}};
    for (int r = 1; r <= 3; ++r) {
        const SyntheticValueLine& l = lines[size_t(r - 1)];
        for (int col : {2, 3}) {
            SCOPED_TRACE(::testing::Message() << "row " << r << " col " << col);
            const QPointF truth = col == 2 ? l.Left : l.Right;
            form->StringGrid1->SetCurrent(col, r);
            form->StringGrid1Click();
            const QPointF click = truth + offsets[r - 1];
            ClickAt(click.x(), click.y());
            const int x = col == 2 ? S().Rows[size_t(r - 1)].Left.X : S().Rows[size_t(r - 1)].Right.X;
            const int y = col == 2 ? S().Rows[size_t(r - 1)].Left.Y : S().Rows[size_t(r - 1)].Right.Y;
            EXPECT_LE(std::fabs(x - truth.x()), 1.0) << x << " vs " << truth.x();
            EXPECT_LE(std::fabs(y - truth.y()), 1.0) << y << " vs " << truth.y();
            EXPECT_EQ(form->StringGrid1->Cells(col, r), QStringLiteral("done!"));
        }
    }
    EXPECT_TRUE(S().GridComplete);
    EXPECT_TRUE(QFile::exists(QStringLiteral("pixels.csv")));

    const QStringList lines6 = DiagnosticLines();
    ASSERT_EQ(lines6.size(), 6);
    for (int i = 0; i < 6; ++i) {
        const int row = i / 2;
        const bool left = i % 2 == 0;
        const std::string expected = GridPickLine(left, left ? S().Rows[size_t(row)].Left.X : S().Rows[size_t(row)].Right.X,
                                                  left ? S().Rows[size_t(row)].Left.Y : S().Rows[size_t(row)].Right.Y,
                                                  chart.SpanMinutes);
        EXPECT_EQ(lines6[i].toStdString(), expected);
    }
    EXPECT_TRUE(lines6[1].endsWith(QStringLiteral("10080.0")));
}

TEST_F(ChartSetupTest, CtrlTakesTheExactPixel)
{
    S().BackColor = SampleMeanColor(form->Image1->GetCanvas(), Paper().x(), Paper().y());
    form->StringGrid1->SetCells(1, 1, QStringLiteral("1000"));
    form->StringGrid1->SetCurrent(1, 1);
    form->StringGrid1EditingDone();
    const SyntheticValueLine& l = chart.ValueLines[5];
    const int x = int(std::lround(l.Left.x())) + 5, y = int(std::lround(l.Left.y())) - 6;
    form->StringGrid1->SetCurrent(2, 1);
    form->StringGrid1Click();
    ClickAt(x, y, true);
    EXPECT_EQ(S().Rows[0].Left.X, x);
    EXPECT_EQ(S().Rows[0].Left.Y, y);
    EXPECT_FALSE(QFile::exists(QStringLiteral("pixels.csv")));
    EXPECT_EQ(DiagnosticLines(), QStringList{QString::fromStdString(GridPickLine(true, x, y, 0))});

    // Without Ctrl the same click is moved onto the lines.
    form->StringGrid1->SetCurrent(2, 1);
    form->StringGrid1Click();
    ClickAt(x, y, false);
    EXPECT_NE(std::make_pair(S().Rows[0].Left.X, S().Rows[0].Left.Y), std::make_pair(x, y));
}

TEST_F(ChartSetupTest, PickWithoutASelectedCellIsRefused)
{
    S().PickLeft = true;
    S().GridCellSelected = false;
    const QImage before = form->Image1->Picture().Image().copy();
    dialogs->ExpectMessage(QStringLiteral("Please select first a cell on the grid"));
    ClickAt(100, 100, true);
    EXPECT_TRUE(dialogs->Done());
    EXPECT_EQ(dialogs->LastType, TMsgDlgType::mtError);
    EXPECT_TRUE(S().PickLeft);
    EXPECT_EQ(form->Image1->Picture().Image(), before);
    EXPECT_TRUE(DiagnosticLines().isEmpty());
}

TEST_F(ChartSetupTest, ClickWithNoModeChangesNothing)
{
    const QImage before = form->Image1->Picture().Image().copy();
    const TColor back = S().BackColor, grid = S().GridColor, trace = S().TraceColor;
    ClickAt(200, 200);
    EXPECT_EQ(form->Image1->Picture().Image(), before);
    EXPECT_EQ(S().BackColor, back);
    EXPECT_EQ(S().GridColor, grid);
    EXPECT_EQ(S().TraceColor, trace);
    EXPECT_TRUE(DiagnosticLines().isEmpty());
}

TEST_F(ChartSetupTest, MouseDownRecordsCtrl)
{
    for (auto [mods, ctrl] : {std::pair{Qt::KeyboardModifiers(Qt::ControlModifier), true},
                              std::pair{Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier), true},
                              std::pair{Qt::KeyboardModifiers(Qt::ShiftModifier), false},
                              std::pair{Qt::KeyboardModifiers(), false}}) {
        form->Image1MouseDown(10, 10, mods);
        EXPECT_EQ(S().CtrlDown, ctrl);
    }
}

// The pointer rests on the image while a wheel notch scrolls it: the press that follows
// records the pixel now under the pointer, not the one under it before the scroll.
TEST_F(ChartSetupTest, PressAfterAWheelScrollRecordsThePixelUnderThePointer)
{
    form->StringGrid1->SetCells(1, 1, QStringLiteral("1000"));
    form->StringGrid1->SetCurrent(1, 1);
    form->StringGrid1EditingDone();
    form->StringGrid1->SetCurrent(2, 1);
    form->StringGrid1Click();
    ASSERT_TRUE(S().GridCellSelected);

    QWidget* viewport = form->ScrollBox1->viewport();
    TImageView* image = form->Image1;
    const QPoint pointer(300, 150); // in the viewport: where the pointer rests
    const QPoint before = image->mapFrom(viewport, pointer);
    QMouseEvent move(QEvent::MouseMove, QPointF(before), QPointF(image->mapToGlobal(before)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(image, &move);
    ASSERT_EQ(S().MouseX, before.x());
    ASSERT_EQ(S().MouseY, before.y());

    QCoreApplication::processEvents();
    ASSERT_GT(form->ScrollBox1->verticalScrollBar()->maximum(), 0);
    const int scrolledBefore = form->ScrollBox1->verticalScrollBar()->value();
    // The image passes the wheel on; the scroll box's viewport takes it.
    QWheelEvent wheel(QPointF(pointer), QPointF(viewport->mapToGlobal(pointer)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    ASSERT_GT(form->ScrollBox1->verticalScrollBar()->value(), scrolledBefore) << "the wheel did not scroll";
    const QPoint under = image->mapFrom(viewport, pointer);
    ASSERT_NE(under, before);

    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, QPointF(under), QPointF(image->mapToGlobal(under)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::ControlModifier);
        QApplication::sendEvent(image, &e);
    }
    EXPECT_EQ(S().Rows[0].Left.X, under.x());
    EXPECT_EQ(S().Rows[0].Left.Y, under.y());
    EXPECT_EQ(form->StringGrid1->Cells(2, 1), QStringLiteral("done!"));
}

// A click that arrives while another is being handled (here while its message is up; later
// while the automatic trace yields) is ignored, press and all; the next one is handled again.
TEST_F(ChartSetupTest, ClickDuringAClickIsIgnored)
{
    S().PickLeft = true;
    S().GridCellSelected = false;
    const QString refusal = QStringLiteral("Please select first a cell on the grid");
    dialogs->ExpectMessage(refusal).WhileShown([this] {
        ClickImage(*form, 300, 200, true);
        EXPECT_FALSE(S().CtrlDown) << "the ignored press changed the running click";
    });
    ClickImage(*form, 100, 100, false);
    EXPECT_TRUE(dialogs->Done());
    EXPECT_EQ(dialogs->Shown, QStringList{refusal});

    dialogs->ExpectMessage(refusal);
    ClickImage(*form, 120, 100, false);
    EXPECT_TRUE(dialogs->Done());
}

// "Cancel Selection" hides itself and the prompt; the pick stays armed and the next click
// records it.
TEST_F(ChartSetupTest, CancelSelectionHidesThePromptAndKeepsThePick)
{
    form->StringGrid1->SetCells(1, 1, QStringLiteral("1000"));
    form->StringGrid1->SetCurrent(1, 1);
    form->StringGrid1EditingDone();
    form->StringGrid1->SetCurrent(3, 1);
    form->StringGrid1Click();
    ASSERT_TRUE(form->CancelPtBtn->isVisible());
    ASSERT_TRUE(form->ActionMsgPanel->isVisible());

    form->CancelPtBtn->click();
    EXPECT_FALSE(form->CancelPtBtn->isVisible());
    EXPECT_FALSE(form->ActionMsgPanel->isVisible());
    EXPECT_TRUE(S().PickRight);
    EXPECT_TRUE(S().GridCellSelected);
    EXPECT_EQ(form->StringGrid1->Cells(3, 1), QStringLiteral("Select..."));

    ClickAt(640, 333, true);
    EXPECT_EQ(S().Rows[0].Right.X, 640);
    EXPECT_EQ(S().Rows[0].Right.Y, 333);
    EXPECT_EQ(form->StringGrid1->Cells(3, 1), QStringLiteral("done!"));
    EXPECT_FALSE(S().PickRight);
}

// The pointer handler's rubber band leaves the display pen in XOR; the cross marker drawn by
// the next pick is still all mark colour.
TEST_F(ChartSetupTest, MarkerAfterARubberBandHasTheMarkColour)
{
    form->MarksColorRG->SetItemIndex(1); // green
    const QRgb mark = qRgb(0, 255, 0);
    form->StringGrid1->SetCells(1, 1, QStringLiteral("1000"));
    form->StringGrid1->SetCurrent(1, 1);
    form->StringGrid1EditingDone();
    form->StringGrid1->SetCurrent(2, 1);
    form->StringGrid1Click();

    // A hand trace under way draws its rubber band as the pointer moves.
    S().HandTracing = true;
    S().HandTraceFirst = false;
    S().LastHandPoint = TPoint{50, 50};
    S().RubberEnd = TPoint{50, 50};
    form->Image1MouseMove(400, 300);
    ASSERT_EQ(form->Image1->GetCanvas().Pen.Mode, TPenMode::pmXor);
    S().HandTracing = false;

    ClickAt(700, 400, true);
    const QImage& shown = form->Image1->Picture().Image();
    int wrong = 0;
    for (int d = -9; d <= 9; ++d) {
        wrong += shown.pixel(700, 400 + d) != mark;
        wrong += shown.pixel(700 + d, 400) != mark;
    }
    EXPECT_EQ(wrong, 0);
}

} // namespace
