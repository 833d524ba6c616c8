#pragma once
// The pure parts of editing series points: which edit point a click chooses, the follower's
// direction for a re-trace, the captions of the chosen points.
#include "platform/DateTime.h"
#include "state/ChartState.h"

#include <QString>

inline const QString kEditEndLeftOfStartMessage =
    QStringLiteral("Error: The point at which to end the edit must be\nto the right of starting point.\nPlease correct");
inline const QString kNoPointsToEditMessage =
    QStringLiteral("There are no data points to edit.\nPlease scan or trace the line first.");

/// The items of "Edit Scan", in their order.
enum class EditChoice { None = -1, FirstPoint = 0, LastPoint = 1, NewStart = 2 };
EditChoice EditChoiceOf(int itemIndex);

/// Points of the series that can be chosen: DataCount, bounded by every array.
int EditablePointCount(const TChartState& s);

/// The follower for a re-trace from a start at height startY in front of point firstIdx:
/// 0 (row by row) when the rise from point firstIdx - 1 is steeper than 45 degrees over the
/// columns between that point and point firstIdx, else 1. A vertical step counts as steep when
/// it rises at all. With no point before the stretch, `current` is kept.
int ReTraceFollowMode(const TChartState& s, int firstIdx, int startY, int current);

/// "First Point: " or "Last Point: " with the index and the point's time: the date, then the
/// time of day unless it is midnight.
QString EditPointCaption(EditChoice which, int index, TDateTime t);

/// The date and, unless it is midnight, the time of day.
QString DateTimeCaption(TDateTime t);
