#include "series/PointEditing.h"

#include <algorithm>
#include <cmath>

EditChoice EditChoiceOf(int itemIndex)
{
    switch (itemIndex) {
    case 0: return EditChoice::FirstPoint;
    case 1: return EditChoice::LastPoint;
    case 2: return EditChoice::NewStart;
    default: return EditChoice::None;
    }
}

int EditablePointCount(const TChartState& s)
{
    const size_t n = std::min({s.DataPoints.size(), s.DataTimes.size(), s.DataValues.size()});
    return std::max(0, std::min<int>(s.DataCount, int(n)));
}

int ReTraceFollowMode(const TChartState& s, int firstIdx, int startY, int current)
{
    if (firstIdx < 1 || firstIdx >= int(s.DataPoints.size())) return current;
    const TPoint before = s.DataPoints[size_t(firstIdx - 1)];
    const float dx = float(s.DataPoints[size_t(firstIdx)].X - before.X);
    const float dy = std::fabs(float(startY - before.Y));
    if (dx == 0.0f) return dy > 0.0f ? fmRows : fmColumns;
    return dy / dx > 1.0f ? fmRows : fmColumns;
}

QString DateTimeCaption(TDateTime t)
{
    const TDateTimeParts p = DecodeDateTime(t);
    const bool midnight = p.Hour == 0 && p.Minute == 0 && p.Second == 0 && p.MilliSecond == 0;
    return midnight ? DateToStr(t) : DateTimeToStr(t);
}

QString EditPointCaption(EditChoice which, int index, TDateTime t)
{
    const QString prefix = which == EditChoice::LastPoint ? QStringLiteral("Last Point: ") : QStringLiteral("First Point: ");
    return prefix + QString::number(index) + QStringLiteral(": ") + DateTimeCaption(t);
}
