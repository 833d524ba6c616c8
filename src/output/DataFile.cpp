#include "output/DataFile.h"

#include "output/SeriesSlots.h"
#include "platform/FileWrite.h"
#include "platform/TextFormat.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace {

// Past this a gap is far more likely a mistyped year than a record to be padded out.
constexpr std::int64_t kMaxGapDays = 3660;

struct LineSpan {
    size_t Begin = 0, End = 0; // End before the line end
    size_t Next = 0;           // where the next line begins
};

// The line starting at `begin`: a final line end does not start another line.
LineSpan LineAt(std::string_view text, size_t begin)
{
    size_t end = text.find('\n', begin);
    const size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    if (end > begin && text[end - 1] == '\r') --end;
    return {begin, end, next};
}

// The line before the one starting at `begin` (> 0).
LineSpan LineBefore(std::string_view text, size_t begin)
{
    const size_t lineEnd = begin - 1; // its '\n'
    const size_t start = lineEnd == 0 ? 0 : text.rfind('\n', lineEnd - 1);
    return LineAt(text, start == std::string_view::npos || lineEnd == 0 ? 0 : start + 1);
}

// The widest field a value can need: a float's largest value with two decimals and a sign.
constexpr size_t kMaxFieldChars = 48;

// The steps the window offers; a whole day at one of them tells a file's step.
constexpr int kOfferedSteps[] = {15, 30, 60, 120, 360, 720};

int StepOfWholeDay(size_t fields)
{
    for (int step : kOfferedSteps)
        if (size_t(1440 / step) == fields) return step;
    return 0;
}

std::string_view Trimmed(std::string_view s)
{
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

// Fields one after another, a new dated line at each midnight.
struct DayLineWriter {
    std::string& Out;
    int SlotsPerDay;
    std::int64_t Slot = 0; // absolute slot of the next field
    std::int64_t LineDay = 0;
    bool Open = false;

    void StartLine(std::int64_t day)
    {
        if (Open) Out += kDataLineEnd;
        Out += DayDateText(day);
        LineDay = day;
        Open = true;
        Slot = day * SlotsPerDay;
    }
    void Field(std::string_view text)
    {
        const std::int64_t day = FloorDiv(Slot, SlotsPerDay);
        if (!Open || day != LineDay) StartLine(day);
        Out += ',';
        Out += text;
        ++Slot;
    }
    void Values(const DataSeries& s)
    {
        for (double v : StoredValues(s)) Field(FormatFixed(v, 10, 2));
    }
};

QString TimeText(std::int64_t totalMs)
{
    TDateTime t = 0;
    if (!DateTimeFromMs(totalMs, t)) return QStringLiteral("?");
    const bool midnight = totalMs - FloorDiv(totalMs, kMsPerDay) * kMsPerDay == 0;
    return midnight ? DateToStr(t) : DateTimeToStr(t);
}

QString LineProblem(size_t index, const char* what)
{
    return QStringLiteral("line %1 %2").arg(index + 1).arg(QLatin1String(what));
}

} // namespace

std::vector<double> StoredValues(const DataSeries& s)
{
    std::vector<double> out;
    out.reserve(s.Values.size());
    if (!s.Pluviogram) {
        for (const float v : s.Values) out.push_back(double(v));
        return out;
    }
    // A pluviogram's step holds the rain of the step, to a tenth. Each step rounded on its own
    // would lose every slow shower (rain under 0.05 a step) and count every dip of the trace
    // twice, once it climbs back: the rain is summed first and the sum rounded. A dip of the
    // trace is no rain gone; a real fall (the pen set back by hand) starts the count afresh
    // from where the pen then stands.
    constexpr double kFall = 0.5;
    double total = 0, peak = 0;
    std::int64_t shownTenths = 0;
    for (size_t i = 0; i < s.Values.size(); ++i) {
        const double v = double(s.Values[i]);
        if (i == 0 || !std::isfinite(peak)) {
            peak = v;
        } else if (std::isfinite(v)) {
            if (v > peak) {
                total += v - peak;
                peak = v;
            } else if (v < peak - kFall) {
                peak = v;
            }
        }
        const std::int64_t tenths = std::isfinite(total) ? std::llrint(total * 10.0) : shownTenths;
        out.push_back(i == 0 ? 0.0 : double(tenths - shownTenths) / 10.0);
        shownTenths = tenths;
    }
    return out;
}

