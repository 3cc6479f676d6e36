// Date, age and size restrictions of a junk file type, applied to one found file.
#pragma once

#include <cstdint>
#include <optional>

#include "util/datetime.h"

namespace tidro {

class IPlatform;
class TJunkFileObj;
struct TFindData;

// The reference date of an age step counted back from Today (a whole day): 1 day, 3 days
// or 1 week earlier; 1, 3 or 6 calendar months or 1 year earlier with the same day of the
// month, or the last day of the target month when it is shorter (31 March - 1 month =
// 28/29 February). A step outside 0..6 gives Today.
TDateTime AgeReferenceDate(TDateTime Today, int32_t Step);

// The file's last-write time made a whole local date; nullopt when the time cannot be
// converted or falls outside the years 1 to 9999.
std::optional<TDateTime> FileDate(IPlatform& Platform, const TFindData& Data);

// The restrictions of a type prepared once for a whole search: the size bounds and, when
// the age restriction is on, today's date and the age reference dates are computed at
// construction (so a search that runs past midnight keeps the day it started on). Holds
// copies of the type's values; immutable, so one checker may be used from any thread.
class TRestrictionChecker {
 public:
  TRestrictionChecker(IPlatform& Platform, const TJunkFileObj& Type);
  // As above with today's local date given (a whole day).
  TRestrictionChecker(IPlatform& Platform, const TJunkFileObj& Type, TDateTime Today);

  // True when the file passes every restriction that is on: date, then age, then size,
  // stopping at the first that fails. A file without a date passes date and age.
  bool Passes(const TFindData& Data) const;

 private:
  void Prepare(const TJunkFileObj& Type, std::optional<TDateTime> Today);

  IPlatform& Platform;
  bool RestrictDate = false, RestrictAge = false, RestrictSize = false;
  int32_t DateCompare = 0, AgeCompare = 0, SizeCompare = 0;
  TDateTime DateLow = 0, DateHigh = 0;
  bool HaveToday = false;
  TDateTime AgeLow = 0, AgeHigh = 0;
  int64_t SizeLow = 0, SizeHigh = 0;
};

// One-off form of TRestrictionChecker::Passes; reads today's date at each call when the age
// restriction is on.
bool PassesRestrictions(IPlatform& Platform, const TJunkFileObj& Type, const TFindData& Data);

}  // namespace tidro
