// Clock, time zone and locale of the posix backend, through the C library.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace tidro {

// File time (100-ns ticks since 1601 UTC) to local calendar fields under the current TZ;
// nullopt when the C library cannot convert it or the year is outside 1..9999.
std::optional<TCivilTime> FileTimeToLocalFields(uint64_t FileTime);
// The current local time.
TCivilTime LocalNow();
// The separators, the long date form and the day and month names of the user's locale
// (LANG, LC_ALL ...).
TLocaleInfo UserLocaleInfo();
// The date separator and long date form derived from a C library date format (D_FMT):
// "%m/%d/%y" -> "/" and "dddd, MMMM d, yyyy"; "%d.%m.%Y" -> "." and "dddd, d. MMMM yyyy".
void DateFormsFromDFmt(const std::string& DFmt, std::string& Separator, std::string& LongDate);

}  // namespace tidro
