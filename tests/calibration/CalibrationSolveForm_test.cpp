// "Done" under the calibration grid in the offscreen window: models, circles, messages, the
// basic-data file, and what each refusal leaves behind.
#include "CalibrationRows.h"
#include "ExampleChart.h"
#include "FileBytes.h"
#include "FormFixture.h"
#include "SyntheticChart.h"
#include "calibration/BasicDataFile.h"
#include "calibration/CalibrationSolve.h"
#include "calibration/Spline.h"
#include "calibration/TimeArc.h"
#include "platform/TextFormat.h"

#include <QFile>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>
#include <filesystem>

namespace {

// One calibration line as the tests write it: the value, then x and y of its left and right
// intersections in image pixels. SetRows turns it into the form's own row type.
struct Row {
    float Value;
    int LX, LY, RX, RY;
};

// The left points lie on the circle of radius 130 about (300, 160); the right ones 1008 px to
// their right; value = 1000 + (300 - y) / 4, exactly.
std::vector<Row> CircleRows(int shift = 1008)
{
    // Integer points exactly on the circle: (222, 56) is 78 left of and 104 above the centre, and
    // 78² + 104² = 130². An exact fit therefore exists and tests can use tight tolerances. The
    // value at y 56 is 1000 + 244 / 4 = 1061; quarters are exact in float.
    const int left[][2] = {{222, 56}, {188, 94}, {180, 110}, {170, 160}, {180, 210}, {196, 238}, {234, 272}};
    std::vector<Row> rows;
    for (const auto& p : left)
        rows.push_back({1000.0f + float(300 - p[1]) * 0.25f, p[0], p[1], p[0] + shift, p[1]});
    return rows;
}

// Fixture for solving. Tests fill the state with SetUpExample or SetRows, may overwrite the models
// with Sentinels, call DoneGridBtnClick, and then compare Snapshot, Display, the log and the setup
// file.
class SolveTest : public FormTest {
protected:
    // The grid as its handlers leave it after every row was typed and both sides picked.
    void SetRows(const std::vector<Row>& rows)
    {
        // State and grid must agree, so both are filled here. The counts, the row vector and the
        // cell texts are replaced together, which lets a test call SetRows again after
        // SetUpExample to swap the rows.
        TChartState& s = S();
        const int n = int(rows.size());
        s.GridPointCount = n;
        s.Rows.clear();
        s.GridCellSelected = s.PickLeft = s.PickRight = false; // no pick armed
        // Grid rows count from 1 and the state's rows from 0: grid row r shows rows[r - 1].
        // Messages use the grid's numbering, so Rows[7] is reported as row 8.
        for (int r = 1; r <= n; ++r) {
            const Row& row = rows[size_t(r - 1)];
            s.Rows.push_back(PickedRow(row.Value, row.LX, row.LY, row.RX, row.RY));
            form->StringGrid1->SetCells(1, r, QString::number(double(row.Value)));
            form->StringGrid1->SetCells(2, r, QStringLiteral("done!"));
            form->StringGrid1->SetCells(3, r, QStringLiteral("done!"));
        }
        // Fewer than three rows leave the grid incomplete and the button disabled. The tests call
        // DoneGridBtnClick directly, so the handler still runs then and has to refuse by itself.
        s.GridComplete = n >= 3;
        form->DoneGridBtn->setEnabled(n >= 3);
    }

    // The worked example's chart: a barogram, 05/03/2019 08:00 to 12/03/2019 08:00.
    void SetUpExample(int chartType = ctBarogram)
    {
        // Sets everything a solve needs, so that a test can spoil one thing and get the refusal
        // for just that. The image name is only a path in the test's folder; the setup file's name
        // is derived from it.
        TChartState& s = S();
        ApplyExampleChart(s);
        form->ChartTypeRG->SetItemIndex(chartType);
        form->LineColorRG->SetItemIndex(2);
        form->MarksColorRG->SetItemIndex(1);
        S().ImageFileName = Path(QStringLiteral("b0305.jpg"));
        // Accepted dates open the grid's panel.
        form->Panel3->setEnabled(true);
        form->StringGrid1->setEnabled(true);
        SetRows(CircleRows());
    }

