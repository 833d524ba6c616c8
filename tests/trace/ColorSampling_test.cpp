/*
 * Checks how colours and ink positions are read from a small window of a scan around a clicked
 * point. The rasters are painted pixel by pixel, so each expected colour or centre can be worked
 * out by hand. The mean colour, ink colour and ink centre tests share the rule that pixels outside
 * the raster count as black. Ties are settled by scan order, which the expected values depend on.
 * The centre search also writes its distances to a CSV file, so its tests run in a temporary
 * folder. The last tests cover telling ink from a printed grid.
 */
#include "trace/ColorSampling.h"

#include "TempDir.h"
#include "platform/TextFormat.h"
#include "trace/ColorDistance.h"

#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <charconv>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

const TColor kPaper = RGBToColor(245, 240, 225);
const TColor kInk = RGBToColor(30, 40, 160);

// Fills a QImage and hands it over with Assign. The colour goes through ColorToQRgb because Qt
// keeps red and blue in the opposite order to TColor.
TBitmap Uniform(int w, int h, TColor c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(ColorToQRgb(c));
    TBitmap bmp;
    bmp.Assign(img);
    return bmp;
}

// A file that cannot be opened yields a marker instead of empty text, so a failed comparison shows
// the reason.
QString ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<missing>");
    return QString::fromUtf8(f.readAll());
}

// ---- SampleMeanColor --------------------------------------------------------------------

TEST(SampleMeanColorTest, AveragesTheElevenByElevenWindowCountingOutsideAsBlack)
{
    const TColor c = RGBToColor(200, 100, 50);
    const TBitmap bmp = Uniform(40, 30, c);
    // The window reaches five pixels each way. At x = 2 it spans columns -3..7, of which 0..7 are
    // inside, giving 8 x 11 = 88 pixels. The divisor stays 121, which is why the mean darkens
    // towards an edge.
    struct Case {
        const char* what;
        int x, y;
        TColor mean;
    } cases[] = {
        {"inside", 20, 15, c},
        {"three columns past the left edge: 88 of 121 inside", 2, 15,
         RGBToColor(88 * 200 / 121, 88 * 100 / 121, 88 * 50 / 121)}, // 145, 72, 36: truncated
        {"three rows past the bottom", 20, 27, RGBToColor(145, 72, 36)},
        {"corner: 6 x 6 inside", 0, 0, RGBToColor(36 * 200 / 121, 36 * 100 / 121, 36 * 50 / 121)},
        {"entirely outside", -20, -20, clBlack},
    };
    for (const auto& k : cases) EXPECT_EQ(SampleMeanColor(bmp.GetCanvas(), k.x, k.y), k.mean) << k.what;
    // Ties the literals of the bottom-edge case to the arithmetic. Green shows the truncation:
    // 8800 / 121 is 72.7, and rounding would give 73.
    EXPECT_EQ(RGBToColor(145, 72, 36), RGBToColor(88 * 200 / 121, 88 * 100 / 121, 88 * 50 / 121));
}

TEST(SampleMeanColorTest, WeighsEveryPixelOfTheWindowOnce)
{
    // Window columns 15..25: 15..19 black, the rest white, so 6 x 11 white pixels.
    TBitmap bmp = Uniform(40, 30, clWhite);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 20; ++x) bmp.GetCanvas().SetPixel(x, y, clBlack);
    // The black and white halves meet off centre, so a miscounted column shows. With one white
    // column missed, the result would be 55 * 255 / 121 = 115.
    const int v = 66 * 255 / 121; // 139
    EXPECT_EQ(SampleMeanColor(bmp.GetCanvas(), 20, 15), RGBToColor(v, v, v));
}

// ---- SampleInkColor ---------------------------------------------------------------------

TEST(SampleInkColorTest, TakesThePixelLeastLikeThePaper)
{
    const TColor grey = RGBToColor(128, 128, 128);
    // Green lies 50 above the grey here and 50 below it in the next colour, while red and blue are
    // the same in both. The assertion below demands an exact tie, since the slightest difference
    // would decide the winner before scan order could.
    const TColor lighter = RGBToColor(100, 178, 100); // same distance from grey as darker
    const TColor darker = RGBToColor(100, 78, 100);
    ASSERT_EQ(ColorDistance(grey, lighter), ColorDistance(grey, darker));

    struct Pixel {
        int dx, dy;
        TColor c;
    };
    // The window reaches ten pixels each way, so offsets of 10 count and 11 do not. Columns are
    // scanned left to right and each from the top down, and a later pixel must be strictly farther
    // from the paper to win. In the column-by-column case, a scan by rows would meet row -6 first
    // and return the other colour.
    struct Case {
        const char* what;
        std::vector<Pixel> pixels;
        TColor expected;
    } cases[] = {
        {"uniform window", {}, grey},
        {"the strongest ink wins wherever it lies", {{-9, -9, RGBToColor(200, 190, 180)}, {6, 7, kInk}}, kInk},
        {"equal distances: the smaller column first", {{5, -10, lighter}, {-3, 10, darker}}, darker},
        {"equal distances in one column: the upper first", {{4, 8, lighter}, {4, -8, darker}}, darker},
        {"column by column, not row by row", {{-2, 5, lighter}, {4, -6, darker}}, lighter},
        {"outside the window does not count", {{11, 0, kInk}, {0, -11, kInk}}, grey},
    };
    for (const Case& c : cases) {
        TBitmap bmp = Uniform(60, 60, grey);
        for (const Pixel& p : c.pixels) bmp.GetCanvas().SetPixel(30 + p.dx, 30 + p.dy, p.c);
        EXPECT_EQ(SampleInkColor(bmp.GetCanvas(), grey, 30, 30), c.expected) << c.what;
    }
}

