#include "output/ImageSequence.h"

#include "output/SeriesSlots.h"
#include "platform/TextFormat.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

bool NextChartDates(const ChartDates& now, int intervalMinutes, ChartDates& out)
{
    const std::int64_t shift =
        SplitDayTime(now.End).Total() - SplitDayTime(now.Start).Total() + std::int64_t(intervalMinutes) * 60000;
    ChartDates next;
    const bool ok = DateTimeFromMs(SplitDayTime(now.Left).Total() + shift, next.Left) &&
                    DateTimeFromMs(SplitDayTime(now.Right).Total() + shift, next.Right) &&
                    DateTimeFromMs(SplitDayTime(now.Start).Total() + shift, next.Start) &&
                    DateTimeFromMs(SplitDayTime(now.End).Total() + shift, next.End);
    if (ok) out = next;
    return ok;
}

bool ParseTestSeries(std::string_view text, TestSeries& out, QString& error)
{
    TestSeries series;
    int lineNumber = 0;
    size_t pos = 0;
    bool haveDate = false;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(pos, end - pos));
        pos = end + 1;
        ++lineNumber;
        if (!haveDate) {
            int p[5] = {};
            const char* c = line.data();
            const char* last = c + line.size();
            int n = 0;
            for (; n < 5; ++n) {
                while (c < last && (*c == ' ' || *c == '\t')) ++c;
                const auto [ptr, ec] = std::from_chars(c, last, p[n]);
                if (ec != std::errc() || ptr == c || p[n] < 0) break;
                c = ptr;
            }
            while (c < last && (*c == ' ' || *c == '\t' || *c == '\r')) ++c;
            if (n < 5 || c != last || !TryEncodeDateTime(p[2], p[1], p[0], p[3], p[4], 0, 0, series.Start)) {
                error = QStringLiteral("line 1: expected day, month, year, hour and minute of a real date");
                return false;
            }
            haveDate = true;
            continue;
        }
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        double v = 0;
        if (!ParseFileDouble(line, v) || !std::isfinite(v) ||
            std::fabs(v) > double(std::numeric_limits<float>::max())) {
            error = QStringLiteral("line %1: expected a number").arg(lineNumber);
            return false;
        }
        series.Values.push_back(float(v));
    }
    if (!haveDate) {
        error = QStringLiteral("line 1: expected day, month, year, hour and minute, found the end of the file");
        return false;
    }
    out = std::move(series);
    return true;
}
