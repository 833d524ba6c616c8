// Loading a scan: formats, bad files, the calibration it clears and the colours it keeps.
#include "CalibrationRows.h"
#include "FormActions.h"
#include "FormFixture.h"
#include "SyntheticChart.h"
#include "WindowCalibration.h"
#include "calibration/CalibrationSolve.h"
#include "platform/ImageLimits.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

namespace {

using ImageLoadingTest = FormTest;

// A 3 x 2 GIF (Qt reads GIF but does not write it): palette white, black, red, blue.
const unsigned char kTinyGif[] = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x03, 0x00, 0x02, 0x00, 0x81, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00,
    0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x02, 0x00,
    0x00, 0x02, 0x03, 0x84, 0x1C, 0x05, 0x00, 0x3B};

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A partial calibration as the grid would hold it after two typed rows and one pick.
void FakeCalibration(TForm1& form)
{
    TChartState& s = form.State;
    s.GridPointCount = 2;
    s.Rows = {PickedRow(1000.0f, 120, 345, 130, 338), PickedRow(1010.0f, 121, 300, 0, 0)};
    s.Rows[1].RightPicked = false;
    s.Rows[0].LeftMark.MarkPatch = std::make_unique<TBitmap>();
    form.StringGrid1->SetCells(1, 1, QStringLiteral("1000"));
    form.StringGrid1->SetCells(1, 2, QStringLiteral("1010"));
    form.StringGrid1->SetCells(2, 1, QStringLiteral("done!"));
    form.StringGrid1->SetCells(3, 1, QStringLiteral("done!"));
}

