// Date-time values as the list file stores them: an IEEE double counting days since
// 30 December 1899, the fraction being the time of day.
#pragma once

#include <cstdint>

namespace tidro {

using TDateTime = double;

// Days from 30 December 1899 to 1 January 1970.
constexpr int kUnixEpochDays = 25569;
// 100-ns ticks from 1 January 1601 to 1 January 1970.
constexpr uint64_t kUnixEpochFileTime = 116444736000000000ULL;

// The first and the last day a date value can hold: 1 January 1 and 31 December 9999.
constexpr TDateTime kMinDateTime = -693593.0;
constexpr TDateTime kMaxDateTime = 2958465.0;

bool IsLeapYear(int Year);
int DaysInMonth(int Year, int Month);
// False when the fields do not form a date of the years 1 to 9999.
bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Out);
// Whole-day value for valid fields; throws std::invalid_argument otherwise.
TDateTime EncodeDate(int Year, int Month, int Day);
void DecodeDate(TDateTime Value, int& Year, int& Month, int& Day);
// The whole-day part (truncated toward zero, as the date values of the list are).
TDateTime DateOf(TDateTime Value);

}  // namespace tidro
