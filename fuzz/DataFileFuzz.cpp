// libFuzzer target: appending to a data file of any content. The first bytes choose the
// series (start, step, length); the rest is the file. PlanAppend must refuse with a reason or
// produce a file whose last line it can read back and continue again.
#include "output/DataFile.h"
#include "output/SeriesSlots.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4) return 0;
    static const int kSteps[] = {15, 30, 60, 120, 360, 720};
    DataSeries series;
    series.IntervalMinutes = kSteps[data[0] % 6];
    series.Pluviogram = (data[0] & 0x80) != 0;
    // Starts within a few years of 2019, to the minute.
    const int minutes = (data[1] | (data[2] << 8) | ((data[3] & 0x1f) << 16)) - (1 << 20);
    series.StartTime = EncodeDateTime(2019, 3, 5, 8, 0) + minutes * OneMinute;
    series.Values.assign(size_t(data[3] >> 5) * 7, 1.5f);
    const std::string_view content(reinterpret_cast<const char*>(data + 4), size - 4);

    AppendPlan plan;
    QString problem;
    if (!PlanAppend(content, series, plan, problem)) {
        if (problem.isEmpty()) std::abort();
        return 0;
    }
    if (plan.Text.empty()) std::abort();
    // The result continues: its last line is a dated day line with a field, or the series was
    // empty and the line stopped where the new data would have begun.
    const size_t lastStart = plan.Text.rfind('\n') == std::string::npos ? 0 : plan.Text.rfind('\n') + 1;
    SavedDayLine last;
    if (!ReadSavedDayLine(std::string_view(plan.Text).substr(lastStart), last)) std::abort();
    if (last.Fields.size() > size_t(SlotsPerDay(series.IntervalMinutes))) std::abort();
    return 0;
}
