// The pointer over the chart: position, rubber bands and the calibrated readouts.
#include "FormFixture.h"
#include "calibration/Spline.h"
#include "calibration/TimeArc.h"
#include "shell/PointerReadout.h"

#include <QLabel>
#include <QTimer>

namespace {

class PointerReadoutTest : public FormTest {
protected:
    void Load()
    {
        LoadImage(WriteImage(TestPicture(300, 200), QStringLiteral("chart.png")));
        ASSERT_TRUE(S().ImageLoaded);
    }
    // Hand tracing with its last vertex (and the rubber band's end) at `vertex`.
    void StartHandTraceAt(TPoint vertex)
    {
        S().HandTracing = true;
        S().HandTraceFirst = false;
        S().LastHandPoint = vertex;
        S().RubberEnd = vertex;
    }
    // A value plane of 1000 at the top falling 0.5 a pixel downwards, upright value lines.
    void Plane()
    {
        S().ValueC0 = 1000;
        S().ValueCX = 0;
        S().ValueCY = -0.5f;
    }
    QImage& Display() { return form->Image1->Picture().Image(); }
};

TEST_F(PointerReadoutTest, NothingBeforeAnImageIsLoaded)
{
    Plane();
    S().TimeReadout = true;
    form->Label26->setText(QStringLiteral("keep"));
    form->Label29->setText(QStringLiteral("keep"));
    form->Image1MouseMove(40, 50);
    EXPECT_EQ(S().MouseX, 0);
    EXPECT_EQ(S().MouseY, 0);
    EXPECT_EQ(form->Label26->text(), QStringLiteral("keep"));
    EXPECT_EQ(form->Label29->text(), QStringLiteral("keep"));
}

TEST_F(PointerReadoutTest, PositionAndColourUnderThePointer)
{
    Load();
    form->Label26->setText(QStringLiteral("keep"));
    form->Image1MouseMove(200, 30); // paper
    EXPECT_EQ(S().MouseX, 200);
    EXPECT_EQ(S().MouseY, 30);
    EXPECT_EQ(form->Label29->text(), QStringLiteral("X:200 Y:30 R: 250. G: 245. B: 230"));
    form->Image1MouseMove(80, 60); // the red block
    EXPECT_EQ(form->Label29->text(), QStringLiteral("X:80 Y:60 R: 200. G: 30. B: 30"));
    // No calibration yet: the value label is not touched.
    EXPECT_EQ(form->Label26->text(), QStringLiteral("keep"));
}

// Label26 by chart type and calibration state.
TEST_F(PointerReadoutTest, ValueLabelFollowsTheCalibration)
{
    Load();
    // Spline through heights 20, 100, 180 with values 100, 60, 0 (a hygrogram's crowding).
    std::vector<double> sx = {20, 100, 180}, sy = {100, 60, 0}, d2;
    ASSERT_EQ(NaturalSplineSetup(2, sx, sy, d2), kSplineOk);
    double at100 = 0;
    ASSERT_EQ(NaturalSplineValue(2, sx, sy, d2, 100.0, at100), kSplineOk);

    struct Case {
        const char* what;
        int chartType;
        bool plane;
        bool spline;
        QString expected;
    } cases[] = {
        {"barogram without calibration", 0, false, false, QStringLiteral("keep")},
        {"barogram with the plane", 0, true, false, QStringLiteral("z= 950.00")},
        {"no type chosen, plane", -1, true, false, QStringLiteral("z= 950.00")},
        {"barogram ignores a spline", 0, true, true, QStringLiteral("z= 950.00")},
        {"hygrogram needs the spline", 2, true, false, QStringLiteral("keep")},
        {"hygrogram with the spline", 2, false, true, QStringLiteral("z= 60.00")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        S() .ValueC0 = S().ValueCX = S().ValueCY = 0;
        if (c.plane) Plane();
        S().SplineReady = c.spline;
        S().SplineX = sx;
        S().SplineY = sy;
        S().SplineD2 = d2;
        S().SplineCount = 2;
        form->ChartTypeRG->SetItemIndex(c.chartType);
        form->Label26->setText(QStringLiteral("keep"));
        form->Image1MouseMove(150, 100);
        EXPECT_EQ(form->Label26->text(), c.expected);
    }
    EXPECT_DOUBLE_EQ(at100, 60.0);
}

// The time readout of a curved-time-line chart: the ellipse through the pointer, shifted.
TEST_F(PointerReadoutTest, TimeReadoutFromTheEllipse)
{
    Load();
    Plane();
    form->ChartTypeRG->SetItemIndex(0);
    S().TimeReadout = true;
    S().LeftTime = EncodeDateTime(2019, 3, 5, 8, 0);
    S().MinutesPerPixel = 10; // 10 minutes a pixel
    XCenter = 400;
    YCenter = 100;
    RadiusX = 360;
    RadiusY = 90;

    struct Case {
        int x, y;
        QString expected;
    } cases[] = {
        // On the ellipse's middle height the left time line is at XCenter - RadiusX = 40.
        {40, 100, QStringLiteral("05/03/2019 08:00. Value: 950.00")},
        {52, 100, QStringLiteral("05/03/2019 10:00. Value: 950.00")},
        // 54 rows up the left time line lies 72 px further right (0.8 of the way to the top).
        {112, 46, QStringLiteral("05/03/2019 08:00. Value: 977.00")},
        // 54 rows down: 288 px right of the pointer, 144 px (a day) right of the left line's centre.
        {256, 154, QStringLiteral("06/03/2019 08:00. Value: 923.00")},
        // Above and below the ellipse there is no time line: the value alone.
        {100, 5, QStringLiteral("Value: 997.50")},
        {100, 195, QStringLiteral("Value: 902.50")},
    };
    for (const Case& c : cases) {
        form->Image1MouseMove(c.x, c.y);
        EXPECT_EQ(form->DateTimeValueLbl->text(), c.expected) << c.x << "," << c.y;
    }
    // Off: the label keeps its text.
    S().TimeReadout = false;
    form->Image1MouseMove(52, 100);
    EXPECT_EQ(form->DateTimeValueLbl->text(), QStringLiteral("Value: 902.50"));
}

// Pluviograms time a point by the plane, in minutes after LeftTime.
TEST_F(PointerReadoutTest, PluviogramTimeFromThePlane)
{
    Load();
    Plane();
    form->ChartTypeRG->SetItemIndex(3);
    S().TimeReadout = true;
    S().LeftTime = EncodeDateTime(2019, 3, 5, 8, 0);
    S().TimeC0 = -600;  // x = 60 is LeftTime at y = 0
    S().TimeCX = 10;    // 10 minutes a pixel
    S().TimeCY = 0.5f;  // lines lean
    XCenter = YCenter = RadiusX = RadiusY = 0;
    form->Image1MouseMove(60, 0);
    EXPECT_EQ(form->DateTimeValueLbl->text(), QStringLiteral("05/03/2019 08:00. Value: 1000.00"));
    form->Image1MouseMove(150, 120);
    EXPECT_EQ(form->DateTimeValueLbl->text(), QStringLiteral("06/03/2019 00:00. Value: 940.00")); // 960 minutes
    form->Image1MouseMove(0, 0);
    EXPECT_EQ(form->DateTimeValueLbl->text(), QStringLiteral("04/03/2019 22:00. Value: 1000.00"));
}

// The hand-trace rubber band: each move erases the previous band exactly.
TEST_F(PointerReadoutTest, HandTraceRubberBandErasesItself)
{
    Load();
    const QImage before = Display().copy();
    StartHandTraceAt(TPoint{50, 50});
    form->Image1MouseMove(120, 90);
    const QImage oneBand = Display().copy();
    EXPECT_NE(oneBand, before);
    form->Image1MouseMove(200, 30);
    EXPECT_EQ(S().RubberEnd, (TPoint{200, 30}));
    EXPECT_NE(Display(), oneBand);
    form->Image1MouseMove(120, 90);
    EXPECT_EQ(Display(), oneBand);
    form->Image1MouseMove(50, 50);
    EXPECT_EQ(Display(), before);

    // The first vertex is not placed yet: no band, only the end moves.
    S().HandTraceFirst = true;
    form->Image1MouseMove(150, 150);
    EXPECT_EQ(Display(), before);
    EXPECT_EQ(S().RubberEnd, (TPoint{150, 150}));
}

// Moving a vertex: the bands from its neighbours, or nothing before a vertex is chosen.
TEST_F(PointerReadoutTest, VertexMoveBandsFromTheNeighbours)
{
    Load();
    const QImage before = Display().copy();
    S().HandPointEdit = true;
    S().SelectedIdx = -1;
    form->Label29->setText(QStringLiteral("keep"));
    form->Image1MouseMove(100, 100);
    EXPECT_EQ(S().MouseX, 100);
    EXPECT_EQ(form->Label29->text(), QStringLiteral("keep"));
    EXPECT_EQ(Display(), before);

    S().SelectedIdx = 1;
    S().PrevPoint = TPoint{20, 20};
    S().NextPoint = TPoint{250, 40};
    for (int neighbourCase : {0, 1, 2}) {
        SCOPED_TRACE(neighbourCase);
        S().NeighbourCase = neighbourCase;
        S().RubberEnd = TPoint{100, 100};
        // The vertex sits at (100, 100); the selection has drawn no band yet.
        Canvas& c = form->Image1->GetCanvas();
        c.Pen = TPen{clRed, 3, TPenMode::pmXor};
        const QImage start = Display().copy();
        form->Image1MouseMove(140, 160);
        EXPECT_NE(Display(), start);
        const bool prevBand = neighbourCase != 0, nextBand = neighbourCase != 1;
        // Pixels on each band's middle tell which bands are there.
        auto onBand = [&](TPoint a) {
            const int mx = (a.X + 140) / 2, my = (a.Y + 160) / 2;
            return Display().pixel(mx, my) != start.pixel(mx, my);
        };
        EXPECT_EQ(onBand(S().PrevPoint), prevBand);
        EXPECT_EQ(onBand(S().NextPoint), nextBand);
        // Taken off, the bands give back exactly what they covered.
        form->Image1MouseMove(100, 100);
        form->HideRubberBands();
        EXPECT_EQ(Display(), start);
    }
}

// A later pointer move handled while the display catches up wins: nothing goes back to the
// older position afterwards.
TEST_F(PointerReadoutTest, NestedMoveLeavesTheLaterPosition)
{
    Load();
    const QImage before = Display().copy();
    StartHandTraceAt(TPoint{50, 50});
    QTimer::singleShot(0, form.get(), [this] { form->Image1MouseMove(200, 150); });
    form->Image1MouseMove(120, 90);
    EXPECT_EQ(S().MouseX, 200);
    EXPECT_EQ(S().RubberEnd, (TPoint{200, 150}));
    EXPECT_TRUE(form->Label29->text().startsWith(QStringLiteral("X:200 Y:150 ")));
    // Exactly one band, to the later position: moving back to the anchor clears it.
    form->Image1MouseMove(50, 50);
    EXPECT_EQ(Display(), before);
}

TEST(SeriesReadoutTextTest, WithAndWithoutTime)
{
    EXPECT_EQ(SeriesReadoutText(EncodeDateTime(2019, 3, 5, 8, 5), 7.256f), QStringLiteral("05/03/2019 08:05. Value:   7.26"));
    EXPECT_EQ(SeriesReadoutText(std::nullopt, 1012.5f), QStringLiteral("Value: 1012.50"));
}

} // namespace
