/*
 * Runs one table of byte counts through FormatSize under three separator styles. A size moves up a
 * unit once its whole-number quotient reaches 9999, so 9998 stays in bytes while 9999 becomes 9999
 * / 1024 = 9.76 KB. GB is the last unit and takes whatever is left, and the negative sizes here
 * stay in bytes down to the lowest int64_t. Each call is given its separators, built by a helper.
 */
#include "program/sizetext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace tidro {
namespace {

TLocaleInfo MakeLocale(const std::string& thousands, const std::string& decimal) {
  TLocaleInfo l;
  l.ThousandSeparator = thousands;
  l.DecimalSeparator = decimal;
  return l;
}

struct SizeCase {
  int64_t Size;
  const char* CommaPeriod;  // thousands ",", decimal "."
  const char* PeriodComma;  // thousands ".", decimal ","
  const char* Posix;        // no thousands separator, decimal "."
};

TEST(FormatSize, UnitsThresholdsAndRounding) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  // The last two rows sit on either side of a rounding edge: 5242 / 1048576 is 0.0049992 and
  // rounds to .00, while 5243 / 1048576 is 0.0050001 and rounds to .01.
  const SizeCase cases[] = {
      {0, "0 bytes", "0 bytes", "0 bytes"},
      {9998, "9,998 bytes", "9.998 bytes", "9998 bytes"},
      {9999, "9.76 KB", "9,76 KB", "9.76 KB"},
      {1048576, "1,024.00 KB", "1.024,00 KB", "1024.00 KB"},
      // Whole-number quotient 9998, exact quotient 9998.999... rounds up.
      {9999LL * 1024 - 1, "9,999.00 KB", "9.999,00 KB", "9999.00 KB"},
      {9999LL * 1024, "9.76 MB", "9,76 MB", "9.76 MB"},
      {1073741824, "1,024.00 MB", "1.024,00 MB", "1024.00 MB"},
      {10LL * 1073741824, "10.00 GB", "10,00 GB", "10.00 GB"},
      {-5, "-5 bytes", "-5 bytes", "-5 bytes"},
      {-1234567, "-1,234,567 bytes", "-1.234.567 bytes", "-1234567 bytes"},
      {kMin, "-9,223,372,036,854,775,808 bytes", "-9.223.372.036.854.775.808 bytes",
       "-9223372036854775808 bytes"},
      // Exact halves (10.125 KB, 10.375 KB) round away from zero.
      {10368, "10.13 KB", "10,13 KB", "10.13 KB"},
      {10624, "10.38 KB", "10,38 KB", "10.38 KB"},
      {10373, "10.13 KB", "10,13 KB", "10.13 KB"},  // 10.1299 -> 10.13
      {10250, "10.01 KB", "10,01 KB", "10.01 KB"},  // 10.0097 -> 10.01
      {10245, "10.00 KB", "10,00 KB", "10.00 KB"},  // 10.0048 -> 10.00
      // 2^63-1 bytes is just below 8589934592 GB.
      {kMax, "8,589,934,592.00 GB", "8.589.934.592,00 GB", "8589934592.00 GB"},
      {9998LL * 1048576 + 5242, "9,998.00 MB", "9.998,00 MB", "9998.00 MB"},
      {9998LL * 1048576 + 5243, "9,998.01 MB", "9.998,01 MB", "9998.01 MB"},
  };
  const TLocaleInfo commaPeriod = MakeLocale(",", ".");
  const TLocaleInfo periodComma = MakeLocale(".", ",");
  const TLocaleInfo posix = MakeLocale("", ".");
  for (const auto& c : cases) {
    // The three checks below are the same for every row, so the size in the trace tells which row
    // failed.
    SCOPED_TRACE(c.Size);
    EXPECT_EQ(FormatSize(c.Size, commaPeriod), c.CommaPeriod);
    EXPECT_EQ(FormatSize(c.Size, periodComma), c.PeriodComma);
    EXPECT_EQ(FormatSize(c.Size, posix), c.Posix);
  }
}

// A separator is a whole string: this one takes three bytes, and the digits must still group by
// three.
TEST(FormatSize, MultiByteSeparators) {
  // A narrow no-break space as thousands separator (UTF-8), as some locales use.
  EXPECT_EQ(FormatSize(1048576, MakeLocale("\u202f", ",")), "1\u202f024,00 KB");
}

}  // namespace
}  // namespace tidro
