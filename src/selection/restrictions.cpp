#include "selection/restrictions.h"

#include <algorithm>
#include <cmath>

#include "junktypes/junkfileobj.h"
#include "junktypes/junkwords.h"
#include "platform/platform.h"

namespace tidro {

namespace {

// Two dates are "exactly" the same when they lie less than this many days apart.
constexpr double kSameDateTolerance = 0.01;

// The comparison scale shared by the three restrictions: "above" includes its bound,
// "below" excludes it; "between" is [Low, High); any other kind fails.
template <typename T>
bool PassesScale(int32_t Kind, T Value, T Low, T High, bool Exact) {
  switch (Kind) {
    case ckExactly:
      return Exact;
    case ckBelow:
      return Value < Low;
    case ckAbove:
      return Value >= Low;
    case ckBetween:
      return Low <= Value && Value < High;
    case ckNotBetween:
      return Value < Low || Value >= High;
    default:
      return false;
  }
}

bool PassesDateScale(int32_t Kind, TDateTime Value, TDateTime Low, TDateTime High) {
  return PassesScale(Kind, Value, Low, High, std::fabs(Value - Low) < kSameDateTolerance);
}

// Year, month and day moved back to another month, keeping the day where the month has it.
TDateTime BackToMonth(TDateTime Today, int Year, int Month, int Day) {
  Day = std::min(Day, DaysInMonth(Year, Month));
  TDateTime result;
  return TryEncodeDate(Year, Month, Day, result) ? result : Today;  // before the year 1
}

TDateTime MinusMonths(TDateTime Today, int Months) {
  int year, month, day;
  DecodeDate(Today, year, month, day);
  if (Months < month) return BackToMonth(Today, year, month - Months, day);
  return BackToMonth(Today, year - 1, month + 12 - Months, day);
}

std::optional<TDateTime> LocalToday(IPlatform& Platform) {
  const TCivilTime now = Platform.Now();
  TDateTime today;
  if (!TryEncodeDate(now.Year, now.Month, now.Day, today)) return std::nullopt;
  return today;
}

}  // namespace

TDateTime AgeReferenceDate(TDateTime Today, int32_t Step) {
  switch (Step) {
    case as1Day:
      return Today - 1;
    case as3Days:
      return Today - 3;
    case as1Week:
      return Today - 7;
    case as1Month:
      return MinusMonths(Today, 1);
    case as3Months:
      return MinusMonths(Today, 3);
    case as6Months:
      return MinusMonths(Today, 6);
    case as1Year: {
      int year, month, day;
      DecodeDate(Today, year, month, day);
      return BackToMonth(Today, year - 1, month, day);
    }
    default:
      return Today;
  }
}

std::optional<TDateTime> FileDate(IPlatform& Platform, const TFindData& Data) {
  const auto local = Platform.FileTimeToLocal(Data.LastWriteTime);
  if (!local) return std::nullopt;
  TDateTime date;
  if (!TryEncodeDate(local->Year, local->Month, local->Day, date)) return std::nullopt;
  return date;
}

TRestrictionChecker::TRestrictionChecker(IPlatform& Platform, const TJunkFileObj& Type)
    : Platform(Platform) {
  Prepare(Type, Type.RestrictAge ? LocalToday(Platform) : std::nullopt);
}

TRestrictionChecker::TRestrictionChecker(IPlatform& Platform, const TJunkFileObj& Type,
                                         TDateTime Today)
    : Platform(Platform) {
  Prepare(Type, Today);
}

void TRestrictionChecker::Prepare(const TJunkFileObj& Type, std::optional<TDateTime> Today) {
  RestrictDate = Type.RestrictDate;
  DateCompare = Type.DateCompare;
  DateLow = Type.Date1;
  DateHigh = Type.Date2;

  // Today's date comes from the clock and is always valid in practice; without one the age
  // restriction is treated like a file without a date.
  RestrictAge = Type.RestrictAge;
  AgeCompare = Type.AgeCompare;
  HaveToday = Today.has_value();
  if (HaveToday) {
    const TDateTime r1 = AgeReferenceDate(*Today, Type.Age1);
    const TDateTime r2 = AgeReferenceDate(*Today, Type.Age2);
    // A range runs from the older reference date (the larger age) to the newer one.
    const bool range = AgeCompare == ckBetween || AgeCompare == ckNotBetween;
    AgeLow = range ? r2 : r1;
    AgeHigh = r1;
  }

  RestrictSize = Type.RestrictSize;
  SizeCompare = Type.SizeCompare;
  // A unit from a damaged list file counts bytes rather than indexing past the table.
  const int64_t factor =
      Type.SizeUnits >= 0 && Type.SizeUnits < kSizeUnitCount ? SizeUnitFactors[Type.SizeUnits] : 1;
  SizeLow = int64_t{Type.Size1} * factor;
  SizeHigh = int64_t{Type.Size2} * factor;
}

bool TRestrictionChecker::Passes(const TFindData& Data) const {
  if (RestrictDate || (RestrictAge && HaveToday)) {
    if (const auto date = FileDate(Platform, Data)) {
      if (RestrictDate && !PassesDateScale(DateCompare, *date, DateLow, DateHigh)) return false;
      if (RestrictAge && HaveToday && !PassesDateScale(AgeCompare, *date, AgeLow, AgeHigh))
        return false;
    }
  }
  if (RestrictSize) {
    const auto size = static_cast<int64_t>(Data.Size());  // compared as a signed number
    if (!PassesScale(SizeCompare, size, SizeLow, SizeHigh, size == SizeLow)) return false;
  }
  return true;
}

bool PassesRestrictions(IPlatform& Platform, const TJunkFileObj& Type, const TFindData& Data) {
  if (!Type.RestrictDate && !Type.RestrictAge && !Type.RestrictSize) return true;
  return TRestrictionChecker(Platform, Type).Passes(Data);
}

}  // namespace tidro
