/*
 * Checks which files pass a junk type's date, age and size restrictions. Small helpers build find
 * records and types, and the tables of file cases go through Passes, which compares the one-off
 * function with a checker built for the same type. Date and age work on the local calendar day of
 * the last write, so results depend on the offset and clock of the fake platform, and the clock
 * has to be set before a checker is built. The ranges are half open: the lower bound passes, the
 * upper one does not.
 */
#include "selection/restrictions.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "junktypes/junkfileobj.h"
#include "platform/fake/fakeplatform.h"
#include "platform/platform.h"

namespace tidro {
namespace {

struct Ymd {
  int Y, M, D;
};

TDateTime Day(Ymd d) {
  return EncodeDate(d.Y, d.M, d.D);
}

// A find record whose last-write time is the given UTC moment.
TFindData FileAt(Ymd d, int hour = 12, int minute = 0, uint64_t size = 0) {
  // Both day numbers count from the same start, so the difference is days since 1970: 1 May 2024
  // gives 19844. With 22:30 that makes 19844 * 86400 + 81000 = 1714602600 seconds.
  const auto days = static_cast<int64_t>(Day(d)) - kUnixEpochDays;
  const int64_t seconds = days * 86400 + hour * 3600 + minute * 60;
  TFindData data;
  data.FileName = "a.tmp";
  // File times count ticks of 100 nanoseconds, ten million to the second. Seconds before 1970 are
  // negative, but the unsigned sum wraps modulo 2^64 and still comes out right.
  data.LastWriteTime = kUnixEpochFileTime + static_cast<uint64_t>(seconds) * 10000000;
  data.FileSizeHigh = static_cast<uint32_t>(size >> 32);
  data.FileSizeLow = static_cast<uint32_t>(size);
  return data;
}

// A record whose last-write time the system cannot convert.
TFindData FileWithoutDate(uint64_t size) {
  TFindData data;
  // With the top bit set the value is negative as a signed 64-bit number, which the conversion
  // refuses.
  data.LastWriteTime = 1ULL << 63;
  data.FileSizeHigh = static_cast<uint32_t>(size >> 32);
  data.FileSizeLow = static_cast<uint32_t>(size);
  return data;
}

TCivilTime LocalNoon(Ymd d) {
  TCivilTime t;
  t.Year = d.Y;
  t.Month = d.M;
  t.Day = d.D;
  t.Hour = 12;
  return t;
}

std::unique_ptr<TJunkFileObj> DateType(int32_t kind, Ymd d1, Ymd d2) {
  auto t = TJunkFileObj::Create();
  t->RestrictDate = true;
  t->DateCompare = kind;
  t->Date1 = Day(d1);
  t->Date2 = Day(d2);
  return t;
}

// The ages are step codes such as as1Week, not numbers of days. Cases with a single bound leave
// Age2 at 0.
std::unique_ptr<TJunkFileObj> AgeType(int32_t kind, int32_t age1, int32_t age2 = 0) {
  auto t = TJunkFileObj::Create();
  t->RestrictAge = true;
  t->AgeCompare = kind;
  t->Age1 = age1;
  t->Age2 = age2;
  return t;
}

std::unique_ptr<TJunkFileObj> SizeType(int32_t kind, int32_t s1, int32_t s2, int32_t unit) {
  auto t = TJunkFileObj::Create();
  t->RestrictSize = true;
  t->SizeCompare = kind;
  t->Size1 = s1;
  t->Size2 = s2;
  t->SizeUnits = unit;
  return t;
}

// Checks the one-off function and the prepared checker alike.
bool Passes(TFakePlatform& platform, const TJunkFileObj& type, const TFindData& data) {
  // The checker is built anew for each call, so it sees the same clock and offset as the plain
  // function. EXPECT_EQ does not stop the test: a disagreement is reported and the caller still
  // compares the plain result.
  const bool plain = PassesRestrictions(platform, type, data);
  EXPECT_EQ(TRestrictionChecker(platform, type).Passes(data), plain);
  return plain;
}

TEST(FileDate, IsTheLocalDayOfTheLastWriteTime) {
  TFakePlatform platform;
  const TFindData lateEvening = FileAt({2024, 5, 1}, 22, 30);
  auto exactlyMay1 = DateType(ckExactly, {2024, 5, 1}, {2024, 5, 1});

  platform.SetUtcOffsetMinutes(0);
  EXPECT_EQ(FileDate(platform, lateEvening), Day({2024, 5, 1}));
  EXPECT_TRUE(Passes(platform, *exactlyMay1, lateEvening));

  // Two hours east, 22:30 UTC on 1 May is 00:30 on 2 May, so the same record moves to another day
  // and no longer matches.
  platform.SetUtcOffsetMinutes(120);
  EXPECT_EQ(FileDate(platform, lateEvening), Day({2024, 5, 2}));
  EXPECT_FALSE(Passes(platform, *exactlyMay1, lateEvening));

  EXPECT_EQ(FileDate(platform, FileWithoutDate(0)), std::nullopt);
  TFindData farFuture;  // converts, but past the year 9999
  farFuture.LastWriteTime = (1ULL << 63) - 1;
  EXPECT_EQ(FileDate(platform, farFuture), std::nullopt);
}

struct DateCase {
  int32_t Kind;
  Ymd File;
  int Hour;
  bool Passes;
};

// No offset is set here, so the cases at hours 0 and 23 hold only while the local day equals the
// UTC day.
TEST(PassesRestrictions, DateKindsAndTheirBounds) {
  const Ymd may1{2024, 5, 1}, may10{2024, 5, 10};
  // With bounds 1 May and 10 May, above means from 1 May on, below means before it, between covers
  // 1 to 9 May, and not between is the rest. Hours 0 and 23 show that the time of day has no
  // influence. Kinds 5 and -1 match no comparison and fail.
  const DateCase cases[] = {
      {ckExactly, {2024, 5, 1}, 0, true},     {ckExactly, {2024, 5, 1}, 23, true},
      {ckExactly, {2024, 4, 30}, 23, false},  {ckExactly, {2024, 5, 2}, 0, false},
      {ckAbove, {2024, 5, 1}, 0, true},       {ckAbove, {2024, 4, 30}, 23, false},
      {ckBelow, {2024, 5, 1}, 0, false},      {ckBelow, {2024, 4, 30}, 23, true},
      {ckBetween, {2024, 5, 1}, 0, true},     {ckBetween, {2024, 5, 9}, 23, true},
      {ckBetween, {2024, 5, 10}, 0, false},   {ckBetween, {2024, 4, 30}, 12, false},
      {ckNotBetween, {2024, 5, 10}, 0, true}, {ckNotBetween, {2024, 4, 30}, 12, true},
      {ckNotBetween, {2024, 5, 1}, 0, false}, {ckNotBetween, {2024, 5, 9}, 12, false},
      {5, {2024, 5, 1}, 12, false},           {-1, {2024, 5, 1}, 12, false},
  };
  TFakePlatform platform;
  for (const auto& c : cases) {
    auto type = DateType(c.Kind, may1, may10);
    EXPECT_EQ(Passes(platform, *type, FileAt(c.File, c.Hour)), c.Passes)
        << "kind " << c.Kind << " file " << c.File.Y << "-" << c.File.M << "-" << c.File.D;
  }
}

struct ReferenceCase {
  Ymd Today;
  int32_t Step;
  Ymd Expected;
};

TEST(AgeReferenceDate, StepsBackByDaysMonthsAndYears) {
  // Months are calendar months, not 30 days: 10 January less one month is 10 December of the year
  // before. 31 May less three months would be 31 February and becomes 29 February in 2024. The
  // unknown steps 7 and -1 leave the day as it is.
  const ReferenceCase cases[] = {
      {{2024, 6, 20}, as1Day, {2024, 6, 19}},
      {{2024, 3, 1}, as1Day, {2024, 2, 29}},
      {{2024, 6, 20}, as3Days, {2024, 6, 17}},
      {{2024, 6, 20}, as1Week, {2024, 6, 13}},
      {{2024, 6, 20}, as1Month, {2024, 5, 20}},
      {{2024, 1, 10}, as1Month, {2023, 12, 10}},
      {{2024, 3, 10}, as3Months, {2023, 12, 10}},
      {{2024, 3, 15}, as3Months, {2023, 12, 15}},
      {{2024, 6, 10}, as6Months, {2023, 12, 10}},
      {{2024, 6, 20}, as1Year, {2023, 6, 20}},
      // A day the target month lacks becomes its last day.
      {{2024, 3, 31}, as1Month, {2024, 2, 29}},
      {{2023, 3, 31}, as1Month, {2023, 2, 28}},
      {{2024, 7, 31}, as1Month, {2024, 6, 30}},
      {{2024, 5, 31}, as3Months, {2024, 2, 29}},
      {{2024, 8, 31}, as6Months, {2024, 2, 29}},
      {{2024, 2, 29}, as1Year, {2023, 2, 28}},
      {{2024, 6, 20}, 7, {2024, 6, 20}},
      {{2024, 6, 20}, -1, {2024, 6, 20}},
  };
  for (const auto& c : cases) {
    int y, m, d;
    DecodeDate(AgeReferenceDate(Day(c.Today), c.Step), y, m, d);
    // The outer parentheses keep the preprocessor from splitting the macro arguments at the commas
    // inside the braces.
    EXPECT_EQ((std::tuple{y, m, d}), (std::tuple{c.Expected.Y, c.Expected.M, c.Expected.D}))
        << c.Today.Y << "-" << c.Today.M << "-" << c.Today.D << " step " << c.Step;
  }
}

struct AgeCase {
  Ymd Today;
  int32_t Kind, Age1, Age2;
  Ymd File;
  bool Passes;
};

TEST(PassesRestrictions, AgeKindsAgainstTheReferenceDates) {
  const Ymd june20{2024, 6, 20}, may31{2024, 5, 31};
  // Each age becomes a reference day and the file's day is compared with it, so below means older.
  // On 20 June one month gives 20 May: a file of 19 May is below, one of 20 May is above. For
  // between, Age2 gives the earlier, included end and Age1 the later, excluded one.
  const AgeCase cases[] = {
      {june20, ckBelow, as1Month, 0, {2024, 5, 19}, true},
      {june20, ckBelow, as1Month, 0, {2024, 5, 20}, false},
      {june20, ckAbove, as1Month, 0, {2024, 5, 20}, true},
      {june20, ckAbove, as1Month, 0, {2024, 5, 19}, false},
      {june20, ckExactly, as1Day, 0, {2024, 6, 19}, true},
      {june20, ckExactly, as1Day, 0, {2024, 6, 20}, false},
      {june20, ckExactly, as1Day, 0, {2024, 6, 18}, false},
      {june20, ckBelow, as3Days, 0, {2024, 6, 16}, true},
      {june20, ckBelow, as3Days, 0, {2024, 6, 17}, false},
      {june20, ckBelow, as1Year, 0, {2023, 6, 19}, true},
      {june20, ckBelow, as1Year, 0, {2023, 6, 20}, false},
      // Between 1 week and 1 month old: from 20 May up to, not including, 13 June.
      {june20, ckBetween, as1Week, as1Month, {2024, 5, 20}, true},
      {june20, ckBetween, as1Week, as1Month, {2024, 6, 12}, true},
      {june20, ckBetween, as1Week, as1Month, {2024, 6, 13}, false},
      {june20, ckBetween, as1Week, as1Month, {2024, 5, 19}, false},
      {june20, ckNotBetween, as1Week, as1Month, {2024, 5, 19}, true},
      {june20, ckNotBetween, as1Week, as1Month, {2024, 6, 13}, true},
      {june20, ckNotBetween, as1Week, as1Month, {2024, 5, 20}, false},
      {{2024, 1, 10}, ckBelow, as1Month, 0, {2023, 12, 9}, true},
      {{2024, 1, 10}, ckBelow, as1Month, 0, {2023, 12, 10}, false},
      {{2024, 3, 10}, ckBelow, as3Months, 0, {2023, 12, 10}, false},
      {{2024, 6, 10}, ckBelow, as6Months, 0, {2023, 12, 9}, true},
      // On 31 May, R1 (1 month) is 30 April and R2 (3 months) 29 February.
      {may31, ckBetween, as1Month, as3Months, {2024, 2, 29}, true},
      {may31, ckBetween, as1Month, as3Months, {2024, 2, 28}, false},
      {may31, ckBetween, as1Month, as3Months, {2024, 4, 29}, true},
      {may31, ckBetween, as1Month, as3Months, {2024, 4, 30}, false},
      // An unknown step is today itself; an unknown kind never passes.
      {june20, ckBelow, 9, 0, {2024, 6, 19}, true},
      {june20, ckBelow, 9, 0, {2024, 6, 20}, false},
      {june20, 7, as1Day, 0, {2024, 6, 19}, false},
  };
  TFakePlatform platform;
  for (const auto& c : cases) {
    platform.SetNow(LocalNoon(c.Today));
    auto type = AgeType(c.Kind, c.Age1, c.Age2);
    EXPECT_EQ(Passes(platform, *type, FileAt(c.File)), c.Passes)
        << "today " << c.Today.M << "/" << c.Today.D << " kind " << c.Kind << " ages " << c.Age1
        << "," << c.Age2 << " file " << c.File.Y << "-" << c.File.M << "-" << c.File.D;
  }
}

TEST(TRestrictionChecker, KeepsTheDayItWasBuiltOn) {
  TFakePlatform platform;
  platform.SetNow(LocalNoon({2024, 6, 20}));
  auto yesterday = AgeType(ckExactly, as1Day);
  // Built while the clock says 20 June, so its reference day is fixed at 19 June.
  const TRestrictionChecker checker(platform, *yesterday);
  const TFindData june19 = FileAt({2024, 6, 19});

  // One day back is now 20 June, so a fresh reading rejects the file of 19 June, while a checker
  // in use past midnight keeps its answer.
  platform.SetNow(LocalNoon({2024, 6, 21}));
  EXPECT_TRUE(checker.Passes(june19));
  EXPECT_FALSE(PassesRestrictions(platform, *yesterday, june19));  // reads the clock anew
  EXPECT_TRUE(TRestrictionChecker(platform, *yesterday, Day({2024, 6, 20})).Passes(june19));
}

struct SizeCase {
  int32_t Kind, Size1, Size2, Unit;
  uint64_t FileSize;
  bool Passes;
};

TEST(PassesRestrictions, SizeKindsInSixtyFourBits) {
  // Its low 32 bits, 705032704, still fit a signed 32-bit bound. A case can therefore ask for
  // exactly that size and catch a comparison that drops the high part.
  constexpr uint64_t k5GB = 5000000000ULL;
  // 4000 MB is 4194304000, too big for a signed 32-bit product, and 4096 MB is 2^32, which would
  // be cut to 0 and let the 1-byte file pass as above. A bound of -1 KB stays -1024, so an empty
  // file is above it, while a size of 2^63 reads as negative and fails against 0.
  const SizeCase cases[] = {
      {ckAbove, 1, 0, suMB, 1048576, true},
      {ckAbove, 1, 0, suMB, 1048575, false},
      {ckBelow, 1, 0, suMB, 1048576, false},
      {ckBelow, 1, 0, suMB, 1048575, true},
      {ckAbove, 100, 0, suKB, 102400, true},
      {ckBelow, 100, 0, suKB, 102399, true},
      {ckBetween, 10, 20, suKB, 10240, true},
      {ckBetween, 10, 20, suKB, 20479, true},
      {ckBetween, 10, 20, suKB, 20480, false},
      {ckBetween, 10, 20, suKB, 10239, false},
      {ckNotBetween, 10, 20, suKB, 20480, true},
      {ckNotBetween, 10, 20, suKB, 10239, true},
      {ckNotBetween, 10, 20, suKB, 10240, false},
      {ckExactly, 100, 0, suBytes, 100, true},
      {ckExactly, 100, 0, suBytes, 101, false},
      {ckAbove, 4000, 0, suMB, k5GB, true},
      {ckBelow, 4000, 0, suMB, k5GB, false},
      // The high part counts: 5 GB is not its low 32 bits.
      {ckExactly, 705032704, 0, suBytes, k5GB, false},
      {ckExactly, 705032704, 0, suBytes, k5GB - (1ULL << 32), true},
      // Bounds beyond 32 bits: 4000 MB and 4096 MB as 64-bit products.
      {ckBelow, 4000, 0, suMB, 3000000000ULL, true},
      {ckAbove, 4096, 0, suMB, 1, false},
      {ckAbove, 4096, 0, suMB, 1ULL << 32, true},
      // Sign-extended bounds, signed sizes.
      {ckAbove, -1, 0, suKB, 0, true},
      {ckAbove, 0, 0, suBytes, 1ULL << 63, false},
      // A unit from a damaged file counts bytes; an unknown kind never passes.
      {ckAbove, 100, 0, 7, 100, true},
      {ckAbove, 100, 0, -1, 99, false},
      {9, 0, 0, suBytes, 0, false},
  };
  TFakePlatform platform;
  for (const auto& c : cases) {
    auto type = SizeType(c.Kind, c.Size1, c.Size2, c.Unit);
    EXPECT_EQ(Passes(platform, *type, FileAt({2024, 5, 1}, 12, 0, c.FileSize)), c.Passes)
        << "kind " << c.Kind << " bounds " << c.Size1 << "," << c.Size2 << " unit " << c.Unit
        << " size " << c.FileSize;
  }
}

struct CombinedCase {
  TFindData File;
  bool Passes;
};

TEST(PassesRestrictions, DateThenAgeThenSize) {
  TFakePlatform platform;
  platform.SetNow(LocalNoon({2024, 6, 20}));
  // A dated file must meet all three: written from 1 May on, before 13 June (one week before the
  // 20th), and smaller than 10 bytes.
  auto type = DateType(ckAbove, {2024, 5, 1}, {2024, 5, 1});
  type->RestrictAge = true;
  type->AgeCompare = ckBelow;  // older than 1 week
  type->Age1 = as1Week;
  type->RestrictSize = true;
  type->SizeCompare = ckBelow;  // less than 10 bytes
  type->Size1 = 10;
  // Each dated case that fails breaks one condition and meets the other two, so it shows that
  // condition at work alone.
  const CombinedCase cases[] = {
      {FileAt({2024, 5, 2}, 12, 0, 5), true},
      {FileAt({2024, 4, 30}, 12, 0, 5), false},  // too old for the date restriction
      {FileAt({2024, 6, 18}, 12, 0, 5), false},  // too new for the age restriction
      {FileAt({2024, 5, 2}, 12, 0, 50), false},  // too big
      {FileWithoutDate(5), true},                // no date: only the size applies
      {FileWithoutDate(50), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Passes(platform, *type, c.File), c.Passes) << c.File.LastWriteTime;

  // With no restriction switched on, neither a missing date nor a size with the top bit set keeps
  // the file out.
  auto none = TJunkFileObj::Create();
  EXPECT_TRUE(Passes(platform, *none, FileWithoutDate(1ULL << 63)));
}

}  // namespace
}  // namespace tidro
