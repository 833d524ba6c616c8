/*
 * Checks typed chart dates and works out what is still needed before Done can be accepted. Text is
 * first parsed into times, whose order is then tested. Separately, the colour choices are reduced
 * to a set of flags, and both the short message and the longer tip are built from those flags.
 * Nothing is kept between calls except one compiled pattern.
 */
#include "calibration/DateEntry.h"

#include <QRegularExpression>
#include <QStringList>

bool ReadDateField(const QString& text, TDateTime& out)
{
    // A blank in any position means the operator has not finished typing.
    static const QRegularExpression full(QStringLiteral("^\\d\\d/\\d\\d/\\d\\d\\d\\d \\d\\d:\\d\\d$"));
    // Only the shape is tested here: 99/99/2024 10:00 passes and is left to TryParseDateTime to
    // judge.
    if (!full.match(text).hasMatch()) return false;
    return TryParseDateTime(text, out);
}

// Returns the first broken rule, or an empty string when all hold. Equal times fail every test.
// Start may come before Left, and End is compared with Start alone.
QString CheckDateOrder(TDateTime left, TDateTime right, TDateTime start, TDateTime end)
{
    if (!(right > left)) return QStringLiteral("Right Time must be later than Left Time");
    if (!(end > start)) return QStringLiteral("End Time must be later than Start Time");
    if (!(start < right)) return QStringLiteral("Start Time must be earlier than Right Time");
    return {};
}

DatesDoneNeeds FindDatesDoneNeeds(TColor lineChoice, TColor back, TColor grid, ColorSamplesTaken taken)
{
    DatesDoneNeeds n;
    n.NamedLineColor = lineChoice == clWhite;
    // White is what the colour check reads as "not sampled".
    const bool whitePaper = taken.Paper && back == clWhite;
    // The white test counts only for a sample that was taken, so an untouched white swatch sets
    // Grid but not WhiteSample.
    const bool whiteGrid = taken.Grid && grid == clWhite;
    n.Paper = !taken.Paper || whitePaper;
    n.Grid = !taken.Grid || whiteGrid;
    n.Line = !taken.Line;
    n.WhiteSample = whitePaper || whiteGrid;
    return n;
}

namespace {

// "a", "a and b", "a, b and c"
QString Listed(const QStringList& items)
{
    // Also keeps an empty list away from last(), which needs at least one item.
    if (items.size() < 2) return items.join(QString());
    return QStringList(items.mid(0, items.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
           items.last();
}

} // namespace

QString DatesDoneNeedsText(const DatesDoneNeeds& n)
{
    if (!n.Any()) return {};
    QStringList samples;
    if (n.Paper) samples << QStringLiteral("paper");
    if (n.Grid) samples << QStringLiteral("grid");
    if (n.Line) samples << QStringLiteral("line");
    QStringList parts;
    if (n.NamedLineColor) parts << QStringLiteral("a named line colour");
    if (samples.size() == 1) parts << QStringLiteral("a %1 sample").arg(samples.first());
    if (samples.size() > 1) parts << Listed(samples) + QStringLiteral(" samples");
    // With the line colour, paper and grid outstanding this gives "Done needs a named line colour;
    // paper and grid samples".
    return QStringLiteral("Done needs ") + parts.join(QStringLiteral("; "));
}

QString DatesDoneNeedsTip(const DatesDoneNeeds& n)
{
    if (!n.Any()) return {};
    QStringList lines{DatesDoneNeedsText(n) + QLatin1Char('.')};
    if (n.NamedLineColor)
        lines << QStringLiteral("\"Line Color\" is on \"?\": choose Red, Green, Blue or Black.");
    if (n.Paper || n.Grid || n.Line)
        lines << QStringLiteral("To take a sample, click its swatch (BG, Grid or Line), then the chart.");
    if (n.WhiteSample) lines << QStringLiteral("A pure white paper or grid sample counts as none.");
    return lines.join(QLatin1Char('\n'));
}
