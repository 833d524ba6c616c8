#include "output/SefFile.h"

#include "output/DataFile.h"
#include "output/SeriesSlots.h"
#include "state/ChartState.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>
#include <set>

namespace {

using namespace std::chrono;

constexpr sys_days kEpoch = sys_days{year{1899} / December / 30};
constexpr std::int64_t kMinutesPerDay = 1440;
constexpr int kHeaderLines = 12;

struct Civil {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0;
};

// A UTC minute as the file writes it; `endOfDay` writes midnight as hour 24 of the day before,
// as the format asks of values summed over a period.
Civil CivilOf(std::int64_t minute, bool endOfDay)
{
    std::int64_t dayNumber = FloorDiv(minute, kMinutesPerDay);
    std::int64_t inDay = minute - dayNumber * kMinutesPerDay;
    if (endOfDay && inDay == 0) {
        --dayNumber;
        inDay = kMinutesPerDay;
    }
    const year_month_day ymd{kEpoch + days{dayNumber}};
    return {int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day())), int(inDay / 60), int(inDay % 60)};
}

// Tabs and line ends would break the table, "|" and "=" the Meta fields, and "#" starts a comment
// for the format's own reader.
std::string MetaSafe(const QString& text)
{
    QString t = text;
    for (QChar& c : t)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('|') ||
            c == QLatin1Char('=') || c == QLatin1Char('#'))
            c = QLatin1Char('_');
    return t.toStdString();
}

std::string FieldSafe(const QString& text)
{
    QString t = text.trimmed();
    for (QChar& c : t)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) c = QLatin1Char(' ');
    return t.toStdString();
}

// Tenths, so that a value that rounds to nothing is "0.0", never "-0.0".
std::string ValueText(double v)
{
    const long long tenths = std::llrint(v * 10.0);
    const long long whole = tenths / 10;
    const long long frac = std::llabs(tenths % 10);
    return fmt::format("{}{}.{}", tenths < 0 && whole == 0 ? "-" : "", whole, frac);
}

const char* SourceText(PointSource s)
{
    switch (s) {
    case PointSource::AutoTrace:
        return "automatic trace";
    case PointSource::HandTrace:
        return "hand trace";
    case PointSource::Moved:
        return "moved by hand";
    case PointSource::Retraced:
        return "re-traced";
    }
    return "automatic trace";
}

const char* UnitsOf(int chartType)
{
    switch (chartType) {
    case ctBarogram:
        return "hPa";
    case ctThermogram:
        return "C";
    case ctHygrogram:
        return "%";
    case ctPluviogram:
        return "mm";
    default:
        return "";
    }
}

std::string FileNameOnly(const QString& path)
{
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return MetaSafe(path.mid(slash + 1));
}

std::int64_t LocalMinute(TDateTime t)
{
    return FloorDiv(SplitDayTime(t).Total() + 30000, 60000);
}

std::string_view NoCr(std::string_view line)
{
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

std::vector<std::string_view> SplitTabs(std::string_view line)
{
    std::vector<std::string_view> out;
    size_t start = 0;
    while (true) {
        const size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    return out;
}

bool ParseInt(std::string_view s, int& out)
{
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty();
}

// The date fields of an observation line; false when they are not a date.
bool LineDate(std::string_view line, int& y, int& m, int& d)
{
    const auto f = SplitTabs(NoCr(line));
    if (f.size() < 3 || !ParseInt(f[0], y) || !ParseInt(f[1], m) || !ParseInt(f[2], d)) return false;
    return year_month_day{year{y} / month{unsigned(m)} / day{unsigned(d)}}.ok();
}

// The UTC minute of an observation line; false when its date or time does not read.
bool LineMinute(std::string_view line, std::int64_t& minute)
{
    int y = 0, m = 0, d = 0, h = 0, mi = 0;
    if (!LineDate(line, y, m, d)) return false;
    const auto f = SplitTabs(NoCr(line));
    if (f.size() < 5 || !ParseInt(f[3], h) || !ParseInt(f[4], mi) || h < 0 || h > 24 || mi < 0 || mi > 59) return false;
    const std::int64_t dayNumber = (sys_days{year{y} / month{unsigned(m)} / day{unsigned(d)}} - kEpoch).count();
    minute = dayNumber * kMinutesPerDay + h * 60 + mi;
    return true;
}

std::string HeaderValue(std::string_view line, std::string_view label)
{
    line = NoCr(line);
    if (line.substr(0, label.size()) != label || line.size() <= label.size() || line[label.size()] != '\t') return {};
    return std::string(line.substr(label.size() + 1));
}

} // namespace

QString SefStationId(const QString& name)
{
    const QString plain = name.normalized(QString::NormalizationForm_KD);
    QString id;
    bool gap = false;
    for (const QChar c : plain) {
        if (c.category() == QChar::Mark_NonSpacing) continue; // the accent of a decomposed letter
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('.')) {
            if (gap && !id.isEmpty()) id += QLatin1Char('_');
            gap = false;
            id += c;
        } else {
            gap = true;
        }
    }
    return id;
}

