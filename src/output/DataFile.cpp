#include "output/DataFile.h"

#include "output/SeriesSlots.h"
#include "platform/TextFormat.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace {

// Past this a gap is far more likely a mistyped year than a record to be padded out.
constexpr std::int64_t kMaxGapDays = 3660;

struct LineSpan {
    size_t Begin = 0, End = 0; // End before the line end
};

// Lines as a line reader sees them: a final line end does not start another line.
std::vector<LineSpan> SplitLines(std::string_view text)
{
    std::vector<LineSpan> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos) end = text.size();
        if (end > start && text[end - 1] == '\r') --end;
        lines.push_back({start, end});
        start = next;
    }
    return lines;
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

QString LineProblem(size_t index, const char* what) { return QStringLiteral("line %1 %2").arg(index + 1).arg(QLatin1String(what)); }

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

bool PlanAppend(std::string_view content, const DataSeries& series, AppendPlan& plan, QString& problem)
{
    const int perDay = SlotsPerDay(series.IntervalMinutes);
    if (perDay == 0) {
        problem = QStringLiteral("a time step of %1 minutes does not divide a day").arg(series.IntervalMinutes);
        return false;
    }
    const std::vector<LineSpan> lines = SplitLines(content);
    if (lines.empty()) {
        problem = QStringLiteral("the file is empty");
        return false;
    }
    const auto lineText = [&](size_t i) { return content.substr(lines[i].Begin, lines[i].End - lines[i].Begin); };
    const auto readLine = [&](size_t i, SavedDayLine& l) {
        if (!ReadSavedDayLine(lineText(i), l)) {
            problem = LineProblem(i, "does not begin with a date (dd/mm/yyyy)");
            return false;
        }
        if (l.Fields.size() > size_t(perDay)) {
            problem = LineProblem(i, "has more fields than a day has steps of %1 minutes (%2); was it saved with "
                                     "another time step?")
                          .arg(series.IntervalMinutes)
                          .arg(perDay);
            return false;
        }
        return true;
    };

    size_t cut = lines.size() - 1;
    SavedDayLine cutLine;
    if (!readLine(cut, cutLine)) return false;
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
    plan.Warning = gap < 0 ? AppendWarning::Overlap
                           : (start - stepMs > savedEnd ? AppendWarning::Gap : AppendWarning::None);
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
        if (!readLine(--cut, cutLine)) return false;
    }

    std::string& out = plan.Text;
    out.clear();
    const size_t kept = anyLine ? cut : 0;
    out.reserve(content.size() + 16 * series.Values.size() + 64);
    for (size_t i = 0; i < kept; ++i) {
        out += lineText(i);
        out += kDataLineEnd;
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
    const QString head = warning == AppendWarning::Overlap
                             ? QStringLiteral("Warning: New Data overlaps with saved data.\nSaved data ends at: ")
                             : QStringLiteral("Warning: There is a gap between saved data and new data.\nSaved data ends at: ");
    return head + TimeText(SplitDayTime(savedEnd).Total()) + QStringLiteral("\nNew data starts at: ") +
           TimeText(SplitDayTime(start).Total()) +
           QStringLiteral("\nPress OK to overwrite and continue\nPress Cancel to go back");
}

bool ReadWholeFile(const QString& path, std::int64_t maxBytes, std::string& out, QString& error)
{
    const QFileInfo info(path);
    if (info.isDir()) {
        error = QStringLiteral("it is a folder, not a file");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    if (file.size() > maxBytes) {
        error = QStringLiteral("it is too large (%1 bytes)").arg(file.size());
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return false;
    }
    out.assign(bytes.constData(), size_t(bytes.size()));
    return true;
}

bool WriteWholeFile(const QString& path, const std::string& bytes, QString& error)
{
    if (QFileInfo(path).isDir()) {
        error = QStringLiteral("it is a folder, not a file");
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) ||
        !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}
