/*
 * Turns a command line into batch options and runs the batch they describe: it reads the manifest,
 * leaves out the charts that already have a report in the output folder, processes the rest on a
 * pool of threads and merges the folder. The workers draw charts from a shared counter and pass
 * each outcome to a callback, which updates the summary under one mutex and prints progress under
 * another. Results go to disk chart by chart and the merge is given only the folder, so it has to
 * come after the pool has joined.
 */
#include "batch/BatchRun.h"

#include "batch/BatchFolder.h"
#include "batch/Manifest.h"
#include "output/SefFile.h"
#include "platform/FastRaster.h"

#include <QDir>
#include <QFileInfo>

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <unistd.h>

QString BatchUsage()
{
    return QStringLiteral(
        "usage: tracewise-batch --template FIRST.WXD --manifest charts.csv --out DIR [--jobs N] [--only IMAGE]\n"
        "       tracewise-batch --merge --out DIR\n"
        "       tracewise-batch --list --manifest charts.csv   (its images, one a line)\n"
        "options:\n"
        "  --interval MIN       the series' time step (default 15)\n"
        "  --max-residual PX    a solved pick further off flags the chart for review (default 3)\n"
        "  --min-coverage F     fewer samples traced flags the chart for review (default 0.98)\n"
        "  --station NAME --lat DEG --lon DEG [--alt M] [--source ID] [--link URL] [--utc-offset MIN]\n"
        "                       the station, for its SEF file beside series.csv\n");
}

// On help this returns true with `out` untouched, so the caller must look at `help` before it uses
// the options. Options may come in any order, and a repeated one overwrites the earlier value.
// Checks that involve several options therefore wait until the loop has ended.
bool ParseBatchArguments(const QStringList& args, BatchOptions& out, QString& error, bool& help)
{
    // Filled in place of `out`, so a command line that fails halfway leaves the caller's options
    // as they were.
    BatchOptions o;
    help = false;
    SefStation station;
    bool haveStation = false;
    const auto fail = [&error](const QString& why) {
        error = why + QLatin1Char('\n') + BatchUsage();
        return false;
    };
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Ends the parsing at once: what follows --help is not checked, while an error before it
        // is still reported.
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            help = true;
            return true;
        }
        if (a == QLatin1String("--merge")) {
            o.Merge = true;
            continue;
        }
        if (a == QLatin1String("--list")) {
            o.List = true;
            continue;
        }
        // Listing the options that take a value lets one test catch a missing value for them all.
        // A new option of this kind needs an entry here and a branch below; with the entry alone
        // its value would be read and dropped.
        static const QStringList valued{
            QStringLiteral("--template"),     QStringLiteral("--manifest"),     QStringLiteral("--out"),
            QStringLiteral("--only"),         QStringLiteral("--jobs"),         QStringLiteral("--interval"),
            QStringLiteral("--max-residual"), QStringLiteral("--min-coverage"), QStringLiteral("--station"),
            QStringLiteral("--lat"),          QStringLiteral("--lon"),          QStringLiteral("--alt"),
            QStringLiteral("--source"),       QStringLiteral("--link"),         QStringLiteral("--utc-offset")};
        if (!valued.contains(a)) return fail(QStringLiteral("unknown option %1").arg(a));
        if (i + 1 >= args.size()) return fail(QStringLiteral("%1 needs a value").arg(a));
        // The next argument is the value whatever it looks like, so a negative number such as
        // --lon -9.14 needs no special form.
        const QString v = args[++i];
        bool ok = true;
        if (a == QLatin1String("--template"))
            o.Template = v;
        else if (a == QLatin1String("--manifest"))
            o.Manifest = v;
        else if (a == QLatin1String("--out"))
            o.Out = v;
        else if (a == QLatin1String("--only"))
            o.Only = v;
        else if (a == QLatin1String("--jobs")) {
            o.Jobs = v.toInt(&ok);
            if (!ok || o.Jobs < 1 || o.Jobs > 256) return fail(QStringLiteral("--jobs wants a number from 1 to 256"));
        } else if (a == QLatin1String("--interval")) {
            o.Bounds.IntervalMinutes = v.toInt(&ok);
            // The test for less than 1 comes first and keeps a zero away from the modulo. 15
            // passes, giving 96 steps a day; 7 is refused because 1440 leaves a remainder of 5.
            if (!ok || o.Bounds.IntervalMinutes < 1 || 1440 % o.Bounds.IntervalMinutes != 0)
                return fail(QStringLiteral("--interval wants minutes that divide a day"));
        } else if (a == QLatin1String("--max-residual")) {
            o.Bounds.MaxResidualPx = v.toDouble(&ok);
            // Written as a negated comparison so that NaN, which compares false with everything,
            // is refused too.
            if (!ok || !(o.Bounds.MaxResidualPx > 0)) return fail(QStringLiteral("--max-residual wants pixels"));
        } else if (a == QLatin1String("--min-coverage")) {
            o.Bounds.MinCoverage = v.toDouble(&ok);
            if (!ok || o.Bounds.MinCoverage < 0 || o.Bounds.MinCoverage > 1)
                return fail(QStringLiteral("--min-coverage wants a fraction from 0 to 1"));
        } else if (a == QLatin1String("--station"))
            station.Name = v, haveStation = true;
        else if (a == QLatin1String("--lat")) {
            // The coordinate is kept as text, and an empty text is how the station check below
            // sees that the option was not given.
            if (!SefNumberText(v, -90, 90, station.Lat)) return fail(QStringLiteral("--lat wants degrees north"));
        } else if (a == QLatin1String("--lon")) {
            // The range takes both ways of writing a longitude, from -180 to 180 and from 0 to
            // 360.
            if (!SefNumberText(v, -180, 360, station.Lon)) return fail(QStringLiteral("--lon wants degrees east"));
        } else if (a == QLatin1String("--alt")) {
            if (!SefNumberText(v, -500, 9000, station.Alt)) return fail(QStringLiteral("--alt wants metres"));
        } else if (a == QLatin1String("--source"))
            station.Source = v;
        else if (a == QLatin1String("--link"))
            station.Link = v;
        else if (a == QLatin1String("--utc-offset")) {
            station.UtcOffsetMinutes = v.toInt(&ok);
            if (!ok || std::abs(station.UtcOffsetMinutes) > 24 * 60)
                return fail(QStringLiteral("--utc-offset wants minutes"));
        }
    }
    // Listing needs the manifest alone, so it leaves before the checks on the output folder and
    // the template. Given together with --merge, it wins.
    if (o.List) {
        if (o.Manifest.isEmpty()) return fail(QStringLiteral("--list needs --manifest"));
        out = std::move(o);
        return true;
    }
    if (o.Out.isEmpty()) return fail(QStringLiteral("--out DIR is needed"));
    // A merge works from the output folder, so it asks for neither template nor manifest.
    if (!o.Merge && (o.Template.isEmpty() || o.Manifest.isEmpty()))
        return fail(QStringLiteral("--template and --manifest are needed (or --merge)"));
    if (haveStation) {
        // A name from which no station id can be made counts as no name.
        if (SefStationId(station.Name).isEmpty() || station.Lat.isEmpty() || station.Lon.isEmpty())
            return fail(QStringLiteral("--station needs a name, --lat and --lon"));
        o.Station = station;
    }
    out = std::move(o);
    return true;
}

