// The wizard's choices as plain values: what loading a type shows, and the type Finish
// builds from them.
#include "junktypes/typechoices.h"

#include <gtest/gtest.h>

#include "junktypes/listfile.h"
#include "util/datetime.h"

namespace tidro {
namespace {

const TDateTime kToday = 45000;  // 15 March 2023
const char* const kAllDrives = "Local drives (C:,D:)";

TEST(TypeChoices, ABlankTypeShowsTheAllDrivesRowAndNothingChosen) {
  const TTypeChoices c = ChoicesFromType(*TJunkFileObj::Create(), kToday + 0.5, kAllDrives);
  EXPECT_EQ(c.FolderRows, (TFolderList{{kAllDrives, 0}}));
  EXPECT_FALSE(c.Panel.DateBoxChecked);
  EXPECT_TRUE(c.Panel.DateChecked);
  EXPECT_EQ(c.Panel.DateType, -1);
  EXPECT_EQ(c.Panel.Date1, kToday);
  EXPECT_EQ(c.Panel.Date2, kToday);
  EXPECT_EQ(c.Panel.Age1, -1);
  EXPECT_EQ(c.Panel.SizeUnits, -1);
  EXPECT_EQ(c.Panel.Size1, "");

  // Finish: the all-drives row alone is the empty folder set; the lists with nothing chosen
  // are stored as -1, the pickers' day as both dates.
  auto t = TypeFromChoices(c);
  EXPECT_TRUE(t->Folders.empty());
  EXPECT_EQ(t->DateCompare, -1);
  EXPECT_EQ(t->AgeCompare, -1);
  EXPECT_EQ(t->Age1, -1);
  EXPECT_EQ(t->Age2, -1);
  EXPECT_EQ(t->SizeCompare, -1);
  EXPECT_EQ(t->SizeUnits, -1);
  EXPECT_EQ(t->Date1, kToday);
  EXPECT_EQ(t->Date2, kToday);
}

// A type made in the wizard is, after the list is written and read at the next start, still
// the same type: the duplicate warning knows it, and the next save writes the same bytes.
TEST(TypeChoices, AWizardTypeSurvivesTheListFileUnchanged) {
  TTypeChoices c = ChoicesFromType(*TJunkFileObj::Create(), kToday, kAllDrives);
  c.Name = "Logs";
  c.DeleteSpecs = {"*.log"};
  TTypeChoices withSize = c;
  ChooseSize(withSize.Panel, ckAbove, "10", "", suKB);
  for (const TTypeChoices* choices : {&c, &withSize}) {
    TJunkList written;
    written.push_back(TypeFromChoices(*choices));
    const std::string bytes = WriteJunkList(written);
    std::string error;
    const TJunkList read = ReadJunkList(bytes, error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(read.size(), 1u);
    EXPECT_TRUE(read[0]->SameFunction(*written[0]));
    EXPECT_EQ(WriteJunkList(read), bytes);
  }
}

TEST(TypeChoices, LoadingTakesWhatTheWizardShows) {
  auto type = TJunkFileObj::CreateFromTexts("T", false, 7, " \t\r\nC:\\a\\\r\n  ", "*.x", "p", 2);
  type->RestrictDate = true;  // both flags: the age is shown
  type->DateCompare = ckBetween;
  type->RestrictAge = true;
  type->AgeCompare = ckBelow;
  type->Age1 = as1Month;
  type->Age2 = as1Year;  // shown although "older than" has no second age
  type->RestrictSize = true;
  type->SizeCompare = 9;  // out of range: nothing chosen
  type->Size1 = -12;      // the size box keeps digits only
  type->Size2 = 40;
  type->SizeUnits = suMB;
  const TTypeChoices c = ChoicesFromType(*type, kToday, kAllDrives);
  EXPECT_EQ(c.Method, cmRecycleBin);  // a method out of range shows the Recycle Bin
  EXPECT_EQ(c.FolderRows, (TFolderList{{"C:\\a\\", 1}}));
  EXPECT_TRUE(c.Panel.DateBoxChecked);
  EXPECT_TRUE(c.Panel.AgeChecked);
  EXPECT_FALSE(c.Panel.DateChecked);
  EXPECT_EQ(c.Panel.DateType, ckBelow);
  EXPECT_EQ(c.Panel.Age1, as1Month);
  EXPECT_EQ(c.Panel.Age2, as1Year);
  EXPECT_EQ(c.Panel.SizeType, -1);
  EXPECT_EQ(c.Panel.Size1, "12");
  EXPECT_EQ(c.Panel.Size2, "40");
  EXPECT_EQ(c.Panel.SizeUnits, suMB);
}

TEST(TypeChoices, OnlyATypeWithoutFoldersGetsTheWizardsOwnAllDrivesRow) {
  const struct {
    TFolderList Folders;
    bool NoFolder;
  } cases[] = {
      {{}, true},
      {{{" \t", 1}, {"", 0}}, true},
      {{{"C:\\a\\", 1}}, false},
      {{{" ", 0}, {"D:\\", 0}}, false},
      // A folder that reads like the all-drives row is the type's own folder: the row the
      // loading shows is the same text, so only the type can tell them apart.
      {{{kAllDrives, 1}}, false},
  };
  for (const auto& c : cases) {
    auto type = TJunkFileObj::Create();
    type->Folders = c.Folders;
    EXPECT_EQ(NamesNoFolder(*type), c.NoFolder) << c.Folders.size() << " folders";
    const TTypeChoices choices = ChoicesFromType(*type, kToday, kAllDrives);
    ASSERT_FALSE(choices.FolderRows.empty());
    if (c.NoFolder) {
      EXPECT_EQ(choices.FolderRows, (TFolderList{{kAllDrives, 0}}));
    }
  }
}

TEST(TypeChoices, ChoosingAComparisonWithoutASecondValueClearsIt) {
  const struct {
    const char* what;
    std::function<void(TRestrictionPanel&)> choose;
    int dateType, age2;
    TDateTime date2;
    std::string size2;
  } cases[] = {
      {"age between", [](auto& p) { ChooseAge(p, ckBetween, 1, 3); }, ckBetween, 3, kToday, ""},
      {"then older than",
       [](auto& p) { ChooseAge(p, ckBetween, 1, 3), ChooseAge(p, ckBelow, 2, 5); }, ckBelow, -1,
       kToday, ""},
      {"a date after an age keeps the second date",
       [](auto& p) { ChooseAge(p, ckBetween, 1, 3), ChooseDate(p, ckAbove, 40000, 40100); },
       ckAbove, -1, kToday, ""},
      {"dates between", [](auto& p) { ChooseDate(p, ckNotBetween, 40000.7, 40100); }, ckNotBetween,
       -1, 40100, ""},
      {"size less than empties the second size",
       [](auto& p) { ChooseSize(p, ckBetween, "1", "2", 0), ChooseSize(p, ckBelow, "3", "9", 0); },
       -1, -1, kToday, ""},
      {"size between", [](auto& p) { ChooseSize(p, ckBetween, "1", "2", 0); }, -1, -1, kToday, "2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TRestrictionPanel p = BlankPanel(kToday);
    c.choose(p);
    EXPECT_EQ(p.DateType, c.dateType);
    EXPECT_EQ(p.Age2, c.age2);
    EXPECT_EQ(p.Date2, c.date2);
    EXPECT_EQ(p.Size2, c.size2);
  }
}

}  // namespace
}  // namespace tidro
