/*
 * Keeps a chart's calibration and hand trace in a text file beside its image, and reads such text
 * back. The order of the lines is the format: image path, rotation, type, two colour choices, four
 * dates, three colours, the counted rows, then the counted trace. Writer and parser must therefore
 * change together. Saving builds the whole text in memory and replaces the file in one go. Loading
 * parses into a separate content struct, which a second step copies into the chart state, so bad
 * text never reaches that state.
 */
#include "calibration/BasicDataFile.h"

#include "platform/DateTime.h"
#include "platform/FileWrite.h"
#include "platform/TextFormat.h"

#include <QFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// The order is day, month, year, hour, minute, as Parser::Date reads it; seconds are dropped. The
// parser splits at blanks, so each width has to be larger than the digits it holds, such as 3 for
// a day and 5 for a year.
void DateLine(std::string& out, TDateTime t, const char* lineEnd)
{
    const TDateTimeParts p = DecodeDateTime(t);
    out += FormatInt(p.Day, 3) + FormatInt(p.Month, 3) + FormatInt(p.Year, 5) + FormatInt(p.Hour, 5) +
           FormatInt(p.Minute, 5) + lineEnd;
}

void ColorLine(std::string& out, TColor c, const char* lineEnd)
{
    out += FormatInt(Red(c), 4) + FormatInt(Green(c), 4) + FormatInt(Blue(c), 4) + lineEnd;
}

} // namespace

// C:\scans\A1.jpg becomes C:\scans\A1.WXD: the three letters go, the dot stays and the new ending
// is added. With no separator in the path both searches give -1, so the name starts at 0.
QString BasicDataFileName(const QString& imagePath)
{
    // Both separators count: a path typed or stored on Windows may reach us with backslashes.
    const qsizetype nameStart = std::max(imagePath.lastIndexOf(QLatin1Char('/')), imagePath.lastIndexOf(QLatin1Char('\\'))) + 1;
    QString name = imagePath.mid(nameStart);
    // Only the name is searched, so a folder called jpg keeps its name. The first match in the
    // name counts, in upper or lower case.
    const qsizetype jpg = name.indexOf(QLatin1String("JPG"), 0, Qt::CaseInsensitive);
    if (jpg >= 0) name.remove(jpg, 3);
    return imagePath.left(nameStart) + name + QLatin1String("WXD");
}

// `s.Rows` must hold at least GridPointCount entries, as they are indexed without a check. Row
// values are written with two decimals, so finer digits do not survive a save and a load.
std::string BasicDataText(const TChartState& s, const BasicDataSetup& setup, const char* lineEnd)
{
    std::string out;
    out += setup.ImagePath.toStdString() + lineEnd;
    out += FormatInt(s.RotationAngle, 5) + lineEnd;
    out += FormatInt(setup.ChartType, 0) + lineEnd;
    out += FormatInt(setup.LineColor, 0) + lineEnd;
    out += FormatInt(setup.MarksColor, 0) + lineEnd;
    for (TDateTime t : {s.LeftTime, s.RightTime, s.StartTime, s.EndTime}) DateLine(out, t, lineEnd);
    for (TColor c : {s.BackColor, s.GridColor, s.TraceColor}) ColorLine(out, c, lineEnd);
    // The count comes before the rows because it is all that tells the reader where they end and
    // the trace begins.
    out += FormatInt(s.GridPointCount, 0) + lineEnd;
    for (int k = 0; k < s.GridPointCount; ++k)
        out += FormatFixed(s.Rows[k].Value, 10, 2) + FormatInt(s.Rows[k].Left.X, 6) + FormatInt(s.Rows[k].Left.Y, 6) +
               FormatInt(s.Rows[k].Right.X, 6) + FormatInt(s.Rows[k].Right.Y, 6) + lineEnd;
    return out;
}

// Replaces the whole file, so a trace saved earlier is lost unless it is passed in again as
// `traceBlock`. That block is added as it stands and should have the form HandTraceBlockText
// gives.
bool SaveSetupFile(const TChartState& s, const BasicDataSetup& setup, QString& error, std::string_view traceBlock)
{
    const QString fileName = BasicDataFileName(setup.ImagePath);
    std::string text = BasicDataText(s, setup);
    text += traceBlock;
    QString why;
    if (!WriteFileAtomically(fileName, text, why)) {
        error = QStringLiteral("Could not write the basic-data file %1:\n%2").arg(fileName, why);
        return false;
    }
    return true;
}

