// "Load Saved" in the window: a chart resumed from its basic-data file on a synthetic scan,
// only the first trace block, a rotated chart, Cancel, and files refused whole.
#include "ArcGlobalsGuard.h"
#include "CalibrationRows.h"
#include "FileBytes.h"
#include "FormFixture.h"
#include "SmallDisk.h"
#include "StateFingerprint.h"
#include "SyntheticChart.h"
#include "calibration/BasicDataFile.h"
#include "calibration/CalibrationSolve.h"
#include "platform/FileWrite.h"
#include "platform/TextFormat.h"

#include <QDir>
#include <QFile>

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

const QString kFilter = QStringLiteral("Tracewise Basic Data|*.WXD");

std::string Block(const std::vector<TPoint>& points)
{
    std::string s = fmt::format("{}\n", points.size());
    for (const TPoint& p : points) s += fmt::format("{:>7}{:>7}", p.X, p.Y);
    return s + "\n";
}

// What a load may change, to tell a refused load from a half-done one.
struct Snapshot {
    int Rotation, ChartType, LineColor, MarksColor, GridPointCount, HandCount, DataCount;
    std::vector<double> Numbers; // dates, colours, values
    std::vector<int> Pixels;     // rows and hand trace
    QString Picture;
    QSize ImageSize;
    QStringList Texts; // grid cells and date fields
    bool GridComplete;
    bool operator==(const Snapshot&) const = default;
};

class LoadSavedTest : public FormTest {
protected:
    struct Chart {
        QString Image, Data;
        std::string SetUp; // lines 1 to 13 + N
        SyntheticChart Truth;
    };

    // A scanned barogram in the working folder and the set-up lines of its calibration.
    Chart MakeChart(const QString& name, int sideways = 0, TDateTime left = EncodeDateTime(2019, 3, 5, 8, 0))
    {
        SyntheticChartOptions o = SyntheticChartOptions::ForType(SyntheticChartType::Barogram).ScaledTo(1600, 700);
        o.ScannedSideways = sideways;
        o.LeftTime = left;
        Chart c{Path(name + QStringLiteral(".png")), Path(name + QStringLiteral(".pngWXD")), {}, RenderSyntheticChart(o)};
        EXPECT_TRUE(SavePng(c.Truth, c.Image));
        TChartState s;
        s.RotationAngle = sideways;
        s.LeftTime = c.Truth.LeftTime;
        s.RightTime = c.Truth.RightTime;
        s.StartTime = s.LeftTime + 240 * OneMinute;
        s.EndTime = s.RightTime - 240 * OneMinute;
        s.BackColor = o.PaperColor;
        s.GridColor = o.GridColor;
        s.TraceColor = o.InkColor;
        for (int line : {0, 3, 5, 7, 10}) {
            const SyntheticValueLine& l = c.Truth.ValueLines[size_t(line)];
            s.Rows.push_back(PickedRow(float(l.Value), RoundHalfEven(l.Left.x()), RoundHalfEven(l.Left.y()), RoundHalfEven(l.Right.x()), RoundHalfEven(l.Right.y())));
        }
        s.GridPointCount = 5;
        c.SetUp = BasicDataText(s, {c.Image, 0, 2, 1});
        return c;
    }

    // Vertices on the true ink from the left to the right time line, as an operator clicks them.
    static std::vector<TPoint> InkTrace(const Chart& c, int count)
    {
        const double span = (c.Truth.RightTime - c.Truth.LeftTime) * 1440.0;
        std::vector<TPoint> out;
        for (int i = 0; i < count; ++i) {
            const QPointF p = c.Truth.TrueInkPointAtMinute(span * i / (count - 1));
            out.push_back({RoundHalfEven(p.x()), RoundHalfEven(p.y())});
        }
        return out;
    }

    // "Load Saved" on `path`, expecting a solve that succeeds.
    void Load(const QString& path)
    {
        dialogs->ExpectFile(path).ExpectMessage(kVerifyCirclesMessage);
        form->LoadSavedBtn->click();
        ASSERT_TRUE(dialogs->Done());
        EXPECT_EQ(dialogs->LastFilter, kFilter);
    }

