/*
 * Reads the clock, time zone conversion and locale texts from the system and hands them over in
 * the program's own types. Both time functions end in CivilOf, which copies the fields one by one,
 * and the locale is gathered through LocaleText, one setting per call. A setting that cannot be
 * read leaves the default value of its TLocaleInfo field in place.
 */
#include "platform/windows/winlocale.h"

#include "platform/windows/winapi.h"

#include <string>

#include "platform/windows/wintext.h"

namespace tidro {

namespace {

TCivilTime CivilOf(const SYSTEMTIME& Time) {
  TCivilTime civil;
  civil.Year = Time.wYear;
  civil.Month = Time.wMonth;
  civil.Day = Time.wDay;
  civil.Hour = Time.wHour;
  civil.Minute = Time.wMinute;
  civil.Second = Time.wSecond;
  civil.Millisecond = Time.wMilliseconds;
  civil.DayOfWeek = Time.wDayOfWeek;
  return civil;
}

std::optional<std::string> LocaleText(LCTYPE Type) {
  wchar_t buffer[128];
  const int size = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, Type, buffer, 128);
  if (size <= 0) return std::nullopt;
  // The size counts the final NUL, which is left out of the text.
  return Utf8ForDisplay(std::wstring(buffer, size_t(size - 1)));
}

}  // namespace

std::optional<TCivilTime> WinFileTimeToLocal(uint64_t FileTime) {
  FILETIME utc{DWORD(FileTime & 0xFFFFFFFFu), DWORD(FileTime >> 32)};
  SYSTEMTIME utcFields, localFields;
  // The null time zone stands for the zone currently set in the system.
  if (!FileTimeToSystemTime(&utc, &utcFields) ||
      !SystemTimeToTzSpecificLocalTime(nullptr, &utcFields, &localFields))
    return std::nullopt;
  return CivilOf(localFields);
}

TCivilTime WinLocalNow() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return CivilOf(now);
}

TLocaleInfo WinUserLocale() {
  TLocaleInfo info;
  if (auto text = LocaleText(LOCALE_STHOUSAND)) info.ThousandSeparator = *text;
  if (auto text = LocaleText(LOCALE_SDECIMAL)) info.DecimalSeparator = *text;
  if (auto text = LocaleText(LOCALE_SDATE)) info.DateSeparator = *text;
  if (auto text = LocaleText(LOCALE_SLONGDATE)) info.LongDateFormat = *text;
  // The system counts the days from Monday; the program from Sunday.
  for (int day = 0; day < 7; ++day) {
    // Sunday, day 0, becomes 6 and reads LOCALE_SDAYNAME7; Monday, day 1, becomes 0 and reads
    // LOCALE_SDAYNAME1. The name constants are consecutive, so adding the index is enough.
    const int system = (day + 6) % 7;
    if (auto text = LocaleText(LCTYPE(LOCALE_SDAYNAME1 + system))) info.DateNames.Days[day] = *text;
    if (auto text = LocaleText(LCTYPE(LOCALE_SABBREVDAYNAME1 + system)))
      info.DateNames.ShortDays[day] = *text;
  }
  for (int month = 0; month < 12; ++month) {
    if (auto text = LocaleText(LCTYPE(LOCALE_SMONTHNAME1 + month)))
      info.DateNames.Months[month] = *text;
    if (auto text = LocaleText(LCTYPE(LOCALE_SABBREVMONTHNAME1 + month)))
      info.DateNames.ShortMonths[month] = *text;
  }
  return info;
}

}  // namespace tidro