// Gives the count on one line and all vertices on the next: (10,20) and (30,40) become a line with
// 2 and a line with 10 20 30 40, each number 7 wide. No vertices give a 0 and an empty line.
std::string HandTraceBlockText(const TChartState& s, const char* lineEnd)
{
    // The smaller of the two keeps the loop inside the vector when the count and the stored points
    // differ.
    const int count = std::min<int>(s.HandCount, int(s.HandPoints.size()));
    std::string out = FormatInt(count, 0) + lineEnd;
    // Two numbers of width 7 make 14 characters a vertex, and 2 more leave room for the line end.
    out.reserve(out.size() + size_t(count) * 14 + 2);
    for (int i = 0; i < count; ++i)
        out += FormatInt(s.HandPoints[size_t(i)].X, 7) + FormatInt(s.HandPoints[size_t(i)].Y, 7);
    return out + lineEnd;
}

// The block goes after all the text already there, and Parser::Trace takes the first block it
// meets after the rows. The file must therefore hold no trace yet if the new one is to be read
// back.
bool AppendHandTrace(const QString& imagePath, const TChartState& s, QString& error)
{
    const QString fileName = BasicDataFileName(imagePath);
    // Tested apart from the read so that the user is told how to get the file back, not just that
    // reading failed.
    if (!QFile::exists(fileName)) {
        error = QStringLiteral("Could not append the hand trace to the basic-data file %1:\nThe file does not exist. "
                               "Solve the calibration again to write it.")
                    .arg(fileName);
        return false;
    }
    // Written whole like every other save: a full disk must not cut the set-up lines short.
    std::string text;
    QString why;
    // When the read fails the write is not tried, and `why` holds the reason of whichever step
    // failed.
    if (!ReadFileBounded(fileName, kMaxBasicDataBytes, text, why) ||
        !WriteFileAtomically(fileName, text + HandTraceBlockText(s), why)) {
        error = QStringLiteral("Could not append the hand trace to the basic-data file %1:\n%2").arg(fileName, why);
        return false;
    }
    return true;
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// What a line may hold: set-up and row lines are a few numbers; the image path is a path.
constexpr size_t kMaxSetupLine = 256;
constexpr size_t kMaxPathLine = 4096;
constexpr size_t kMaxCountLine = 64;
constexpr size_t kMaxNumberChars = 24;

// Hands out views into the text, which must outlive the reader and every line taken from it. The
// number counts the lines handed out so far, so it is that of the current line.
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}
    /// The next line without its line end; false at the end of the text.
    bool Next(std::string_view& line)
    {
        if (pos_ >= text_.size()) return false;
        size_t end = text_.find('\n', pos_);
        // Worked out before `end` is replaced, so a last line without a line end moves the
        // position exactly to the end. A line end that closes the text does not give an extra
        // empty line.
        const size_t next = end == std::string_view::npos ? text_.size() : end + 1;
        if (end == std::string_view::npos) end = text_.size();
        line = text_.substr(pos_, end - pos_);
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1); // CR LF, also doubled
        pos_ = next;
        ++number_;
        return true;
    }
    int Number() const { return number_; }
    /// Whether only blank lines are left.
    bool RestBlank() const
    {
        // Looks ahead without moving, so the next line can still be read afterwards.
        for (size_t i = pos_; i < text_.size(); ++i)
            if (!IsBlank(text_[i]) && text_[i] != '\r' && text_[i] != '\n') return false;
        return true;
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
    int number_ = 0;
};

