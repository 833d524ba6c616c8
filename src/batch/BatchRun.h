#pragma once
// A whole batch run: the charts of a manifest without a complete result, N at once, each
// written as it ends, then the merge. Stopped and started again, it redoes only the charts
// whose report line is not in place.
#include "batch/BatchChart.h"
#include "output/SefFile.h"

#include <QString>

#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

struct BatchOptions {
    QString Template;
    QString Manifest;
    QString Out;
    int Jobs = 1;
    QString Only;       ///< one chart (as the manifest names it, or its file name); empty: all
    bool Merge = false; ///< only the merge
    bool List = false;  ///< only print the manifest's images, one a line (for a scheduler)
    BatchBounds Bounds;
    std::optional<SefStation> Station;
};

/// Parses the command line (without the program name). False and `error` (usage included) when
/// it is not one the program runs; `help` set for --help.
bool ParseBatchArguments(const QStringList& args, BatchOptions& out, QString& error, bool& help);

/// The usage text.
QString BatchUsage();

/// What a run did.
struct BatchSummary {
    int Total = 0;   ///< charts of the manifest (or the one of --only)
    int Skipped = 0; ///< already complete
    int Done = 0;    ///< done by this run
    int Ok = 0, Review = 0;
    int Failed = 0; ///< whose files could not be written
};

/// Called as each chart ends, from the thread that did it: its outcome, and whether its files
/// are in place (else why not).
using ChartDone = std::function<void(const ChartOutcome&, bool written, const QString& why)>;

/// The pool of a run: `charts` done `jobs` at a time against `tpl`, each written into `out` as
/// soon as it ends. From then on the process keeps a spare large raster for each chart under
/// way (KeepSpareRasters).
void RunCharts(const BatchTemplate& tpl, const std::vector<const ManifestChart*>& charts, const BatchBounds& bounds,
               const QString& out, int jobs, const ChartRegistrar& registrar, const ChartDone& done);

/// Runs the batch; progress on `progress` (one line that updates on a terminal, one log line per
/// chart otherwise). Returns the exit status: 0 when every chart has a result and the merge (of
/// a whole run) was written, 1 otherwise; `error` says why.
int RunBatch(const BatchOptions& options, std::FILE* progress, BatchSummary& summary, QString& error,
             const ChartRegistrar& registrar = RegisterChart);