// A PNG whose header announces 20,000 x 20,000 pixels: 1.5 GB decoded, beyond the bound.
QByteArray HugePng()
{
    auto put32 = [](QByteArray& b, quint32 v) {
        for (int i = 3; i >= 0; --i) b.append(char((v >> (8 * i)) & 0xFF));
    };
    auto chunk = [&](QByteArray& png, const char* type, const QByteArray& data) {
        const QByteArray body = QByteArray(type) + data;
        quint32 crc = 0xFFFFFFFFu;
        for (char ch : body) {
            crc ^= quint8(ch);
            for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        put32(png, quint32(data.size()));
        png.append(body);
        put32(png, ~crc);
    };
    QByteArray header;
    put32(header, 20000);
    put32(header, 20000);
    header.append("\x08\x02\x00\x00\x00", 5);
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
    chunk(png, "IEND", QByteArray());
    return png;
}

void ExpectCalibrationCleared(TForm1& form)
{
    const TChartState& s = form.State;
    EXPECT_EQ(s.GridPointCount, 0);
    EXPECT_EQ(s.Rows.size(), 1u);
    EXPECT_EQ(s.Rows[0].LeftMark.MarkPatch, nullptr);
    EXPECT_FALSE(s.Rows[0].LeftPicked || s.Rows[0].RightPicked);
    for (int r = 1; r <= 12; ++r) {
        EXPECT_EQ(form.StringGrid1->Cells(1, r), QString());
        EXPECT_EQ(form.StringGrid1->Cells(2, r), QStringLiteral("?"));
        EXPECT_EQ(form.StringGrid1->Cells(3, r), QStringLiteral("?"));
    }
}

TEST_F(ImageLoadingTest, EveryCommonFormatLoadsPixelForPixel)
{
    const QImage picture = TestPicture(40, 30);
    QStringList files = {WriteImage(picture, QStringLiteral("chart.bmp")), WriteImage(picture, QStringLiteral("chart.png")),
                         WriteImage(picture, QStringLiteral("chart.tif")), WriteImage(picture, QStringLiteral("chart.jpg"), 100)};
    for (const QString& f : files) {
        SCOPED_TRACE(f.toStdString());
        const bool lossy = f.endsWith(QStringLiteral(".jpg"));
        LoadImage(f);
        ASSERT_TRUE(S().ImageLoaded);
        EXPECT_EQ(S().SourceImage.size(), QSize(40, 30));
        EXPECT_EQ(form->Image1->size(), QSize(40, 30));
        const Canvas& display = form->Image1->GetCanvas();
        // JPEG blurs colour edges: there only uniform paper is compared.
        const QList<QPoint> points = lossy ? QList<QPoint>{QPoint(35, 5), QPoint(4, 26)}
                                           : QList<QPoint>{QPoint(0, 0), QPoint(20, 15), QPoint(12, 9), QPoint(39, 0)};
        for (QPoint p : points) {
            const TColor want = QRgbToColor(picture.pixel(p));
            const TColor got = display.Pixels(p.x(), p.y());
            if (lossy) {
                EXPECT_NEAR(Red(got), Red(want), 12);
                EXPECT_NEAR(Green(got), Green(want), 12);
                EXPECT_NEAR(Blue(got), Blue(want), 12);
            } else {
                EXPECT_EQ(got, want) << p.x() << "," << p.y();
            }
            EXPECT_EQ(S().BareImage.GetCanvas().Pixels(p.x(), p.y()), got);
        }
    }
    const QString gif = Path(QStringLiteral("tiny.gif"));
    WriteBytes(gif, QByteArray(reinterpret_cast<const char*>(kTinyGif), sizeof kTinyGif));
    LoadImage(gif);
    EXPECT_EQ(S().SourceImage.size(), QSize(3, 2));
    EXPECT_EQ(S().SourceImage.format(), QImage::Format_RGB32);
}

TEST_F(ImageLoadingTest, LoadSetsTheWindowUpForTheNextSteps)
{
    LoadImage(WriteImage(TestPicture(64, 48), QStringLiteral("Station 12.png")));
    EXPECT_EQ(form->Edit1->text(), QStringLiteral("Station 12.png"));
    EXPECT_EQ(S().ImageFileName, Path(QStringLiteral("Station 12.png")));
    EXPECT_EQ(S().RotationAngle, 0);
    for (QAction* a : {form->RotateLeftMI, form->RotateRightMI, form->TraceByHandMI, form->ShowHandTraceMI,
                       form->ReDisplayImageMI, form->NextImageMI})
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    EXPECT_TRUE(form->Panel2->isEnabled());
    EXPECT_FALSE(form->Panel3->isEnabled());
    EXPECT_FALSE(form->StringGrid1->isEnabled());
    EXPECT_FALSE(form->DoneDatesBtn->isEnabled());
    for (int type = 0; type < 4; ++type) EXPECT_TRUE(form->ChartTypeRG->ItemEnabled(type)) << type;
    EXPECT_FALSE(S().ColorsReady);
    EXPECT_FALSE(form->Image1->Stretch);
}

TEST_F(ImageLoadingTest, CancelledDialogChangesNothing)
{
    S().RotationAngle = 90;
    FakeCalibration(*form);
    dialogs->ExpectFile(std::nullopt);
    form->LoadImgBtnClick();
    EXPECT_EQ(S().RotationAngle, 90);
    EXPECT_EQ(S().GridPointCount, 2);
    EXPECT_FALSE(S().ImageLoaded);
}

TEST_F(ImageLoadingTest, LargeImageKeepsFullSizeWithScrollBars)
{
    LoadImage(WriteImage(TestPicture(2500, 900), QStringLiteral("wide.png")));
    EXPECT_EQ(form->Image1->size(), QSize(2500, 900));
    EXPECT_FALSE(form->Image1->Stretch);
    QCoreApplication::processEvents();
    EXPECT_GT(form->ScrollBox1->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(form->ScrollBox1->verticalScrollBar()->maximum(), 0);
}

TEST_F(ImageLoadingTest, SecondLoadClearsCalibrationWithoutAskingAndKeepsSampledColours)
{
    LoadImage(WriteImage(TestPicture(40, 30), QStringLiteral("first.png")));
    S().BackColor = 0x00E0F0F8;
    S().GridColor = 0x00808080;
    S().TraceColor = 0x000000C0;
    S().ColorsReady = true;
    form->PaintSwatch(form->BGColorImage, S().BackColor);
    form->DoneDatesBtn->setEnabled(true);
    FakeCalibration(*form);
    S().RotationAngle = 90;

    LoadImage(WriteImage(TestPicture(50, 20), QStringLiteral("second.png"))); // no "Really clear?"
    ExpectCalibrationCleared(*form);
    EXPECT_EQ(S().RotationAngle, 0);
    EXPECT_EQ(S().BackColor, 0x00E0F0F8u);
    EXPECT_EQ(S().GridColor, 0x00808080u);
    EXPECT_EQ(S().TraceColor, 0x000000C0u);
    EXPECT_FALSE(S().ColorsReady);
    EXPECT_FALSE(form->DoneDatesBtn->isEnabled());
    EXPECT_EQ(form->BGColorImage->GetCanvas().Pixels(7, 7), clWhite);
    EXPECT_EQ(S().SourceImage.size(), QSize(50, 20));
}

TEST_F(ImageLoadingTest, ClearAsksAndNoKeepsTheGrid)
{
    FakeCalibration(*form);
    dialogs->ExpectMessage(QStringLiteral("Really clear?"), mrNo);
    form->ClearGridBtnClick();
    EXPECT_EQ(dialogs->LastType, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(S().GridPointCount, 2);
    EXPECT_EQ(form->StringGrid1->Cells(1, 2), QStringLiteral("1010"));
    EXPECT_EQ(form->StringGrid1->Cells(2, 1), QStringLiteral("done!"));

    dialogs->ExpectMessage(QStringLiteral("Really clear?"), mrYes);
    form->ClearGridBtnClick();
    ExpectCalibrationCleared(*form);
}

TEST_F(ImageLoadingTest, UndecodableFileShowsTheErrorAndKeepsThePreviousRasters)
{
    const QString good = WriteImage(TestPicture(40, 30), QStringLiteral("good.png"));
    QByteArray jpeg;
    {
        QFile f(WriteImage(TestPicture(300, 200), QStringLiteral("whole.jpg")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        jpeg = f.readAll();
    }
    struct Case {
        const char* name;
        QByteArray bytes; // empty name of a folder when isFolder
        bool isFolder;
    } cases[] = {
        {"empty.jpg", QByteArray(), false},
        {"truncated.jpg", jpeg.left(jpeg.size() / 3), false},
        {"notes.jpg", QByteArray("Station notes, not a picture.\n"), false},
        {"folder.jpg", QByteArray(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadImage(good);
        const QImage before = form->Image1->Picture().Image().copy();
        FakeCalibration(*form);
        S().RotationAngle = 270;
        const QString bad = Path(QString::fromLatin1(c.name));
        if (c.isFolder)
            ASSERT_TRUE(QDir().mkdir(bad));
        else
            WriteBytes(bad, c.bytes);

        dialogs->ExpectFile(bad);
        dialogs->ExpectMessage(QString()); // the decoder's own words
        form->LoadImgBtnClick();
        EXPECT_EQ(dialogs->LastType, TMsgDlgType::mtError);
        EXPECT_FALSE(dialogs->Shown.last().isEmpty());
        // Nothing changed: not the rotation, the calibration, nor the names of the chart.
        EXPECT_EQ(S().RotationAngle, 270);
        EXPECT_EQ(S().GridPointCount, 2);
        EXPECT_EQ(form->StringGrid1->Cells(1, 2), QStringLiteral("1010"));
        EXPECT_EQ(form->StringGrid1->Cells(2, 1), QStringLiteral("done!"));
        EXPECT_EQ(S().ImageFileName, good);
        EXPECT_EQ(form->OpenPictureDialog1.FileName, good);
        EXPECT_EQ(form->Image1->Picture().Image(), before);
        EXPECT_EQ(S().SourceImage.size(), QSize(40, 30));
        EXPECT_EQ(S().BareImage.Width(), 40);
        EXPECT_EQ(form->Edit1->text(), QStringLiteral("good.png"));
    }
}

TEST_F(ImageLoadingTest, ImageBeyondTheAllocationBoundIsRefusedBeforeAnythingChanges)
{
    const QByteArray png = HugePng();
    const QString huge = Path(QStringLiteral("huge.png"));
    WriteBytes(huge, png);

    LoadImage(WriteImage(TestPicture(40, 30), QStringLiteral("good.png")));
    FakeCalibration(*form);
    S().RotationAngle = 90;
    dialogs->ExpectFile(huge);
    dialogs->ExpectMessagePrefix(QStringLiteral("The image huge.png is 20000 x 20000 pixels (1526 MB decoded)"));
    form->LoadImgBtnClick();
    EXPECT_TRUE(dialogs->Shown.last().contains(QString::number(kImageAllocationLimitMB) + QStringLiteral(" MB")));
    EXPECT_EQ(S().RotationAngle, 90);
    EXPECT_EQ(S().GridPointCount, 2);
    EXPECT_EQ(S().ImageFileName, Path(QStringLiteral("good.png")));
    EXPECT_EQ(form->OpenPictureDialog1.FileName, Path(QStringLiteral("good.png")));
    EXPECT_EQ(S().SourceImage.size(), QSize(40, 30));
}

// A calibrated chart, then a file that cannot be read or is refused, then "Done": the basic-data
// file is the calibrated chart's, under its own name, and no other file is touched.
TEST_F(ImageLoadingTest, FailedOrRefusedLoadLeavesTheBasicDataFileWithTheChartOnScreen)
{
    SyntheticChartOptions o = SyntheticChartOptions::ForType(SyntheticChartType::Barogram).ScaledTo(800, 360);
    const SyntheticChart chart = RenderSyntheticChart(o);
    const QString good = Path(QStringLiteral("week10.png"));
    ASSERT_TRUE(SavePng(chart, good));
    const QString goodData = Path(QStringLiteral("week10.pngWXD"));

    struct Case {
        const char* Name;
        QByteArray Bytes;
        const char* DataName; // the basic-data file the refused image would have named
        QString Message;      // the start of the error
    } cases[] = {
        {"notes.jpg", QByteArray("Station notes, not a picture.\n"), "notes.WXD",
         QStringLiteral("Cannot read the image notes.jpg")},
        {"huge.png", HugePng(), "huge.pngWXD", QStringLiteral("The image huge.png is 20000 x 20000 pixels")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QFile::remove(goodData);
        LoadImage(good);
        WindowCalibration cal;
        cal.Left = chart.LeftTime;
        cal.Right = chart.RightTime;
        cal.Start = chart.LeftTime + 1.0 / 24;
        cal.End = chart.RightTime - 1.0 / 24;
        for (int line : {0, 3, 5, 7, 10}) cal.Rows.push_back(chart.ValueLines[size_t(line)]);
        CalibrateInWindow(*form, cal);
        ASSERT_TRUE(S().GridComplete);

        // The refused image's own chart already has its basic-data file, kept for years.
        const QString bad = Path(QString::fromLatin1(c.Name));
        WriteBytes(bad, c.Bytes);
        const QString otherData = Path(QString::fromLatin1(c.DataName));
        const QByteArray otherText("another chart's calibration\n");
        WriteBytes(otherData, otherText);
        const QImage shown = form->Image1->Picture().Image().copy();

        dialogs->ExpectFile(bad).ExpectMessagePrefix(c.Message);
        form->LoadImgBtn->click();
        ASSERT_TRUE(dialogs->Done());
        EXPECT_EQ(form->Edit1->text(), QStringLiteral("week10.png"));
        EXPECT_EQ(S().ImageFileName, good);
        EXPECT_EQ(form->Image1->Picture().Image(), shown);
        EXPECT_EQ(S().GridPointCount, 5);

        dialogs->ExpectMessage(kVerifyCirclesMessage);
        form->DoneGridBtn->click();
        ASSERT_TRUE(dialogs->Done());
        QFile written(goodData);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(written.readLine()).trimmed(), good);
        QFile other(otherData);
        ASSERT_TRUE(other.open(QIODevice::ReadOnly));
        EXPECT_EQ(other.readAll(), otherText);
        QStringList files = QDir(Folder()).entryList(QDir::Files);
        files.sort();
        QStringList expected = {QStringLiteral("DummyFile.txt"), QFileInfo(good).fileName(),
                                QFileInfo(goodData).fileName(), QString::fromLatin1(c.Name),
                                QString::fromLatin1(c.DataName)};
        for (const Case& earlier : cases) {
            if (&earlier == &c) break;
            expected << QString::fromLatin1(earlier.Name) << QString::fromLatin1(earlier.DataName);
        }
        expected.sort();
        EXPECT_EQ(files, expected);
    }
}

// A pick armed on one image has no place on the next: the load ends it and its prompt, and a
// Ctrl-click on the new image then marks nothing and logs nothing.
TEST_F(ImageLoadingTest, LoadEndsAnArmedPick)
{
    const QString first = WriteImage(TestPicture(120, 80), QStringLiteral("first.png"));
    const QString second = WriteImage(TestPicture(100, 70), QStringLiteral("second.png"));
    enum class Pick { Left, Right, LineColour };
    for (Pick pick : {Pick::Left, Pick::Right, Pick::LineColour}) {
        SCOPED_TRACE(int(pick));
        LoadImage(first);
        form->Panel3->setEnabled(true);
        form->StringGrid1->setEnabled(true);
        TypeIntoCell(*form->StringGrid1, 1, 1, QStringLiteral("1000"));
        const TColor trace = S().TraceColor;
        if (pick == Pick::LineColour) {
            form->BGColorImageClick(form->LineColorImage);
            form->LineColorImage->hide(); // caught mid-blink
        } else {
            form->StringGrid1->SetCurrent(pick == Pick::Left ? 2 : 3, 1);
            form->StringGrid1Click();
            ASSERT_TRUE(S().GridCellSelected);
        }
        ASSERT_TRUE(form->ActionMsgPanel->isVisible());

        LoadImage(second);
        EXPECT_FALSE(S().PickLeft);
        EXPECT_FALSE(S().PickRight);
        EXPECT_FALSE(S().GridCellSelected);
        EXPECT_EQ(S().ColorPickTarget, -1);
        EXPECT_FALSE(form->ActionMsgPanel->isVisible());
        EXPECT_FALSE(form->CancelPtBtn->isVisible());
        EXPECT_EQ(form->Image1->cursor().shape(), Qt::ArrowCursor);
        EXPECT_TRUE(form->LineColorImage->isVisible());
        for (int col : {2, 3}) EXPECT_EQ(form->StringGrid1->Cells(col, 1), QStringLiteral("?"));

        const QImage before = form->Image1->Picture().Image().copy();
        ClickImage(*form, 40, 30, true);
        EXPECT_EQ(form->Image1->Picture().Image(), before);
        EXPECT_EQ(S().TraceColor, trace);
        QFile log(QStringLiteral("DummyFile.txt"));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_EQ(log.readAll(), QByteArray());
    }
}

// A refused load leaves an armed pick armed: the chart it belongs to is still on screen.
TEST_F(ImageLoadingTest, RefusedLoadKeepsTheArmedPick)
{
    LoadImage(WriteImage(TestPicture(120, 80), QStringLiteral("first.png")));
    form->Panel3->setEnabled(true);
    form->StringGrid1->setEnabled(true);
    TypeIntoCell(*form->StringGrid1, 1, 1, QStringLiteral("1000"));
    form->StringGrid1->SetCurrent(2, 1);
    form->StringGrid1Click();
    const QString bad = Path(QStringLiteral("notes.jpg"));
    WriteBytes(bad, QByteArray("not a picture"));
    dialogs->ExpectFile(bad).ExpectMessagePrefix(QStringLiteral("Cannot read the image notes.jpg"));
    form->LoadImgBtnClick();
    EXPECT_TRUE(S().PickLeft);
    EXPECT_TRUE(S().GridCellSelected);
    EXPECT_TRUE(form->ActionMsgPanel->isVisible());
    ClickImage(*form, 40, 30, true);
    EXPECT_EQ(S().Rows[0].Left.X, 40);
    EXPECT_EQ(form->StringGrid1->Cells(2, 1), QStringLiteral("done!"));
}

// A failed load after a turn: the source, the turned bare copy and the display with what was
// drawn on it are as they were, pixel for pixel, though the load let go of the rebuildable two
// while it decoded. Twice in a row, small and large (fast-memory) rasters.
TEST_F(ImageLoadingTest, FailedLoadAfterATurnLeavesSourceTurnAndDisplayAsTheyWere)
{
    QByteArray jpeg;
    {
        QFile f(WriteImage(TestPicture(300, 200), QStringLiteral("whole.jpg")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        jpeg = f.readAll();
    }
    const QString truncated = Path(QStringLiteral("truncated.jpg"));
    WriteBytes(truncated, jpeg.left(jpeg.size() / 3));
    const QString notes = Path(QStringLiteral("notes.jpg"));
    WriteBytes(notes, QByteArray("Station notes, not a picture.\n"));

    for (QSize size : {QSize(120, 90), QSize(2300, 1900)}) {
        SCOPED_TRACE(size.width());
        LoadImage(WriteImage(TestPicture(size.width(), size.height()), QStringLiteral("good.jpg")));
        ASSERT_EQ(S().SourceImage.size(), size);
        form->RotateRightMIClick();
        // Drawn over the turned copy: a marker, a rubber band and a block the bare copy lacks.
        DrawCrossMarker(form->Image1->GetCanvas(), form->OverlayReadings(), 40, 30, S().PickLeft);
        DrawRubberBand(form->Image1->GetCanvas(), TPoint{5, 5}, TPoint{5, 5}, 80, 60);
        form->Image1->GetCanvas().Brush.Color = clBlue;
        form->Image1->GetCanvas().Rectangle(10, 50, 30, 70);
        const QImage source = S().SourceImage.copy();
        const QImage bare = S().BareImage.Image().copy();
        const QImage display = form->Image1->Picture().Image().copy();
        ASSERT_NE(bare, display);
        ASSERT_NE(bare.size(), source.size());

        for (const QString& bad : {truncated, notes, truncated}) {
            SCOPED_TRACE(bad.toStdString());
            dialogs->ExpectFile(bad).ExpectMessagePrefix(QStringLiteral("Cannot read the image"));
            form->LoadImgBtnClick();
            ASSERT_TRUE(dialogs->Done());
            EXPECT_EQ(S().RotationAngle, 90);
            EXPECT_EQ(S().SourceImage, source);
            EXPECT_EQ(S().BareImage.Image(), bare);
            EXPECT_EQ(form->Image1->Picture().Image(), display);
            EXPECT_EQ(form->Image1->size(), display.size());
        }
        // The chart goes on as before: a redisplay starts from the turned copy.
        form->Redisplay();
        EXPECT_EQ(form->Image1->GetCanvas().Pixels(10, 60), QRgbToColor(bare.pixel(10, 60)));
    }
}

} // namespace