namespace {

// Shared by the worker threads: the mutex guards the count and keeps their output from mixing. The
// clock starts in the constructor, so build it just before the work begins.
class Progress {
public:
    // The null test comes first because fileno needs a real stream. With no stream, charts are
    // counted and nothing is printed.
    Progress(std::FILE* out, int total) : out_(out), total_(total), terminal_(out && isatty(fileno(out)))
    {
        began_ = std::chrono::steady_clock::now();
    }

    void ChartDone(const ReportLine& r)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        ++done_;
        if (!out_) return;
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - began_).count();
        // With 10 of 40 charts done after 30 s, the rate is 20 a minute and the time left is 3 s
        // times 30, so 90 s. Elapsed time is wall time, so the effect of several threads is
        // already in it.
        const double rate = elapsed > 0 ? done_ / elapsed * 60.0 : 0;
        const double left = done_ > 0 ? elapsed / done_ * (total_ - done_) : 0;
        if (terminal_) {
            // The carriage return redraws the same line, and the blanks at the end cover what is
            // left of a slightly longer earlier text.
            fmt::print(out_, "\r{} of {} charts, {:.1f} a minute, {:.0f} s left   ", done_, total_, rate, left);
            if (done_ == total_) fmt::print(out_, "\n");
        } else {
            QString reasons = r.Reasons.join(QStringLiteral("; "));
            fmt::print(out_, "{}/{} {} {}{}{}\n", done_, total_, r.Image.toStdString(), r.Flag.toStdString(),
                       reasons.isEmpty() ? "" : ": ", reasons.toStdString());
        }
        // The terminal line has no line end until the last chart, so without a flush it could stay
        // in the buffer.
        std::fflush(out_);
    }

    void Line(const std::string& text)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!out_) return;
        fmt::print(out_, "{}{}\n", terminal_ ? "\r" : "", text);
        std::fflush(out_);
    }

private:
    std::FILE* out_;
    int total_;
    bool terminal_;
    int done_ = 0;
    std::mutex mutex_;
    std::chrono::steady_clock::time_point began_;
};

} // namespace

