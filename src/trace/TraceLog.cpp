#include "trace/TraceLog.h"

#include "platform/TextFormat.h"

#include <fmt/format.h>

#include <iterator>

namespace TraceLogText {

void AppendWindowRow(std::string& out, int x, int y, float dLine, float dBack, float dGrid, char axis,
                     bool colours, TColor pixel, TColor trace, char cls)
{
    auto it = std::back_inserter(out);
    fmt::format_to(it, "{},{},{:>6.0f},{:>6.0f},{:>6.0f},  {}", x, y, dLine, dBack, dGrid, axis);
    if (colours)
        fmt::format_to(it, ", {:>4}{:>4}{:>4}{:>4}{:>4}{:>4}{:>5}", Red(pixel), Green(pixel), Blue(pixel), Red(trace),
                       Green(trace), Blue(trace), cls);
    out += '\n';
}

namespace {
std::string Distance(float minDist, const std::string& decimal)
{
    std::string distance = fmt::format("{:.2f}", minDist);
    if (decimal != ".")
        if (const auto dot = distance.find('.'); dot != std::string::npos) distance.replace(dot, 1, decimal);
    return distance;
}
} // namespace

void AppendStepSummary(std::string& out, int bestX, int bestY, float minDist, const std::string& first,
                       const std::string& second, const std::string& decimal)
{
    fmt::format_to(std::back_inserter(out), "xp: {}. yp: {}. Distance: {}, {} {}\n\n", bestX, bestY,
                   Distance(minDist, decimal), first, second);
}

void AppendRowStepSummary(std::string& out, int bestX, int bestY, float minDist, const std::string& first,
                          const std::string& second, const std::string& decimal)
{
    fmt::format_to(std::back_inserter(out), "xp: {}. yp: {}. Distance: {} {} {}\n\n", bestX, bestY,
                   Distance(minDist, decimal), first, second);
}

void AppendSearchRow(std::string& out, int x, int y, float dLine, float dBack, float dGrid, char axis, char cls)
{
    fmt::format_to(std::back_inserter(out), "\tSearch:, {},{},{:>6.0f},{:>6.0f},{:>6.0f},  {}, {}\n", x, y, dLine,
                   dBack, dGrid, axis, cls);
}

void AppendTrailFragment(std::string& out, int dx, int dy)
{
    fmt::format_to(std::back_inserter(out), ",Seq:,{:>6},{:>6}", dx, dy);
}

void AppendSampleFragment(std::string& out, int count) { fmt::format_to(std::back_inserter(out), ",{:>5}", count); }

void AppendRetraceFragment(std::string& out, int index)
{
    fmt::format_to(std::back_inserter(out), ",{:>5},*", index);
}

void AppendTrailPoint(std::string& out, int x, int y, char axis)
{
    fmt::format_to(std::back_inserter(out), "{:>6},{:>6},{}\n", x, y, axis);
}

} // namespace TraceLogText

bool TraceLog::Open(const QString& path, QString& error)
{
    Close();
    file_.setFileName(path);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = path + QStringLiteral(": ") + file_.errorString();
        return false;
    }
    decimal_ = QString(SystemDecimalSeparator()).toStdString();
    buf_.clear();
    buf_.reserve(1 << 17);
    return true;
}

void TraceLog::Flush()
{
    if (file_.isOpen() && !buf_.empty()) file_.write(buf_.data(), qint64(buf_.size()));
    buf_.clear();
}

void TraceLog::EndLine()
{
    buf_ += '\n';
    if (buf_.size() >= (1u << 16)) Flush();
}

void TraceLog::Close()
{
    if (!file_.isOpen()) return;
    Flush();
    file_.close();
}