TEST(SampleInkColorTest, NearAnEdgeOnWhitePaperReturnsBlack)
{
    const TBitmap bmp = Uniform(60, 60, clWhite);
    const TBitmap inked = [] {
        TBitmap b = Uniform(60, 60, clWhite);
        b.GetCanvas().SetPixel(5, 30, kInk);
        return b;
    }();
    // Around x = 4 the window spans columns -6..14, so six of them are outside and count as black.
    // Nothing is farther from white, so even real ink inside the window loses.
    EXPECT_EQ(SampleInkColor(bmp.GetCanvas(), clWhite, 4, 30), clBlack);
    EXPECT_EQ(SampleInkColor(inked.GetCanvas(), clWhite, 4, 30), clBlack) << "black is further from white";
    EXPECT_EQ(SampleInkColor(bmp.GetCanvas(), clWhite, 30, 55), clBlack);
    EXPECT_EQ(SampleInkColor(inked.GetCanvas(), clWhite, 30, 30), clWhite) << "ink out of the window";
}

// ---- FindInkCenter ----------------------------------------------------------------------

struct CenterCase {
    const char* name;
    int width, height;
    int x, y;
    // Receives the canvas and the start point, so a line can be placed relative to the click. An
    // empty function leaves plain paper, and the test checks for it because calling one would
    // throw.
    std::function<void(Canvas&, int x, int y)> ink;
    TPoint expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const CenterCase& c, std::ostream* os) { *os << c.name; }

// The search writes pixels.csv even when no path is given, so these cases need the temporary
// folder although they never read the file.
class FindInkCenterTest : public TempDirTest, public ::testing::WithParamInterface<CenterCase> {};

// The window is 16 x 16, from x - 8 to x + 7 and likewise in y. Each row keeps the column least
// like the paper, each column keeps such a row, and the first wins a tie. The centre is the mean
// of the kept columns and the mean of the kept rows. On plain paper everything ties, so a start at
// 40 gives 40 - 8 = 32.
TEST_P(FindInkCenterTest, SnapsToTheInk)
{
    const CenterCase& c = GetParam();
    TBitmap bmp = Uniform(c.width, c.height, kPaper);
    if (c.ink) c.ink(bmp.GetCanvas(), c.x, c.y);
    EXPECT_EQ(FindInkCenter(bmp.GetCanvas(), kPaper, c.x, c.y), c.expected);
}

void VerticalLine(Canvas& cv, int column, int top, int bottom)
{
    // Both ends are included, here and in HorizontalLine.
    for (int y = top; y <= bottom; ++y) cv.SetPixel(column, y, kInk);
}