    Snapshot Take()
    {
        const TChartState& s = S();
        Snapshot n{s.RotationAngle, form->ChartTypeRG->ItemIndex(), form->LineColorRG->ItemIndex(),
                   form->MarksColorRG->ItemIndex(), s.GridPointCount, s.HandCount, s.DataCount, {}, {},
                   form->OpenPictureDialog1.FileName, form->Image1->size(), {}, s.GridComplete};
        for (double d : {s.LeftTime, s.RightTime, s.StartTime, s.EndTime, double(s.BackColor), double(s.GridColor),
                         double(s.LineChoiceColor), double(s.TraceColor)})
            n.Numbers.push_back(d);
        for (const TCalibrationRow& r : s.Rows) n.Numbers.push_back(r.Value);
        for (const TCalibrationRow& r : s.Rows) n.Pixels.insert(n.Pixels.end(), {r.Left.X, r.Left.Y, r.Right.X, r.Right.Y});
        for (const TPoint& p : s.HandPoints) n.Pixels.insert(n.Pixels.end(), {p.X, p.Y});
        for (int r = 1; r <= 12; ++r)
            for (int col = 1; col <= 3; ++col) n.Texts << form->StringGrid1->Cells(col, r);
        for (TMaskEdit* e : {form->MaskEdit1, form->MaskEdit2, form->MaskEdit3, form->MaskEdit4}) n.Texts << e->Text();
        return n;
    }
};

TEST_F(LoadSavedTest, ResumesTheChartWithItsFirstTraceBlock)
{
    const Chart chart = MakeChart(QStringLiteral("week10"));
    const std::vector<TPoint> first = InkTrace(chart, 4);
    const std::vector<TPoint> second = {{10, 20}, {30, 40}};
    WriteAll(chart.Data, chart.SetUp + Block(first) + Block(second));
    S().DataSaved = true;

    Load(chart.Data);

    const TChartState& s = S();
    EXPECT_EQ(form->OpenPictureDialog1.FileName, chart.Image);
    EXPECT_EQ(form->Image1->size(), QSize(1600, 700));
    EXPECT_EQ(s.RotationAngle, 0);
    EXPECT_EQ(form->ChartTypeRG->ItemIndex(), 0);
    EXPECT_EQ(form->LineColorRG->ItemIndex(), 2);
    EXPECT_EQ(form->MarksColorRG->ItemIndex(), 1);
    EXPECT_EQ(s.LeftTime, chart.Truth.LeftTime);
    EXPECT_EQ(form->MaskEdit1->Text(), QStringLiteral("05/03/2019 08:00"));
    EXPECT_EQ(form->MaskEdit3->Text(), QStringLiteral("05/03/2019 12:00"));
    EXPECT_EQ(s.BackColor, chart.Truth.Options.PaperColor);
    EXPECT_EQ(s.TraceColor, chart.Truth.Options.InkColor);
    EXPECT_EQ(s.LineChoiceColor, chart.Truth.Options.InkColor);
    EXPECT_EQ(form->GridColorImage->GetCanvas().Pixels(7, 7), chart.Truth.Options.GridColor);
    ASSERT_EQ(s.GridPointCount, 5);
    EXPECT_EQ(s.Rows[4].Value, float(chart.Truth.ValueLines[10].Value));
    EXPECT_EQ(form->StringGrid1->Cells(1, 1), WindowFormat("%6.1f", chart.Truth.ValueLines[0].Value));
    EXPECT_EQ(form->StringGrid1->Cells(2, 5), QStringLiteral("Done!"));
    EXPECT_EQ(form->StringGrid1->Cells(3, 6), QStringLiteral("?"));
    EXPECT_EQ(s.HandCount, 4);
    EXPECT_EQ(s.HandPoints, first);
    EXPECT_TRUE(s.GridComplete);
    EXPECT_TRUE(s.ColorsReady);
    EXPECT_FALSE(form->GridOverlayVisibleMI->isChecked());
    for (QAction* a : {form->RotateLeftMI, form->RotateRightMI, form->TraceByHandMI, form->ShowHandTraceMI,
                       form->ReDisplayImageMI, form->NextImageMI, form->ShowControlPointsMI})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_TRUE(form->Panel3->isEnabled());
    EXPECT_TRUE(form->DoneGridBtn->isEnabled());
    EXPECT_TRUE(form->ScanBtn->isEnabled()) << "the solve did not run";
    EXPECT_GT(s.SpanPixels, 0);
    EXPECT_EQ(form->cursor().shape(), Qt::ArrowCursor);

    // The solve wrote the file anew from the loaded state; the first block follows it.
    const std::string after = ReadAll(chart.Data);
    ASSERT_EQ(after.substr(0, chart.SetUp.size()), chart.SetUp);
    const std::string rest = after.substr(chart.SetUp.size());
    EXPECT_EQ(rest, Block(first));
    EXPECT_GT(s.DataCount, 1) << "no series from the loaded trace";
}