    // Distinct values in every model, so that "unchanged" means something.
    void Sentinels()
    {
        // Each number differs from the others, so a model that is overwritten, or copied into
        // another's place, shows up in a comparison. Call this after the rows and options are set
        // and before Snapshot.
        TChartState& s = S();
        s.SlantDX = 11, s.SlantDY = 12, s.SlantX0 = 13;
        s.ValueC0 = 14, s.ValueCX = 15, s.ValueCY = 16;
        s.TimeC0 = 17, s.TimeCX = 18, s.TimeCY = 19;
        s.SpanMinutes = 20, s.SpanPixels = 21, s.MinutesPerPixel = 22, s.PixelsPerMinute = 23;
        s.RegObsCount = 24, s.RegVarCount = 25, s.RegConstTerm = false;
        s.SplineX = {26}, s.SplineY = {27}, s.SplineD2 = {28}, s.SplineCount = 29, s.SplineReady = false;
        // The arc lives in globals, not in the chart state, so it needs its own sentinels and its
        // own entry in Snapshot.
        XCenter = 30, YCenter = 31, RadiusX = 32, RadiusY = 33;
    }

    // The models are grouped by the part of the solve that sets them, so a test can compare one
    // group alone or all with the defaulted ==. The comparison is exact, which suits
    // \"unchanged\"; a NaN would not even equal itself.
    struct Models {
        std::vector<double> Slant, Value, Time, Scale, Arc, Spline;
        bool operator==(const Models&) const = default;
    };
    Models Snapshot()
    {
        // Counts and flags are widened to double so that they fit into the same vectors. The
        // regression's counts belong to the value group because they describe that fit.
        const TChartState& s = S();
        Models m;
        m.Slant = {s.SlantDX, s.SlantDY, s.SlantX0};
        m.Value = {s.ValueC0, s.ValueCX, s.ValueCY, double(s.RegObsCount), double(s.RegVarCount),
                   double(s.RegConstTerm)};
        m.Time = {s.TimeC0, s.TimeCX, s.TimeCY};
        m.Scale = {s.SpanMinutes, s.SpanPixels, s.MinutesPerPixel, s.PixelsPerMinute};
        m.Arc = {XCenter, YCenter, RadiusX, RadiusY};
        // The three spline vectors are joined end to end and followed by the count and the ready
        // flag, so a change in length is noticed as well as a change in a number.
        m.Spline = s.SplineX;
        m.Spline.insert(m.Spline.end(), s.SplineY.begin(), s.SplineY.end());
        m.Spline.insert(m.Spline.end(), s.SplineD2.begin(), s.SplineD2.end());
        m.Spline.push_back(s.SplineCount);
        m.Spline.push_back(s.SplineReady);
        return m;
    }

    // The basic-data file for b0305.jpg: same folder and base name, with WXD in place of jpg.
    QString SetupFile() const { return Path(QStringLiteral("b0305.WXD")); }
    bool LogHasTimeDistance() const
    {
        // The solve logs this label together with the time scale. Finding it after a refusal would
        // mean that the solve had gone too far.
        return QString::fromStdString(ReadAll(Path(QStringLiteral("DummyFile.txt")))).contains(QStringLiteral("Time Distance:"));
    }
    // copy() makes a deep copy, so later drawing on the control cannot change the kept picture.
    // Comparing two of them compares pixels.
    QImage Display() { return form->Image1->Picture().Image().copy(); }