void HorizontalLine(Canvas& cv, int row, int left, int right)
{
    for (int x = left; x <= right; ++x) cv.SetPixel(x, row, kInk);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, FindInkCenterTest,
    ::testing::Values(
        CenterCase{"NoInk", 80, 80, 40, 40, {}, TPoint{32, 32}},
        // Every row keeps the line's column, every column its first row.
        CenterCase{"VerticalLineAtXPlus3", 80, 80, 40, 40,
                   [](Canvas& cv, int x, int y) { VerticalLine(cv, x + 3, y - 20, y + 20); }, TPoint{43, 32}},
        CenterCase{"HorizontalLineAtYPlus2", 80, 80, 40, 40,
                   [](Canvas& cv, int x, int y) { HorizontalLine(cv, y + 2, x - 20, x + 20); }, TPoint{32, 42}},
        // Columns: 15 keep y+2, the vertical one keeps y-8: mean y+1.375. Rows: 15 keep x+3,
        // the horizontal one x-8: mean x+2.3125.
        CenterCase{"Cross", 80, 80, 40, 40,
                   [](Canvas& cv, int x, int y) {
                       // Both lines run 20 pixels each way, well past the window, so their ends
                       // have no influence on the means.
                       VerticalLine(cv, x + 3, y - 20, y + 20);
                       HorizontalLine(cv, y + 2, x - 20, x + 20);
                   },
                   TPoint{42, 41}},
        // The darkest of three columns, not the first inked one.
        CenterCase{"ShadedLine", 80, 80, 40, 40,
                   [](Canvas& cv, int x, int y) {
                       for (int yy = y - 20; yy <= y + 20; ++yy) {
                           cv.SetPixel(x - 2, yy, RGBToColor(150, 150, 200));
                           cv.SetPixel(x - 1, yy, kInk);
                           cv.SetPixel(x, yy, RGBToColor(150, 150, 200));
                       }
                   },
                   TPoint{39, 32}},
        // Rows 28..43 of a 40-row image: rows 40..43 are outside, black, the most unlike paper.
        CenterCase{"PastTheBottomEdge", 60, 40, 30, 36, {}, TPoint{22, 40}},
        // Columns keep rows 502 (eight) and 503 (eight): 502.5 -> 502; rows keep column 92
        // (fifteen) and 100 (one): 92.5 -> 92.
        CenterCase{"HalvesToEvenDown", 120, 530, 100, 510,
                   [](Canvas& cv, int, int) {
                       HorizontalLine(cv, 502, 92, 99);
                       HorizontalLine(cv, 503, 100, 107);
                   },
                   TPoint{92, 502}},
        // 503.5 -> 504 and 93.5 -> 94.
        CenterCase{"HalvesToEvenUp", 120, 530, 101, 511,
                   [](Canvas& cv, int, int) {
                       // This case and the one before it belong together. Rounding halves up would
                       // turn 502.5 into 503 and fail there, while rounding them down would turn
                       // 503.5 into 503 and fail here.
                       HorizontalLine(cv, 503, 93, 100);
                       HorizontalLine(cv, 504, 101, 108);
                   },
                   TPoint{94, 504}}),
    [](const ::testing::TestParamInfo<CenterCase>& info) { return info.param.name; });

class FindInkCenterFileTest : public TempDirTest {};

TEST_F(FindInkCenterFileTest, WritesTheWindowColumnByColumnThenTheCentre)
{
    // A window with a distinct distance at every pixel, partly left of the raster.
    QImage img(40, 40, QImage::Format_RGB32);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) img.setPixel(x, y, qRgb((x * 37) % 256, (y * 11) % 256, (x + 3 * y) % 256));
    TBitmap bmp;
    bmp.Assign(img);
    const TColor back = RGBToColor(250, 250, 240);
    const int x = 5, y = 20;

    {
        // Leaves an older file in place, so the test fails if the search appends to it instead of
        // replacing it. The inner scope closes the file before the search opens the same path.
        QFile old(Path("pixels.csv"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(5000, 'x'));
    }

    const TPoint centre = FindInkCenter(bmp.GetCanvas(), back, x, y);

    const QStringList lines = ReadAll(Path("pixels.csv")).split('\n');
    ASSERT_EQ(lines.size(), 19) << "16 columns, two centre lines, and the empty rest after the last line end";
    EXPECT_EQ(lines[18], QString());
    for (int col = 0; col < 16; ++col) {
        const QStringList fields = lines[col].split(',');
        ASSERT_EQ(fields.size(), 17) << "line " << col << ": 16 values each followed by a comma";
        EXPECT_EQ(fields[16], QString());
        for (int row = 0; row < 16; ++row) {
            // The outer index is the column: a line of the file is one window column from top to
            // bottom, not an image row.
            const float d = ColorDistance(back, bmp.GetCanvas().Pixels(x - 8 + col, y - 8 + row));
            const std::string text = fields[row].toStdString();
            EXPECT_EQ(text, FormatSingleSci(d)) << col << "," << row;
            float back_ = -1.0f;
            // from_chars accepts neither leading blanks nor a plus sign, and the end check rules
            // out trailing characters. The text must therefore be a bare number that restores the
            // very same float.
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), back_);
            EXPECT_TRUE(ec == std::errc() && end == text.data() + text.size()) << text;
            EXPECT_EQ(back_, d) << "reads back exactly: " << text;
        }
    }
    // Columns -3..-1 are outside: black, far from this paper.
    EXPECT_EQ(lines[0].split(',')[0].toStdString(), FormatSingleSci(ColorDistance(back, clBlack)));
    // Both closing lines carry the same label, so only their order tells X from Y.
    EXPECT_EQ(lines[16], QStringLiteral("XCenter, YCenter= ,%1").arg(centre.X));
    EXPECT_EQ(lines[17], QStringLiteral("XCenter, YCenter= ,%1").arg(centre.Y));
}