// The calling thread works as well, and all threads are joined before the return, so what the
// worker holds by reference stays alive. `done` can run on several threads at once and must guard
// whatever it shares.
void RunCharts(const BatchTemplate& tpl, const std::vector<const ManifestChart*>& charts, const BatchBounds& bounds,
               const QString& out, int jobs, const ChartRegistrar& registrar, const ChartDone& done)
{
    std::atomic<size_t> next{0};
    const auto work = [&]() {
        // Each fetch of the atomic counter hands out a different index, so no chart is done twice
        // and a slow chart holds up only its own thread. A thread stops when its index is past the
        // end.
        for (size_t i = next++; i < charts.size(); i = next++) {
            const ChartOutcome o = ProcessChart(tpl, *charts[i], bounds, registrar);
            QString why;
            // A missing calibration or series goes in as a null pointer, while the report is
            // passed for every chart.
            const bool written = WriteChartResult(out, charts[i]->ImagePath, o.BasicData ? &*o.BasicData : nullptr,
                                                  o.Series ? &*o.Series : nullptr, o.Report, why);
            done(o, written, why);
        }
    };
    // 8 jobs for 3 charts give 3 threads. An empty list gives 1, which finds nothing to do.
    const int threads = std::max(1, std::min<int>(jobs, int(charts.size())));
    // Each chart under way releases its raster when it is written: kept, the next chart's
    // decode needs no fresh memory faulted in. The next run of as many at once finds them too.
    KeepSpareRasters(threads);
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread is the first worker.
    for (int t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
}

int RunBatch(const BatchOptions& options, std::FILE* progress, BatchSummary& summary, QString& error,
             const ChartRegistrar& registrar)
{
    summary = {};
    if (!QDir().mkpath(options.Out)) {
        error = QStringLiteral("Cannot make the output folder %1").arg(options.Out);
        return 1;
    }
    // Made absolute once, so everything written or read later names the same folder.
    const QString out = QFileInfo(options.Out).absoluteFilePath();
    const auto merge = [&]() {
        MergeOutcome m;
        const bool ok = MergeBatchFolder(out, options.Station, m, error);
        // A total of 0 will do here, since this object prints only plain lines and never counts a
        // chart.
        Progress(progress, 0)
            .Line(fmt::format("merged {} of {} charts into {}{}{}", m.Merged, m.Charts,
                              QDir(out).filePath(QStringLiteral("series.csv")).toStdString(),
                              m.SefPath.isEmpty() ? "" : " and ", m.SefPath.toStdString()));
        // Problems are only printed; the exit status follows the result of the merge itself.
        for (const QString& p : m.Problems) Progress(progress, 0).Line(p.toStdString());
        return ok ? 0 : 1;
    };
    if (options.Merge) return merge();

    std::vector<ManifestChart> charts;
    if (!ReadManifest(options.Manifest, charts, error)) return 1;
    if (!options.Only.isEmpty()) {
        std::vector<ManifestChart> one;
        // A chart can be picked by its text in the manifest, by its key, or by a path. A relative
        // path given here starts from the working directory, unlike the manifest's own, which
        // start from its folder.
        for (const ManifestChart& c : charts)
            if (c.Image == options.Only || ChartKey(c.ImagePath) == options.Only ||
                c.ImagePath == QFileInfo(options.Only).absoluteFilePath())
                one.push_back(c);
        if (one.empty()) {
            error = QStringLiteral("The manifest %1 names no chart %2").arg(options.Manifest, options.Only);
            return 1;
        }
        charts = std::move(one);
    }
    summary.Total = int(charts.size());
    // These point into `charts`, which must not be changed or moved again until the run has ended.
    std::vector<const ManifestChart*> todo;
    for (const ManifestChart& c : charts) {
        // The flag is not looked at here: a chart with a readable report is skipped, even one that
        // was marked for review.
        if (ReadChartReport(out, c.ImagePath))
            ++summary.Skipped;
        else
            todo.push_back(&c);
    }
    // With nothing left to do the template is not even loaded, and a finished batch goes straight
    // to its merge.
    if (!todo.empty()) {
        BatchTemplate tpl;
        if (!LoadBatchTemplate(options.Template, tpl, error)) return 1;
        Progress bar(progress, int(todo.size()));
        // Guards the summary and `error`. It is released before anything is printed, so it is
        // never held together with the lock of the progress object.
        std::mutex mutex;
        RunCharts(tpl, todo, options.Bounds, out, options.Jobs, registrar,
                  [&](const ChartOutcome& o, bool written, const QString& why) {
                      {
                          const std::lock_guard<std::mutex> lock(mutex);
                          ++summary.Done;
                          // A chart that could not be written counts as done and failed but not as
                          // ok or review, so Done equals Ok plus Review plus Failed.
                          if (!written) {
                              ++summary.Failed;
                              if (error.isEmpty()) error = why;
                          } else if (o.Report.Flag == kFlagOk) {
                              ++summary.Ok;
                          } else {
                              ++summary.Review;
                          }
                      }
                      if (!written) bar.Line(why.toStdString());
                      bar.ChartDone(o.Report);
                  });
    }
    // A failed write stops the run before the merge, so the series is not joined from a set known
    // to have gaps.
    if (summary.Failed > 0) return 1;
    // One task of a scheduler's array does its chart only; the whole run joins them.
    if (!options.Only.isEmpty()) return 0;
    return merge();
}
