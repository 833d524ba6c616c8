/*
 * Keeps the results of a batch as plain files in one folder and joins them into station files.
 * WriteChartResult stores a chart's files with the report line last, so that line marks the others
 * as complete, and ReadChartReport is how the review and merge steps find it again.
 * SaveReviewedChart replaces the series and changes the flag, which lets the next MergeBatchFolder
 * take the chart in. The text writers and parsers come in pairs and must change together. Nothing
 * is held in memory between calls: the folder carries the state.
 */
#include "batch/BatchFolder.h"

#include "batch/Manifest.h"
#include "calibration/BasicDataFile.h"
#include "output/DataFile.h"
#include "platform/FileWrite.h"
#include "platform/TextFormat.h"

#include <QDir>
#include <QFileInfo>

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Bounds the read of one chart's report file, which holds a single line; the merged report.csv is
// read under the larger bound below.
constexpr std::int64_t kMaxReportBytes = 1024 * 1024;
// A chart's series at one value a minute for a month is under 5 MB.
constexpr std::int64_t kMaxSeriesBytes = 256LL * 1024 * 1024;
// Written as the first line and compared whole on reading, so changing it makes the points files
// already in a folder unreadable to the merge.
const char* const kSeriesMagic = "tracewise series 1";

// NaN and infinity become an empty field, which ParseNumber reads as NaN. Finite values are
// rounded, so 0.98765 at 3 decimals is stored as 0.988 and a line read back need not equal the one
// written.
std::string Number(double v, int decimals)
{
    return std::isfinite(v) ? fmt::format("{:.{}f}", v, decimals) : "";
}

// An empty field is accepted and gives NaN, the mark of a gap or an unknown figure; other text has
// to pass ParseFileDouble.
bool ParseNumber(const std::string& s, double& out)
{
    if (s.empty()) {
        out = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    return ParseFileDouble(s, out);
}

const char* SourceName(PointSource p)
{
    switch (p) {
    case PointSource::AutoTrace:
        return "auto";
    case PointSource::HandTrace:
        return "hand";
    case PointSource::Moved:
        return "moved";
    case PointSource::Retraced:
        return "retraced";
    }
    // Reached when a value matches no case. A new source needs a case above and an entry in
    // SourceOf's list, or it is written as "auto" and read back as an automatic trace.
    return "auto";
}

// Compares against SourceName, so each spelling stands in one place for both directions. `out` is
// left alone when nothing matches.
bool SourceOf(const std::string& name, PointSource& out)
{
    for (PointSource p : {PointSource::AutoTrace, PointSource::HandTrace, PointSource::Moved, PointSource::Retraced})
        if (name == SourceName(p)) {
            out = p;
            return true;
        }
    return false;
}

// from_chars takes no leading space or plus sign, and the end check refuses trailing text, so
// "15x" and an empty field both fail.
template <typename Int> bool ParseInt(const std::string& s, Int& out)
{
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// The views point into `text`, which must outlive them. "a\r\nb\n" gives "a" and "b": a final line
// end adds no empty line, while a blank line in between is kept as an empty entry.
std::vector<std::string_view> Lines(std::string_view text)
{
    std::vector<std::string_view> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.push_back(line);
        at = end + 1;
    }
    return out;
}

// What a writer stopped between its temporary file and the rename left beside `path`. Only the
// one task that owns a file removes its leftovers, so no running writer loses its file.
void RemoveLeftovers(const QString& path)
{
    const QFileInfo target(path);
    const QDir dir = target.dir();
    // The leading dot hides the file on Unix, hence QDir::Hidden below. The pattern has to follow
    // the names the atomic writer gives its temporary files.
    const QString pattern = QLatin1Char('.') + target.fileName() + QStringLiteral(".*.tmp");
    for (const QString& name : dir.entryList({pattern}, QDir::Files | QDir::Hidden)) QFile::remove(dir.filePath(name));
}

} // namespace

QString ChartKey(const QString& imagePath)
{
    return QFileInfo(imagePath).fileName();
}

ChartFiles ChartFilesIn(const QString& dir, const QString& imagePath)
{
    const QDir d(dir);
    const QString key = ChartKey(imagePath);
    ChartFiles f;
    // The basic-data name replaces the image's extension while the other three keep it:
    // "b0305.jpg" gives "b0305.jpg.series.csv". Only the name part is used, so the file lands in
    // `dir` and not beside the image.
    f.BasicData = d.filePath(QFileInfo(BasicDataFileName(imagePath)).fileName());
    f.Series = d.filePath(key + QStringLiteral(".series.csv"));
    f.Points = d.filePath(key + QStringLiteral(".points.csv"));
    f.Report = d.filePath(key + QStringLiteral(".report"));
    return f;
}