std::string SefVariable(int chartType)
{
    switch (chartType) {
    case ctBarogram:
        return "p";
    case ctThermogram:
        return "ta";
    case ctHygrogram:
        return "rh";
    case ctPluviogram:
        return "rr";
    default:
        return {};
    }
}

bool SefNumberText(const QString& typed, double low, double high, QString& out)
{
    QString t = typed.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.startsWith(QLatin1Char('+'))) t.remove(0, 1);
    const std::string s = t.toStdString();
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v) || v < low || v > high)
        return false;
    out = t;
    return true;
}

std::vector<SefObservation> SefObservations(const SefChart& chart, const SefStation& station)
{
    std::vector<SefObservation> out;
    const bool rain = chart.ChartType == ctPluviogram;
    const std::string image = FileNameOnly(chart.ImageFile);
    std::vector<double> values;
    if (rain) {
        DataSeries s;
        s.Pluviogram = true;
        s.IntervalMinutes = chart.IntervalMinutes;
        for (const SeriesPoint& p : chart.Points) s.Values.push_back(p.Value);
        values = StoredValues(s);
    }
    const std::string period = rain ? fmt::format("p{}minute", chart.IntervalMinutes) : "0";
    for (size_t i = 0; i < chart.Points.size(); ++i) {
        const SeriesPoint& p = chart.Points[i];
        double v = p.Value;
        if (!std::isfinite(p.Value)) continue;
        if (rain) {
            // The rain of the step ending here needs the pen at both ends of the step.
            if (i == 0 || !std::isfinite(chart.Points[i - 1].Value)) continue;
            v = values[i];
        }
        const std::int64_t utc = LocalMinute(p.Time) - station.UtcOffsetMinutes;
        const Civil c = CivilOf(utc, rain);
        out.push_back({utc, fmt::format("{}\t{}\t{}\t{}\t{}\t{}\t{}\tobtained={}|chart={}", c.Year, c.Month, c.Day,
                                        c.Hour, c.Minute, period, ValueText(v), SourceText(p.Source), image)});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const SefObservation& a, const SefObservation& b) { return a.UtcMinute < b.UtcMinute; });
    return out;
}

std::string SefHeaderText(const SefChart& chart, const SefStation& station)
{
    const bool pressure = chart.ChartType == ctBarogram;
    // A barograph's reading is not known to be reduced for temperature or gravity.
    const std::string meta = fmt::format("Image={}{}", FileNameOnly(chart.ImageFile), pressure ? "|PTC=?|PGC=?" : "");
    std::string h;
    h += "SEF\t1.0.0\n";
    h += "ID\t" + SefStationId(station.Name).toStdString() + "\n";
    h += "Name\t" + FieldSafe(station.Name) + "\n";
    h += "Lat\t" + FieldSafe(station.Lat) + "\n";
    h += "Lon\t" + FieldSafe(station.Lon) + "\n";
    h += "Alt\t" + FieldSafe(station.Alt) + "\n";
    h += "Source\t" + FieldSafe(station.Source) + "\n";
    h += "Link\t" + FieldSafe(station.Link) + "\n";
    h += "Vbl\t" + SefVariable(chart.ChartType) + "\n";
    h += std::string("Stat\t") + (chart.ChartType == ctPluviogram ? "sum" : "point") + "\n";
    h += std::string("Units\t") + UnitsOf(chart.ChartType) + "\n";
    h += "Meta\t" + meta + "\n";
    h += "Year\tMonth\tDay\tHour\tMinute\tPeriod\tValue\tMeta\n";
    return h;
}

