/*
 * Converts between calendar dates and day counts. Both directions pass through days since 1
 * January 1970, using years that begin in March and eras of 400 years, and kUnixEpochDays shifts
 * that count to or from the TDateTime scale. Encoding checks the fields first, while decoding
 * replaces an unusable value with day 0.
 */
#include "util/datetime.h"

#include <cmath>
#include <stdexcept>

namespace tidro {

namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // January and February count as the end of the previous year, so a leap day comes last and
  // shifts no later month.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 1 March 2000 gives era 5 and doe 0, so the result is 5 * 146097 - 719468 = 11017.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365, so the last day of a leap year stays in its
  // own year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2));
}

}  // namespace

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month))
    return false;
  out = static_cast<double>(
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
      kUnixEpochDays);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime result = 0;
  if (!TryEncodeDate(year, month, day, result)) throw std::invalid_argument("Invalid date");
  return result;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  // Values that hold no date of the years 1 to 9999 decode as day 0 (30 December 1899).
  if (!std::isfinite(value) || value < kMinDateTime || value >= kMaxDateTime + 1) value = 0;
  // Drops the time of day: 36526.75 becomes 36526 - 25569 = 10957, which is 1 January 2000.
  const int64_t days = static_cast<int64_t>(std::trunc(value)) - kUnixEpochDays;
  CivilFromDays(days, year, month, day);
}

TDateTime DateOf(TDateTime value) {
  return std::trunc(value);
}

}  // namespace tidro
