/*
 * Checks the rules for the commands on a list of junk file types: where the list is loaded from,
 * how a rename is judged, which commands are enabled, and the texts shown for them. The rules take
 * plain values such as a row count or a run state and give back a value, so no window or file
 * takes part. Enabling goes through a TListState that is changed step by step and turned into a
 * fresh TCommandStates at each step. The later tests read the tables of popup entries, command
 * texts and method entries and hold their order and wording fixed.
 */
#include "lists/listcommands.h"

#include <gtest/gtest.h>

namespace tidro {
namespace {

// One leading slash or hyphen is accepted, in front of the whole word in upper or lower case, at
// whatever position among the arguments. A second hyphen or a trailing character makes it a
// different argument.
TEST(ListCommands, IgnoreSubstSwitch) {
  struct Case {
    std::vector<std::string> args;
    bool expected;
  } cases[] = {
      {{"/IGNORESUBST"}, true},
      {{"-ignoresubst"}, true},
      {{"x", "/IgnoreSubst"}, true},
      {{"ignoresubst"}, false},
      {{"/ignoresubst2"}, false},
      {{"--ignoresubst"}, false},
      {{"/"}, false},
      {{}, false},
  };
  for (const auto& c : cases) {
    // Gathers the arguments into one string just for the failure message.
    std::string joined;
    for (const auto& a : c.args)
      joined += a + " ";
    EXPECT_EQ(HasIgnoreSubstSwitch(c.args), c.expected) << joined;
  }
}

// The question is put to the user only when a recovery copy exists. Refusing it falls back to the
// ordinary rule, where the last argument decides: above zero means the list file, 0 or -1 means no
// source.
TEST(ListCommands, ListSourceAsksOnlyWithARecoveryCopy) {
  int asked = 0;
  auto yes = [&] {
    ++asked;
    return true;
  };
  auto no = [&] {
    ++asked;
    return false;
  };
  EXPECT_EQ(ChooseListSource(true, yes, 500), TListSource::RecoveryCopy);
  EXPECT_EQ(ChooseListSource(true, no, 500), TListSource::ListFile);
  EXPECT_EQ(ChooseListSource(true, no, 0), TListSource::None);
  // Three calls with a recovery copy asked three times. The count has to be the same after the
  // calls without one, even though they are handed a callback that would say yes.
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(ChooseListSource(false, yes, 0), TListSource::None);
  EXPECT_EQ(ChooseListSource(false, yes, -1), TListSource::None);
  EXPECT_EQ(ChooseListSource(false, yes, 1), TListSource::ListFile);
  EXPECT_EQ(asked, 3);
}

// The new text comes first and the present name second. Nothing is trimmed, so a leading space
// makes a new name, as does a change of case. An empty text is discarded instead of clearing the
// name.
TEST(ListCommands, RenameIsCaseSensitiveAndRefusesEmpty) {
  EXPECT_EQ(RenameAction("", "temp"), TRenameAction::Discard);
  EXPECT_EQ(RenameAction("temp", "temp"), TRenameAction::Unchanged);
  EXPECT_EQ(RenameAction("Temp", "temp"), TRenameAction::Rename);
  EXPECT_EQ(RenameAction(" temp", "temp"), TRenameAction::Rename);
}

// Takes the index of the removed row and the number of rows left. The result is the smaller of
// that index and the last remaining index: 3 with 3 rows left gives 2, and no rows at all give -1.
TEST(ListCommands, RowAfterRemove) {
  EXPECT_EQ(RowAfterRemove(0, 0), -1);  // the only row went
  EXPECT_EQ(RowAfterRemove(1, 3), 1);   // the next row moved up into its place
  EXPECT_EQ(RowAfterRemove(3, 3), 2);   // the last row went: the new last row
}

// Walks one state through no selection, first row, last row and empty list. Fields that are not
// reset carry over, so the order of the steps matters.
TEST(ListCommands, EnablingWhileIdle) {
  TListState s;
  s.RowCount = 3;
  s.SelectedRow = -1;
  TCommandStates c = CommandStates(s);
  // The flags are joined into one condition, so a failure says that one of them is wrong but not
  // which.
  EXPECT_FALSE(c.Rem || c.Edit || c.Props || c.Count || c.Up || c.Dn || c.Undo || c.Cleanup);
  EXPECT_TRUE(c.Add && c.Defaults && c.CheckAll && c.ClearAll && c.MethodAll && c.About &&
              c.TestMode && c.Exit);

  // Row 0 of 3 can move down but not up. Undo depends on a held removal and Cleanup on a checked
  // row, not on the selection, so both are supplied here.
  s.SelectedRow = 0;
  s.AnyRowChecked = true;
  s.UndoHeld = true;
  c = CommandStates(s);
  EXPECT_TRUE(c.Rem && c.Edit && c.Props && c.Count && c.Dn && c.Undo && c.Cleanup);
  EXPECT_FALSE(c.Up);
  // The last of three rows reverses it: up is possible, down is not.
  s.SelectedRow = 2;
  c = CommandStates(s);
  EXPECT_TRUE(c.Up);
  EXPECT_FALSE(c.Dn);

  // The checked mark and the held removal are still set from before, so the test says nothing
  // about Undo or Cleanup here. What has to hold is that adding still works on an empty list while
  // the commands for whole lists and for single rows do not.
  s.RowCount = 0;
  s.SelectedRow = -1;
  c = CommandStates(s);
  EXPECT_FALSE(c.CheckAll || c.ClearAll || c.MethodAll);
  EXPECT_TRUE(c.Add && c.Defaults);
  EXPECT_FALSE(c.Edit || c.Rem);
}

// While a run is active, the command that belongs to it stays enabled so that it can stop the run:
// Count in state 1, Cleanup in state 2. Selection, check marks and a held removal would enable
// much more when idle and must not count here.
TEST(ListCommands, EnablingDuringRunsLeavesOnlyStopAndExit) {
  TListState s;
  s.RowCount = 3;
  s.SelectedRow = 1;
  s.AnyRowChecked = true;
  s.UndoHeld = true;
  for (int runState : {1, 2}) {
    s.RunState = runState;
    // Starts from the default flags and compares the whole struct, so a command that wrongly stays
    // enabled is noticed without being listed here.
    TCommandStates expected;
    expected.Cleanup = runState == 2;
    expected.Count = runState == 1;
    expected.Exit = true;
    EXPECT_EQ(CommandStates(s), expected) << runState;
  }
}

TEST(ListCommands, AboutLines) {
  EXPECT_EQ(AboutVersionLine("Tidro", "3.0.0.12", false), "Tidro - version 3.0.0.12");
  EXPECT_EQ(AboutVersionLine("Tidro", "3.0.0.12", true), "Tidro - beta version 3.0.0.12");
  // With no version number the dash and the word version go too, and the beta mark then follows
  // the name directly.
  EXPECT_EQ(AboutVersionLine("Tidro", "", true), "Tidro beta");
  EXPECT_EQ(AboutVersionLine("Tidro", "", false), "Tidro");
  EXPECT_EQ(AboutCopyrightLine(""), kFixedCopyright);
  EXPECT_EQ(AboutCopyrightLine("(c) X"), "(c) X");
  EXPECT_EQ(FoundFilesCaption("Temp"), "Files for \"Temp\"");
  EXPECT_EQ(DuplicateTypeQuestion("Backup files"),
            "You are trying to add a junk file type that is identical in function to the "
            "existing junk file type \"Backup files\". Continue?");
}

}  // namespace
}  // namespace tidro