TEST_F(LoadSavedTest, NonAsciiAndVeryLongPaths)
{
    // Folders nested past 600 characters, names in several scripts.
    QString folder = QStringLiteral("Stationsdaten Köln/Ωμέγα 観測");
    while (folder.size() < 600) folder += QStringLiteral("/") + QString(60, QChar(0x00E9));
    ASSERT_TRUE(QDir(Folder()).mkpath(folder));
    const Chart chart = MakeChart(folder + QStringLiteral("/Ströme β 12"));
    ASSERT_TRUE(QFile::exists(chart.Image));
    WriteAll(chart.Data, chart.SetUp + Block(InkTrace(chart, 2)));
    Load(chart.Data);
    EXPECT_EQ(form->OpenPictureDialog1.FileName, chart.Image);
    EXPECT_EQ(S().HandCount, 2);
    EXPECT_EQ(ReadAll(chart.Data).substr(0, chart.SetUp.size()), chart.SetUp);

    // The series saved beside it, and appended to, under the same long name.
    const QString data = Path(folder + QStringLiteral("/Köln Mai.CSV"));
    S().StartTime = EncodeDateTime(2019, 3, 5, 0, 0);
    S().IntervalMinutes = 720;
    S().DataValues = {1.0f};
    S().DataCount = 1;
    dialogs->ExpectFile(data).ExpectMessage(QStringLiteral("Saved!"));
    form->ApproveBtnClick();
    S().StartTime = EncodeDateTime(2019, 3, 5, 12, 0);
    dialogs->ExpectFile(data)
        .ExpectMessage(QStringLiteral("Append to File? Select 'Yes' to append\nSelect 'No', to overwrite"), mrYes)
        .ExpectMessage(QStringLiteral("Saved!"));
    form->ApproveBtnClick();
    EXPECT_EQ(ReadAll(data), "05/03/2019,      1.00,      1.00");
    EXPECT_EQ(ReadAll(Path(folder + QStringLiteral("/Köln Mai.BAK"))), "05/03/2019,      1.00");
}

TEST_F(LoadSavedTest, QuarterTurnedChartIsShownTurned)
{
    const Chart chart = MakeChart(QStringLiteral("side"), 90);
    ASSERT_EQ(chart.Truth.Image.size(), QSize(700, 1600));
    WriteAll(chart.Data, chart.SetUp);
    Load(chart.Data);
    EXPECT_EQ(S().RotationAngle, 90);
    EXPECT_EQ(form->Image1->size(), QSize(1600, 700));
    const QImage& bare = S().BareImage.Image();
    ASSERT_EQ(bare.size(), QSize(1600, 700));
    const QPoint p(1000, 200);
    EXPECT_EQ(bare.pixel(p), chart.Truth.Image.pixel(chart.Truth.UprightToScan(QPointF(p)).toPoint()));
    EXPECT_EQ(ReadAll(chart.Data).substr(0, chart.SetUp.size()), chart.SetUp); // rotation written back as 90
    EXPECT_EQ(S().HandCount, 0);
}

TEST_F(LoadSavedTest, CancelOnlyUnticksTheGridOverlay)
{
    const Snapshot before = Take();
    dialogs->ExpectFile(std::nullopt);
    form->LoadSavedBtnClick();
    EXPECT_EQ(dialogs->LastFilter, kFilter);
    EXPECT_FALSE(form->GridOverlayVisibleMI->isChecked());
    EXPECT_TRUE(Take() == before);
}

TEST_F(LoadSavedTest, EmptyTraceBlockKeepsTheSeries)
{
    const Chart chart = MakeChart(QStringLiteral("b0305"));
    WriteAll(chart.Data, chart.SetUp + "0\n\n");
    S().DataValues = {1.0f, 2.0f};
    S().DataCount = 2;
    S().HandPoints = {{1, 2}, {3, 4}};
    S().HandCount = 2;
    Load(chart.Data);
    EXPECT_EQ(S().HandCount, 0);
    EXPECT_TRUE(S().HandPoints.empty());
    EXPECT_EQ(S().DataCount, 2);
    EXPECT_EQ(S().DataValues, (std::vector<float>{1.0f, 2.0f}));
}