// A run of blanks counts as one separator and blanks at the start are dropped, so padded columns
// read the same as single spaces. The tokens are views into the line.
std::vector<std::string_view> Tokens(std::string_view line)
{
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        const size_t start = i;
        while (i < line.size() && !IsBlank(line[i])) ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

bool ParseInt(std::string_view t, long long lo, long long hi, int& out)
{
    // from_chars takes a minus sign but not a plus, so a plus is removed first.
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    long long v = 0;
    const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The end pointer must reach the end of the token, which refuses 12x or 3.5. The value is read
    // as a long long and checked against the range before the cast, so a number too large for an
    // int is refused and does not wrap. `out` is not touched on failure.
    if (t.empty() || ec != std::errc() || ptr != t.data() + t.size() || v < lo || v > hi) return false;
    out = int(v);
    return true;
}

// A line quoted in a message: short, printable.
QString Quoted(std::string_view line)
{
    // Bytes outside printable ASCII become question marks, so a letter that takes two bytes in
    // UTF-8 shows as two of them.
    std::string shown;
    for (size_t i = 0; i < line.size() && i < 40; ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        shown += c >= 32 && c < 127 ? char(c) : '?';
    }
    if (line.size() > 40) shown += "...";
    return QStringLiteral("\"%1\"").arg(QString::fromLatin1(shown.data(), qsizetype(shown.size())));
}

// Each method takes the lines of one item from the shared reader and returns false with `Error`
// set when they do not fit. The methods must be called in the order of the file, and after a
// failure the parser is of no further use except for its message.
class Parser {
public:
    explicit Parser(std::string_view text) : in_(text) {}

    QString Error;

    /// The next line, or an error naming `what` at the end of the text or when the line is
    /// longer than what it may hold.
    bool Line(const char* what, std::string_view& line, size_t maxChars = kMaxSetupLine)
    {
        // At the end of the text the line that is missing is the one after the last line read,
        // hence the 1 added.
        if (!in_.Next(line)) {
            Error = QStringLiteral("line %1: expected %2, found the end of the file").arg(in_.Number() + 1).arg(QLatin1String(what));
            return false;
        }
        // Tested before the line is split, so an overlong line never becomes a list of tokens.
        if (line.size() <= maxChars) return true;
        Error = QStringLiteral("line %1: expected %2, found a line of %3 characters (at most %4 expected)")
                    .arg(in_.Number())
                    .arg(QLatin1String(what))
                    .arg(line.size())
                    .arg(maxChars);
        return false;
    }
    bool Fail(const char* what, std::string_view line)
    {
        Error = QStringLiteral("line %1: expected %2, found %3").arg(in_.Number()).arg(QLatin1String(what), Quoted(line));
        return false;
    }
    /// A line of exactly `n` integers, each within [lo, hi].
    bool Ints(const char* what, size_t n, long long lo, long long hi, int* out)
    {
        std::string_view line;
        if (!Line(what, line)) return false;
        const std::vector<std::string_view> t = Tokens(line);
        // Extra numbers are refused like missing ones. On failure `out` may already be partly
        // filled.
        if (t.size() != n) return Fail(what, line);
        for (size_t i = 0; i < n; ++i)
            if (!ParseInt(t[i], lo, hi, out[i])) return Fail(what, line);
        return true;
    }
    bool Choice(const char* what, std::initializer_list<int> allowed, int& out)
    {
        // The full int range is let through here, so a number that is merely not allowed gets the
        // message below, which names it.
        if (!Ints(what, 1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), &out)) return false;
        if (std::find(allowed.begin(), allowed.end(), out) != allowed.end()) return true;
        Error = QStringLiteral("line %1: expected %2, found %3").arg(in_.Number()).arg(QLatin1String(what)).arg(out);
        return false;
    }
    bool Date(const char* what, TDateTime& out)
    {
        int p[5] = {};
        // These bounds are wide on purpose: whether the date exists is left to the encoder, and a
        // wrong one such as 31 2 1950 8 0 is shown whole in the message.
        if (!Ints(what, 5, -1000000, 1000000, p)) return false;
        // The line has the day first and the encoder wants the year first, hence the indices 2, 1,
        // 0.
        if (TryEncodeDateTime(p[2], p[1], p[0], p[3], p[4], 0, 0, out)) return true;
        Error = QStringLiteral("line %1: expected %2 of a real date and time, found %3/%4/%5 %6:%7")
                    .arg(in_.Number())
                    .arg(QLatin1String(what))
                    .arg(p[0])
                    .arg(p[1])
                    .arg(p[2])
                    .arg(p[3])
                    .arg(p[4]);
        return false;
    }
    bool Color(const char* what, TColor& out)
    {
        int p[3] = {};
        if (!Ints(what, 3, 0, 255, p)) return false;
        out = RGBToColor(p[0], p[1], p[2]);
        return true;
    }
    bool Row(BasicDataRow& row)
    {
        static const char* what = "a calibration row: value, left x, left y, right x, right y";
        std::string_view line;
        if (!Line(what, line)) return false;
        const std::vector<std::string_view> t = Tokens(line);
        double value = 0;
        int p[4] = {};
        // The value is stored as a float further down. 1e300 is a finite double but too large for
        // that, so the size is checked against the largest float first.
        if (t.size() != 5 || !ParseFileDouble(std::string(t[0]), value) || !std::isfinite(value) ||
            std::fabs(value) > double(std::numeric_limits<float>::max()))
            return Fail(what, line);
        for (size_t i = 0; i < 4; ++i)
            if (!ParseInt(t[i + 1], kMinBasicDataCoordinate, kMaxBasicDataCoordinate, p[i])) return Fail(what, line);
        row = BasicDataRow{float(value), p[0], p[1], p[2], p[3]};
        return true;
    }
    // Returns true with an empty trace when only blank lines are left. What follows the line of
    // vertices is not read.
    bool Trace(std::vector<TPoint>& trace)
    {
        trace.clear();
        std::string_view line;
        if (in_.RestBlank() || !in_.Next(line)) return true; // solved, never traced
        static const char* countWhat = "the number of trace vertices";
        if (line.size() > kMaxCountLine) return Fail(countWhat, line);
        const std::vector<std::string_view> t = Tokens(line);
        int count = 0;
        if (t.size() != 1 || !ParseInt(t[0], 0, std::numeric_limits<int>::max(), count)) return Fail(countWhat, line);
        // Kept because reading the vertices moves the line number on, and most of the errors below
        // name the line with the count.
        const int countLine = in_.Number();
        if (!in_.Next(line)) {
            // A count of 0 may be the last line of the file; the empty line after it is not
            // required.
            if (count == 0) return true;
            Error = QStringLiteral("line %1: expected %2 trace vertices on the next line, found the end of the file")
                        .arg(countLine)
                        .arg(count);
            return false;
        }
        // Each vertex takes two numbers and two separators at the least, and no more than a
        // generous width each.
        if (std::int64_t(count) * 4 > std::int64_t(line.size()) + 1) {
            Error = QStringLiteral("line %1: the trace has %2 vertices, more than line %3 can hold")
                        .arg(countLine)
                        .arg(count)
                        .arg(in_.Number());
            return false;
        }
        if (count > kMaxHandVertices) {
            Error = QStringLiteral("line %1: the trace has %2 vertices, more than a hand trace can have (%3)")
                        .arg(countLine)
                        .arg(count)
                        .arg(kMaxHandVertices);
            return false;
        }
        // Two vertices may take up to 2 * 2 * 24 + 256 = 352 characters. This bounds how much
        // padding has to be walked through.
        if (line.size() > size_t(count) * 2 * kMaxNumberChars + kMaxSetupLine) {
            Error = QStringLiteral("line %1: the trace has %2 vertices, and line %3 is longer than they can take "
                                   "(%4 characters)")
                        .arg(countLine)
                        .arg(count)
                        .arg(in_.Number())
                        .arg(line.size());
            return false;
        }
        static const char* vertexWhat = "the trace vertices, x then y of each, as many as counted";
        // Read one number at a time: nothing is held but the vertices themselves.
        size_t at = 0;
        // Leaves `at` just behind the number it read, so each call goes on where the last one
        // stopped. At the end of the line the token is empty and the result is false.
        const auto nextNumber = [&](int& out) {
            while (at < line.size() && IsBlank(line[at])) ++at;
            const size_t start = at;
            while (at < line.size() && !IsBlank(line[at])) ++at;
            return at > start &&
                   ParseInt(line.substr(start, at - start), kMinBasicDataCoordinate, kMaxBasicDataCoordinate, out);
        };
        // The count comes from the file, so memory is set aside only after the checks above have
        // tied it to the length of the line and to the limit.
        trace.reserve(size_t(count));
        for (int i = 0; i < count; ++i) {
            TPoint p;
            if (!nextNumber(p.X) || !nextNumber(p.Y)) {
                // Cleared so that a failed read never leaves part of a trace behind.
                trace.clear();
                return Fail(vertexWhat, line);
            }
            trace.push_back(p);
        }
        while (at < line.size() && IsBlank(line[at])) ++at;
        // Anything left over means more numbers than the count says, which is refused like too
        // few.
        if (at != line.size()) {
            trace.clear();
            return Fail(vertexWhat, line);
        }
        return true;
    }

    LineReader in_;
};

} // namespace

