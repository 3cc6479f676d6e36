/*
 * Builds the sentences and lines that runs put into their logs and closing messages; nothing here
 * writes a file or shows a box. Each function works only from its arguments and keeps nothing
 * between calls, so the caller supplies the totals, the clock time and the locale. The helpers at
 * the top do the formatting, padding and plural forms for the functions below them. One result
 * links two functions: BinStatisticsLines raises the BinTooSmall flag that TestSummary turns into
 * its warning, so the statistics have to be built before the summary.
 */
#include "runs/runtexts.h"

#include <cstdarg>
#include <cstdio>

#include "program/sizetext.h"
#include "util/textutil.h"

namespace tidro {

namespace {

// Formats in two passes: the first only measures, the second writes into a string of exactly that
// length. The first pass uses up its argument list, hence the copy. The size + 1 lets the
// terminating zero fall on the string's own terminator. A failed or empty format gives "".
// Arguments must match the format as in printf, so strings go in as c_str().
std::string Fmt(const char* Format, ...) {
  va_list args;
  va_start(args, Format);
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, Format, copy);
  va_end(copy);
  std::string out(n > 0 ? size_t(n) : 0, '\0');
  if (n > 0) std::vsnprintf(out.data(), out.size() + 1, Format, args);
  va_end(args);
  return out;
}

// Pads but never cuts: 5 gives "05", 2024 stays "2024". FormatLongDate therefore takes the year
// modulo 100 first.
std::string TwoDigits(int Value) {
  return Fmt("%02d", Value);
}

// Right-aligns Text in Width characters (UTF-8 sequences count as one character).
std::string PadLeft(const std::string& Text, size_t Width) {
  // Counts the bytes that are not UTF-8 continuation bytes (binary 10xxxxxx). A two-byte "é", C3
  // A9, counts once, for C3.
  size_t chars = 0;
  for (unsigned char c : Text)
    if ((c & 0xC0) != 0x80) ++chars;
  // Text that is already wide enough comes back whole; the test also keeps the unsigned Width -
  // chars from wrapping round.
  return chars >= Width ? Text : std::string(Width - chars, ' ') + Text;
}

// Only 1 is singular, so 0 reads "0 folders were". The endings can carry the verb along with the
// "s".
const char* Plural(int32_t Count, const char* One, const char* Other) {
  return Count == 1 ? One : Other;
}

}  // namespace

// Why goes in unescaped and gets its full stop here, so it should come without one.
std::string LeftJournalText(const TLeftJournal& Journal) {
  return "The claim journal \"" + EscapeName(Journal.Path) + "\" was left alone: " + Journal.Why +
         ".";
}

std::string LogRule(char C) {
  return std::string(60, C);
}

