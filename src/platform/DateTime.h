#pragma once
// Date-times as days since 1899-12-30 00:00, a plain linear count: later is always larger and
// a difference is always the time between, also before 1899 (29/12/1899 18:00 is -0.25).
// The time of day is t - floor(t). Files hold calendar fields, never this number.
#include <QString>

using TDateTime = double;

constexpr double OneMinute = 0.0006944444444444445; // 1/1440 day

struct TDateTimeParts {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, MilliSecond = 0;
};

bool IsValidDateTime(int year, int month, int day, int hour, int minute, int second = 0,
                     int ms = 0);
/// False (and `out` untouched) when any part is out of range, e.g. 31/02 or 24:00.
bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int ms,
                       TDateTime& out);
/// Throws std::invalid_argument for an invalid date or time.
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second = 0,
                         int ms = 0);
/// Splits at millisecond resolution (rounded to the nearest millisecond).
TDateTimeParts DecodeDateTime(TDateTime t);

/// Formats with the tokens dd, mm, yyyy (any case), hh, nn, ss; mm right after hh: means
/// minutes. Other characters are copied. "DD/MM/YYYY hh:mm" gives "05/03/2019 08:00".
QString FormatDateTime(const QString& format, TDateTime t);
/// "dd/mm/yyyy", the short date format of the whole program.
QString DateToStr(TDateTime t);
/// "hh:mm:ss", the long time format.
QString TimeToStr(TDateTime t);
/// Short date and long time separated by a blank: "05/03/2019 12:30:00".
QString DateTimeToStr(TDateTime t);

/// Parses "dd/mm/yyyy hh:mm" as typed in a masked date field; false for anything else or
/// for a date or time that does not exist.
bool TryParseDateTime(const QString& text, TDateTime& out);