bool ParseBasicData(std::string_view text, BasicDataContent& out, QString& error)
{
    Parser p(text);
    BasicDataContent c;
    std::string_view path;
    // A lambda called on the spot, so each step can leave with false and the error is passed on in
    // one place below.
    const bool ok = [&] {
        if (!p.Line("the image path", path, kMaxPathLine)) return false;
        if (path.empty()) return p.Fail("the image path", path);
        c.Setup.ImagePath = QString::fromUtf8(path.data(), qsizetype(path.size()));
        // The chain stops at the first failure. Without that, later steps would read lines that
        // are out of step and replace the first, useful message.
        if (!p.Choice("the rotation (0, 90, 180 or 270)", {0, 90, 180, 270}, c.RotationAngle) ||
            !p.Choice("the chart type (0 to 3)", {ctBarogram, ctThermogram, ctHygrogram, ctPluviogram}, c.Setup.ChartType) ||
            !p.Choice("the line colour choice (0 to 4)", {0, 1, 2, 3, 4}, c.Setup.LineColor) ||
            !p.Choice("the mark colour choice (0 to 3)", {0, 1, 2, 3}, c.Setup.MarksColor) ||
            !p.Date("the left date and time: day, month, year, hour, minute", c.LeftTime) ||
            !p.Date("the right date and time: day, month, year, hour, minute", c.RightTime) ||
            !p.Date("the start date and time: day, month, year, hour, minute", c.StartTime) ||
            !p.Date("the end date and time: day, month, year, hour, minute", c.EndTime) ||
            !p.Color("the paper colour: red, green, blue (0 to 255)", c.BackColor) ||
            !p.Color("the grid colour: red, green, blue (0 to 255)", c.GridColor) ||
            !p.Color("the line colour: red, green, blue (0 to 255)", c.LineColor))
            return false;
        int rows = 0;
        if (!p.Ints("the number of calibration rows (0 to 12)", 1, 0, kMaxBasicDataRows, &rows)) return false;
        // Sized first so that each row is parsed into its own place; the count has already been
        // held to the limit.
        c.Rows.resize(size_t(rows));
        for (BasicDataRow& r : c.Rows)
            if (!p.Row(r)) return false;
        return p.Trace(c.Trace);
    }();
    if (!ok) {
        error = p.Error;
        return false;
    }
    // Reached only when everything parsed, so on failure `out` keeps what it had.
    out = std::move(c);
    return true;
}