QString SefFileName(const SefStation& station, int chartType, std::string_view firstLine, std::string_view lastLine)
{
    int y0 = 0, m0 = 0, d0 = 0, y1 = 0, m1 = 0, d1 = 0;
    LineDate(firstLine, y0, m0, d0);
    LineDate(lastLine, y1, m1, d1);
    QString source = station.Source;
    source.remove(QLatin1Char(' '));
    source.replace(QLatin1Char('/'), QLatin1Char('-'));
    source.replace(QLatin1Char('\\'), QLatin1Char('-'));
    const QString rest = QString::fromStdString(fmt::format("{}_{:04}{:02}{:02}-{:04}{:02}{:02}_{}.tsv",
                                                            SefStationId(station.Name).toStdString(), y0, m0, d0, y1,
                                                            m1, d1, SefVariable(chartType)));
    return source.isEmpty() ? rest : source + QLatin1Char('_') + rest;
}

bool PlanSefFile(std::string_view existing, const SefChart& chart, const SefStation& station, SefPlan& plan,
                 QString& problem)
{
    const std::vector<SefObservation> fresh = SefObservations(chart, station);
    if (fresh.empty()) {
        problem = QStringLiteral("the chart has no value to export");
        return false;
    }
    plan = SefPlan{};
    plan.Written = int(fresh.size());
    struct Line {
        std::int64_t Minute;
        std::string_view Text;
    };
    std::vector<Line> lines;
    std::string head;
    if (existing.empty()) {
        head = SefHeaderText(chart, station);
    } else {
        std::vector<std::string_view> all;
        size_t start = 0;
        while (start < existing.size()) {
            const size_t nl = existing.find('\n', start);
            all.push_back(existing.substr(start, nl == std::string_view::npos ? nl : nl - start));
            if (nl == std::string_view::npos) break;
            start = nl + 1;
        }
        if (all.size() <= size_t(kHeaderLines) || NoCr(all[0]).substr(0, 4) != "SEF\t" ||
            NoCr(all[kHeaderLines]).substr(0, 5) != "Year\t") {
            problem = QStringLiteral("it is no Station Exchange Format file (it lacks the twelve header lines and "
                                     "the column line)");
            return false;
        }
        const std::string id = SefStationId(station.Name).toStdString();
        const std::string fileId = HeaderValue(all[1], "ID");
        if (fileId != id) {
            problem = QStringLiteral("it holds station \"%1\", not \"%2\"")
                          .arg(QString::fromStdString(fileId), QString::fromStdString(id));
            return false;
        }
        const std::string fileVbl = HeaderValue(all[8], "Vbl");
        if (fileVbl != SefVariable(chart.ChartType)) {
            problem = QStringLiteral("it holds variable \"%1\", not \"%2\"")
                          .arg(QString::fromStdString(fileVbl), QString::fromStdString(SefVariable(chart.ChartType)));
            return false;
        }
        for (int i = 0; i <= kHeaderLines; ++i) {
            head.append(all[size_t(i)]);
            head += '\n';
        }
        std::set<std::int64_t> chartTimes;
        for (const SefObservation& o : fresh) chartTimes.insert(o.UtcMinute);
        std::int64_t previous = std::numeric_limits<std::int64_t>::min();
        for (size_t i = kHeaderLines + 1; i < all.size(); ++i) {
            if (i + 1 == all.size() && all[i].empty()) break; // the final line end
            std::int64_t minute = previous;
            // A line whose time does not read stays where it stood, after the line before it.
            if (LineMinute(all[i], minute) && chartTimes.count(minute)) {
                ++plan.Replaced;
                continue;
            }
            previous = minute;
            lines.push_back({minute, all[i]});
        }
    }
    for (const SefObservation& o : fresh) lines.push_back({o.UtcMinute, o.Line});
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.Minute < b.Minute; });
    plan.Text = std::move(head);
    for (const Line& l : lines) {
        plan.Text.append(l.Text);
        plan.Text += '\n';
    }
    // The name's dates are those of the first and last lines that carry one.
    std::string_view first, last;
    int y = 0, m = 0, d = 0;
    for (const Line& l : lines)
        if (LineDate(l.Text, y, m, d)) {
            if (first.empty()) first = l.Text;
            last = l.Text;
        }
    plan.FileName = SefFileName(station, chart.ChartType, first, last);
    return true;
}