    // How many pixels of `color` lie on the ring of radius 9..11 about (x, y).
    int RingPixels(int x, int y, TColor color)
    {
        const Canvas& c = form->Image1->GetCanvas();
        int count = 0;
        for (int dy = -12; dy <= 12; ++dy)
            for (int dx = -12; dx <= 12; ++dx) {
                // The band from 8.5 to 11.5 allows a pixel or so of rounding in the drawn circle.
                // It holds about 188 pixels, π (11.5² - 8.5²), so a count above 40 needs a real
                // outline, not a stray crossing from a neighbouring circle.
                const double r = std::hypot(dx, dy);
                if (r >= 8.5 && r <= 11.5 && c.Pixels(x + dx, y + dy) == color) ++count;
            }
        return count;
    }
};

TEST_F(SolveTest, WorkedExampleScalesLogLineAndFile)
{
    SetUpExample();
    dialogs->ExpectMessage(kVerifyCirclesMessage);
    form->DoneGridBtnClick();

    EXPECT_EQ(dialogs->LastType, TMsgDlgType::mtInformation);
    // Seven days are 7 * 1440 = 10080 minutes, and every row is 1008 px wide, so the scale is
    // exactly 10 minutes per pixel. The quotient 1008 / 10080 rounds to the same double as the
    // literal 0.1, hence EXPECT_EQ.
    EXPECT_EQ(S().SpanMinutes, 10080.0);
    EXPECT_EQ(S().SpanPixels, 1008.0);
    EXPECT_EQ(S().MinutesPerPixel, 10.0);
    EXPECT_EQ(S().PixelsPerMinute, 0.1);
    const std::string log = ReadAll(Path(QStringLiteral("DummyFile.txt")));
    // Splitting first makes contains() look for a whole line, so text before the label or extra
    // digits after the number would fail.
    EXPECT_TRUE(QString::fromStdString(log).split(QLatin1Char('\n')).contains(QStringLiteral("Time Distance:10080.0000")))
        << log;
    EXPECT_TRUE(form->ScanBtn->isEnabled());
    EXPECT_TRUE(form->TraceByHandMI->isEnabled());

    // The fixture was written for an image at C:\charts; here the image is in the test's folder.
    std::string expected = ReadAll(QString::fromStdString(
        (std::filesystem::path(TRACEWISE_TEST_DATA) / "calibration" / "data" / "b0305.WXD").string()));
    // Only the first line, which holds the image path, depends on the test's folder. The rest of
    // the file is compared byte for byte.
    expected.replace(0, expected.find('\n'), S().ImageFileName.toStdString());
    EXPECT_EQ(ReadAll(SetupFile()), expected);
}

TEST_F(SolveTest, SevenPointsOnACircleFitWithoutFailureAndAreCircled)
{
    SetUpExample();
    // Start at the right end: if showing the left circles moved the view, the bar would no longer
    // be at its maximum afterwards.
    form->ScrollBox1->horizontalScrollBar()->setValue(form->ScrollBox1->horizontalScrollBar()->maximum());
    dialogs->ExpectMessage(kVerifyCirclesMessage);
    form->DoneGridBtnClick();

    EXPECT_NEAR(XCenter, 300.0, 1e-3);
    EXPECT_NEAR(YCenter, 160.0, 1e-3);
    EXPECT_NEAR(RadiusX, 130.0, 1e-3);
    EXPECT_NEAR(RadiusY, 130.0, 1e-3);
    ArcParams p{};
    // The parameters are used from index 1, y before x: centre y, centre x, radius y, radius x.
    // Swapping a pair would go unnoticed for the radii here, since both are 130, but not for the
    // centre.
    p[1] = YCenter, p[2] = XCenter, p[3] = RadiusY, p[4] = RadiusX;
    double residual = 0;
    // ArcX gives the left branch of the ellipse: at y 160 it is 300 - 130 = 170, the picked x. A
    // sum of squares below 1e-6 keeps each point within 0.001 px.
    for (const Row& r : CircleRows()) residual += std::pow(ArcX(r.LY, p) - r.LX, 2);
    EXPECT_LT(residual, 1e-6);

    EXPECT_EQ(form->ScrollBox1->horizontalScrollBar()->value(), form->ScrollBox1->horizontalScrollBar()->maximum());
    EXPECT_FALSE(S().SplineReady);
    // The value plane is 1075 - y / 4: at y 56 it gives 1061, the first row's value. With level
    // value lines, x has no share in it.
    EXPECT_NEAR(S().ValueC0, 1075.0f, 1e-3);
    EXPECT_NEAR(S().ValueCX, 0.0f, 1e-6);
    EXPECT_NEAR(S().ValueCY, -0.25f, 1e-6);
    // Circles in the mark colour (green here) around the left points, all inside the display.
    for (const Row& r : CircleRows()) {
        EXPECT_GT(RingPixels(r.LX, r.LY, clLime), 40) << r.LX << "," << r.LY;
        // The pixel in the middle must keep its colour: the mark is an outline, so the operator
        // can still see the intersection under it.
        EXPECT_NE(form->Image1->GetCanvas().Pixels(r.LX, r.LY), clLime);
    }
}

// The operator checks the circles where they were working: the view does not jump to the left end.
TEST_F(SolveTest, TheViewStaysWhereItWasAcrossTheVerification)
{
    // An image wide enough to need scrolling in the offscreen window; the assertion on the maximum
    // below confirms it. SetUpExample comes after LoadImage and puts its own image name in place
    // of this one's.
    QImage wide(2400, 1200, QImage::Format_RGB32);
    wide.fill(Qt::white);
    LoadImage(WriteImage(wide, QStringLiteral("wide.png")));
    SetUpExample();
    QScrollBar* h = form->ScrollBox1->horizontalScrollBar();
    QScrollBar* v = form->ScrollBox1->verticalScrollBar();
    ASSERT_GT(h->maximum(), 0);
    // Half way is neither end, so a jump to the left or to the right would both be seen.
    h->setValue(h->maximum() / 2);
    v->setValue(v->maximum() / 3);
    const int hBefore = h->value(), vBefore = v->value();
    ASSERT_GT(hBefore, 0);
    dialogs->ExpectMessage(kVerifyCirclesMessage);
    form->DoneGridBtnClick();
    // The message must have been shown by now; otherwise the positions would be compared without
    // any verification having taken place.
    ASSERT_TRUE(dialogs->Done());
    EXPECT_EQ(h->value(), hBefore);
    EXPECT_EQ(v->value(), vBefore);
}

TEST_F(SolveTest, PluviogramNoArcNoCirclesNoMessageButScanAndFile)
{
    SetUpExample(ctPluviogram);
    // Straight time lines: minutes = 10 (x - 150 - y / 10).
    std::vector<Row> rows;
    // The left points lie on x = 150 + y / 10, whole numbers for these heights, and the right ones
    // 1008 px further on. For y 160 the left point (166, 160) gives 10 (166 - 150 - 16) = 0
    // minutes and the right point (1174, 160) gives 10080.
    for (int y : {60, 100, 160, 220, 280}) rows.push_back({float(y) / 40.0f, 150 + y / 10, y, 1158 + y / 10, y});
    SetRows(rows);
    Sentinels();
    const QImage before = Display();
    form->DoneGridBtnClick(); // any dialog would fail the test

    EXPECT_EQ(Display(), before);
    // This chart type has straight time lines, so the arc globals still hold the sentinels.
    EXPECT_EQ((std::vector<double>{XCenter, YCenter, RadiusX, RadiusY}), (std::vector<double>{30, 31, 32, 33}));
    EXPECT_TRUE(form->ScanBtn->isEnabled());
    EXPECT_TRUE(form->TraceByHandMI->isEnabled());
    EXPECT_TRUE(QFile::exists(SetupFile()));
    EXPECT_EQ(S().MinutesPerPixel, 10.0);
    // The time plane counts minutes after the left time: 0 on the left points, 10080 on the right.
    for (const Row& r : rows) {
        EXPECT_NEAR(S().TimeC0 + S().TimeCX * float(r.LX) + S().TimeCY * float(r.LY), 0.0, 0.05);
        EXPECT_NEAR(S().TimeC0 + S().TimeCX * float(r.RX) + S().TimeCY * float(r.RY), 10080.0, 0.05);
    }
    // Multiplying out 10 (x - 150 - y / 10) gives -1500 + 10 x - y, so the coefficients are 10 for
    // x and -1 for y.
    EXPECT_NEAR(S().TimeCX, 10.0, 1e-4);
    EXPECT_NEAR(S().TimeCY, -1.0, 1e-4);
}

TEST_F(SolveTest, SecondSolveRewritesTheFileWithoutTraceBlocks)
{
    SetUpExample();
    dialogs->ExpectMessage(kVerifyCirclesMessage).ExpectMessage(kVerifyCirclesMessage);
    form->DoneGridBtnClick();
    {
        // Appends a block as tracing would leave it behind the calibration rows. The braces end
        // the QFile's life, which flushes and closes it before the next solve opens the same file.
        QFile f(SetupFile());
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("2\n    222     56    300    100\n");
    }
    // A changed value shows that the file was written afresh and not merely left alone or cut
    // short.
    S().Rows[0].Value = 1061.25f;
    form->DoneGridBtnClick();
    const std::string text = ReadAll(SetupFile());
    EXPECT_NE(text.find("\n   1061.25   222    56  1230    56\n   1051.50"), std::string::npos) << text;
    // The last calibration row ends the file, so the appended block is gone.
    EXPECT_TRUE(text.ends_with("   1007.00   234   272  1242   272\n")) << text;
}

TEST_F(SolveTest, FileThatCannotBeCreatedLeavesScanOnTraceByHandOff)
{
    SetUpExample();
    // The folder \"gone\" was not created, so opening the file for writing fails. The circles
    // message comes first and the error second: the models are solved by the time the file is
    // written, which is why scanning is still allowed.
    S().ImageFileName = Path(QStringLiteral("gone/b0305.jpg"));
    dialogs->ExpectMessage(kVerifyCirclesMessage).ExpectMessagePrefix(QStringLiteral("Could not write the basic-data file "));
    form->DoneGridBtnClick();
    EXPECT_EQ(dialogs->LastType, TMsgDlgType::mtError);
    EXPECT_TRUE(dialogs->Shown.last().contains(QStringLiteral("gone/b0305.WXD")));
    EXPECT_TRUE(form->ScanBtn->isEnabled());
    EXPECT_FALSE(form->TraceByHandMI->isEnabled());
}

// Refusals before the solve: each leaves every model, the display, the file and the log alone.
TEST_F(SolveTest, RefusalsChangeNothing)
{
    // Each case is a name for the failure trace, a step that spoils the good example, and the
    // beginning of the expected message. Row numbers in the messages count from 1.
    const struct {
        const char* Name;
        std::function<void()> Spoil;
        QString Message; // the start of it
    } cases[] = {
        {"no chart type", [this] { form->ChartTypeRG->SetItemIndex(-1); }, kNoChartTypeMessage},
        {"grid cleared", [this] { form->ClearCalibration(); },
         QStringLiteral("At least three complete calibration rows")},
        {"two rows", [this] { SetRows({CircleRows()[0], CircleRows()[3]}); },
         QStringLiteral("At least three complete calibration rows")},
        {"a side still pending",
         [this] {
             // Clicking column 3 of row 5 asks for its right side again, so the row counts as
             // incomplete although it was picked before.
             form->StringGrid1->SetCurrent(3, 5);
             form->StringGrid1Click();
         },
         QStringLiteral("Calibration row 5 is not complete.")},
        {"a row typed but not picked",
         [this] {
             std::vector<Row> rows = CircleRows();
             // Row 8 has a value but no picks. SetRows marks every row as picked, so the flags are
             // cleared afterwards; otherwise the zeros would pass for clicks at (0, 0).
             rows.push_back({990.0f, 0, 0, 0, 0});
             SetRows(rows);
             S().Rows[7].LeftPicked = S().Rows[7].RightPicked = false;
             form->ShowCalibrationRows();
         },
         QStringLiteral("Calibration row 8 is not complete.")},
        {"same left and right time", [this] { S().RightTime = S().LeftTime + 30.0 / 86400.0; },
         QStringLiteral("The left and right date and time are less than a minute apart.")},
        {"no width in pixels", [this] { SetRows(CircleRows(0)); },
         QStringLiteral("The right intersections lie on average at the same x as the left ones")},
        {"no width on average",
         [this] {
             std::vector<Row> rows = CircleRows(0);
             // The first row is 40 px wide and the last -40 px, so single rows have a width but
             // the mean is still 0. The scale divides by that mean.
             rows[0].RX += 40;
             rows[6].RX -= 40;
             SetRows(rows);
         },
         QStringLiteral("The right intersections lie on average at the same x as the left ones")},
        {"hygrogram rows at one height",
         [this] {
             form->ChartTypeRG->SetItemIndex(ctHygrogram);
             std::vector<Row> rows = CircleRows();
             // Row 6 gets the height of row 3, y 110. The hygrogram's spline takes the left height
             // as its abscissa, and two knots at one abscissa would make an interval of length 0.
             rows[5].LY = rows[2].LY;
             SetRows(rows);
         },
         QStringLiteral("Calibration rows 3 and 6 have their left intersections at the same height.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts again from the good example, so what one case spoiled does not decide
        // the next. Spoil runs before Sentinels because some steps, such as ClearCalibration,
        // change the state themselves.
        SetUpExample();
        c.Spoil();
        Sentinels();
        const Models before = Snapshot();
        const QImage display = Display();
        const bool traceByHand = form->TraceByHandMI->isEnabled();
        dialogs->ExpectMessagePrefix(c.Message);
        form->DoneGridBtnClick();
        EXPECT_EQ(dialogs->LastType, TMsgDlgType::mtError);
        EXPECT_TRUE(Snapshot() == before);
        // A zero width or time span would show up here as an infinite or NaN scale.
        for (double v : Snapshot().Scale) EXPECT_TRUE(std::isfinite(v));
        EXPECT_EQ(Display(), display);
        EXPECT_FALSE(form->ScanBtn->isEnabled());
        EXPECT_EQ(form->TraceByHandMI->isEnabled(), traceByHand);
        EXPECT_FALSE(QFile::exists(SetupFile()));
        EXPECT_FALSE(LogHasTimeDistance());
    }
}

TEST_F(SolveTest, StraightStartPointsKeepArcAndTimeScale)
{
    SetUpExample(ctHygrogram);
    std::vector<Row> rows = CircleRows();
    // All left points share x 170 but keep their different heights. The spline's knots are
    // therefore valid and the width is still 1008 px; only the arc has no solution, since no
    // circle passes through points on one line.
    for (Row& r : rows) r.LX = 170, r.RX = 1178;
    SetRows(rows);
    Sentinels();
    const Models before = Snapshot();
    const QImage display = Display();
    dialogs->ExpectMessage(kStraightLineMessage);
    form->DoneGridBtnClick();

    EXPECT_EQ(dialogs->LastType, TMsgDlgType::mtError);
    // Nothing changes before the last refusal: the slant and the spline neither.
    const Models after = Snapshot();
    EXPECT_EQ(after.Slant, before.Slant);
    EXPECT_FALSE(S().SplineReady);
    EXPECT_EQ(after.Spline, before.Spline);
    EXPECT_EQ(after.Arc, before.Arc);
    EXPECT_EQ(after.Scale, before.Scale);
    EXPECT_EQ(after.Value, before.Value);
    EXPECT_EQ(after.Time, before.Time);
    EXPECT_EQ(Display(), display);
    EXPECT_FALSE(form->ScanBtn->isEnabled());
    EXPECT_FALSE(QFile::exists(SetupFile()));
    EXPECT_FALSE(LogHasTimeDistance());
}

TEST_F(SolveTest, FailedArcFitKeepsArcSlantAndTimeScale)
{
    // Left points on a circle of radius 10 about (300, 100); the right points far below pull
    // the start height to 550, where the start ellipse misses every left point.
    SetUpExample();
    // The left points are (-8, -6), (-10, 0) and (-8, 6) from the centre, so they do lie on a
    // circle. The mean left height is 100 and the mean right height 1000, which gives the 550 for
    // the start.
    SetRows({{1010, 292, 94, 892, 994}, {1000, 290, 100, 890, 1000}, {990, 292, 106, 892, 1006}});
    Sentinels();
    const Models before = Snapshot();
    const QImage display = Display();
    dialogs->ExpectMessage(kEllipseFitMessage);
    form->DoneGridBtnClick();

    EXPECT_EQ(dialogs->LastType, TMsgDlgType::mtError);
    // The failed fit leaves the arc globals, the slant and the scale as they were.
    const Models after = Snapshot();
    EXPECT_EQ(after.Slant, before.Slant);
    EXPECT_EQ(after.Arc, before.Arc);
    EXPECT_EQ(after.Spline, before.Spline);
    EXPECT_EQ(after.Scale, before.Scale);
    EXPECT_EQ(after.Value, before.Value);
    EXPECT_EQ(Display(), display);
    EXPECT_FALSE(form->ScanBtn->isEnabled());
    EXPECT_FALSE(QFile::exists(SetupFile()));
}



// Synthetic scans: the grid picked at the true intersections (rounded to pixels as a click
// would be); the solve must give back the chart's geometry.
class SyntheticSolveTest : public SolveTest {
protected:
    SyntheticChart LoadChart(SyntheticChartType type, double slant)
    {
        // The options carry the chart type's own defaults; only the slant is replaced, as rise per
        // pixel of run.
        SyntheticChartOptions o = SyntheticChartOptions::ForType(type);
        o.Slant = slant;
        SyntheticChart chart = RenderSyntheticChart(o);
        const QString path = Path(QStringLiteral("chart.png"));
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
        // compile in a function that returns a chart.
        EXPECT_TRUE(SavePng(chart, path));
        LoadImage(path);
        EXPECT_TRUE(S().ImageLoaded);

        TChartState& s = S();
        s.LeftTime = chart.LeftTime;
        s.RightTime = chart.RightTime;
        s.StartTime = chart.LeftTime;
        s.EndTime = chart.RightTime;
        // The enumerator's number is used directly as the radio group's index, so the two orders
        // must match.
        form->ChartTypeRG->SetItemIndex(int(type));
        form->LineColorRG->SetItemIndex(0);
        form->MarksColorRG->SetItemIndex(1);
        form->Panel3->setEnabled(true);
        form->StringGrid1->setEnabled(true);
        std::vector<Row> rows;
        for (const SyntheticValueLine& l : chart.ValueLines)
            rows.push_back({float(l.Value), RoundHalfEven(l.Left.x()), RoundHalfEven(l.Left.y()), RoundHalfEven(l.Right.x()),
                            RoundHalfEven(l.Right.y())});
        SetRows(rows);
        return chart;
    }
};

TEST_F(SyntheticSolveTest, RecoversSlantValuesAndTimeArc)
{
    const struct {
        SyntheticChartType Type;
        double Slant;
    } cases[] = {
        {SyntheticChartType::Barogram, 0.0},
        {SyntheticChartType::Thermogram, 0.02},
        {SyntheticChartType::Hygrogram, -0.015},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Type));
        const SyntheticChart chart = LoadChart(c.Type, c.Slant);
        dialogs->ExpectMessage(kVerifyCirclesMessage);
        form->DoneGridBtnClick();
        const TChartState& s = S();

        // The slant comes back as a direction; only the ratio of its two parts is comparable with
        // the chart's slope.
        EXPECT_NEAR(s.SlantDY / s.SlantDX, chart.Slant, 1e-3);
        EXPECT_NEAR(s.SpanPixels, chart.SpanMinutes * chart.PixelsPerMinute, 0.5);
        // Minutes per pixel times the true pixels per minute is 1 when the two agree, which gives
        // one relative tolerance for all chart types.
        EXPECT_NEAR(s.MinutesPerPixel * chart.PixelsPerMinute, 1.0, 1e-3);
        EXPECT_EQ(s.SplineReady, c.Type == SyntheticChartType::Hygrogram);
        for (int k = 0; k < s.GridPointCount; ++k) {
            const SyntheticValueLine& line = chart.ValueLines[size_t(k)];
            if (s.SplineReady) {
                // Through every knot exactly.
                double v = 0;
                ASSERT_EQ(NaturalSplineValue(s.SplineCount, s.SplineX, s.SplineY, s.SplineD2, s.Rows[k].Left.Y, v), kSplineOk);
                EXPECT_EQ(v, double(s.Rows[k].Value));
            } else {
                // Within the value of a quarter pixel of height at both true intersections.
                const double perPixel = std::hypot(chart.ValueCX, chart.ValueCY);
                for (QPointF p : {line.Left, line.Right})
                    EXPECT_NEAR(s.ValueC0 + s.ValueCX * p.x() + s.ValueCY * p.y(), line.Value, 0.25 * perPixel);
            }
            EXPECT_GT(RingPixels(s.Rows[k].Left.X, s.Rows[k].Left.Y, clLime), 40);
            EXPECT_GT(RingPixels(s.Rows[k].Right.X, s.Rows[k].Right.Y, clLime), 40);
        }
        // Clicks are whole pixels and the arc is a short stretch of its ellipse, so the radii
        // come back only within 3 %; the time line itself lies within a pixel everywhere
        // between the top and the bottom value line.
        ArcParams fit{}, truth{};
        fit[1] = YCenter, fit[2] = XCenter, fit[3] = RadiusY, fit[4] = RadiusX;
        truth[1] = chart.YCenter, truth[2] = chart.XCenter, truth[3] = chart.RadiusY, truth[4] = chart.RadiusX;
        for (double y = chart.ValueLines.front().Left.y(); y <= chart.ValueLines.back().Left.y(); y += 10.0)
            EXPECT_NEAR(ArcX(y, fit), ArcX(y, truth), 1.0) << "at y " << y;
        EXPECT_NEAR(YCenter, chart.YCenter, 1.0);
        // The leftmost point of the ellipse is held down by the clicks even when centre and radius
        // are not: if both come out 20 px too large, their difference stays the same. Hence the
        // tighter limit.
        EXPECT_NEAR(XCenter - RadiusX, chart.XCenter - chart.RadiusX, 0.5);
        EXPECT_NEAR(RadiusX / chart.RadiusX, 1.0, 0.03);
        EXPECT_NEAR(RadiusY / chart.RadiusY, 1.0, 0.03);
        // For a .png image the expected name keeps the extension and has WXD added behind it,
        // unlike b0305.jpg, which gives b0305.WXD.
        EXPECT_TRUE(QFile::exists(Path(QStringLiteral("chart.pngWXD"))));
    }
}

TEST_F(SyntheticSolveTest, PluviogramTimePlaneInMinutesAfterLeftTime)
{
    // Straight but slanted, so the time plane has to take y into account as well as x. The check
    // points below are not calibration points, which tests the plane between them.
    const SyntheticChart chart = LoadChart(SyntheticChartType::Pluviogram, 0.01);
    const QImage before = Display();
    form->DoneGridBtnClick();
    const TChartState& s = S();
    EXPECT_EQ(Display(), before);
    EXPECT_TRUE(form->ScanBtn->isEnabled());
    // A click is within half a pixel: 0.5 / 0.17 px per minute is about 3 minutes.
    for (QPointF p : {QPointF(300, 200), QPointF(1000, 450), QPointF(1900, 800)})
        EXPECT_NEAR(s.TimeC0 + s.TimeCX * p.x() + s.TimeCY * p.y(), chart.MinutesAt(p), 3.0);
}

} // namespace
