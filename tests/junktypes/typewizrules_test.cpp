/*
 * Checks the decisions behind a wizard for junk file types as plain function results, with no
 * window involved. The larger tests walk tables in which the inputs stand beside the literal
 * result, and a trace names the row that fails. The restriction tests start from panels prefilled
 * by DateBlock and SizeBlock and change a value or two from there. Nothing is shared between the
 * tests, so their order does not matter. Texts are compared character for character, so a change
 * of wording, spacing or line ending shows up here.
 */
#include "junktypes/typewizrules.h"

#include <gtest/gtest.h>

namespace tidro {
namespace {

// Finish needs a name, valid restrictions and at least one specification together, and on wpCounts
// it stays off even then. Next depends on the page: wpName waits for a name, while wpDeletes waits
// for a specification and for valid restrictions but not for the name. So wpDeletes with no name,
// valid restrictions and 2 specifications gives Back and Next without Finish. On wpProtects
// invalid restrictions no longer hold Next back, they just keep Finish off.
TEST(TypeWizRules, ButtonsByPage) {
  struct TCase {
    int Page;
    bool Name, Restrictions;
    int Specs;
    TWizButtons Expected;  // Back, Next, Finish
  } const cases[] = {
      {wpName, false, true, 0, {false, false, false}},
      {wpName, true, true, 0, {false, true, false}},
      {wpName, true, true, 1, {false, true, true}},
      {wpName, true, false, 1, {false, true, false}},  // Finish waits for the restrictions
      {wpDirectories, false, true, 1, {true, true, false}},
      {wpDeletes, true, true, 0, {true, false, false}},
      {wpDeletes, true, false, 2, {true, false, false}},
      {wpDeletes, false, true, 2, {true, true, false}},
      {wpDeletes, true, true, 2, {true, true, true}},
      {wpProtects, true, false, 2, {true, true, false}},
      {wpSummary, true, true, 1, {true, true, true}},
      {wpCounts, true, true, 1, {false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "page " << c.Page << " name " << c.Name << " rst "
                                    << c.Restrictions << " specs " << c.Specs);
    EXPECT_EQ(WizardButtons(c.Page, c.Name, c.Restrictions, c.Specs), c.Expected);
  }
}

// Covers three small helpers: the selection after a removal, the row that stands for the local
// drives, and the texts of the folder choice.
TEST(TypeWizRules, SelectionAfterRemoveAndRows) {
  // The first argument is the removed index and the second the number of entries left. The
  // selection keeps its index while that still exists, otherwise it drops to the last entry: index
  // 2 with 2 left becomes 1, and an empty list gives -1.
  EXPECT_EQ(SelectionAfterRemove(0, 2), 0);
  EXPECT_EQ(SelectionAfterRemove(2, 2), 1);  // the bottom entry was removed
  EXPECT_EQ(SelectionAfterRemove(0, 0), -1);
  EXPECT_EQ(LocalDrivesRowText("C:,D:"), "Local drives (C:,D:)");
  // The row is recognised by the exact, case-sensitive beginning "Local drives (". What follows is
  // not examined, so the form without drives or closing bracket counts too, while a leading space
  // or a missing bracket does not.
  EXPECT_TRUE(IsLocalDrivesRow("Local drives (C:)"));
  EXPECT_TRUE(IsLocalDrivesRow("Local drives ("));
  EXPECT_FALSE(IsLocalDrivesRow("local drives (C:)"));
  EXPECT_FALSE(IsLocalDrivesRow(" Local drives (C:)"));
  EXPECT_FALSE(IsLocalDrivesRow("Local drives"));
  EXPECT_EQ(SelectionText(0), "Folder and subfolders");
  EXPECT_EQ(SelectionText(1), "Folder only");
  EXPECT_EQ(SelectionText(2), "Subfolders only");
  // An index outside 0 to 2, including the -1 of an empty selection, gives an empty text instead
  // of reading past the choices.
  EXPECT_EQ(SelectionText(3), "");
  EXPECT_EQ(SelectionText(-1), "");
}

// Builds a panel whose date box is on, with either the date or the age option checked. Both dates
// are the same day, so the comparisons 3 and 4, which need two different values, fail until a case
// changes one of them. The ages keep their defaults, which count as not chosen.
TRestrictionPanel DateBlock(bool Date, int Type) {
  TRestrictionPanel p;
  p.DateBoxChecked = true;
  p.DateChecked = Date;
  p.AgeChecked = !Date;
  p.DateType = Type;
  p.Date1 = p.Date2 = 40000;
  return p;
}

// Builds a panel with just the size box switched on. The sizes stay texts as typed, because the
// rules judge the text itself, and -1 for Type or Units means that nothing is chosen.
TRestrictionPanel SizeBlock(int Type, const char* S1, const char* S2, int Units) {
  TRestrictionPanel p;
  p.SizeBoxChecked = true;
  p.SizeType = Type;
  p.Size1 = S1;
  p.Size2 = S2;
  p.SizeUnits = Units;
  return p;
}

// RestrictionsValid gives the yes or no and RestrictionProblem the reason. The two have to agree:
// a row is valid exactly when its problem text is empty. Comparisons 3 and 4 need a second value
// that differs from the first, the others use the first alone. Dates and ages share DateType, so
// the same numbers serve both.
TEST(TypeWizRules, RestrictionsValidCases) {
  // Takes the panel by value, so a case can alter a copy inside the table and leave its neighbours
  // alone. The generic lambda lets each row pass its own change.
  auto with = [](TRestrictionPanel p, auto Change) {
    Change(p);
    return p;
  };
  // Two rows are easy to misread. The sizes "5" and "05" pass as different although both have the
  // value 5, because the texts are compared, not the numbers. The limit is the largest signed
  // 32-bit value, so 2147483647 passes and 2147483648 is refused.
  struct TCase {
    const char* Name;
    TRestrictionPanel Panel;
    bool Valid;
    const char* Problem;  // what tidro-cli says when the panel is incomplete
  } const cases[] = {
      {"nothing checked", TRestrictionPanel{}, true, ""},
      {"date, no comparison", DateBlock(true, -1), false,
       "no comparison is chosen for the date or age restriction"},
      {"date exactly", DateBlock(true, 0), true, ""},
      {"date between equal dates", DateBlock(true, 3), false,
       "the two dates of the restriction are the same day"},
      {"date not between equal dates", DateBlock(true, 4), false,
       "the two dates of the restriction are the same day"},
      {"date between changed", with(DateBlock(true, 3), [](auto& p) { p.Date2 = 40001; }), true,
       ""},
      {"age, no first age", DateBlock(false, 1), false, "no age is chosen for the age restriction"},
      {"age older", with(DateBlock(false, 1), [](auto& p) { p.Age1 = 2; }), true, ""},
      {"age between, no second", with(DateBlock(false, 3), [](auto& p) { p.Age1 = 2; }), false,
       "no second age is chosen for the age restriction"},
      {"age between, same ages", with(DateBlock(false, 3), [](auto& p) { p.Age1 = p.Age2 = 2; }),
       false, "the two ages of the restriction are the same"},
      {"age between, different ages",
       with(DateBlock(false, 3), [](auto& p) { p.Age1 = 2, p.Age2 = 4; }), true, ""},
      {"neither date nor age",
       with(DateBlock(false, 0), [](auto& p) { p.AgeChecked = false, p.Age1 = 1; }), false,
       "neither date nor age is chosen for the restriction"},
      {"size complete", SizeBlock(0, "10", "", 1), true, ""},
      {"size, no comparison", SizeBlock(-1, "10", "", 1), false,
       "no comparison is chosen for the size restriction"},
      {"size, no unit", SizeBlock(1, "10", "", -1), false,
       "no unit is chosen for the size restriction"},
      {"size, empty first", SizeBlock(1, "", "", 0), false,
       "the size is not a whole number from 0 to 2147483647"},
      {"size, largest 32-bit", SizeBlock(1, "2147483647", "", 0), true, ""},
      {"size, too large", SizeBlock(1, "2147483648", "", 0), false,
       "the size is not a whole number from 0 to 2147483647"},
      {"size between 5 and 05", SizeBlock(3, "5", "05", 0), true, ""},
      {"size between equal texts", SizeBlock(4, "5", "5", 0), false,
       "the two sizes of the restriction are the same"},
      {"size between, empty second", SizeBlock(3, "5", "", 0), false,
       "the second size is not a whole number from 0 to 2147483647"},
      {"size between, second too large", SizeBlock(3, "5", "99999999999", 0), false,
       "the second size is not a whole number from 0 to 2147483647"},
      {"size box off keeps incomplete values out",
       with(SizeBlock(3, "", "", -1), [](auto& p) { p.SizeBoxChecked = false; }), true, ""},
      {"date box off keeps incomplete values out",
       with(DateBlock(true, 3), [](auto& p) { p.DateBoxChecked = false; }), true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(RestrictionsValid(c.Panel, true), c.Valid);
    EXPECT_EQ(RestrictionProblem(c.Panel), c.Problem);
    // With false as the second argument the panel is accepted whatever it holds, so the incomplete
    // rows of the table have to pass here as well.
    EXPECT_TRUE(RestrictionsValid(c.Panel, false));
  }
}

// Filtering works on single keys and on whole texts, and SizeTextValue then turns the text into a
// number. The filters keep the ASCII digits and drop signs, spaces and letters.
TEST(TypeWizRules, SizeTexts) {
  EXPECT_TRUE(SizeKeyFiltered(U'a'));
  EXPECT_TRUE(SizeKeyFiltered(U' '));
  EXPECT_TRUE(SizeKeyFiltered(U'-'));
  // Superscript two is a digit in the wider Unicode sense. It must still be dropped, since the
  // number conversion knows only 0 to 9.
  EXPECT_TRUE(SizeKeyFiltered(U'\u00b2'));
  EXPECT_FALSE(SizeKeyFiltered(U'0'));
  EXPECT_FALSE(SizeKeyFiltered(U'9'));
  // Control keys have to pass the filter, or the user could not delete what was typed.
  EXPECT_FALSE(SizeKeyFiltered(8));  // backspace
  EXPECT_EQ(FilterSizeText("12a3"), "123");
  // The two escaped bytes are superscript two in UTF-8, and both must go, leaving 1 and 0. The
  // space after them also ends the hex escape: a digit directly behind it would be read as part of
  // the escape.
  EXPECT_EQ(FilterSizeText(" -1\xC2\xB2 0x"), "10");
  EXPECT_EQ(SizeTextValue("05"), 5);
  EXPECT_EQ(SizeTextValue("2147483647"), 2147483647);
  // One above the largest 32-bit value gives 0 instead of wrapping to a negative number. Text with
  // a stray letter gives 0 as well, not the digits before the letter.
  EXPECT_EQ(SizeTextValue("2147483648"), 0);
  EXPECT_EQ(SizeTextValue(""), 0);
  EXPECT_EQ(SizeTextValue("12a"), 0);
}

// The number of files to process is the matched ones less the restricted and the protected ones,
// not below zero: 5 - 1 - 1 = 3 in the first row, and 2 - 2 - 2 counts as 0 in the last. When
// nothing matched, the later texts stay empty and the matched line loses its line break. When
// nothing is left to process, the size text is empty and viewing is off, even if a byte count of
// 100 was passed in.
TEST(TypeWizRules, CountTexts) {
  TLocaleInfo locale;
  // Set here so that the expected "2,048" rests on a known separator.
  locale.ThousandSeparator = ",";
  struct TCase {
    int32_t Folders, Matched;
    int64_t Bytes;
    int32_t Restricted, Protected;
    TCountTexts Expected;
  } const cases[] = {
      {12,
       5,
       2048,
       1,
       1,
       {"12 folders were searched\r\n", "5 files matched the junk file specifications\r\n",
        "1 file did not meet the date or size restrictions\r\n",
        "1 file was protected by the protect file specifications\r\n\r\n",
        "3 files would be processed", "These files occupy 2,048 bytes  of disk space.", true}},
      {1,
       0,
       0,
       0,
       0,
       {"1 folder was searched\r\n", "No files matched the junk file specifications", "", "", "",
        "", false}},
      {0,
       1,
       100,
       0,
       1,
       {"0 folders were searched\r\n", "1 file matched the junk file specifications\r\n",
        "0 files did not meet the date or size restrictions\r\n",
        "1 file was protected by the protect file specifications\r\n\r\n",
        "0 files would be processed", "", false}},
      {3,
       1,
       0,
       0,
       0,
       {"3 folders were searched\r\n", "1 file matched the junk file specifications\r\n",
        "0 files did not meet the date or size restrictions\r\n",
        "0 files were protected by the protect file specifications\r\n\r\n",
        "1 file would be processed", "This file does not occupy any disk space", true}},
      {3,
       2,
       0,
       0,
       0,
       {"3 folders were searched\r\n", "2 files matched the junk file specifications\r\n",
        "0 files did not meet the date or size restrictions\r\n",
        "0 files were protected by the protect file specifications\r\n\r\n",
        "2 files would be processed", "These files do not occupy any disk space", true}},
      {3,
       1,
       5,
       0,
       0,
       {"3 folders were searched\r\n", "1 file matched the junk file specifications\r\n",
        "0 files did not meet the date or size restrictions\r\n",
        "0 files were protected by the protect file specifications\r\n\r\n",
        "1 file would be processed", "This file occupies 5 bytes  of disk space.", true}},
      // A file both restricted and protected never makes the result negative.
      {2,
       2,
       10,
       2,
       2,
       {"2 folders were searched\r\n", "2 files matched the junk file specifications\r\n",
        "2 files did not meet the date or size restrictions\r\n",
        "2 files were protected by the protect file specifications\r\n\r\n",
        "0 files would be processed", "", false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Folders << "/" << c.Matched << "/" << c.Bytes);
    const TCountTexts t =
        CountDoneTexts(c.Folders, c.Matched, c.Bytes, c.Restricted, c.Protected, locale);
    // The texts are compared one by one, so a failure names the one that differs.
    EXPECT_EQ(t.Dirs, c.Expected.Dirs);
    EXPECT_EQ(t.Dels, c.Expected.Dels);
    EXPECT_EQ(t.Res, c.Expected.Res);
    EXPECT_EQ(t.Prots, c.Expected.Prots);
    EXPECT_EQ(t.Actual, c.Expected.Actual);
    EXPECT_EQ(t.Size, c.Expected.Size);
    EXPECT_EQ(t.ViewEnabled, c.Expected.ViewEnabled);
  }
  // The ampersand comes through single. A caller that shows the title where & marks a shortcut key
  // has to take care of that itself.
  EXPECT_EQ(CountingTitle("Temp & co"), "Counting files for \"Temp & co\"");
}

// The first two flags need a selection in a list that has entries, while the third needs entries
// alone. A hint for a disabled control keeps its text and gains " (disabled)".
TEST(TypeWizRules, SpecListActionsAndPointerHints) {
  EXPECT_EQ(SpecListActions(false, 0), (TSpecListActions{false, false, false}));
  EXPECT_EQ(SpecListActions(false, 2), (TSpecListActions{false, false, true}));
  EXPECT_EQ(SpecListActions(true, 2), (TSpecListActions{true, true, true}));
  // A selection left over in an emptied list edits nothing.
  EXPECT_EQ(SpecListActions(true, 0), (TSpecListActions{false, false, false}));
  EXPECT_EQ(PointerHint("Proceed to the next step", true), "Proceed to the next step");
  EXPECT_EQ(PointerHint("Proceed to the next step", false), "Proceed to the next step (disabled)");
}

// The picture is a line from Left to Right broken by gaps 4 wide. Indexes 0 to 2 have one gap at m
// = (Left + Right - 4) / 2, indexes 3 and 4 have two, at m - q and m + q, where q is a quarter of
// the width in whole numbers. For 10 to 111 this gives m = 58 and q = 25, so the gaps start at 33
// and 83 and the lines resume at 37 and 87.
TEST(TypeWizRules, ComparePictures) {
  using L = TCompareLine;
  using M = TCompareMarker;
  // In these rows a marker sits where a gap starts, and its flag is the opposite of the flag of
  // the line that ends there. Index 3 shows both cases: the line ending at 23 is unflagged and its
  // marker is true, the line ending at 73 is flagged and its marker is false.
  struct TCase {
    int Index, Left, Right, Bottom;
    std::vector<TCompareLine> Lines;
    std::vector<TCompareMarker> Markers;
  } const cases[] = {
      // m = (0 + 100 - 4) / 2 = 48, q = 25
      {0, 0, 100, 18, {L{0, 48, false}, L{52, 100, false}}, {M{48, true}}},
      {2, 0, 100, 18, {L{0, 48, false}, L{52, 100, true}}, {M{48, true}}},
      {3,
       0,
       100,
       18,
       {L{0, 23, false}, L{27, 73, true}, L{77, 100, false}},
       {M{23, true}, M{73, false}}},
      // m = (10 + 111 - 4) / 2 = 58, q = 101 / 4 = 25
      {1, 10, 111, 20, {L{10, 58, true}, L{62, 111, false}}, {M{58, false}}},
      {4,
       10,
       111,
       20,
       {L{10, 33, true}, L{37, 83, false}, L{87, 111, true}},
       {M{33, false}, M{83, true}}},
      {5, 0, 100, 18, {}, {}},
      {-1, 0, 100, 18, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "index " << c.Index << " from " << c.Left);
    const TComparePicture p = ComparePicture(c.Index, c.Left, c.Right, c.Bottom);
    // The height does not depend on the index. Indexes outside 0 to 4 draw neither lines nor
    // markers and still report it, 18 - 3 = 15 here.
    EXPECT_EQ(p.LineY, c.Bottom - 3);
    EXPECT_EQ(p.Lines, c.Lines);
    EXPECT_EQ(p.Markers, c.Markers);
  }
}

}  // namespace
}  // namespace tidro
