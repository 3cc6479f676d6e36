/*
 * Checks the texts of a clean-up or test run word for word: dates, clock times, log headers and
 * trailers, Recycle Bin statistics and the closing summaries. Small builders supply civil times
 * and locales as plain values, and the tables pair such inputs with the full text expected. The
 * comparisons are on whole strings, so a changed space, comma or line break fails a test.
 */
#include "runs/runtexts.h"

#include <gtest/gtest.h>

namespace tidro {
namespace {

TLocaleInfo CommaLocale() {
  TLocaleInfo l;
  l.ThousandSeparator = ",";
  return l;
}

// The day of the week is taken as given, not worked out from the date, so the caller must pass the
// right one: 0 is Sunday, and 20 June 2024 is 4, a Thursday.
TCivilTime At(int y, int mo, int d, int dow, int h = 0, int mi = 0, int s = 0) {
  TCivilTime t;
  t.Year = y, t.Month = mo, t.Day = d, t.DayOfWeek = dow, t.Hour = h, t.Minute = mi, t.Second = s;
  return t;
}

TEST(RunTextsTest, LongDatePictures) {
  const TCivilTime thu = At(2024, 6, 20, 4);
  const TCivilTime fri = At(2024, 1, 5, 5);
  // The run length of a letter picks the form: for 5 January 2024, d gives 5 and dd gives 05,
  // while MMM gives a short name and MMMM a full one. Text in single quotes is copied as it
  // stands, so 'd' stays a letter, and a doubled quote inside it yields one apostrophe.
  struct {
    TCivilTime Time;
    const char* Picture;
    const char* Expected;
  } cases[] = {
      {thu, "dddd, MMMM d, yyyy", "Thursday, June 20, 2024"}, {thu, "dd'.' MMM yy", "20. Jun 24"},
      {thu, "ddd d/M/y 'it''s'", "Thu 20/6/24 it's"},         {fri, "d.MM.yyyy", "5.01.2024"},
      {fri, "dddd d MMMM yyyy", "Friday 5 January 2024"},     {fri, "'d' dd", "d 05"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatLongDate(c.Time, c.Picture), c.Expected) << c.Picture;
}

// A German locale: its order and its names.
TLocaleInfo GermanLocale() {
  TLocaleInfo l;
  l.LongDateFormat = "dddd, d. MMMM yyyy";
  // The names start at Sunday because DayOfWeek, with 0 for Sunday, picks among them; another
  // order would shift the weekday names.
  l.DateNames.Days = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                      "Donnerstag", "Freitag", "Samstag"};
  l.DateNames.ShortDays = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
  // The umlaut is spelled as its two UTF-8 bytes. A hex escape swallows all hex digits that follow
  // it, which is harmless here because r is not one.
  l.DateNames.Months = {"Januar", "Februar", "M\xC3\xA4rz", "April",   "Mai",      "Juni",
                        "Juli",   "August",  "September",   "Oktober", "November", "Dezember"};
  l.DateNames.ShortMonths = {"Jan", "Feb", "M\xC3\xA4r", "Apr", "Mai", "Jun",
                             "Jul", "Aug", "Sep",        "Okt", "Nov", "Dez"};
  return l;
}

// The picture and the names are separate arguments: the names come from the German locale, the
// order from the table's picture. Without the third argument, as in the test above, the names are
// English.
TEST(RunTextsTest, LongDatesUseTheLocalesNames) {
  const TLocaleInfo de = GermanLocale();
  struct {
    TCivilTime Time;
    const char* Picture;
    const char* Expected;
  } cases[] = {
      {At(2026, 12, 15, 2), "dddd, d. MMMM yyyy", "Dienstag, 15. Dezember 2026"},
      {At(2025, 3, 2, 0), "ddd d. MMM yy", "So 2. M\xC3\xA4r 25"},
      {At(2025, 3, 8, 6), "dddd, d. MMMM", "Samstag, 8. M\xC3\xA4rz"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatLongDate(c.Time, c.Picture, de.DateNames), c.Expected) << c.Picture;
}

// The log header is one language: the locale's order, English names, the 12-hour clock.
TEST(RunTextsTest, TheLogHeaderSpeaksEnglishInTheLocalesOrder) {
  const TLocaleInfo de = GermanLocale();
  TLocaleInfo numeric;
  // A picture of numbers alone, joined to German names, shows that a header can come out with no
  // day or month name at all.
  numeric.LongDateFormat = "d/M/yyyy";
  numeric.DateNames = de.DateNames;
  const struct {
    TLocaleInfo Locale;
    TCivilTime Time;
    const char* Expected;
  } cases[] = {
      {de, At(2027, 1, 2, 6, 12, 2, 23), "Tidro Log - Saturday, 2. January 2027  12:02:23 pm"},
      {de, At(2026, 3, 15, 0, 9, 30, 0), "Tidro Log - Sunday, 15. March 2026  09:30:00 am"},
      {numeric, At(2026, 3, 15, 0, 0, 1, 0), "Tidro Log - 15/3/2026  12:01:00 am"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RunHeaderLine(false, c.Time, c.Locale), c.Expected);
}

TEST(RunTextsTest, TwelveHourClockAndHeaders) {
  // The cases sit around the two turns of the clock: hour 0 is 12 am, hour 12 is 12 pm, and 13
  // becomes 01 with its leading zero.
  struct {
    int H, M, S;
    const char* Expected;
  } cases[] = {{0, 5, 9, "12:05:09 am"},
               {11, 59, 59, "11:59:59 am"},
               {12, 0, 0, "12:00:00 pm"},
               {13, 7, 0, "01:07:00 pm"},
               {23, 0, 1, "11:00:01 pm"}};
  for (const auto& c : cases)
    EXPECT_EQ(FormatClock12(At(2024, 6, 20, 4, c.H, c.M, c.S)), c.Expected);

  const TCivilTime t = At(2024, 6, 20, 4, 14, 3, 9);
  // An untouched TLocaleInfo already carries the picture dddd, MMMM d, yyyy, which the expected
  // header relies on.
  TLocaleInfo english;
  EXPECT_EQ(RunHeaderLine(false, t, english), "Tidro Log - Thursday, June 20, 2024  02:03:09 pm");
  TLocaleInfo numeric;
  numeric.LongDateFormat = "d/M/yyyy";
  EXPECT_EQ(RunHeaderLine(true, t, numeric), "Tidro TEST Log - 20/6/2024  02:03:09 pm");
  const auto header = RunHeaderLines(false, t, numeric);
  // An assertion that ends the test, since the indexing below would run past a shorter vector.
  ASSERT_EQ(header.size(), 3u);
  EXPECT_EQ(header[0], std::string(60, '*'));
  EXPECT_EQ(header[2], std::string(60, '*'));

  // The last argument selects where the files went: 0 the Recycle Bin, 1 the holding folder, 2
  // permanent deletion. The flag before it turns the sentence into what a test run would have
  // done.
  EXPECT_EQ(TypeHeaderLine("Temp", false, 0), "\"Temp\" files have been sent to Recycle Bin");
  EXPECT_EQ(TypeHeaderLine("Temp", true, 1),
            "\"Temp\" files would have been moved to holding folder");
  EXPECT_EQ(TypeHeaderLine("A b", false, 2), "\"A b\" files have been deleted permanently");
}

TEST(RunTextsTest, TrailersWithAndWithoutTotal) {
  const TCivilTime t = At(2024, 6, 20, 4, 9, 30, 0);
  // The first value is the file types, the second the files and the last the bytes: 20480 / 1024
  // gives the 20.00 KB of the TOTAL line.
  TRunTotals totals{3, 12, 0, 0, 20480};
  const std::string stars(60, '*');
  EXPECT_EQ(
      RunTrailerLines(false, t, totals, CommaLocale()),
      (std::vector<std::string>{stars, "Tidro finished at 09:30:00 am",
                                "Processed 3 junk file types and removed 12 junk files.",
                                "TOTAL: 20.00 KB  (files may occupy more space on disk)", stars}));
  // With no bytes to report, the trailer of this test run has four lines instead of five: the
  // TOTAL line is left out.
  totals = {1, 0, 0, 0, 0};
  EXPECT_EQ(
      RunTrailerLines(true, t, totals, CommaLocale()),
      (std::vector<std::string>{stars, "Tidro finished testing at 09:30:00 am",
                                "Processed 1 junk file types and found 0 junk files.", stars}));
}

TEST(RunTextsTest, StatisticsLinesInTheirThreeForms) {
  std::array<TDriveBinInfo, 26> drives{};
  // Captures the array by reference, so it still fills the right slots after the array is reset
  // further down.
  auto set = [&](char letter, bool entry, bool fixed, int32_t percent, int64_t capacity,
                 int64_t test, int64_t size) {
    // Slots follow the alphabet, so 'C' lands in slot 2; the letter must be a capital.
    TDriveBinInfo& d = drives[letter - 'A'];
    d.HasBinEntry = entry, d.IsFixedDrive = fixed, d.BinPercent = percent;
    d.BinCapacity = capacity, d.TestBytes = test, d.DriveSize = size;
  };
  set('C', true, true, 5, 1000, 500, 20000);
  set('D', true, true, 10, 1000, 2000, 10000);
  set('E', true, true, 10, 0, 1, -1);
  set('F', false, true, 10, 0, 99, 1000);  // no Recycle Bin entry: no line
  set('G', true, false, 10, 0, 99, 1000);  // not a fixed drive: no line
  bool tooSmall = false;
  const auto lines = BinStatisticsLines(drives, CommaLocale(), tooSmall);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "c:\\    500 bytes, Size:  1,000 bytes (05%)",
                       "d:\\  2,000 bytes, Size:  1,000 bytes (10%) *ERROR* (21%)",
                       "e:\\      1 bytes, Size:      0 bytes (10%) *ERROR* (??%)",
                   }));
  EXPECT_TRUE(tooSmall);

