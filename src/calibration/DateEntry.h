#pragma once
// The four chart dates: reading a masked field and checking the dates against each other.
#include "platform/DateTime.h"

#include <QString>

/// Reads a date field "dd/mm/yyyy hh:mm" with every position filled; false for a partly
/// filled field or a date or time of day that does not exist.
bool ReadDateField(const QString& text, TDateTime& out);

/// The message of the first check the dates fail (right after left, end after start,
/// start before right); empty when they pass all three.
QString CheckDateOrder(TDateTime left, TDateTime right, TDateTime start, TDateTime end);
