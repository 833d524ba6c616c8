#include "output/SpreadsheetView.h"

#include "output/SeriesSlots.h"
#include "platform/TextFormat.h"

std::vector<SpreadsheetCell> SpreadsheetCells(TDateTime startTime, int intervalMinutes,
                                              const std::vector<float>& values, bool pluviogram)
{
    std::vector<SpreadsheetCell> cells;
    const int perDay = SlotsPerDay(intervalMinutes);
    if (perDay == 0) return cells;
    const std::int64_t startDay = SplitDayTime(startTime).Day;
    cells.push_back({0, 1, QString::fromStdString(DayDateText(startDay))});
    const std::int64_t first = FirstSlotAtOrAfter(startTime, intervalMinutes);
    // Columns hold the slots of the start day before the first value.
    int col = int(first - startDay * perDay);
    int row = 1;
    std::int64_t previousDay = startDay;
    for (size_t i = 0; i < values.size(); ++i) {
        const std::int64_t day = FloorDiv(first + std::int64_t(i), perDay);
        if (day != previousDay) {
            if (++row > kSpreadsheetDays) break;
            col = 0;
            cells.push_back({0, row, QString::fromStdString(DayDateText(day))});
            previousDay = day;
        }
        ++col;
        if (!pluviogram && col < kSpreadsheetColumns)
            cells.push_back({col, row, WindowFormat("%8.2f", double(values[i]))});
    }
    return cells;
}
