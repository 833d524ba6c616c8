#pragma once
#include "platform/DateTime.h"

#include <cstdint>

/// Whole minutes between two date-times, never negative; a half-day correction applies when
/// one lies before 1899-12-30 (negative day count, positive time of day) and the other not.
/// 64-bit because dates thousands of years apart exceed 32 bits of minutes; a difference
/// that is not a number or too large for 64 bits gives the largest value.
std::int64_t WholeMinutesBetween(TDateTime a, TDateTime b);
