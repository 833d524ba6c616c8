#include "calibration/CalibrationGrid.h"

#include "platform/TextFormat.h"

#include <charconv>
#include <cmath>
#include <system_error>

GridValueResult AcceptGridValue(TChartState& s, int row, const QString& text)
{
    if (text.isEmpty()) return GridValueResult::Empty;
    double parsed = 0;
    if (!TryParseWindowNumber(text, parsed)) return GridValueResult::NotANumber;
    const float value = static_cast<float>(parsed);
    if (!std::isfinite(value)) return GridValueResult::NotANumber;
    if (row < 1 || row - 1 > s.GridPointCount) return GridValueResult::NotNextRow;

    GridValueResult result = GridValueResult::Replaced;
    if (row - 1 == s.GridPointCount) {
        AddGridRow(s);
        result = GridValueResult::Added;
    }
    s.Rows[size_t(row - 1)].Value = value;
    return result;
}

QString GridValueText(float value)
{
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    QString text = QString::fromLatin1(buf, ec == std::errc() ? int(end - buf) : 0);
    const QChar sep = SystemDecimalSeparator();
    if (sep != QLatin1Char('.')) text.replace(QLatin1Char('.'), sep);
    return text;
}

QString StoredGridValueText(const TChartState& s, int row)
{
    if (row < 1 || row > s.GridPointCount || size_t(row - 1) >= s.Rows.size()) return {};
    return GridValueText(s.Rows[size_t(row - 1)].Value);
}

void AddGridRow(TChartState& s)
{
    const int n = ++s.GridPointCount;
    const size_t last = size_t(n - 1);
    // The first row takes over the blank entry kept while no row is in use.
    s.Rows.resize(size_t(n));
    TCalibrationRow& row = s.Rows[last];
    row = TCalibrationRow{};
    TBitMapSaved& left = row.LeftMark;
    auto leftMark = std::make_shared<TBitmap>();
    leftMark->SetSize(32, 32);
    left.MarkPatch = std::move(leftMark);
    left.LeftLabelPatch = std::make_shared<const TBitmap>(); // sized when the left point is picked
    left.RightLabelPatch = std::make_shared<const TBitmap>();
    TBitMapSaved& right = row.RightMark;
    auto rightMark = std::make_shared<TBitmap>();
    rightMark->SetSize(32, 32);
    right.MarkPatch = std::move(rightMark);
}

bool GridRowsComplete(const TChartState& s)
{
    int done = 0;
    for (int k = 0; k < s.GridPointCount && size_t(k) < s.Rows.size(); ++k)
        done += int(s.Rows[size_t(k)].LeftPicked) + int(s.Rows[size_t(k)].RightPicked);
    return done == 2 * s.GridPointCount && done > 4;
}

void ClearCalibrationRows(TChartState& s)
{
    // Dropping the rows releases their patch bitmaps.
    s.Rows.assign(1, TCalibrationRow{});
    s.GridPointCount = 0;
}

QString PromptDateTime(TDateTime t)
{
    const TDateTimeParts p = DecodeDateTime(t);
    if (p.Hour == 0 && p.Minute == 0 && p.Second == 0 && p.MilliSecond == 0) return DateToStr(t);
    return DateTimeToStr(t);
}

QString GridPickPrompt(const QString& valueText, TDateTime t)
{
    return QStringLiteral("Select Grid Intersection\nfor %1 @ %2").arg(valueText, PromptDateTime(t));
}
