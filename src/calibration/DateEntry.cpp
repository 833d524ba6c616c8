#include "calibration/DateEntry.h"

#include <QRegularExpression>

bool ReadDateField(const QString& text, TDateTime& out)
{
    // A blank in any position means the operator has not finished typing.
    static const QRegularExpression full(QStringLiteral("^\\d\\d/\\d\\d/\\d\\d\\d\\d \\d\\d:\\d\\d$"));
    if (!full.match(text).hasMatch()) return false;
    return TryParseDateTime(text, out);
}

QString CheckDateOrder(TDateTime left, TDateTime right, TDateTime start, TDateTime end)
{
    if (!(right > left)) return QStringLiteral("Right Time must be later than Left Time");
    if (!(end > start)) return QStringLiteral("End Time must be later than Start Time");
    if (!(start < right)) return QStringLiteral("Start Time must be earlier than Right Time");
    return {};
}
