// The main window's row rules on plain lists: the duplicate question of a new type, the
// row Higher and Lower swap with, a changed check mark, and loading and keeping the list.
#include "lists/listrows.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "junktypes/defaults.h"
#include "platform/fake/fakeplatform.h"
#include "support/sandbox.h"
#include "util/programfiles.h"

namespace tidro {
namespace {

// Builds a checked type in which just the name, the specifications and the method vary. Two
// results with equal specifications and method are therefore identical in function, whatever their
// names, and the duplicate cases rely on that.
std::unique_ptr<TJunkFileObj> Type(const std::string& Name, const std::string& Specs,
                                   int32_t Method = cmDelete) {
  return TJunkFileObj::CreateFromTexts(Name, true, Method, "C:\\tmp", Specs, "", 0);
}

// The length is compared first, because the subtraction would wrap around for a text shorter than
// the ending.
bool EndsWith(const std::string& Text, const std::string& End) {
  return Text.size() >= End.size() && Text.compare(Text.size() - End.size(), End.size(), End) == 0;
}

std::vector<std::string> Names(const TJunkList& Rows) {
  std::vector<std::string> names;
  for (const auto& row : Rows)
    names.push_back(row->Name);
  return names;
}

// The rows are searched from the top, and each one with the same function as the new type raises
// its own question. The first no ends the search, so with two duplicates and the answer no only
// row 0 is named. A row without a type is passed over, and an empty list accepts without asking.
TEST(ListRows, NewTypeAsksAboutEachRowOfTheSameFunction) {
  const struct {
    std::vector<std::string> rowSpecs;  // "" for a row without a type
    std::vector<bool> answers;
    bool accepted;
    std::vector<std::string> asked;  // the captions named, in order
  } cases[] = {
      {{"*.bak", "*.old"}, {}, true, {}},
      {{"*.bak", "*.tmp"}, {true}, true, {"row 1"}},
      {{"*.tmp", "*.bak", "*.tmp"}, {true, true}, true, {"row 0", "row 2"}},
      {{"*.tmp", "*.bak", "*.tmp"}, {false}, false, {"row 0"}},
      {{"*.tmp", "*.tmp"}, {true, false}, false, {"row 0", "row 1"}},
      {{"", "*.tmp"}, {true}, true, {"row 1"}},
      {{}, {}, true, {}},
  };
  const auto added = Type("new", "*.tmp");
  for (const auto& c : cases) {
    TJunkList rows;
    for (const auto& specs : c.rowSpecs)
      rows.push_back(specs.empty() ? nullptr : Type("type", specs));
    std::vector<std::string> asked;
    // Counts the answers used up. A question beyond the scripted ones is answered with no, so an
    // unexpected question shows up in the result as well as in the list of questions.
    size_t answer = 0;
    const bool accepted = ConfirmNewType(
        *added, int(rows.size()), [&](int Row) { return rows[size_t(Row)].get(); },
        [](int Row) { return "row " + std::to_string(Row); },
        [&](const std::string& Question) {
          asked.push_back(Question);
          return answer < c.answers.size() && c.answers[answer++];
        });
    // The expected questions are built with DuplicateTypeQuestion, so this test checks which rows
    // are asked about and leaves the wording to its own test.
    std::vector<std::string> expected;
    for (const auto& caption : c.asked)
      expected.push_back(DuplicateTypeQuestion(caption));
    EXPECT_EQ(accepted, c.accepted) << c.rowSpecs.size();
    EXPECT_EQ(asked, expected) << c.rowSpecs.size();
  }
}

// The result is the row to swap with, or -1 when there is none: at either end, without a
// selection, and for a selected index that lies beyond the list, such as 3 of 3.
TEST(ListRows, HigherAndLowerStayInsideTheList) {
  const struct {
    bool up;
    int selected, rows, target;
  } cases[] = {
      {true, 2, 3, 1},   {true, 1, 3, 0},  {true, 0, 3, -1},  {true, -1, 3, -1},
      {false, 0, 3, 1},  {false, 1, 3, 2}, {false, 2, 3, -1}, {false, -1, 3, -1},
      {false, 0, 1, -1}, {true, 0, 0, -1}, {false, 3, 3, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MoveTargetRow(c.up, c.selected, c.rows), c.target)
        << c.up << " " << c.selected << " of " << c.rows;
}

// The state of the bin is looked up only when the answer depends on it, that is for a Recycle Bin
// type being checked in a list that can be changed. Removing a mark goes through even with an
// unusable bin, and a read-only list or a row without a type is ignored before the lookup.
TEST(ListRows, CheckMarkOfARecycleBinTypeIsRefusedOnlyWhenTheBinIsUnusable) {
  const auto recycle = Type("bin", "*.tmp", cmRecycleBin);
  const auto remove = Type("delete", "*.tmp", cmDelete);
  const struct {
    const TJunkFileObj* type;
    bool readOnly, checked, binUnusable;
    TCheckMarkAction action;
    bool binAsked;
  } cases[] = {
      {recycle.get(), false, true, true, TCheckMarkAction::Refuse, true},
      {recycle.get(), false, true, false, TCheckMarkAction::Apply, true},
      {recycle.get(), false, false, true, TCheckMarkAction::Apply, false},
      {remove.get(), false, true, true, TCheckMarkAction::Apply, false},
      {recycle.get(), true, true, true, TCheckMarkAction::Ignore, false},
      {nullptr, false, true, true, TCheckMarkAction::Ignore, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Records whether the lookup was made, since the action alone would not show a needless one.
    bool asked = false;
    EXPECT_EQ(CheckMarkAction(c.type, c.readOnly, c.checked,
                              [&] {
                                asked = true;
                                return c.binUnusable;
                              }),
              c.action)
        << n;
    EXPECT_EQ(asked, c.binAsked) << n++;
  }
}

// Gives each test its own sandbox folder with the paths of the list and its recovery copy. Neither
// file exists until a test writes it, and a test may point the paths elsewhere to make writing
// fail.
class ListRowsFiles : public ::testing::Test {
 protected:
  ListRowsFiles() {
    Files.ListFileName = Box.Path("tidro.DAT");
    Files.RecoveryFileName = Box.Path("tidro.D$$");
  }
  // Produces the bytes that WriteJunkList gives for a list of these names, to be used as file
  // content. The name also serves as the file extension, so the types differ in function too.
  static std::string ListBytes(const std::vector<std::string>& Names) {
    TJunkList rows;
    for (const auto& name : Names)
      rows.push_back(Type(name, "*." + name));
    return WriteJunkList(rows);
  }
  test::TSandbox Box;
  TFakePlatform Platform;
  TProgramFiles Files;
};

// The recovery copy is offered first when it exists. If it is refused or absent, the list file is
// used, and a missing or empty list file leads to the built-in types. A refused copy with no list
// file therefore also ends at the built-in types.
TEST_F(ListRowsFiles, LoadTakesTheRecoveryCopyTheListOrTheBuiltInTypes) {
  TJunkList builtIn;
  AddDefaultTypes(Platform, builtIn, false);
  // The table uses an empty row list to mean the built-in types, so these must not be empty
  // themselves.
  ASSERT_FALSE(builtIn.empty());
  const struct {
    const char* list;      // nullptr: no list file
    const char* recovery;  // nullptr: no recovery copy
    bool restore;
    bool asked;
    std::vector<std::string> rows;  // empty: the built-in types
  } cases[] = {
      {"list", nullptr, true, false, {"list"}}, {"list", "saved", true, true, {"saved"}},
      {"list", "saved", false, true, {"list"}}, {nullptr, "saved", false, true, {}},
      {"", nullptr, true, false, {}},           {nullptr, nullptr, true, false, {}},
  };
  for (const auto& c : cases) {
    // Both files are written or removed for each case, so nothing is left over from the one
    // before. An empty string in the table makes an empty file, which is not the same as no file.
    for (const auto& [name, content] : {std::pair{"tidro.DAT", c.list}, {"tidro.D$$", c.recovery}})
      if (content)
        Box.WriteFile(name, *content ? ListBytes({content}) : "");
      else
        std::remove(Box.Path(name).c_str());
    bool asked = false;
    bool binAsked = false;
    const TLoadedList loaded = LoadListRows(
        Platform, Files,
        [&] {
          asked = true;
          return c.restore;
        },
        [&] {
          binAsked = true;
          return false;
        });
    const auto expected = c.rows.empty() ? Names(builtIn) : c.rows;
    EXPECT_EQ(Names(loaded.Rows), expected) << (c.list ? c.list : "-");
    EXPECT_EQ(loaded.Error, "");
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(binAsked, c.rows.empty());  // only the built-in types depend on the bin
  }
}

TEST_F(ListRowsFiles, LoadKeepsTheTypesBeforeAFaultAndNeverTakesAFolderForNoList) {
  const std::string bytes = ListBytes({"one", "two"});
  const std::string first = ListBytes({"one"});
  // The file is cut 10 bytes past the length of a list that holds only "one", so the second type
  // is incomplete. The first has to survive, together with an error.
  Box.WriteFile("tidro.DAT", bytes.substr(0, first.size() + 10));
  TLoadedList loaded = LoadListRows(
      Platform, Files, [] { return true; }, [] { return false; });
  EXPECT_EQ(Names(loaded.Rows), std::vector<std::string>{"one"});
  EXPECT_NE(loaded.Error, "");

  // The file has to go before a folder can take its name. A folder in the place of the list is an
  // error with no rows, and must not be mistaken for a missing list, which would bring in the
  // built-in types.
  std::remove(Files.ListFileName.c_str());
  Box.MakeDir("tidro.DAT");
  loaded = LoadListRows(
      Platform, Files, [] { return true; }, [] { return false; });
  EXPECT_TRUE(loaded.Rows.empty());
  EXPECT_NE(loaded.Error, "");
}

// Goes through three outcomes in turn: the list is written, only the recovery copy is written,
// neither is written. The steps build on each other, as the paths changed on the way stay changed.
TEST_F(ListRowsFiles, CloseWritesTheListOrKeepsARecoveryCopyBeforeAsking) {
  TJunkList rows;
  rows.push_back(Type("shown", "*.shown"));
  const std::string shown = WriteJunkList(rows);

  // Written: the recovery copy goes, nothing is asked.
  Box.WriteFile("tidro.D$$", ListBytes({"old"}));
  bool asked = false;
  // The callback would answer no, so the result true shows that a written list closes without
  // regard to it.
  EXPECT_TRUE(SaveListAtClose(Platform, Files, rows, [&](const std::string&) {
    asked = true;
    return false;
  }));
  EXPECT_FALSE(asked);
  EXPECT_EQ(Box.ReadFile("tidro.DAT"), shown);
  EXPECT_FALSE(Box.Exists("tidro.D$$"));

  // The list cannot be written: the recovery copy holds the list as shown, and the answer
  // decides.
  Files.ListFileName = Box.Path("no such folder/tidro.DAT");
  // The result has to follow the answer both ways. The copy is deleted before each round, so the
  // one found afterwards was written in that round.
  for (const bool answer : {false, true}) {
    std::remove(Files.RecoveryFileName.c_str());
    std::string question;
    EXPECT_EQ(SaveListAtClose(Platform, Files, rows,
                              [&](const std::string& Question) {
                                question = Question;
                                return answer;
                              }),
              answer);
    EXPECT_NE(question.find("no such folder"), std::string::npos) << question;
    // CloseWithoutListQuestion with an empty first argument gives the fixed ending of the
    // question. What comes before it is the error, checked above just for the name of the folder.
    EXPECT_TRUE(EndsWith(question, CloseWithoutListQuestion("", TCloseRecovery::Current)))
        << question;
    EXPECT_EQ(Box.ReadFile("tidro.D$$"), shown);
  }

  // Neither can be written: no recovery copy is left, and the question says so.
  Files.RecoveryFileName = Box.Path("no such folder/tidro.D$$");
  std::string question;
  EXPECT_TRUE(SaveListAtClose(Platform, Files, rows, [&](const std::string& Question) {
    question = Question;
    return true;
  }));
  EXPECT_TRUE(EndsWith(question, CloseWithoutListQuestion("", TCloseRecovery::None))) << question;
  // The failed attempts must not create the missing folder on the way.
  EXPECT_FALSE(Box.Exists("no such folder"));
}

}  // namespace
}  // namespace tidro