// Copies parsed content into the chart state. The image path, the chart type and the two colour
// choices in `c.Setup` are not applied here, so a caller that needs them must take them from the
// content itself.
void ApplyBasicData(TChartState& s, const BasicDataContent& c)
{
    s.RotationAngle = c.RotationAngle;
    s.LeftTime = c.LeftTime;
    s.RightTime = c.RightTime;
    s.StartTime = c.StartTime;
    s.EndTime = c.EndTime;
    s.BackColor = c.BackColor;
    s.GridColor = c.GridColor;
    // The file holds one line colour, which serves both as the chosen colour and as the colour to
    // trace with.
    s.LineChoiceColor = c.LineColor;
    s.TraceColor = c.LineColor;

    const size_t n = c.Rows.size();
    s.GridPointCount = int(n);
    // No rows still leaves the one blank entry an empty grid keeps.
    const size_t held = std::max<size_t>(n, 1);
    // With no rows GridPointCount is 0 while the vector holds 1 entry, so loops over the grid must
    // use the count and not the vector's size. Assigning also clears what earlier rows held.
    s.Rows.assign(held, TCalibrationRow{});
    for (size_t k = 0; k < n; ++k) {
        const BasicDataRow& r = c.Rows[k];
        TCalibrationRow& row = s.Rows[k];
        row.Value = r.Value;
        row.Left = TPoint{r.LeftX, r.LeftY};
        row.Right = TPoint{r.RightX, r.RightY};
        // A saved row always has both end points, so both count as picked.
        row.LeftPicked = row.RightPicked = true;
        TBitMapSaved& left = row.LeftMark;
        auto mark = std::make_shared<TBitmap>();
        // The file holds no image pixels, so each mark gets a 32 by 32 bitmap of its own in place
        // of a saved patch.
        mark->SetSize(32, 32);
        left.MarkPatch = mark;
        left.LeftLabelPatch = std::make_shared<const TBitmap>();
        left.RightLabelPatch = std::make_shared<const TBitmap>();
        TBitMapSaved& right = row.RightMark;
        auto rightMark = std::make_shared<TBitmap>();
        rightMark->SetSize(32, 32);
        right.MarkPatch = rightMark;
    }

    s.HandPoints = c.Trace;
    // Set together with the points, so the count matches the vector and the old trace is gone even
    // when the new one is empty.
    s.HandCount = int(c.Trace.size());
}