TEST_F(LoadSavedTest, RefusedFilesChangeNothing)
{
    // A chart already in the window, whose calibration a bad file must not disturb.
    const Chart current = MakeChart(QStringLiteral("current"));
    WriteAll(current.Data, current.SetUp + Block(InkTrace(current, 2)));
    Load(current.Data);
    const Snapshot before = Take();

    const Chart other = MakeChart(QStringLiteral("other"), 0, EncodeDateTime(2020, 1, 7, 8, 0));
    const auto lineReplaced = [&](int n, const std::string& text) {
        std::string s = other.SetUp;
        size_t start = 0;
        for (int i = 1; i < n; ++i) start = s.find('\n', start) + 1;
        return s.replace(start, s.find('\n', start) - start, text);
    };
    QDir(Folder()).mkdir(QStringLiteral("folder.WXD"));
    const struct {
        const char* Name;
        std::string Content; // empty: the path is the folder
        const char* Message;
    } cases[] = {
        {"last row bad", lineReplaced(18, "  1000,00   100   100  1200   100"), "line 18: expected a calibration row"},
        {"colour byte 300", lineReplaced(12, " 300   0   0"), "line 12: expected the line colour"},
        {"impossible date", lineReplaced(9, " 30  2 2020    8    0"), "line 9: expected the end date and time"},
        {"rotation 45", lineReplaced(2, "   45"), "line 2: expected the rotation"},
        {"a billion vertices", other.SetUp + "1000000000\n     10     20\n", "line 19: the trace has 1000000000 vertices"},
        {"binary junk", std::string("\x1f\x8b\x08\x00\xff\xfe\n\x01\x02\x03\n", 11), "line 2: expected the rotation"},
        {"image moved", lineReplaced(1, Path(QStringLiteral("gone/other.png")).toStdString()), "its chart image "},
        {"image path is a folder", lineReplaced(1, Folder().toStdString()), "its chart image "},
        {"not a file", "", "Cannot read the basic-data file "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = c.Content.empty() ? Path(QStringLiteral("folder.WXD")) : Path(QStringLiteral("bad.WXD"));
        if (!c.Content.empty()) WriteAll(path, c.Content);
        dialogs->ExpectFile(path).ExpectMessage(QString());
        form->LoadSavedBtnClick();
        ASSERT_TRUE(dialogs->Done());
        EXPECT_EQ(dialogs->LastType, TMsgDlgType::mtError);
        EXPECT_TRUE(dialogs->Shown.last().contains(QString::fromLatin1(c.Message))) << dialogs->Shown.last().toStdString();
        EXPECT_TRUE(dialogs->Shown.last().contains(path)) << dialogs->Shown.last().toStdString();
        EXPECT_TRUE(Take() == before);
        if (!c.Content.empty()) {
            EXPECT_EQ(ReadAll(path), c.Content);
        }
        EXPECT_EQ(form->cursor().shape(), Qt::ArrowCursor);
    }
    EXPECT_EQ(ReadAll(current.Data).substr(0, current.SetUp.size()), current.SetUp);
}


// A load whose solve cannot write the file keeps the file whole: set-up, rows and its blocks.
TEST_F(LoadSavedTest, FailedWriteLeavesTheBasicDataFileAsItWas)
{
    const Chart chart = MakeChart(QStringLiteral("week11"));
    const std::string before = chart.SetUp + Block(InkTrace(chart, 4)) + Block({{10, 20}, {30, 40}});
    WriteAll(chart.Data, before);
    const struct {
        WriteStep Step;
        int Error;
    } faults[] = {{WriteStep::Write, ENOSPC}, {WriteStep::Sync, EIO}, {WriteStep::Rename, EACCES}};
    for (const auto& f : faults) {
        SCOPED_TRACE(std::strerror(f.Error));
        S().DataCount = 0;
        const ScopedWriteFault fault(f.Step, f.Error, QStringLiteral("WXD"));
        dialogs->ExpectFile(chart.Data)
            .ExpectMessage(kVerifyCirclesMessage)
            .ExpectMessagePrefix(QStringLiteral("Could not write the basic-data file ") + chart.Data);
        form->LoadSavedBtnClick();
        ASSERT_TRUE(dialogs->Done());
        EXPECT_TRUE(dialogs->Shown.last().endsWith(QString::fromLocal8Bit(std::strerror(f.Error))))
            << dialogs->Shown.last().toStdString();
        EXPECT_EQ(ReadAll(chart.Data), before);
        // The models were solved: the series is there to be saved.
        EXPECT_GT(S().DataCount, 1);
    }
}

TEST_F(LoadSavedTest, FullDiskLeavesTheBasicDataFileAsItWas)
{
    SmallDisk disk(Path(QStringLiteral("disk")), "4m");
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why().toStdString();
    const Chart chart = MakeChart(QStringLiteral("disk/week12"));
    const std::string before = chart.SetUp + Block(InkTrace(chart, 4));
    WriteAll(chart.Data, before);
    ASSERT_TRUE(disk.LeaveFree(0));
    dialogs->ExpectFile(chart.Data)
        .ExpectMessage(kVerifyCirclesMessage)
        .ExpectMessagePrefix(QStringLiteral("Could not write the basic-data file ") + chart.Data);
    form->LoadSavedBtnClick();
    ASSERT_TRUE(dialogs->Done());
    EXPECT_TRUE(dialogs->Shown.last().endsWith(QString::fromLocal8Bit(std::strerror(ENOSPC))))
        << dialogs->Shown.last().toStdString();
    EXPECT_EQ(ReadAll(chart.Data), before);

    // Ending a trace on the full disk keeps the file too.
    dialogs->ExpectMessagePrefix(QStringLiteral("Could not append the hand trace to the basic-data file ") + chart.Data);
    form->EndTraceBtnClick();
    EXPECT_EQ(ReadAll(chart.Data), before);
}

TEST_F(LoadSavedTest, RefusedSolveAddsNoTraceBlock)
{
    // Rows whose left points stand on one vertical line: the solve refuses them.
    const Chart chart = MakeChart(QStringLiteral("straight"));
    std::string setUp = chart.SetUp;
    const size_t rows = setUp.find("\n5\n") + 3;
    setUp.erase(rows);
    for (int k = 0; k < 5; ++k) setUp += fmt::format("{:>10.2f}{:>6}{:>6}{:>6}{:>6}\n", 1000.0 + k, 200, 100 + 90 * k, 1400, 100 + 90 * k);
    const std::string before = setUp + Block(InkTrace(chart, 3)) + Block({{5, 6}});
    WriteAll(chart.Data, before);
    S().DataValues = {1.0f, 2.0f};
    S().DataCount = 2;
    dialogs->ExpectFile(chart.Data).ExpectMessage(kStraightLineMessage);
    form->LoadSavedBtnClick();
    ASSERT_TRUE(dialogs->Done());
    EXPECT_EQ(ReadAll(chart.Data), before);
    EXPECT_EQ(S().DataCount, 2) << "no series from a refused solve";
}

// A file whose calibration no longer solves stops Load Saved at the solve's message: the chart
// in the window, its image, its series and both files are as they were.
TEST_F(LoadSavedTest, CalibrationThatNoLongerSolvesStopsTheLoad)
{
    const ArcGlobalsGuard guard;
    const Chart current = MakeChart(QStringLiteral("current"));
    WriteAll(current.Data, current.SetUp + Block(InkTrace(current, 3)));
    Load(current.Data);
    ASSERT_GT(S().DataCount, 1);
    const std::string currentFile = ReadAll(current.Data);
    const Snapshot before = Take();
    const std::string state = StateFingerprint(S());

    const Chart other = MakeChart(QStringLiteral("other"), 0, EncodeDateTime(2020, 1, 7, 8, 0));
    std::vector<std::string> lines;
    for (size_t from = 0, end; (end = other.SetUp.find('\n', from)) != std::string::npos; from = end + 1)
        lines.push_back(other.SetUp.substr(from, end - from));
    ASSERT_EQ(lines.size(), 18u); // set-up, five rows
    const struct {
        const char* Name;
        int ChartType;
        bool SameTimes;        // the right date and time are the left ones
        int LeftX[5], LeftY[5]; // the five rows' left picks; x 0 keeps the file's rows
        const char* Says;
    } cases[] = {
        {"left picks in a line", 0, false, {200, 200, 200, 200, 200}, {100, 190, 280, 370, 460}, "straight line"},
        {"left and right time the same", 0, true, {}, {}, "less than a minute apart"},
        {"hygrogram rows at one height", 2, false, {200, 230, 200, 230, 200}, {100, 190, 280, 370, 100}, "same height"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> v = lines;
        v[2] = std::to_string(c.ChartType);
        if (c.SameTimes) v[6] = v[5];
        for (size_t k = 0; k < 5 && c.LeftX[0] != 0; ++k)
            v[13 + k] = fmt::format("{:>10.2f}{:>6}{:>6}{:>6}{:>6}", 1000.0 + double(k), c.LeftX[k], c.LeftY[k], 1400,
                                    c.LeftY[k]);
        std::string setUp;
        for (const std::string& l : v) setUp += l + "\n";
        const std::string file = setUp + Block(InkTrace(other, 3)) + Block({{5, 6}});
        WriteAll(other.Data, file);
        dialogs->Shown.clear();
        dialogs->ExpectFile(other.Data).ExpectMessage(QString());
        form->LoadSavedBtnClick();
        ASSERT_TRUE(dialogs->Done());
        EXPECT_EQ(dialogs->LastType, TMsgDlgType::mtError);
        ASSERT_FALSE(dialogs->Shown.isEmpty());
        EXPECT_TRUE(dialogs->Shown.last().contains(QLatin1String(c.Says))) << dialogs->Shown.last().toStdString();
        EXPECT_EQ(dialogs->Shown.size(), 1) << "nothing ran after the refusal";
        EXPECT_EQ(ReadAll(other.Data), file) << "no trace block written";
        EXPECT_EQ(ReadAll(current.Data), currentFile);
        EXPECT_TRUE(Take() == before);
        EXPECT_EQ(StateFingerprint(S()), state);
        EXPECT_EQ(form->cursor().shape(), Qt::ArrowCursor);
    }
}

// A pick armed on the chart in the window ends with the load; it does not stop the new one.
TEST_F(LoadSavedTest, PickArmedOnTheChartBeforeDoesNotStopTheLoad)
{
    const Chart current = MakeChart(QStringLiteral("current"));
    WriteAll(current.Data, current.SetUp + Block(InkTrace(current, 3)));
    Load(current.Data);
    form->StringGrid1->SetCurrent(3, 2);
    form->StringGrid1Click();
    ASSERT_TRUE(S().GridCellSelected && S().PickRight);

    const Chart other = MakeChart(QStringLiteral("other"), 0, EncodeDateTime(2020, 1, 7, 8, 0));
    WriteAll(other.Data, other.SetUp + Block(InkTrace(other, 3)));
    Load(other.Data);
    EXPECT_EQ(S().ImageFileName, other.Image);
    EXPECT_FALSE(S().GridCellSelected || S().PickRight);
    EXPECT_EQ(form->StringGrid1->Cells(3, 2), QStringLiteral("Done!"));
    EXPECT_GT(S().DataCount, 1);
}

// A chart in a folder the operator may not write to: the solve's write is refused and the file
// keeps its one trace block. Root may write anywhere, so this runs only as another user.
TEST_F(LoadSavedTest, ReadOnlyFolderKeepsTheBasicDataFile)
{
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders: run the suite as another user for this";
    ASSERT_TRUE(QDir(Folder()).mkdir(QStringLiteral("ro")));
    const Chart chart = MakeChart(QStringLiteral("ro/week13"));
    const std::string before = chart.SetUp + Block(InkTrace(chart, 4));
    WriteAll(chart.Data, before);
    ASSERT_TRUE(QFile::setPermissions(Path(QStringLiteral("ro")), QFile::ReadOwner | QFile::ExeOwner));
    dialogs->ExpectFile(chart.Data)
        .ExpectMessage(kVerifyCirclesMessage)
        .ExpectMessagePrefix(QStringLiteral("Could not write the basic-data file ") + chart.Data);
    form->LoadSavedBtnClick();
    QFile::setPermissions(Path(QStringLiteral("ro")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(dialogs->Done());
    EXPECT_TRUE(dialogs->Shown.last().endsWith(QString::fromLocal8Bit(std::strerror(EACCES))))
        << dialogs->Shown.last().toStdString();
    EXPECT_EQ(ReadAll(chart.Data), before);
}

} // namespace
