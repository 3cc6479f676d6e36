#include "platform/posix/localeclock.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <ctime>
#include <mutex>

namespace tidro {

namespace {

constexpr int64_t kEpochDiff = 11644473600;  // seconds from 1601 to 1970

std::optional<TCivilTime> Fields(time_t Seconds, int Millisecond) {
  struct tm tm;
  {
    // tzset replaces the C library's zone name, under a lock of its own that threads of the
    // walk, judging file dates at once, cannot be seen to share: one conversion at a time.
    static std::mutex zone;
    std::lock_guard<std::mutex> hold(zone);
    tzset();  // localtime_r alone does not see a changed TZ
    if (!localtime_r(&Seconds, &tm)) return std::nullopt;
  }
  TCivilTime t;
  t.Year = tm.tm_year + 1900;
  if (t.Year < 1 || t.Year > 9999) return std::nullopt;
  t.Month = tm.tm_mon + 1;
  t.Day = tm.tm_mday;
  t.Hour = tm.tm_hour;
  t.Minute = tm.tm_min;
  t.Second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
  t.Millisecond = Millisecond;
  t.DayOfWeek = tm.tm_wday;
  return t;
}

// Text of the locale's character set in UTF-8; nullopt when it cannot be converted.
std::optional<std::string> ToUtf8(const char* Text, const std::string& Codeset) {
  std::string in = Text ? Text : "";
  if (Codeset == "UTF-8" || Codeset == "utf8" || Codeset == "ANSI_X3.4-1968") return in;
  iconv_t cd = iconv_open("UTF-8", Codeset.c_str());
  if (cd == iconv_t(-1)) return std::nullopt;
  std::string out(in.size() * 4 + 4, '\0');
  char* src = in.data();
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  const size_t done = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  if (done == size_t(-1)) return std::nullopt;
  out.resize(out.size() - dstLeft);
  return out;
}

// The day and month names of the locale; false (names untouched) when one cannot be read.
bool ReadDateNames(locale_t Loc, TDateNames& Names) {
  const std::string codeset = nl_langinfo_l(CODESET, Loc);
  TDateNames read;
  auto take = [&](nl_item Item, std::string& Into) {
    const std::optional<std::string> text = ToUtf8(nl_langinfo_l(Item, Loc), codeset);
    if (!text || text->empty()) return false;
    Into = *text;
    return true;
  };
  for (int i = 0; i < 7; ++i)
    if (!take(DAY_1 + i, read.Days[i]) || !take(ABDAY_1 + i, read.ShortDays[i])) return false;
  for (int i = 0; i < 12; ++i)
    if (!take(MON_1 + i, read.Months[i]) || !take(ABMON_1 + i, read.ShortMonths[i])) return false;
  Names = read;
  return true;
}

}  // namespace

std::optional<TCivilTime> FileTimeToLocalFields(uint64_t FileTime) {
  // The system refuses file times with the top bit set (kNoFileTime among them).
  if (FileTime >= (uint64_t(1) << 63)) return std::nullopt;
  int64_t seconds = int64_t(FileTime / 10000000) - kEpochDiff;
  int ms = int((FileTime / 10000) % 1000);
  return Fields(time_t(seconds), ms);
}

TCivilTime LocalNow() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  auto t = Fields(ts.tv_sec, int(ts.tv_nsec / 1000000));
  return t ? *t : TCivilTime{};
}

void DateFormsFromDFmt(const std::string& DFmt, std::string& Separator, std::string& LongDate) {
  // Expand the shorthands, then note the order of day, month and year and the first
  // character that stands between two of them.
  std::string f;
  for (size_t i = 0; i < DFmt.size(); ++i) {
    if (DFmt[i] == '%' && i + 1 < DFmt.size() && DFmt[i + 1] == 'D') {
      f += "%m/%d/%y";
      ++i;
    } else if (DFmt[i] == '%' && i + 1 < DFmt.size() && DFmt[i + 1] == 'F') {
      f += "%Y-%m-%d";
      ++i;
    } else {
      f += DFmt[i];
    }
  }
  std::string order;
  std::string sep;
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] == '%' && i + 1 < f.size()) {
      size_t j = i + 1;
      while (j < f.size() &&
             (f[j] == '-' || f[j] == '_' || f[j] == '0' || f[j] == 'E' || f[j] == 'O'))
        ++j;
      if (j >= f.size()) break;
      char c = f[j];
      if (c == 'd' || c == 'e') order += 'd';
      if (c == 'm' || c == 'b' || c == 'B' || c == 'h') order += 'm';
      if (c == 'y' || c == 'Y') order += 'y';
      i = j;
    } else if (sep.empty() && !order.empty() && f[i] != ' ' &&
               !((f[i] >= '0' && f[i] <= '9') || (f[i] >= 'a' && f[i] <= 'z') ||
                 (f[i] >= 'A' && f[i] <= 'Z'))) {
      sep = std::string(1, f[i]);
    }
  }
  Separator = sep.empty() ? "/" : sep;
  if (order.rfind("dm", 0) == 0)
    LongDate = Separator == "." ? "dddd, d. MMMM yyyy" : "dddd, d MMMM yyyy";
  else if (order.rfind("y", 0) == 0)
    LongDate = "dddd, yyyy MMMM d";
  else
    LongDate = "dddd, MMMM d, yyyy";
}

TLocaleInfo UserLocaleInfo() {
  TLocaleInfo info;
  locale_t loc = newlocale(LC_ALL_MASK, "", locale_t(0));
  if (!loc) loc = newlocale(LC_ALL_MASK, "C", locale_t(0));
  if (!loc) return info;
  info.ThousandSeparator = nl_langinfo_l(THOUSEP, loc);
  std::string dec = nl_langinfo_l(RADIXCHAR, loc);
  if (!dec.empty()) info.DecimalSeparator = dec;
  DateFormsFromDFmt(nl_langinfo_l(D_FMT, loc), info.DateSeparator, info.LongDateFormat);
  // Names and order in one language: when the names cannot be read, the whole long date
  // is English.
  if (!ReadDateNames(loc, info.DateNames)) info.LongDateFormat = TLocaleInfo().LongDateFormat;
  freelocale(loc);
  return info;
}

}  // namespace tidro