QString DataBackupFileName(const QString& dataPath)
{
    const qsizetype nameStart =
        std::max(dataPath.lastIndexOf(QLatin1Char('/')), dataPath.lastIndexOf(QLatin1Char('\\'))) + 1;
    QString name = dataPath.mid(nameStart);
    const qsizetype csv = name.indexOf(QLatin1String("CSV"), 0, Qt::CaseSensitive);
    if (csv >= 0) name.remove(csv, 3);
    return dataPath.left(nameStart) + name + QLatin1String("BAK");
}

std::string NewDataFileText(const DataSeries& s)
{
    const int perDay = SlotsPerDay(s.IntervalMinutes);
    if (perDay == 0) return {};
    std::string out;
    DayLineWriter w{out, perDay};
    w.StartLine(SplitDayTime(s.StartTime).Day);
    // Slots of the first day before the start are empty: a comma and a blank.
    const std::int64_t first = FirstSlotAtOrAfter(s.StartTime, s.IntervalMinutes);
    while (w.Slot < first) w.Field(" ");
    w.Values(s);
    return out;
}

bool ReadSavedDayLine(std::string_view line, SavedDayLine& out)
{
    out.Fields.clear();
    const size_t comma = line.find(',');
    if (!ParseDayDate(Trimmed(line.substr(0, comma)), out.Day)) return false;
    if (comma == std::string_view::npos) return true;
    size_t start = comma + 1;
    while (true) {
        const size_t next = line.find(',', start);
        out.Fields.push_back(Trimmed(line.substr(start, next == std::string_view::npos ? next : next - start)));
        if (next == std::string_view::npos) break;
        start = next + 1;
    }
    return true;
}

namespace {

QString StepMismatch(size_t line, size_t fields, int fileStep, int chartStep)
{
    return QStringLiteral("the file holds %1-minute steps (line %2 has %3 fields, a whole day of them), the chart "
                          "%4-minute steps; set the time step to %1 minutes, or save into another file")
        .arg(fileStep)
        .arg(line + 1)
        .arg(fields)
        .arg(chartStep);
}

// Checks every line's length and field count before anything is split, so a damaged or hostile
// file costs no more than its own bytes; finds the last line and the number of lines.
bool CheckLines(std::string_view content, int step, LineSpan& last, size_t& lineCount, QString& problem)
{
    const size_t perDay = size_t(SlotsPerDay(step));
    const size_t maxLine = 16 + perDay * kMaxFieldChars;
    if (content.substr(0, 3) == "\xEF\xBB\xBF") {
        problem = QStringLiteral("the file begins with a UTF-8 byte-order mark, which a data file does not have "
                                 "(saved by a text editor?); remove it and save again");
        return false;
    }
    if (content.find('\n') == std::string_view::npos && content.find('\r') != std::string_view::npos) {
        problem = QStringLiteral("its lines end with a carriage return alone (old Mac line ends); a data file's lines "
                                 "end with CR LF");
        return false;
    }
    lineCount = 0;
    for (size_t at = 0; at < content.size(); ++lineCount) {
        const LineSpan line = LineAt(content, at);
        const bool isLast = line.Next >= content.size();
        const std::string_view text = content.substr(line.Begin, line.End - line.Begin);
        if (text.size() > maxLine) {
            problem = LineProblem(lineCount, "is longer than a day of %1-minute steps can hold (%2 characters at most)")
                          .arg(step)
                          .arg(maxLine);
            return false;
        }
        if (Trimmed(text).empty()) {
            problem = isLast ? LineProblem(lineCount, "does not begin with a date: it is blank. The file must end with "
                                                      "the last day's line; remove the blank line at its end")
                             : LineProblem(lineCount, "does not begin with a date: it is blank");
            return false;
        }
        const size_t fields = size_t(std::count(text.begin(), text.end(), ','));
        const int fileStep = StepOfWholeDay(fields);
        if (fields > perDay) {
            if (fileStep != 0) {
                problem = StepMismatch(lineCount, fields, fileStep, step);
            } else {
                problem =
                    LineProblem(lineCount, "has more fields than a day has steps of %1 minutes (%2); was it saved "
                                           "with another time step?")
                        .arg(step)
                        .arg(perDay);
            }
            return false;
        }
        // A day before the last is whole, but for a first line begun by another program: a count
        // that is a whole day at another step tells the file's step.
        const bool whole = !isLast && (lineCount > 0 || fields >= 12);
        if (whole && fields != perDay && fileStep != 0) {
            problem = StepMismatch(lineCount, fields, fileStep, step);
            return false;
        }
        last = line;
        at = line.Next;
    }
    return true;
}

} // namespace