std::string FormatLongDate(const TCivilTime& Time, const std::string& Picture,
                           const TDateNames& Names) {
  std::string out;
  size_t i = 0;
  while (i < Picture.size()) {
    const char c = Picture[i];
    if (c == '\'') {
      // Quoted text; two quotes inside stand for one.
      ++i;
      // Copies up to the closing quote, or to the end of the picture when there is none.
      // 'o''clock' gives o'clock: the doubled quote adds one quote and the text goes on.
      while (i < Picture.size()) {
        if (Picture[i] == '\'') {
          if (i + 1 < Picture.size() && Picture[i + 1] == '\'') {
            out += '\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        out += Picture[i++];
      }
      continue;
    }
    if (c != 'd' && c != 'M' && c != 'y') {
      out += c;
      ++i;
      continue;
    }
    // The length of a run of one letter picks the form, so the whole run is taken at once. For 5
    // March 2024, "yyyy-MM-dd" gives "2024-03-05" and "d.M.yy" gives "5.3.24".
    size_t run = 1;
    while (i + run < Picture.size() && Picture[i + run] == c)
      ++run;
    i += run;
    if (c == 'd') {
      // Brings any value into 0 to 6 for the name tables, negative ones too: -1 becomes 6, 8
      // becomes 1.
      const int dow = ((Time.DayOfWeek % 7) + 7) % 7;
      if (run == 1)
        out += std::to_string(Time.Day);
      else if (run == 2)
        out += TwoDigits(Time.Day);
      else if (run == 3)
        out += Names.ShortDays[dow];
      else
        out += Names.Days[dow];
    } else if (c == 'M') {
      // A month outside 1 to 12 takes the first name instead of reading past the table; the
      // numeric forms print it unchanged.
      const int m = Time.Month >= 1 && Time.Month <= 12 ? Time.Month - 1 : 0;
      if (run == 1)
        out += std::to_string(Time.Month);
      else if (run == 2)
        out += TwoDigits(Time.Month);
      else if (run == 3)
        out += Names.ShortMonths[m];
      else
        out += Names.Months[m];
    } else {
      if (run == 1)
        out += std::to_string(Time.Year % 100);
      else if (run == 2)
        out += TwoDigits(Time.Year % 100);
      else
        out += std::to_string(Time.Year);
    }
  }
  return out;
}

std::string FormatClock12(const TCivilTime& Time) {
  // Hours 0 and 12 both show as 12, and the suffix tells them apart: 0:05:09 is "12:05:09 am",
  // 12:05:09 is "12:05:09 pm", 13 becomes "01".
  int hour = Time.Hour % 12;
  if (hour == 0) hour = 12;
  return TwoDigits(hour) + ":" + TwoDigits(Time.Minute) + ":" + TwoDigits(Time.Second) +
         (Time.Hour < 12 ? " am" : " pm");
}

std::string RunHeaderLine(bool TestMode, const TCivilTime& Start, const TLocaleInfo& Locale) {
  // The log's sentences are English: the date keeps the user's long form (its order, its
  // separators) but speaks English, as the 12-hour clock beside it does.
  return std::string(TestMode ? "Tidro TEST Log - " : "Tidro Log - ") +
         FormatLongDate(Start, Locale.LongDateFormat, TDateNames{}) + "  " + FormatClock12(Start);
}

std::vector<std::string> RunHeaderLines(bool TestMode, const TCivilTime& Start,
                                        const TLocaleInfo& Locale) {
  return {LogRule('*'), RunHeaderLine(TestMode, Start, Locale), LogRule('*')};
}

std::string TypeHeaderLine(const std::string& Caption, bool TestMode, int32_t Method) {
  static const char* const kDone[3] = {"sent to Recycle Bin", "moved to holding folder",
                                       "deleted permanently"};
  // The range test guards the table index; any other method leaves the ending empty.
  return "\"" + EscapeName(Caption) + "\"" +
         (TestMode ? " files would have been " : " files have been ") +
         (Method >= 0 && Method <= 2 ? kDone[Method] : "");
}

std::vector<std::string> RunTrailerLines(bool TestMode, const TCivilTime& End,
                                         const TRunTotals& Totals, const TLocaleInfo& Locale) {
  std::vector<std::string> lines;
  lines.push_back(LogRule('*'));
  lines.push_back(std::string(TestMode ? "Tidro finished testing at " : "Tidro finished at ") +
                  FormatClock12(End));
  // Both formats take the same two numbers in the same order, which must stay so. In a test run
  // FilesRemoved holds the files found.
  lines.push_back(Fmt(TestMode ? "Processed %d junk file types and found %d junk files."
                               : "Processed %d junk file types and removed %d junk files.",
                      Totals.TypesProcessed, Totals.FilesRemoved));
  if (Totals.BytesRemoved > 0)
    lines.push_back("TOTAL: " + FormatSize(Totals.BytesRemoved, Locale) +
                    "  (files may occupy more space on disk)");
  lines.push_back(LogRule('*'));
  return lines;
}

// BinTooSmall is only ever set to true here, so the caller must start it at false.
std::vector<std::string> BinStatisticsLines(const std::array<TDriveBinInfo, 26>& Drives,
                                            const TLocaleInfo& Locale, bool& BinTooSmall) {
  std::vector<std::string> lines;
  for (int i = 0; i < 26; ++i) {
    const TDriveBinInfo& d = Drives[i];
    if (!d.HasBinEntry || !d.IsFixedDrive) continue;
    const char letter[2] = {char('a' + i), 0};
    std::string line = Fmt("%s:\\ %s, Size: %s (%.2d%%)", letter,
                           PadLeft(FormatSize(d.TestBytes, Locale), 12).c_str(),
                           PadLeft(FormatSize(d.BinCapacity, Locale), 12).c_str(), d.BinPercent);
    if (d.TestBytes > d.BinCapacity) {
      BinTooSmall = true;
      if (d.DriveSize > 0)
        line += Fmt(" *ERROR* (%.2lld%%)", (long long)(d.TestBytes * 100 / d.DriveSize + 1));
      else
        line += " *ERROR* (??%)";
    }
    lines.push_back(line);
  }
  return lines;
}

std::string CleanupSummary(const TRunTotals& Totals, bool Stopped, const TLocaleInfo& Locale) {
  std::string s = Stopped ? "Before you stopped it, " : "";
  s += Fmt("Tidro processed %d junk file types and removed %d junk files.", Totals.TypesProcessed,
           Totals.FilesRemoved);
  if (Totals.FilesFailed > 0)
    s += Fmt(" %d files could not be removed. Check the log for details.", Totals.FilesFailed);
  if (Totals.BytesRemoved > 0) {
    // A single recoverable file puts the whole saving in the future, since its space is not free
    // yet.
    s += Totals.FilesRecoverable > 0
             ? "\r\nWhen all of these files are permanently deleted, you will realize a savings "
               "of at least "
             : "\r\nBy permanently deleting these files you have realized a savings of at least ";
    s += FormatSize(Totals.BytesRemoved, Locale);
  }
  return s;
}

std::string TestSummary(const TRunTotals& Totals, bool Stopped, bool BinTooSmall,
                        const TLocaleInfo& Locale) {
  std::string s = Stopped ? "Before you stopped it, " : "";
  s += Fmt("Tidro tested %d junk file types and found %d junk files.", Totals.TypesProcessed,
           Totals.FilesRemoved);
  if (Totals.BytesRemoved > 0)
    s += "\r\nIf all of these files were permanently deleted, you would realize a savings of at "
         "least " +
         FormatSize(Totals.BytesRemoved, Locale) + ".";
  if (BinTooSmall)
    s += "\r\n\r\nWARNING: The Recycle Bin is set too small on at least one of your drives. If "
         "you were to clean up this set of junk file types, you would not be able to restore "
         "all of the files that were sent to the Recycle Bin.\r\n\r\nYou will find Recycle Bin "
         "statistics at the end of the test log.";
  return s;
}

std::string CountSummaryText(int32_t FoldersSearched, int32_t FilesMatched, int64_t BytesMatched,
                             int32_t FilesRestricted, int32_t FilesProtected,
                             const TLocaleInfo& Locale) {
  std::string s =
      Fmt("Tidro has searched for files matching the selected type\r\n\r\n%d folder%s "
          "searched\r\n",
          FoldersSearched, Plural(FoldersSearched, " was", "s were"));
  if (FilesMatched == 0) return s + "No files matched the junk file specifications";
  s += Fmt("%d file%s matched the junk file specifications\r\n", FilesMatched,
           Plural(FilesMatched, "", "s"));
  s += Fmt("%d file%s did not meet the date or size restrictions\r\n", FilesRestricted,
           Plural(FilesRestricted, "", "s"));
  s += Fmt("%d file%s protected by the protect file specifications\r\n\r\n", FilesProtected,
           Plural(FilesProtected, " was", "s were"));
  // Subtracts in 64 bits and stops at 0: 10 matched, 3 restricted and 2 protected leave 5, while
  // 4, 3 and 2 would give -1 and show 0.
  const int64_t rest = int64_t(FilesMatched) - FilesRestricted - FilesProtected;
  const int32_t n = rest < 0 ? 0 : int32_t(rest);
  s += Fmt("%d file%s would be processed\r\n", n, Plural(n, "", "s"));
  if (n > 0) {
    const char* subject = Plural(n, "This file", "These files");
    if (BytesMatched == 0)
      s += Fmt("%s %s not occupy any disk space", subject, Plural(n, "does", "do"));
    else
      s += Fmt("%s %s %s of disk space.", subject, Plural(n, "occupies", "occupy"),
               FormatSize(BytesMatched, Locale).c_str());
  }
  return s;
}

}  // namespace tidro
