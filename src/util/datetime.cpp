/*
 * Converts between calendar dates and day-count values by way of a day number counted from 1970.
 * Encoding checks the fields first and then adds the epoch offset; decoding replaces an unusable
 * value with 0, removes the offset and rebuilds the date. Both directions work in 400-year eras of
 * 146097 days.
 */
#include "util/datetime.h"

#include <cmath>
#include <stdexcept>

namespace tidro {

namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t Y, unsigned M, unsigned D) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // comes last, where it shifts no other month.
  Y -= M <= 2;
  const int64_t era = (Y >= 0 ? Y : Y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(Y - era * 400);
  // March is month 0 here: 1 April gives (153 * 1 + 2) / 5 + 0 = 31, the days of March.
  const unsigned doy = (153 * (M + (M > 2 ? -3 : 9)) + 2) / 5 + D - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t Z, int& Year, int& Month, int& Day) {
  Z += 719468;
  const int64_t era = (Z >= 0 ? Z : Z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(Z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  Day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  Month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  Year = static_cast<int>(y + (Month <= 2));
}

}  // namespace

bool IsLeapYear(int Year) {
  return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
}

int DaysInMonth(int Year, int Month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (Month < 1 || Month > 12) return 0;
  return Month == 2 && IsLeapYear(Year) ? 29 : kDays[Month - 1];
}

bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Out) {
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 ||
      Day > DaysInMonth(Year, Month))
    return false;
  // Reached with checked fields only; on failure Out keeps its old value. 1 January 1970 is day 0
  // + 25569.
  Out = static_cast<double>(
      DaysFromCivil(Year, static_cast<unsigned>(Month), static_cast<unsigned>(Day)) +
      kUnixEpochDays);
  return true;
}

TDateTime EncodeDate(int Year, int Month, int Day) {
  TDateTime result = 0;
  if (!TryEncodeDate(Year, Month, Day, result)) throw std::invalid_argument("Invalid date");
  return result;
}

void DecodeDate(TDateTime Value, int& Year, int& Month, int& Day) {
  // Values that hold no date of the years 1 to 9999 decode as day 0 (30 December 1899).
  if (!std::isfinite(Value) || Value < kMinDateTime || Value >= kMaxDateTime + 1) Value = 0;
  // Truncating toward zero keeps the day of a negative value with a time: -1.25 is day -1, 29
  // December 1899.
  const int64_t days = static_cast<int64_t>(std::trunc(Value)) - kUnixEpochDays;
  CivilFromDays(days, Year, Month, Day);
}

TDateTime DateOf(TDateTime Value) {
  return std::trunc(Value);
}

}  // namespace tidro