TEST_F(FindInkCenterFileTest, SetsTheBlackPenAndRepaintsTheSwatchesOnce)
{
    TBitmap bmp = Uniform(50, 50, kPaper);
    Canvas& canvas = bmp.GetCanvas();
    // Starts from a pen that differs in colour and width, so the checks below show that the search
    // itself sets both.
    canvas.Pen.Color = clRed;
    canvas.Pen.Width = 3;
    int repaints = 0;

    const TPoint centre =
        FindInkCenter(canvas, kPaper, 25, 25, Path("elsewhere.csv"), [&] { ++repaints; });

    EXPECT_EQ(centre, (TPoint{17, 17}));
    EXPECT_EQ(canvas.Pen.Color, clBlack);
    EXPECT_EQ(canvas.Pen.Width, 1);
    EXPECT_EQ(repaints, 1);
    EXPECT_TRUE(QFile::exists(Path("elsewhere.csv")));
    EXPECT_FALSE(QFile::exists(Path("pixels.csv")));
}

TEST_F(FindInkCenterFileTest, AnUnwritableFileDoesNotStopTheSnap)
{
    TBitmap bmp = Uniform(50, 50, kPaper);
    VerticalLine(bmp.GetCanvas(), 28, 0, 49);
    // QFile does not create missing folders, so opening this path fails. The centre must still
    // come back: column 28 from the line, row 25 - 8 = 17 from the tie.
    const TPoint centre = FindInkCenter(bmp.GetCanvas(), kPaper, 25, 25, Path("no-such-folder/pixels.csv"));
    EXPECT_EQ(centre, (TPoint{28, 17}));
}

} // namespace

// ---- SampleInkColor with the grid colour known ---------------------------------------------

TEST(SampleInkColorGridTest, FaintInkCrossingPrintedLinesGivesTheInkNotTheGrid)
{
    const TColor paper = RGBToColor(248, 246, 236), green = RGBToColor(90, 170, 110);
    const TColor faint = RGBToColor(215, 205, 242); // under a third as far from the paper as the grid
    // Guards the premise: the grid is far less like the paper than the ink is, so taking the least
    // paper-like pixel alone would return the grid.
    ASSERT_LT(ColorDistance(faint, paper), 0.4f * ColorDistance(green, paper));
    // Halfway between paper and grid, the blur is still less like the paper than the faint ink.
    // Leaving out only exact grid pixels would therefore return the blur.
    const TColor edge = RGBToColor((248 + 90) / 2, (246 + 170) / 2, (236 + 110) / 2); // a printed line's blur
    struct Case {
        const char* what;
        TColor grid;  // as sampled
        TColor ink;   // drawn
        TColor expected;
    } cases[] = {
        {"faint ink on a strong grid: the ink", green, faint, faint},
        {"ink of the grid's colour: the pixel least like the paper", green, green, green},
        {"no grid sampled (paper's colour): the pixel least like the paper", paper, faint, green},
    };
    for (const Case& c : cases) {
        QImage img(60, 60, QImage::Format_RGB32);
        img.fill(ColorToQRgb(paper));
        for (int i = 0; i < 60; ++i) {
            for (int y : {24, 25}) img.setPixel(i, y, ColorToQRgb(green)); // a value line
            img.setPixel(i, 23, ColorToQRgb(edge));
            img.setPixel(33, i, ColorToQRgb(green)); // a time line
        }
        // Drawn last, so the ink covers the printed lines where they cross. It rises one row every
        // three columns, meeting the time line at row 26 and the value line from column 35 on.
        for (int x = 20; x < 45; ++x) img.setPixel(x, 30 - (x - 20) / 3, ColorToQRgb(c.ink)); // the pen crossing both
        TBitmap bmp;
        bmp.Assign(img);
        EXPECT_EQ(SampleInkColor(bmp.GetCanvas(), paper, c.grid, 30, 28), c.expected) << c.what;
    }
}

TEST(InkSeparableTest, TooCloseWhenNearerThanAFifthOfTheirContrast)
{
    const TColor paper = RGBToColor(255, 255, 255);
    EXPECT_TRUE(InkSeparableFromGrid(RGBToColor(25, 35, 190), paper, RGBToColor(205, 120, 70)));
    // Ink close to the paper still passes, because what counts is its distance from the grid.
    EXPECT_TRUE(InkSeparableFromGrid(RGBToColor(215, 205, 242), paper, RGBToColor(90, 170, 110)));
    EXPECT_FALSE(InkSeparableFromGrid(clBlack, paper, clBlack)) << "bilevel";
    // The channels differ from the grid by only 6, 4 and 1, while both colours are more than 200
    // per channel away from the paper.
    EXPECT_FALSE(InkSeparableFromGrid(RGBToColor(46, 44, 41), paper, RGBToColor(40, 40, 40))) << "grid-coloured ink";
}