  drives = {};
  set('C', true, true, 10, 1000, 1000, 10000);
  // Reset because the first half left it true. Here the files fill the bin exactly, 1,000 of
  // 1,000, and that still counts as fitting.
  tooSmall = false;
  EXPECT_EQ(BinStatisticsLines(drives, CommaLocale(), tooSmall),
            (std::vector<std::string>{"c:\\  1,000 bytes, Size:  1,000 bytes (10%)"}));
  EXPECT_FALSE(tooSmall);
}

TEST(RunTextsTest, Summaries) {
  const TLocaleInfo l = CommaLocale();
  // Zero bytes drop the savings sentence. Otherwise 3000 stays in bytes, while 10240 becomes 10.00
  // KB and 12345 becomes 12.06 KB (12345 / 1024 = 12.056). The fourth total counts files that
  // could not be removed, and a nonzero third one turns the savings of a clean-up into a future
  // promise.
  struct {
    bool Test, Stopped, TooSmall;
    TRunTotals Totals;
    const char* Expected;
  } cases[] = {
      {false,
       false,
       false,
       {2, 0, 0, 0, 0},
       "Tidro processed 2 junk file types and removed 0 junk files."},
      {false,
       true,
       false,
       {2, 3, 0, 1, 3000},
       "Before you stopped it, Tidro processed 2 junk file types and removed 3 junk files. 1 "
       "files could not be removed. Check the log for details.\r\nBy permanently deleting these "
       "files you have realized a savings of at least 3,000 bytes"},
      {false,
       false,
       false,
       {1, 3, 1, 0, 10240},
       "Tidro processed 1 junk file types and removed 3 junk files.\r\nWhen all of these files "
       "are permanently deleted, you will realize a savings of at least 10.00 KB"},
      {true,
       false,
       false,
       {4, 0, 0, 0, 0},
       "Tidro tested 4 junk file types and found 0 junk files."},
      {true,
       true,
       true,
       {2, 5, 0, 0, 12345},
       "Before you stopped it, Tidro tested 2 junk file types and found 5 junk files.\r\nIf all "
       "of these files were permanently deleted, you would realize a savings of at least 12.06 "
       "KB.\r\n\r\nWARNING: The Recycle Bin is set too small on at least one of your drives. If "
       "you were to clean up this set of junk file types, you would not be able to restore all "
       "of the files that were sent to the Recycle Bin.\r\n\r\nYou will find Recycle Bin "
       "statistics at the end of the test log."},
  };
  for (const auto& c : cases) {
    // The flag for a bin that is too small reaches the test summary alone; a clean-up has no such
    // warning.
    const std::string s = c.Test ? TestSummary(c.Totals, c.Stopped, c.TooSmall, l)
                                 : CleanupSummary(c.Totals, c.Stopped, l);
    EXPECT_EQ(s, c.Expected);
  }
}

TEST(RunTextsTest, CountSummaryWordsAndSentences) {
  const std::string head = "Tidro has searched for files matching the selected type\r\n\r\n";
  // The files to process are the matched ones less the restricted and the protected: 5 - 1 - 1 =
  // 3. The size sentence depends on that result: with 1 - 0 - 1 = 0 it is left out, and with one
  // file of zero bytes it says that no space is occupied. With no match at all, the text ends
  // after the second line. Sizes stay in KB, so 2097152 bytes read 2,048.00 KB.
  struct {
    int32_t Folders, Matched;
    int64_t Bytes;
    int32_t Restricted, Protected;
    std::string Expected;
  } cases[] = {
      {1, 0, 0, 0, 0,
       head + "1 folder was searched\r\nNo files matched the junk file specifications"},
      {12, 5, 3000, 1, 1,
       head + "12 folders were searched\r\n5 files matched the junk file specifications\r\n1 file "
              "did not meet the date or size restrictions\r\n1 file was protected by the protect "
              "file specifications\r\n\r\n3 files would be processed\r\nThese files occupy 3,000 "
              "bytes of disk space."},
      {0, 1, 0, 0, 1,
       head + "0 folders were searched\r\n1 file matched the junk file specifications\r\n0 files "
              "did not meet the date or size restrictions\r\n1 file was protected by the protect "
              "file specifications\r\n\r\n0 files would be processed\r\n"},
      {2, 1, 0, 0, 0,
       head + "2 folders were searched\r\n1 file matched the junk file specifications\r\n0 files "
              "did not meet the date or size restrictions\r\n0 files were protected by the "
              "protect file specifications\r\n\r\n1 file would be processed\r\nThis file does "
              "not occupy any disk space"},
      {3, 2, 2097152, 0, 0,
       head + "3 folders were searched\r\n2 files matched the junk file specifications\r\n0 "
              "files did not meet the date or size restrictions\r\n0 files were protected by the "
              "protect file specifications\r\n\r\n2 files would be processed\r\nThese files "
              "occupy 2,048.00 KB of disk space."},
      // More rejected than matched (never from a real search): no negative count.
      {1, 1, 0, 1, 1,
       head + "1 folder was searched\r\n1 file matched the junk file specifications\r\n1 file "
              "did not meet the date or size restrictions\r\n1 file was protected by the protect "
              "file specifications\r\n\r\n0 files would be processed\r\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(
        CountSummaryText(c.Folders, c.Matched, c.Bytes, c.Restricted, c.Protected, CommaLocale()),
        c.Expected);
}

}  // namespace
}  // namespace tidro