namespace tidro {
namespace {

// Both desktop programs build their commands and the list's popup menu from these tables.
TEST(ListCommands, PopupEntriesKeepTheirOwnCaptionsAndRunTheirCommands) {
  struct Case {
    const char* entry;
    const char* caption;
    TListCommand command;
  } cases[] = {
      {"AddnewItem1", "&New item", TListCommand::Add},
      {"mnuEdit", "&Edit item", TListCommand::Edit},
      {"mnuRem", "&Remove item", TListCommand::Rem},
      {"mnuUndo", "&Undo removal", TListCommand::Undo},
      {"mnuUp", "Move item &higher", TListCommand::Up},
      {"mnuDown", "Move item &lower", TListCommand::Dn},
      {"mnuProps", "Display &properties", TListCommand::Props},
      {"mnuCount", "Coun&t matching files", TListCommand::Count},
      {"mnuCheckAll", "Check &All", TListCommand::CheckAll},
      {"mnuClearAll", "Unchec&k All", TListCommand::ClearAll},
  };
  // The order is written out with "-" for a separator, so a moved, missing or extra entry fails
  // even if the captions below still match.
  std::vector<std::string> order;
  for (const TPopupEntryText& e : PopupEntryTexts())
    order.push_back(e.Separator ? "-" : e.Name);
  EXPECT_EQ(order, (std::vector<std::string>{"AddnewItem1", "mnuDefaults", "mnuEdit", "mnuRem",
                                             "mnuUndo", "-", "mnuUp", "mnuDown", "-", "mnuProps",
                                             "mnuCount", "-", "mnuCheckAll", "mnuClearAll"}));
  for (const auto& c : cases) {
    // The pointer is used after the search loop has ended, so PopupEntryTexts has to give access
    // to a table that stays alive, not to a temporary container.
    const TPopupEntryText* found = nullptr;
    for (const TPopupEntryText& e : PopupEntryTexts())
      if (!e.Separator && std::string(e.Name) == c.entry) found = &e;
    // This has to stop the test, because the next lines read through the pointer.
    ASSERT_NE(found, nullptr) << c.entry;
    EXPECT_STREQ(found->Caption, c.caption) << c.entry;
    EXPECT_EQ(found->Command, c.command) << c.entry;
  }
}

TEST(ListCommands, CommandTextsNameTheirHandlers) {
  struct Case {
    TListCommand command;
    const char* name;
    const char* caption;
    const char* hint;
  } cases[] = {
      {TListCommand::Cleanup, "aCleanup", "&Clean up", "Process all checked junk file types now"},
      {TListCommand::Add, "aAdd", "&New item", "Add a new junk file type"},
      {TListCommand::Rem, "aRem", "&Remove", "Remove the highlighted junk file type"},
      {TListCommand::Undo, "aUndo", "&Undo", "Undo the most recent Remove operation"},
      {TListCommand::Dn, "aDn", "&Lower", "Move the selected item lower in the list"},
      {TListCommand::ClearAll, "aClearAll", "Unchec&k All", ""},
      // Before any count; a count that has ended leaves "Coun&t".
      {TListCommand::Count, "aCount", "C&ount",
       "Count the number of files matching the selected junk file type"},
  };
  // Fixes the size of the table, while the cases spell out just some of its entries. A new command
  // needs this number raised.
  EXPECT_EQ(ListCommandTexts().size(), 14u);
  for (const auto& c : cases) {
    const TCommandText& t = ListCommandText(c.command);
    EXPECT_STREQ(t.Name, c.name);
    EXPECT_STREQ(t.Caption, c.caption) << c.name;
    EXPECT_STREQ(t.Hint, c.hint) << c.name;
  }
  // The tags have to be 0, 1, 2 in this order. Tag 0 is the Recycle Bin entry, the same number
  // that ParseMethodWord gives for "recycle".
  std::vector<int> tags;
  for (const TMethodEntryText& m : MethodEntryTexts())
    tags.push_back(m.Tag);
  EXPECT_EQ(tags, (std::vector<int>{0, 1, 2}));
  EXPECT_STREQ(MethodEntryTexts()[0].Hint, "For all types, send removed files to Recycle Bin. ");
}

}  // namespace
}  // namespace tidro
