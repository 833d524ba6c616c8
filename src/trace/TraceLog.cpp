#include "trace/TraceLog.h"

#include "platform/TextFormat.h"

#include <fmt/compile.h>
#include <fmt/format.h>

#include <cmath>
#include <iterator>

namespace TraceLogText {

namespace {
// A trace writes a window row for every pixel it looks at, some 20 a step: these write its
// fields directly rather than through the general formatter.

/// `value` right-aligned in `width`, in full when wider.
void AppendInt(std::string& out, int value, size_t width)
{
    const fmt::format_int text(value);
    if (text.size() < width) out.append(width - text.size(), ' ');
    out.append(text.data(), text.size());
}

/// "{:>6.0f}": a colour distance is never negative and rounds, halves to even, to a small
/// whole number; anything else takes the general way.
void AppendDistance6(std::string& out, float value)
{
    if (value >= 0.0f && value < 1e6f && !std::signbit(value)) {
        AppendInt(out, int(std::nearbyint(value)), 6);
        return;
    }
    fmt::format_to(std::back_inserter(out), FMT_COMPILE("{:>6.0f}"), value);
}
} // namespace

void AppendWindowRow(std::string& out, int x, int y, float dLine, float dBack, float dGrid, char axis,
                     bool colours, TColor pixel, TColor trace, char cls)
{
    AppendInt(out, x, 0);
    out += ',';
    AppendInt(out, y, 0);
    out += ',';
    AppendDistance6(out, dLine);
    out += ',';
    AppendDistance6(out, dBack);
    out += ',';
    AppendDistance6(out, dGrid);
    out += ",  ";
    out += axis;
    if (colours) {
        out += ", ";
        for (const int channel : {Red(pixel), Green(pixel), Blue(pixel), Red(trace), Green(trace), Blue(trace)})
            AppendInt(out, channel, 4);
        out.append(4, ' ');
        out += cls;
    }
    out += '\n';
}

namespace {
/// "{:.2f}" with `decimal` for the point, appended in place.
void AppendDistance(std::string& out, float minDist, const std::string& decimal)
{
    const size_t from = out.size();
    fmt::format_to(std::back_inserter(out), FMT_COMPILE("{:.2f}"), minDist);
    if (decimal != ".")
        if (const auto dot = out.find('.', from); dot != std::string::npos) out.replace(dot, 1, decimal);
}

void AppendSummary(std::string& out, int bestX, int bestY, float minDist, const std::string& first,
                   const std::string& second, const std::string& decimal, const char* afterDistance)
{
    fmt::format_to(std::back_inserter(out), FMT_COMPILE("xp: {}. yp: {}. Distance: "), bestX, bestY);
    AppendDistance(out, minDist, decimal);
    out += afterDistance;
    out += first;
    out += ' ';
    out += second;
    out += "\n\n";
}
} // namespace

void AppendStepSummary(std::string& out, int bestX, int bestY, float minDist, const std::string& first,
                       const std::string& second, const std::string& decimal)
{
    AppendSummary(out, bestX, bestY, minDist, first, second, decimal, ", ");
}

void AppendRowStepSummary(std::string& out, int bestX, int bestY, float minDist, const std::string& first,
                          const std::string& second, const std::string& decimal)
{
    AppendSummary(out, bestX, bestY, minDist, first, second, decimal, " ");
}

void AppendSearchRow(std::string& out, int x, int y, float dLine, float dBack, float dGrid, char axis, char cls)
{
    fmt::format_to(std::back_inserter(out), FMT_COMPILE("\tSearch:, {},{},{:>6.0f},{:>6.0f},{:>6.0f},  {}, {}\n"), x, y,
                   dLine, dBack, dGrid, axis, cls);
}

void AppendTrailFragment(std::string& out, int dx, int dy)
{
    fmt::format_to(std::back_inserter(out), FMT_COMPILE(",Seq:,{:>6},{:>6}"), dx, dy);
}

void AppendSampleFragment(std::string& out, int count)
{
    fmt::format_to(std::back_inserter(out), FMT_COMPILE(",{:>5}"), count);
}

void AppendRetraceFragment(std::string& out, int index)
{
    fmt::format_to(std::back_inserter(out), FMT_COMPILE(",{:>5},*"), index);
}

void AppendTrailPoint(std::string& out, int x, int y, char axis)
{
    fmt::format_to(std::back_inserter(out), FMT_COMPILE("{:>6},{:>6},{}\n"), x, y, axis);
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
