#pragma once
// The four chart dates: reading a masked field and checking the dates against each other.
#include "platform/DateTime.h"
#include "platform/TColor.h"

#include <QString>

/// Reads a date field "dd/mm/yyyy hh:mm" with every position filled; false for a partly
/// filled field or a date or time of day that does not exist.
bool ReadDateField(const QString& text, TDateTime& out);

/// The message of the first check the dates fail (right after left, end after start,
/// start before right); empty when they pass all three.
QString CheckDateOrder(TDateTime left, TDateTime right, TDateTime start, TDateTime end);

/// The colour samples taken on the image now shown.
struct ColorSamplesTaken {
    bool Paper = false;
    bool Grid = false;
    bool Line = false;
};

/// What the dates' "Done" still waits for, as the operator would supply it: a named line
/// colour while "Line Color" is on "?" (`lineChoice` white), and each of the paper, grid and
/// line samples not yet taken on this image (a paper or grid sample of pure white counts as
/// none, as the colour check sees it). Empty when nothing is missing.
struct DatesDoneNeeds {
    bool NamedLineColor = false;
    bool Paper = false;
    bool Grid = false;
    bool Line = false;
    bool WhiteSample = false; ///< a paper or grid sample was taken but is pure white

    bool Any() const { return NamedLineColor || Paper || Grid || Line; }
};
DatesDoneNeeds FindDatesDoneNeeds(TColor lineChoice, TColor back, TColor grid, ColorSamplesTaken taken);

/// One line for the hint label: "Done needs a named line colour; paper and grid samples".
QString DatesDoneNeedsText(const DatesDoneNeeds& needs);
/// The button's tooltip: the hint line and how to supply each missing item.
QString DatesDoneNeedsTip(const DatesDoneNeeds& needs);
