/*
 * Exercises the in-memory junk type record without any stream or file: the factories that build
 * it, the method setter, the comparison of two records and copying. The tests build records
 * through the static factories and then read or change the public fields directly. Full is a
 * shortcut that switches all three restrictions on, so a test supplies just the comparison kinds
 * and their bounds. The comparison test gives each case a fresh copy of one base record, so a
 * change made by one case cannot leak into the next.
 */
#include "junktypes/junkfileobj.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace tidro {
namespace {

// The arguments run date, size, age, while CreateFull takes age before size. All of them are plain
// integers, so swapping the two groups would still compile.
std::unique_ptr<TJunkFileObj> Full(int32_t dateCompare, TDateTime d1, TDateTime d2,
                                   int32_t sizeCompare, int32_t s1, int32_t s2,
                                   int32_t ageCompare = 0, int32_t a1 = 0, int32_t a2 = 0) {
  return TJunkFileObj::CreateFull("T", true, 0, {}, {"*.tmp"}, {}, true, dateCompare, d1, d2, true,
                                  ageCompare, a1, a2, true, sizeCompare, s1, s2, 0);
}

TEST(JunkFileObj, CreateGivesEmptyEnabledRecycleBinType) {
  auto t = TJunkFileObj::Create();
  EXPECT_EQ(t->Name, "");
  EXPECT_TRUE(t->Enabled);
  EXPECT_EQ(t->Method, 0);
  EXPECT_TRUE(t->Folders.empty() && t->DeleteSpecs.empty() && t->ProtectSpecs.empty());
  EXPECT_FALSE(t->RestrictDate || t->RestrictAge || t->RestrictSize);
  // An empty folder list stands for all drives, so a new type is not a type without a place to
  // search.
  EXPECT_TRUE(IsAllDrivesSet(t->Folders));
}

TEST(JunkFileObj, CreateFullTruncatesDatesAndOrdersBetweenBounds) {
  // 14.5 / 24 is 14:30 as a fraction of a day; the expected bounds below are whole days, which
  // shows that the time is cut off.
  const TDateTime may10 = EncodeDate(2003, 5, 10) + 14.5 / 24;
  const TDateTime may1 = EncodeDate(2003, 5, 1);
  // Kinds 3 and 4 both need ordered bounds, so 500 and 20 become 20 and 500, and ages 5 and 2
  // become 2 and 5.
  auto between = Full(3, may10, may1, 4, 500, 20, 3, 5, 2);
  EXPECT_EQ(between->Date1, may1);
  EXPECT_EQ(between->Date2, EncodeDate(2003, 5, 10));
  EXPECT_EQ(between->Size1, 20);
  EXPECT_EQ(between->Size2, 500);
  EXPECT_EQ(between->Age1, 2);
  EXPECT_EQ(between->Age2, 5);

  // Kinds 0 to 2 keep the given order, after truncation.
  auto after = Full(2, may10, may1, 1, 500, 20, 1, 5, 2);
  EXPECT_EQ(after->Date1, EncodeDate(2003, 5, 10));
  EXPECT_EQ(after->Date2, may1);
  EXPECT_EQ(after->Size1, 500);
  EXPECT_EQ(after->Size2, 20);
  EXPECT_EQ(after->Age1, 5);
}

TEST(JunkFileObj, CreateFromTextsSplitsLinesAndAppliesModeMask) {
  // The last argument holds one bit per folder line: 5 is binary 101, so the first and third
  // folders get mode 1 and the second mode 0. Both CRLF and a bare LF end a line.
  auto t =
      TJunkFileObj::CreateFromTexts("X", true, 1, "C:\\A\r\nC:\\B\r\nC:\\C", "*.a\n*.b", "", 5);
  ASSERT_EQ(t->Folders.size(), 3u);
  EXPECT_EQ(t->Folders[0], (FolderEntry{"C:\\A", 1}));
  EXPECT_EQ(t->Folders[1], (FolderEntry{"C:\\B", 0}));
  EXPECT_EQ(t->Folders[2], (FolderEntry{"C:\\C", 1}));
  EXPECT_EQ(t->DeleteSpecs, (TStringList{"*.a", "*.b"}));
  EXPECT_TRUE(t->ProtectSpecs.empty());
  // Empty text gives no entries, not one entry with an empty path.
  EXPECT_TRUE(TJunkFileObj::CreateFromTexts("Y", true, 0, "", "", "", 0)->Folders.empty());
}

TEST(JunkFileObj, SetMethodRejectsValuesOutsideTheTable) {
  auto t = TJunkFileObj::Create();
  t->SetMethod(2);
  EXPECT_EQ(t->Method, 2);
  // 3 is the first value above the table and -1 the first below it.
  for (int bad : {3, -1}) {
    try {
      t->SetMethod(bad);
      FAIL() << "no error for " << bad;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "Invalid backup type");
    }
    // The refused value must not overwrite the 2 set before.
    EXPECT_EQ(t->Method, 2);
  }
}

TEST(JunkFileObj, SameFunction) {
  auto base = TJunkFileObj::CreateFromTexts("A", true, 0, "C:\\T", "*.TMP\r\n*.bak", "", 0);
  struct Case {
    const char* what;
    std::function<void(TJunkFileObj&)> change;
    bool same;
  } cases[] = {
      {"name and enabled", [](TJunkFileObj& t) { t.Name = "B", t.Enabled = false; }, true},
      {"spec case", [](TJunkFileObj& t) { t.DeleteSpecs[0] = "*.tmp"; }, true},
      {"folder case", [](TJunkFileObj& t) { t.Folders[0].Path = "c:\\t"; }, true},
      {"spec order", [](TJunkFileObj& t) { std::swap(t.DeleteSpecs[0], t.DeleteSpecs[1]); }, false},
      {"size while off", [](TJunkFileObj& t) { t.Size1 = 7; }, false},
      {"folder mode", [](TJunkFileObj& t) { t.Folders[0].Mode = 2; }, false},
      {"method", [](TJunkFileObj& t) { t.Method = 1; }, false},
      {"extra protection", [](TJunkFileObj& t) { t.ProtectSpecs.push_back("x.*"); }, false},
  };
  for (const auto& c : cases) {
    auto other = TJunkFileObj::CreateCopy(*base);
    c.change(*other);
    // Asking in both directions catches a comparison that walks just one side's lists, which could
    // miss the extra protect spec.
    EXPECT_EQ(base->SameFunction(*other), c.same) << c.what;
    EXPECT_EQ(other->SameFunction(*base), c.same) << c.what;
  }
}

TEST(JunkFileObj, CreateCopyIsDeep) {
  auto source = TJunkFileObj::CreateFromTexts("A", true, 0, "C:\\T", "*.tmp", "", 1);
  auto copy = TJunkFileObj::CreateCopy(*source);
  copy->DeleteSpecs[0] = "*.bak";
  copy->Folders[0].Mode = 0;
  EXPECT_EQ(source->DeleteSpecs[0], "*.tmp");
  EXPECT_EQ(source->Folders[0].Mode, 1);
}

}  // namespace
}  // namespace tidro
