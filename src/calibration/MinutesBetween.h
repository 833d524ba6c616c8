#pragma once
#include "platform/DateTime.h"

#include <cstdint>

/// Whole minutes between two date-times, never negative, for any dates of years 1 to 9999;
/// both are taken to the nearest millisecond, their resolution.
/// 64-bit because dates thousands of years apart exceed 32 bits of minutes; a difference
/// that is not a number or too large for 64 bits gives the largest value.
std::int64_t WholeMinutesBetween(TDateTime a, TDateTime b);
