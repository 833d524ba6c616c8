// tracewise-batch: a station's archive traced without the window.
#include "batch/BatchRun.h"
#include "batch/Manifest.h"

#include <QCoreApplication>

#include <fmt/format.h>

#include <clocale>
#include <cstdio>

// Exit status 2 means a command line that cannot be run and 1 a failed run or listing. Lists,
// usage and version go to stdout; errors and progress go to stderr, so a list can be piped.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Comes after the application object, because on Unix its constructor takes the locale from
    // the environment, and a decimal comma would upset the C number functions.
    std::setlocale(LC_NUMERIC, "C");
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    if (args.contains(QStringLiteral("--version"))) {
        fmt::print("tracewise-batch {}\n", TRACEWISE_VERSION);
        return 0;
    }
    BatchOptions options;
    QString error;
    bool help = false;
    if (!ParseBatchArguments(args, options, error, help)) {
        fmt::print(stderr, "{}", error.toStdString());
        return 2;
    }
    // Tested before any option is used, since help leaves them at their defaults.
    if (help) {
        fmt::print("{}", BatchUsage().toStdString());
        return 0;
    }
    if (options.List) {
        std::vector<ManifestChart> charts;
        if (!ReadManifest(options.Manifest, charts, error)) {
            fmt::print(stderr, "tracewise-batch: {}\n", error.toStdString());
            return 1;
        }
        for (const ManifestChart& c : charts) fmt::print("{}\n", c.Image.toStdString());
        return 0;
    }
    BatchSummary summary;
    const int status = RunBatch(options, stderr, summary, error);
    // A run that only merges counts no charts, so its summary would be all zeros.
    if (!options.Merge)
        fmt::print(stderr, "{} charts: {} done now ({} ok, {} for review), {} already done{}\n", summary.Total,
                   summary.Done, summary.Ok, summary.Review, summary.Skipped,
                   summary.Failed ? fmt::format(", {} not written", summary.Failed) : std::string());
    if (status != 0 && !error.isEmpty()) fmt::print(stderr, "tracewise-batch: {}\n", error.toStdString());
    return status;
}