std::string ReportLineText(const ReportLine& r)
{
    std::string reasons;
    for (const QString& x : r.Reasons) {
        if (!reasons.empty()) reasons += "; ";
        reasons += x.toStdString();
    }
    // The field order must match kReportHeader and the indexes in ParseReportLine. The flag goes
    // unquoted because the three flag words hold no comma.
    return CsvField(r.Image.toStdString()) + ',' + r.Flag.toStdString() + ',' + CsvField(reasons) + ',' +
           Number(r.Coverage, 3) + ',' + Number(r.MaxResidualPx, 2) + ',' + Number(r.RegistrationScore, 3) + ',' +
           Number(r.Seconds, 1);
}

bool ParseReportLine(std::string_view line, ReportLine& out, QString& error)
{
    std::vector<std::string> f;
    if (!SplitCsvLine(line, f) || f.size() != 7) {
        error = QStringLiteral("expected the 7 fields %1").arg(QLatin1String(kReportHeader));
        return false;
    }
    ReportLine r;
    r.Image = QString::fromStdString(f[0]);
    r.Flag = QString::fromStdString(f[1]);
    // The flag decides whether the merge uses a chart, so an unknown word refuses the whole line.
    if (r.Flag != kFlagOk && r.Flag != kFlagReview && r.Flag != kFlagReviewed) {
        error = QStringLiteral("the flag \"%1\" is none of ok, review, reviewed").arg(r.Flag);
        return false;
    }
    // Splitting an empty string would give one empty reason, so a chart without reasons skips the
    // split.
    if (!f[2].empty()) {
        for (const QString& x : QString::fromStdString(f[2]).split(QStringLiteral("; "))) r.Reasons << x;
    }
    // In the order of the header's last four columns. The message counts fields from 1, so a bad
    // coverage (i = 0) is reported as field 4.
    double* numbers[4] = {&r.Coverage, &r.MaxResidualPx, &r.RegistrationScore, &r.Seconds};
    for (int i = 0; i < 4; ++i)
        if (!ParseNumber(f[size_t(i) + 3], *numbers[i])) {
            error = QStringLiteral("field %1 is no number").arg(i + 4);
            return false;
        }
    // Assigned only once every field has parsed, so a refused line leaves `out` as it was.
    out = std::move(r);
    return true;
}

std::string ChartSeriesText(const ChartSeries& c)
{
    std::string out = std::string(kSeriesMagic) + '\n';
    // 17 significant digits bring a double back exactly, so slot times computed after reading
    // match those of the original start.
    out += fmt::format("chart_type,{}\ninterval_minutes,{}\nstart_days,{:.17g}\nimage,{}\n", c.ChartType,
                       c.IntervalMinutes, c.StartTime, CsvField(c.ImagePath.toStdString()));
    out += "slot,value,x,y,source,sampled\n";
    for (size_t i = 0; i < c.Points.size(); ++i) {
        const SeriesPoint& p = c.Points[i];
        // 9 significant digits are enough to restore a float exactly; a gap is written as an empty
        // field.
        const std::string value = std::isfinite(p.Value) ? fmt::format("{:.9g}", p.Value) : std::string();
        const std::string sampled = i < c.Sampled.size() ? fmt::format("{:.17g}", c.Sampled[i]) : std::string();
        // The slot time is written to the minute for people to read; ParseChartSeries ignores this
        // column.
        out += FormatDateTime(QStringLiteral("DD/MM/YYYY hh:mm"), p.Time).toStdString() + ',' + value + ',' +
               std::to_string(p.Pixel.X) + ',' + std::to_string(p.Pixel.Y) + ',' + SourceName(p.Source) + ',' +
               sampled + '\n';
    }
    return out;
}