bool PlanAppend(std::string_view content, const DataSeries& series, AppendPlan& plan, QString& problem)
{
    const int perDay = SlotsPerDay(series.IntervalMinutes);
    if (perDay == 0) {
        problem = QStringLiteral("a time step of %1 minutes does not divide a day").arg(series.IntervalMinutes);
        return false;
    }
    if (content.empty()) {
        problem = QStringLiteral("the file is empty");
        return false;
    }
    LineSpan cutSpan;
    size_t lineCount = 0;
    if (!CheckLines(content, series.IntervalMinutes, cutSpan, lineCount, problem)) return false;
    const auto readLine = [&](size_t index, const LineSpan& span, SavedDayLine& l) {
        if (!ReadSavedDayLine(content.substr(span.Begin, span.End - span.Begin), l)) {
            problem = LineProblem(index, "does not begin with a date (dd/mm/yyyy)");
            return false;
        }
        return true;
    };

    size_t cut = lineCount - 1;
    SavedDayLine cutLine;
    if (!readLine(cut, cutSpan, cutLine)) return false;
    if (cutLine.Fields.empty()) {
        problem = LineProblem(cut, "has no field after its date");
        return false;
    }

    const std::int64_t stepMs = std::int64_t(series.IntervalMinutes) * 60000;
    const std::int64_t k = std::int64_t(cutLine.Fields.size()) - 1;
    const std::int64_t savedEnd = cutLine.Day * kMsPerDay + k * stepMs;
    const std::int64_t start = SplitDayTime(series.StartTime).Total();
    // Missing slots between the saved end and the new start; negative when they overlap.
    const std::int64_t gap = std::llrint(double(start - stepMs - savedEnd) / double(stepMs));
    if (gap > kMaxGapDays * perDay) {
        problem = QStringLiteral("the new data starts more than ten years after the saved data ends (%1)")
                      .arg(TimeText(savedEnd));
        return false;
    }
    plan.Warning =
        gap < 0 ? AppendWarning::Overlap : (start - stepMs > savedEnd ? AppendWarning::Gap : AppendWarning::None);
    DateTimeFromMs(savedEnd, plan.SavedEnd);

    const std::int64_t firstSlot = cutLine.Day * perDay + k + 1 + gap;
    const std::int64_t startDay = FloorDiv(firstSlot, perDay);
    // An overlap reaching back before the last line's day: the data continues an earlier line.
    bool anyLine = true;
    while (cutLine.Day > startDay) {
        if (cut == 0) {
            anyLine = false;
            break;
        }
        cutSpan = LineBefore(content, cutSpan.Begin);
        if (!readLine(--cut, cutSpan, cutLine)) return false;
    }

    std::string& out = plan.Text;
    out.clear();
    const size_t keptBytes = anyLine ? cutSpan.Begin : 0;
    out.reserve(keptBytes + cutSpan.End - cutSpan.Begin + 16 * series.Values.size() + 64);
    for (size_t at = 0; at < keptBytes;) {
        const LineSpan line = LineAt(content, at);
        out += content.substr(line.Begin, line.End - line.Begin);
        out += kDataLineEnd;
        at = line.Next;
    }
    DayLineWriter w{out, perDay};
    if (anyLine) {
        // The line the new data continues is written again, its fields right-aligned.
        w.StartLine(cutLine.Day);
        const std::int64_t keep = cutLine.Day == startDay
                                      ? std::min<std::int64_t>(std::int64_t(cutLine.Fields.size()), firstSlot - w.Slot)
                                      : std::int64_t(cutLine.Fields.size());
        for (std::int64_t j = 0; j < keep; ++j) w.Field(fmt::format("{:>10}", cutLine.Fields[size_t(j)]));
    } else {
        w.StartLine(startDay);
    }
    while (w.Slot < firstSlot) w.Field("");
    w.Values(series);
    return true;
}

QString AppendWarningText(AppendWarning warning, TDateTime savedEnd, TDateTime start)
{
    const QString head =
        warning == AppendWarning::Overlap
            ? QStringLiteral("Warning: New Data overlaps with saved data.\nSaved data ends at: ")
            : QStringLiteral("Warning: There is a gap between saved data and new data.\nSaved data ends at: ");
    return head + TimeText(SplitDayTime(savedEnd).Total()) + QStringLiteral("\nNew data starts at: ") +
           TimeText(SplitDayTime(start).Total()) +
           QStringLiteral("\nPress OK to overwrite and continue\nPress Cancel to go back");
}

bool ReadWholeFile(const QString& path, std::int64_t maxBytes, std::string& out, QString& error)
{
    return ReadFileBounded(path, maxBytes, out, error);
}