bool ParseChartSeries(std::string_view text, ChartSeries& out, QString& error)
{
    const std::vector<std::string_view> lines = Lines(text);
    // Takes the line's index from 0 and reports it from 1, as an editor shows it.
    const auto fail = [&](size_t line, const QString& why) {
        error = QStringLiteral("line %1: %2").arg(line + 1).arg(why);
        return false;
    };
    // The magic line, four settings and the column line make six; a file with just these parses as
    // a series without points.
    if (lines.size() < 6 || lines[0] != kSeriesMagic)
        return fail(0, QStringLiteral("not a series file of this program"));
    ChartSeries c;
    std::vector<std::string> f;
    // Leaves the split fields in `f`, so each check below must call this before it reads f[1].
    const auto header = [&](size_t i, const char* name) {
        return SplitCsvLine(lines[i], f) && f.size() == 2 && f[0] == name;
    };
    if (!header(1, "chart_type") || !ParseInt(f[1], c.ChartType) || c.ChartType < 0 || c.ChartType > 3)
        return fail(1, QStringLiteral("expected chart_type,0..3"));
    if (!header(2, "interval_minutes") || !ParseInt(f[1], c.IntervalMinutes) || c.IntervalMinutes <= 0 ||
        c.IntervalMinutes > 1440)
        return fail(2, QStringLiteral("expected interval_minutes and a step of 1..1440"));
    // NaN compares false with the limit, so it would pass without the isfinite test.
    if (!header(3, "start_days") || !ParseFileDouble(f[1], c.StartTime) || !std::isfinite(c.StartTime) ||
        std::fabs(c.StartTime) > 3e6)
        return fail(3, QStringLiteral("expected start_days and a date"));
    if (!header(4, "image")) return fail(4, QStringLiteral("expected image and its path"));
    c.ImagePath = QString::fromStdString(f[1]);
    if (lines[5] != "slot,value,x,y,source,sampled") return fail(5, QStringLiteral("expected the column line"));
    for (size_t i = 6; i < lines.size(); ++i) {
        if (!SplitCsvLine(lines[i], f) || f.size() != 6) return fail(i, QStringLiteral("expected 6 fields"));
        SeriesPoint p;
        // The time comes from the row's position: lines[6] is slot 0, and with a 15-minute step
        // lines[10] is slot 4, one hour after the start. Dropping or reordering a row therefore
        // shifts the values after it.
        p.Time = SlotTime(c.StartTime, c.IntervalMinutes, (long long)(i - 6));
        double v = 0, sampled = 0;
        if (!ParseNumber(f[1], v)) return fail(i, QStringLiteral("the value is no number"));
        p.Value = float(v);
        if (!ParseInt(f[2], p.Pixel.X) || !ParseInt(f[3], p.Pixel.Y)) return fail(i, QStringLiteral("bad pixel"));
        if (!SourceOf(f[4], p.Source)) return fail(i, QStringLiteral("unknown source"));
        if (!ParseNumber(f[5], sampled)) return fail(i, QStringLiteral("the sample time is no number"));
        // Both vectors grow together, so index i means the same slot in each.
        c.Points.push_back(p);
        c.Sampled.push_back(sampled);
    }
    out = std::move(c);
    return true;
}

ChartSeries ChartSeriesOf(const TChartState& s, int chartType)
{
    ChartSeries c;
    c.ChartType = chartType;
    c.IntervalMinutes = s.IntervalMinutes;
    c.StartTime = s.StartTime;
    c.ImagePath = s.ImageFileName;
    c.Points = SeriesPointsOf(s);
    // A point without a recorded reading time takes its slot time, which keeps Sampled as long as
    // Points.
    for (size_t i = 0; i < c.Points.size(); ++i)
        c.Sampled.push_back(i < s.DataTimes.size() ? s.DataTimes[i] : c.Points[i].Time);
    return c;
}

namespace {

// Clears the remains of an earlier stopped write to the same path first, so no two tasks may call
// this for one path at a time.
bool PutFile(const QString& path, std::string_view bytes, QString& error)
{
    RemoveLeftovers(path);
    QString why;
    if (WriteFileAtomically(path, bytes, why)) return true;
    error = QStringLiteral("Cannot write %1: %2").arg(path, why);
    return false;
}

// Passes no times, only values in slot order, so a gap has to be present in Points as a non-finite
// value or later values would move up.
std::string DataFileOf(const ChartSeries& series)
{
    DataSeries d;
    d.StartTime = series.StartTime;
    d.IntervalMinutes = series.IntervalMinutes;
    d.Pluviogram = series.ChartType == ctPluviogram;
    for (const SeriesPoint& p : series.Points) d.Values.push_back(p.Value);
    return NewDataFileText(d);
}

} // namespace

bool WriteChartResult(const QString& dir, const QString& imagePath, const std::string* basicData,
                      const ChartSeries* series, const ReportLine& report, QString& error)
{
    const ChartFiles f = ChartFilesIn(dir, imagePath);
    // Covers all four names, including those this call may go on to remove rather than write.
    for (const QString& path : {f.BasicData, f.Series, f.Points, f.Report}) RemoveLeftovers(path);
    // A result redone after a stop must not keep the older files of a step it no longer reaches.
    if (QFileInfo::exists(f.Report) && !QFile::remove(f.Report)) {
        error = QStringLiteral("Cannot remove the older %1").arg(f.Report);
        return false;
    }
    // From here to the last write the chart has no report line, so a stop or a failed write leaves
    // it incomplete instead of having an old line vouch for a mix of old and new files.
    if (basicData) {
        if (!PutFile(f.BasicData, *basicData, error)) return false;
    } else {
        QFile::remove(f.BasicData);
    }
    if (series) {
        if (!PutFile(f.Series, DataFileOf(*series), error) || !PutFile(f.Points, ChartSeriesText(*series), error))
            return false;
    } else {
        QFile::remove(f.Series);
        QFile::remove(f.Points);
    }
    return PutFile(f.Report, ReportLineText(report) + '\n', error);
}

std::optional<ReportLine> ReadChartReport(const QString& dir, const QString& imagePath)
{
    const ChartFiles f = ChartFilesIn(dir, imagePath);
    std::string text;
    QString error;
    if (!ReadFileBounded(f.Report, kMaxReportBytes, text, error)) return std::nullopt;
    const std::vector<std::string_view> lines = Lines(text);
    ReportLine r;
    // A damaged report is treated like an absent one: the chart counts as having no complete
    // result.
    if (lines.size() != 1 || !ParseReportLine(lines[0], r, error)) return std::nullopt;
    return r;
}

std::optional<ChartForReview> NextChartForReview(const QString& dir, const QString& afterKey)
{
    std::string text;
    QString error;
    // report.csv has a line for every complete chart, so it is read under the series bound and not
    // the single-line one.
    if (!ReadFileBounded(QDir(dir).filePath(QStringLiteral("report.csv")), kMaxSeriesBytes, text, error))
        return std::nullopt;
    std::vector<std::pair<size_t, ChartForReview>> waiting; // with its place in the report
    size_t after = 0;                                       // past the chart named afterKey
    const std::vector<std::string_view> lines = Lines(text);
    // Starts past the header, so places begin at 1 and `after` = 0 means that no chart was
    // matched.
    for (size_t i = 1; i < lines.size(); ++i) {
        ReportLine listed;
        if (!ParseReportLine(lines[i], listed, error)) continue;
        ChartForReview c;
        c.Key = ChartKey(listed.Image);
        // Noted before the flag is tested, so the search still goes on from `afterKey` once that
        // chart has been reviewed and no longer waits.
        if (c.Key == afterKey) after = i;
        if (listed.Flag != kFlagReview) continue;
        const QString chartPath = QDir(dir).filePath(c.Key);
        // Reviewed since the merge wrote report.csv: its own report line says so.
        const std::optional<ReportLine> now = ReadChartReport(dir, chartPath);
        if (!now || now->Flag != kFlagReview) continue;
        c.Report = *now;
        c.BasicData = ChartFilesIn(dir, chartPath).BasicData;
        if (QFileInfo(c.BasicData).isFile()) waiting.emplace_back(i, c);
    }
    if (waiting.empty()) return std::nullopt;
    // The first waiting chart is the fallback for going round. With charts waiting at places 2, 5
    // and 9, `after` = 5 gives 9, and `after` = 9 finds nothing later and gives 2. A single
    // waiting chart is returned even if it is `afterKey` itself.
    ChartForReview out = waiting.front().second;
    for (const auto& [place, c] : waiting)
        if (place > after) {
            out = c;
            break;
        }
    out.Waiting = int(waiting.size());
    return out;
}

bool SaveReviewedChart(const QString& dir, const ChartSeries& series, QString& error)
{
    const std::optional<ReportLine> report = ReadChartReport(dir, series.ImagePath);
    if (!report) {
        error = QStringLiteral("%1 holds no batch result of %2.").arg(dir, ChartKey(series.ImagePath));
        return false;
    }
    // The scores, reasons and image name of the batch run are carried over; only the flag changes.
    ReportLine reviewed = *report;
    reviewed.Flag = kFlagReviewed;
    const ChartFiles f = ChartFilesIn(dir, series.ImagePath);
    // The && chain stops at the first failure, with the report last. A chart flagged for review
    // thus keeps that flag until both series files are replaced, and the merge goes on leaving it
    // out.
    return PutFile(f.Series, DataFileOf(series), error) && PutFile(f.Points, ChartSeriesText(series), error) &&
           PutFile(f.Report, ReportLineText(reviewed) + '\n', error);
}

bool MergeBatchFolder(const QString& dir, const std::optional<SefStation>& station, MergeOutcome& out, QString& error)
{
    MergeOutcome m;
    struct Merged {
        QString Key;
        ChartSeries Series;
    };
    std::vector<Merged> charts;
    std::string report = std::string(kReportHeader) + '\n';
    QStringList reports = QDir(dir).entryList({QStringLiteral("*.report")}, QDir::Files);
    // Byte order of the names, whatever the locale's collation.
    std::sort(reports.begin(), reports.end(),
              [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    for (const QString& name : reports) {
        // Removes ".report", 7 characters, which leaves the image's file name as the key.
        const QString key = name.chopped(7);
        const std::optional<ReportLine> r = ReadChartReport(dir, QDir(dir).filePath(key));
        if (!r) {
            m.Problems << QStringLiteral("%1: its report line cannot be read").arg(name);
            continue;
        }
        // Counted, and listed in report.csv, before the flag is looked at, so charts waiting for
        // review appear there too.
        ++m.Charts;
        report += ReportLineText(*r) + '\n';
        if (r->Flag == kFlagReview) continue;
        const ChartFiles f = ChartFilesIn(dir, QDir(dir).filePath(key));
        std::string text;
        QString why;
        Merged c{key, {}};
        // Reads the exact series and not the chart's data file, because the SEF export also needs
        // each point's details. A failure here drops the chart from the series but keeps its
        // report line.
        if (!ReadFileBounded(f.Points, kMaxSeriesBytes, text, why) || !ParseChartSeries(text, c.Series, why)) {
            m.Problems << QStringLiteral("%1: its series cannot be read: %2").arg(f.Points, why);
            continue;
        }
        charts.push_back(std::move(c));
    }
    // Date order, as the operator saves them; the name settles charts of the same start.
    std::stable_sort(charts.begin(), charts.end(),
                     [](const Merged& a, const Merged& b) { return a.Series.StartTime < b.Series.StartTime; });

    std::string series;
    std::optional<SefPlan> sef;
    for (const Merged& c : charts) {
        DataSeries d;
        d.StartTime = c.Series.StartTime;
        d.IntervalMinutes = c.Series.IntervalMinutes;
        d.Pluviogram = c.Series.ChartType == ctPluviogram;
        for (const SeriesPoint& p : c.Series.Points) d.Values.push_back(p.Value);
        // Stays empty until a chart has been accepted, so if the earliest one is refused the next
        // starts the file.
        if (series.empty()) {
            std::string text = NewDataFileText(d);
            if (text.empty()) {
                m.Problems << QStringLiteral("%1: a step of %2 minutes does not divide a day")
                                  .arg(c.Key)
                                  .arg(d.IntervalMinutes);
                continue;
            }
            series = std::move(text);
        } else {
            AppendPlan plan;
            QString problem;
            // The plan is a separate object, so a refused append leaves the text joined so far
            // untouched and later charts can still follow.
            if (!PlanAppend(series, d, plan, problem)) {
                m.Problems << QStringLiteral("%1: cannot be appended: %2").arg(c.Key, problem);
                continue;
            }
            series = std::move(plan.Text);
        }
        ++m.Merged;
        // Reached only by charts already in the joined series. One that the SEF plan refuses stays
        // in series.csv and is listed as a problem.
        if (station) {
            SefChart chart;
            chart.ChartType = c.Series.ChartType;
            chart.Points = c.Series.Points;
            chart.IntervalMinutes = c.Series.IntervalMinutes;
            chart.ImageFile = c.Series.ImagePath;
            SefPlan plan;
            QString problem;
            // Each plan builds on the text of the one before, and an empty view stands for no file
            // yet. `sef` is replaced only after success, so the view stays valid during the call.
            if (!PlanSefFile(sef ? std::string_view(sef->Text) : std::string_view(), chart, *station, plan, problem))
                m.Problems << QStringLiteral("%1: not in the SEF file: %2").arg(c.Key, problem);
            else
                sef = std::move(plan);
        }
    }

    const auto put = [&error](const QString& path, std::string_view bytes) { return PutFile(path, bytes, error); };
    // Written even when nothing could be merged, since NextChartForReview finds the charts to
    // review through this file.
    if (!put(QDir(dir).filePath(QStringLiteral("report.csv")), report)) return false;
    if (m.Merged > 0 && !put(QDir(dir).filePath(QStringLiteral("series.csv")), series)) return false;
    if (sef) {
        m.SefPath = QDir(dir).filePath(sef->FileName);
        if (!put(m.SefPath, sef->Text)) return false;
    }
    // Set before the check for an empty merge, so the caller gets the counts and problems along
    // with that error; after a failed write `out` is unchanged.
    out = m;
    if (m.Merged == 0) {
        error = QStringLiteral("No chart of %1 is flagged ok or reviewed: no series.csv was written.").arg(dir);
        return false;
    }
    return true;
}
