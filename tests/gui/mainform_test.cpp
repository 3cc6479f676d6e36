// The main window: start-up, loading and saving, the list commands and their enabling.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <filesystem>

#include "forms/helpform.h"
#include "guifixture.h"
#include "layoutcheck.h"
#include "lists/listcommands.h"
#include "program/inifile.h"
#include "runs/runcontroller.h"
#include "userinput.h"

namespace tidro::test {
namespace {

using TTypes = std::vector<std::unique_ptr<TJunkFileObj>>;

// Builds one type per name, in the given order, all with the same Enabled flag, method and "*.tmp"
// spec, so that they differ in nothing but the name. The default method 2 is the value of
// cmDelete. The vector holds unique_ptr and can only be moved: a test that needs one type to
// differ changes it first and then hands the vector over with std::move.
TTypes Types(std::initializer_list<const char*> Names, bool Enabled = true, int Method = 2) {
  TTypes out;
  for (const char* name : Names)
    out.push_back(TJunkFileObj::CreateFromTexts(name, Enabled, Method, "", "*.tmp", "", 0));
  return out;
}

// With no list file and no recovery copy in place, the program fills the list itself. The captions
// are compared in order, so adding, renaming or reordering a default type must be matched here,
// and also in the tests that only count 13 rows.
TEST_F(TMainFormTest, FirstStartShowsTheDefaultsCheckedAndTestModeOff) {
  TMainForm& form = StartForm();
  EXPECT_EQ(Captions(),
            (std::vector<std::string>{
                "Backup files", "Borland C++ temporary files", "Help temporary files",
                "Lost cluster files", "Setup temporary files", "Temp folders", "Temporary files",
                "Visual Studio temp files", "WS_FTP temporary files", "Editor backup files",
                "Editor swap and autosave files", "Thumbnail cache", "Files from other systems"}));
  // The parentheses make this thirteen times true; braces would make a list of two values. The
  // comparison covers the length too, so a missing row fails as well as an unchecked one.
  EXPECT_EQ(Marks(), std::vector<bool>(13, true));
  EXPECT_FALSE(form.cbTestMode->isChecked());
  EXPECT_EQ(form.windowTitle(), "Tidro");
  EXPECT_TRUE(Dialogs.Shown.empty());
  // The defaults are not a change: no recovery copy.
  EXPECT_FALSE(Platform.HostFileExists(Files.RecoveryFileName));
}

// Each case sets up both files anew, queues the answer to the recovery question and starts the
// program. An empty expected list stands for the 13 default types, not for an empty window. Of
// listBytes only the sign counts: 1 means a real list of two types, not a file of one byte.
TEST_F(TMainFormTest, LoadingAsksAboutTheRecoveryCopy) {
  struct Case {
    bool recoveryExists;
    int64_t listBytes;  // -1: no list file; 0: an empty list file
    std::deque<bool> answers;
    std::vector<std::string> expected;
  } cases[] = {
      {true, 1, {true}, {"Recovered"}},
      {true, 1, {false}, {"Listed one", "Listed two"}},
      {false, 1, {}, {"Listed one", "Listed two"}},
      {true, 0, {false}, {}},  // an empty list file counts as none: the defaults
  };
  for (const auto& c : cases) {
    // The window of the case before goes first, and then its files, so that each case starts from
    // the two files it writes itself.
    DestroyForm();
    Platform.DeleteHostFile(Files.RecoveryFileName);
    Platform.DeleteHostFile(Files.ListFileName);
    if (c.listBytes > 0)
      WriteList(Files.ListFileName, Types({"Listed one", "Listed two"}));
    else if (c.listBytes == 0)
      Box.WriteFile("prog/tidro.DAT", "");
    if (c.recoveryExists) WriteList(Files.RecoveryFileName, Types({"Recovered"}));
    Dialogs.Shown.clear();
    Dialogs.Answers = c.answers;
    StartForm();
    if (c.expected.empty())
      EXPECT_EQ(Form().RowCount(), 13);  // the defaults
    else
      EXPECT_EQ(Captions(), c.expected);
    // The question comes exactly when a recovery copy exists, whatever the state of the list file.
    // This is an ASSERT because the lines below read Shown[0], which would not exist if no box had
    // been shown.
    ASSERT_EQ(Dialogs.Count("ask"), c.recoveryExists ? 1 : 0);
    if (c.recoveryExists) {
      EXPECT_EQ(Dialogs.Shown[0].Caption, "Tidro");
      EXPECT_EQ(Dialogs.Shown[0].Text, kRecoveryQuestion);
    }
  }
}

// An empty file means different things in the two places. As the list file it counts as missing
// and brings the defaults; as a recovery copy the user accepted, it is a list of no types and must
// stay one, although the list file here still holds a type.
TEST_F(TMainFormTest, AnAcceptedEmptyRecoveryCopyGivesAnEmptyList) {
  WriteList(Files.ListFileName, Types({"Listed"}));
  Box.WriteFile("prog/tidro.D$$", "");
  Dialogs.Answers = {true};
  StartForm();
  EXPECT_EQ(Form().RowCount(), 0);
}

TEST_F(TMainFormTest, ADamagedListKeepsTheTypesReadBeforeTheFault) {
  WriteList(Files.ListFileName, Types({"One", "Two"}));
  std::string bytes = Box.ReadFile("prog/tidro.DAT");
  // Cutting the last three bytes damages only the end of the file, which belongs to "Two". "One"
  // is still complete and has to survive, while the fault is reported once through the exception
  // box.
  Box.WriteFile("prog/tidro.DAT", bytes.substr(0, bytes.size() - 3));
  StartForm();
  EXPECT_EQ(Captions(), std::vector<std::string>{"One"});
  ASSERT_EQ(Dialogs.Count("exception"), 1);
}

// Follows one setting and one change through two sessions. The removal writes the recovery copy, a
// successful close replaces it with the list file, and the second start must show the shortened
// list and the remembered test mode. The second session then switches test mode off, to show that
// this is kept too.
TEST_F(TMainFormTest, CloseWritesTheListRemovesTheRecoveryCopyAndKeepsTestMode) {
  WriteList(Files.ListFileName, Types({"One", "Two"}));
  TMainForm& form = StartForm();
  form.cbTestMode->setChecked(true);
  form.SelectRow(0);
  Action("aRem")->trigger();
  ASSERT_TRUE(Platform.HostFileExists(Files.RecoveryFileName));
  EXPECT_TRUE(form.close());
  EXPECT_FALSE(Platform.HostFileExists(Files.RecoveryFileName));
  DestroyForm();
  // Test mode is stored as the mere existence of this registry key: it is there after a close with
  // the box checked and gone after a close with the box cleared.
  EXPECT_TRUE(Platform.RegKeyExists(TRegRoot::CurrentUser, "Test"));
  // The -1 is the value returned when the entry is missing, so any other number shows that the
  // window's place was written.
  EXPECT_NE(TIniFile(Platform, Files.IniFileName).ReadInteger("MainForm Settings", "Right", -1),
            -1);

  TMainForm& again = StartForm();
  EXPECT_EQ(Captions(), std::vector<std::string>{"Two"});
  EXPECT_TRUE(again.cbTestMode->isChecked());
  again.cbTestMode->setChecked(false);
  again.close();
  DestroyForm();
  EXPECT_FALSE(Platform.RegKeyExists(TRegRoot::CurrentUser, "Test"));
}

// A list that cannot be written at close: the standard error box names the file and the
// reason and asks; Yes closes without the list and keeps the recovery copy, which the next
// start offers; No keeps the window open.
TEST_F(TMainFormTest, AListThatCannotBeWrittenAtCloseAsksWhetherToCloseWithoutIt) {
  // The order of the cases matters: the start after the loop reads the recovery copy left by the
  // last one, in which the window closed without its list.
  struct {
    bool CloseWithoutList;
  } cases[] = {{false}, {true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.CloseWithoutList);
    // The case before leaves a folder at the list's path, so this has to remove a folder as well
    // as a file. It also accepts a path where nothing exists.
    std::filesystem::remove_all(Files.ListFileName);
    Platform.DeleteHostFile(Files.RecoveryFileName);
    WriteList(Files.ListFileName, Types({"One", "Two"}));
    TMainForm& form = StartForm();
    form.show();
    form.SelectRow(0);
    Action("aRem")->trigger();
    ASSERT_TRUE(Platform.HostFileExists(Files.RecoveryFileName));
    // The list's place becomes a folder: no one, not even root, can write the list there.
    Platform.DeleteHostFile(Files.ListFileName);
    std::filesystem::create_directory(Files.ListFileName);
    Dialogs.Shown.clear();
    Dialogs.Answers = {c.CloseWithoutList};
    // close() returns whether the window accepted the close, so its result equals the answer
    // given: No gives false and a window still visible, Yes gives true and a hidden one. In both
    // cases just one box may appear and the recovery copy must stay.
    EXPECT_EQ(form.close(), c.CloseWithoutList);
    EXPECT_EQ(form.isVisible(), !c.CloseWithoutList);
    ASSERT_EQ(Dialogs.Shown.size(), 1u);
    const TShownDialog& box = Dialogs.Shown[0];
    EXPECT_EQ(box.Kind, "ask");
    EXPECT_EQ(box.Caption, "Error");
    EXPECT_EQ(box.Icon, TMsgIcon::Error);
    // rfind with position 0 finds the text only at the very start, which makes this a "starts
    // with" check. The rest of the message is checked in pieces below.
    EXPECT_EQ(
        box.Text.rfind("Stream write error: " + Files.ListFileName + ": Is a directory\r\n", 0), 0u)
        << box.Text;
    EXPECT_NE(box.Text.find("Close Tidro without saving it?"), std::string::npos);
    EXPECT_NE(box.Text.find("your changes stay in the recovery copy"), std::string::npos);
    EXPECT_TRUE(Platform.HostFileExists(Files.RecoveryFileName));
    DestroyForm();
  }
  // The next start offers the changes kept in the recovery copy.
  std::filesystem::remove_all(Files.ListFileName);
  // The list file is gone, so "Two" can only come from the recovery copy: "One" was removed before
  // the failed save.
  Dialogs.Answers = {true};
  StartForm();
  EXPECT_EQ(Captions(), std::vector<std::string>{"Two"});
}

// Moves and check marks do not write the recovery copy as they happen; a close that cannot
// write the list writes it then, so the next start brings back the list as it was shown and
// not an older copy the user had declined.
TEST_F(TMainFormTest, ACloseThatCannotWriteTheListKeepsTheShownListInTheRecoveryCopy) {
  WriteList(Files.ListFileName, Types({"One", "Two", "Three"}));
  // An older recovery copy, declined at this start.
  WriteList(Files.RecoveryFileName, Types({"Old"}));
  Dialogs.Answers = {false};
  TMainForm& form = StartForm();
  form.show();
  ASSERT_EQ(Captions(), (std::vector<std::string>{"One", "Two", "Three"}));
  form.SelectRow(2);
  Action("aUp")->trigger();
  form.SetRowChecked(0, false);
  ASSERT_EQ(Captions(), (std::vector<std::string>{"One", "Three", "Two"}));
  const std::vector<bool> marks = Marks();
  ASSERT_EQ(marks, (std::vector<bool>{false, true, true}));
  std::filesystem::remove(Files.ListFileName);
  std::filesystem::create_directory(Files.ListFileName);
  Dialogs.Shown.clear();
  Dialogs.Answers = {true};
  EXPECT_TRUE(form.close());
  ASSERT_EQ(Dialogs.Shown.size(), 1u);
  EXPECT_NE(Dialogs.Shown[0].Text.find("your changes stay in the recovery copy"),
            std::string::npos);
  DestroyForm();
  std::filesystem::remove_all(Files.ListFileName);
  Dialogs.Answers = {true};
  StartForm();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"One", "Three", "Two"}));
  EXPECT_EQ(Marks(), marks);
}

// When the recovery copy cannot be written either, the question says the changes are lost,
// and no older copy is left to come back at the next start.
TEST_F(TMainFormTest, ACloseThatCanWriteNoRecoveryCopySaysTheChangesAreLost) {
  WriteList(Files.ListFileName, Types({"One", "Two"}));
  TMainForm& form = StartForm();
  form.show();
  form.SelectRow(0);
  Action("aRem")->trigger();
  ASSERT_TRUE(Platform.HostFileExists(Files.RecoveryFileName));
  // Neither the list nor the recovery copy can be written: both places are folders.
  std::filesystem::remove(Files.ListFileName);
  std::filesystem::create_directory(Files.ListFileName);
  std::filesystem::remove(Files.RecoveryFileName);
  std::filesystem::create_directory(Files.RecoveryFileName);
  Dialogs.Shown.clear();
  Dialogs.Answers = {true};
  EXPECT_TRUE(form.close());
  ASSERT_EQ(Dialogs.Shown.size(), 1u);
  EXPECT_NE(Dialogs.Shown[0].Text.find("changes made since the list was last saved are lost."),
            std::string::npos)
      << Dialogs.Shown[0].Text;
  EXPECT_EQ(Dialogs.Shown[0].Text.find("recovery copy, which"), std::string::npos);
  DestroyForm();
}

// Closing with no rows writes a list file of zero bytes. The next start treats such a file as no
// list at all, so the 13 default types come back instead of an empty window.
TEST_F(TMainFormTest, AListEmptiedByTheUserGivesTheDefaultsNextTime) {
  WriteList(Files.ListFileName, Types({"Only"}));
  TMainForm& form = StartForm();
  form.SelectRow(0);
  Action("aRem")->trigger();
  EXPECT_EQ(form.RowCount(), 0);
  EXPECT_EQ(form.SelectedRow(), -1);
  form.close();
  EXPECT_EQ(Box.ReadFile("prog/tidro.DAT"), "");
  StartForm();
  // The rows are read through Form() because the reference form belongs to the window of the first
  // start.
  EXPECT_EQ(Form().RowCount(), 13);  // the defaults
}

// The upper-case word with its slash turns the option on; the lower-case word without a slash
// leaves it off.
TEST_F(TMainFormTest, IgnoreSubstSwitch) {
  EXPECT_TRUE(StartForm({"/IGNORESUBST"}).IgnoreSubst());
  EXPECT_FALSE(StartForm({"ignoresubst"}).IgnoreSubst());
}

// The steps build on each other: every name is judged against the one the step before left behind,
// so "Temp" is a change only because the type is still called "temp". For a refused text the
// caption must return to the type's name, which is why both the type and the row are checked.
TEST_F(TMainFormTest, RenameRules) {
  WriteList(Files.ListFileName, Types({"temp"}));
  TMainForm& form = StartForm();
  QListWidgetItem* item = form.lvJunk->item(0);
  struct Step {
    const char* typed;
    const char* name;
    bool recovery;
  } steps[] = {
      {"", "temp", false},      // an empty text is discarded
      {"temp", "temp", false},  // the same text changes nothing
      {"Temp", "Temp", true},   // a change of letter case is a rename
      {" x ", " x ", true},     // taken as typed
  };
  for (const auto& s : steps) {
    // Removed before each step, so that a copy found afterwards was written by this step and not
    // by an earlier one.
    Platform.DeleteHostFile(Files.RecoveryFileName);
    item->setText(QString::fromUtf8(s.typed));  // what the in-place editor commits
    EXPECT_EQ(form.RowType(0)->Name, s.name) << s.typed;
    EXPECT_EQ(form.RowCaption(0), s.name) << s.typed;
    EXPECT_EQ(Platform.HostFileExists(Files.RecoveryFileName), s.recovery) << s.typed;
  }
}

// Undo remembers one type, the last removed. From A, B, C, D the test removes D and then C; C
// takes D's place in the undo store, so undoing gives A, B, C and D is lost. The type returns at
// the end of the list with its own unchecked state.
TEST_F(TMainFormTest, RemoveAndOneStepUndo) {
  TTypes types = Types({"A", "B", "C", "D"});
  types[2]->Enabled = false;
  WriteList(Files.ListFileName, std::move(types));
  TMainForm& form = StartForm();
  form.SelectRow(3);
  Action("aRem")->trigger();  // the last row: the new last row is selected
  EXPECT_EQ(form.SelectedRow(), 2);
  ASSERT_TRUE(Platform.HostFileExists(Files.RecoveryFileName));
  Action("aRem")->trigger();  // C, unchecked
  EXPECT_EQ(Captions(), (std::vector<std::string>{"A", "B"}));
  form.SelectRow(0);
  // Both removals have written a recovery copy. Deleting it here makes the check further down
  // prove that the undo writes one of its own.
  Platform.DeleteHostFile(Files.RecoveryFileName);
  Action("aUndo")->trigger();  // only C comes back, at the end, unchecked; the selection stays
  EXPECT_EQ(Captions(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(Marks(), (std::vector<bool>{true, true, false}));
  EXPECT_EQ(EnabledFlags(), (std::vector<bool>{true, true, false}));
  EXPECT_EQ(form.SelectedRow(), 0);
  EXPECT_TRUE(Platform.HostFileExists(Files.RecoveryFileName));
  EXPECT_EQ(form.UndoType(), nullptr);
  // Enabling is recomputed only when the update runs, normally from the program's idle work, so
  // the test calls it before looking at the command.
  form.aAddUpdate();
  EXPECT_FALSE(Action("aUndo")->isEnabled());
}

// The check mark in the row and the Enabled flag of the type are two separate states, and a move
// has to carry both. Moving "Unchecked" up turns {true, false} into {false, true} in each of them;
// if one stayed behind, the window would show something other than what is saved.
TEST_F(TMainFormTest, HigherAndLowerKeepEachTypesCheckMark) {
  TTypes types = Types({"Checked", "Unchecked"});
  types[1]->Enabled = false;
  WriteList(Files.ListFileName, std::move(types));
  TMainForm& form = StartForm();
  form.SelectRow(1);
  Action("aUp")->trigger();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Unchecked", "Checked"}));
  EXPECT_EQ(Marks(), (std::vector<bool>{false, true}));
  EXPECT_EQ(EnabledFlags(), (std::vector<bool>{false, true}));
  EXPECT_EQ(form.SelectedRow(), 0);
  // Moving is no autosaved change.
  EXPECT_FALSE(Platform.HostFileExists(Files.RecoveryFileName));
  // The move left no recovery copy, so the new order reaches the next session only through the
  // list file written by this close.
  form.close();
  StartForm();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Unchecked", "Checked"}));
  EXPECT_EQ(Marks(), (std::vector<bool>{false, true}));
  Form().SelectRow(0);
  Action("aDn")->trigger();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Checked", "Unchecked"}));
  EXPECT_EQ(Form().SelectedRow(), 1);
}

// The popup entries have texts and keys of their own, separate from the commands they run: the
// entry for moving up has Ctrl+H while its command has Ctrl+Shift+H. An empty QKeySequence in the
// table means that the entry must have no key.
TEST_F(TMainFormTest, PopupEntriesHaveTheirOwnCaptionsAndKeys) {
  TMainForm& form = StartForm();
  struct Entry {
    QAction* entry;
    const char* caption;
    QKeySequence keys;
  } entries[] = {
      {form.AddnewItem1, "&New item", QKeySequence(Qt::Key_Insert)},
      {form.mnuEdit, "&Edit item", QKeySequence()},
      {form.mnuRem, "&Remove item", QKeySequence(Qt::CTRL | Qt::Key_X)},
      {form.mnuUndo, "&Undo removal", QKeySequence(Qt::CTRL | Qt::Key_Z)},
      {form.mnuUp, "Move item &higher", QKeySequence(Qt::CTRL | Qt::Key_H)},
      {form.mnuDown, "Move item &lower", QKeySequence(Qt::CTRL | Qt::Key_L)},
      {form.mnuProps, "Display &properties", QKeySequence(Qt::CTRL | Qt::Key_Return)},
      {form.mnuCount, "Coun&t matching files", QKeySequence()},
      {form.mnuCheckAll, "Check &All", QKeySequence()},
      {form.mnuClearAll, "Unchec&k All", QKeySequence()},
  };
  for (const auto& e : entries) {
    EXPECT_EQ(e.entry->text(), QString::fromUtf8(e.caption));
    EXPECT_EQ(e.entry->shortcut(), e.keys) << e.caption;
  }
  // Ctrl+H and Ctrl+L act in the list; the commands' own keys in the whole window.
  EXPECT_TRUE(form.lvJunk->actions().contains(form.mnuUp));
  EXPECT_TRUE(form.lvJunk->actions().contains(form.mnuDown));
  EXPECT_EQ(Action("aUp")->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H));
  EXPECT_EQ(Action("aDn")->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
  EXPECT_EQ(Action("aUp")->shortcutContext(), Qt::WindowShortcut);
  // An entry runs its command.
  form.SelectRow(1);
  // Brings the enabling in line with the new selection before the entry is used. Row 1 has a row
  // above it, so the move is possible and its caption must end up in row 0.
  form.aAddUpdate();
  const std::string second = form.RowCaption(1);
  form.mnuUp->trigger();
  EXPECT_EQ(form.RowCaption(0), second);
}

// Check all works type by type: each Recycle Bin type is refused with a box of its own, and the
// loop goes on to the rest. Here two of three are refused, so there are two boxes and only "Held"
// is checked. A refused type must keep both its mark and its flag off.
TEST_F(TMainFormTest, CheckAllRefusesRecycleBinTypesWhileTheBinCannotBeUsed) {
  TTypes types;
  types.push_back(MakeType("Bin one", false, cmRecycleBin));
  types.push_back(MakeType("Held", false, cmHoldingFolder));
  types.push_back(MakeType("Bin two", false, cmRecycleBin));
  WriteList(Files.ListFileName, std::move(types));
  DisableRecycleBin();
  StartForm();
  Action("aCheckAll")->trigger();
  EXPECT_EQ(Marks(), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(EnabledFlags(), (std::vector<bool>{false, true, false}));
  ASSERT_EQ(Dialogs.Count("message"), 2);
  for (const auto& d : Dialogs.Shown) {
    EXPECT_EQ(d.Caption, "Error");
    EXPECT_EQ(d.Icon, TMsgIcon::Error);
    EXPECT_EQ(d.HelpContext, 12);
    EXPECT_NE(d.Text.find(kBinRefusalSentence), std::string::npos);
  }
  // Unchecking does not depend on the Recycle Bin. Neither command counts as a change to autosave,
  // so no recovery copy may appear.
  Action("aClearAll")->trigger();
  EXPECT_EQ(Marks(), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(EnabledFlags(), (std::vector<bool>{false, false, false}));
  EXPECT_FALSE(Platform.HostFileExists(Files.RecoveryFileName));
}

// Activation handles all Recycle Bin types together and shows one box with their number, unlike
// Check all with its box for each type. The type that deletes directly stays enabled.
TEST_F(TMainFormTest, ActivationDisablesEnabledRecycleBinTypesOnce) {
  TTypes types;
  types.push_back(MakeType("Bin one", true, cmRecycleBin));
  types.push_back(MakeType("Deleted", true, cmDelete));
  types.push_back(MakeType("Bin two", true, cmRecycleBin));
  WriteList(Files.ListFileName, std::move(types));
  DisableRecycleBin();
  TMainForm& form = StartForm();
  form.FormActivate();
  EXPECT_EQ(Marks(), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(EnabledFlags(), (std::vector<bool>{false, true, false}));
  ASSERT_EQ(Dialogs.Count("message"), 1);
  EXPECT_NE(Dialogs.Shown[0].Text.find(
                "2 junk file types that rely on the Recycle Bin have been disabled."),
            std::string::npos);
  EXPECT_EQ(form.SelectedRow(), 0);
  // The first activation has cleared the flags, so a second one finds nothing to disable and stays
  // silent. Without that the box would return whenever the window became active.
  form.FormActivate();
  EXPECT_EQ(Dialogs.Count("message"), 1);
}

// Changing the method of every type must leave alone which types are enabled: the unchecked B gets
// the new method as well and stays unchecked.
TEST_F(TMainFormTest, MethodForAllKeepsTheCheckMarks) {
  TTypes types = Types({"A", "B"}, true, cmRecycleBin);
  types[1]->Enabled = false;
  WriteList(Files.ListFileName, std::move(types));
  TMainForm& form = StartForm();
  form.mnuDeleteAll->trigger();
  for (int row = 0; row < 2; ++row)
    EXPECT_EQ(form.RowType(row)->Method, cmDelete);
  EXPECT_EQ(Marks(), (std::vector<bool>{true, false}));
  EXPECT_FALSE(Platform.HostFileExists(Files.RecoveryFileName));
  // The Recycle Bin entry follows the check when the submenu opens.
  DisableRecycleBin();
  // Emitting the signal runs what happens when the submenu opens, without showing a menu that
  // would have to be closed again. The bin was disabled after the start, so the entry can be right
  // only if it is evaluated at this moment.
  emit form.mnuMethodAll->aboutToShow();
  EXPECT_FALSE(form.mnuRecycleAll->isEnabled());
}

// Goes through the states that decide the enabling: no selection, the last row selected, and no
// type enabled. aAddUpdate() is called after each change because the enabling does not follow by
// itself within the test. With row 1 of two selected, moving up is possible and moving down is
// not.
TEST_F(TMainFormTest, EnablingFollowsSelectionAndEditUsesTheTypeEditor) {
  WriteList(Files.ListFileName, Types({"A", "B"}));
  TMainForm& form = StartForm();
  form.lvJunk->clearSelection();
  form.aAddUpdate();
  for (const char* name : {"aRem", "aEdit", "aProps", "aCount", "aUp", "aDn", "aUndo"})
    EXPECT_FALSE(Action(name)->isEnabled()) << name;
  for (const char* name : {"aCleanup", "aDefaults", "aCheckAll", "aClearAll", "aAbout", "aExit"})
    EXPECT_TRUE(Action(name)->isEnabled()) << name;
  form.SelectRow(1);
  form.aAddUpdate();
  EXPECT_TRUE(Action("aAdd")->isEnabled());
  EXPECT_TRUE(Action("aEdit")->isEnabled());
  EXPECT_TRUE(Action("aUp")->isEnabled());
  EXPECT_FALSE(Action("aDn")->isEnabled());
  EXPECT_TRUE(form.AddnewItem1->isEnabled());
  Action("aClearAll")->trigger();
  form.aAddUpdate();
  // A cleanup needs at least one enabled type, so unchecking all of them disables the command
  // although the list still has rows.
  EXPECT_FALSE(Action("aCleanup")->isEnabled());

  // Replaces the editing dialog with a function that returns its result at once. It gets the type
  // as const and returns a changed copy; the program puts that copy in the row of the original, so
  // "Edited" appears at row 1 and no row is added.
  form.SetTypeEditor([](QWidget*, const TJunkFileObj& Type, bool) {
    auto copy = TJunkFileObj::CreateCopy(Type);
    copy->Name = "Edited";
    return copy;
  });
  EXPECT_EQ(Action("aAdd")->statusTip(), "Add a new junk file type");
  Action("aEdit")->trigger();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"A", "Edited"}));
  EXPECT_TRUE(Platform.HostFileExists(Files.RecoveryFileName));
}

TEST_F(TMainFormTest, NewItemOpensTheWizard) {
  WriteList(Files.ListFileName, Types({"A"}));
  TMainForm& form = StartForm();
  QString opened;
  // Closes the first modal window that opens, whenever it opens.
  QTimer closer;
  // The trigger below does not return while the wizard is open, so the closing has to come from a
  // timer that the wizard's own event loop serves. It must be running before the command is
  // triggered. After the first window it stops, and if none opened, the name stays empty and the
  // check fails.
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      opened = modal->objectName();
      closer.stop();
      modal->close();
    }
  });
  closer.start(20);
  Action("aAdd")->trigger();
  EXPECT_EQ(opened, "TypeWiz");
  EXPECT_EQ(form.RowCount(), 1);  // cancelled: nothing added
}

// Types are compared without their names: "Third" has the same contents as both rows and is asked
// about twice, in row order. One No is enough to drop the new type, even after a Yes to the other
// row; only Yes to both appends it.
TEST_F(TMainFormTest, AddingADuplicateAsksForEveryIdenticalRow) {
  WriteList(Files.ListFileName, Types({"First", "Second"}));
  TMainForm& form = StartForm();
  form.SetTypeEditor([](QWidget*, const TJunkFileObj&, bool) {
    return TJunkFileObj::CreateFromTexts("Third", true, 2, "", "*.tmp", "", 0);
  });
  Dialogs.Answers = {true, false};
  Action("aAdd")->trigger();
  EXPECT_EQ(form.RowCount(), 2);
  ASSERT_EQ(Dialogs.Count("ask"), 2);
  EXPECT_EQ(Dialogs.Shown[0].Text, DuplicateTypeQuestion("First"));
  EXPECT_EQ(Dialogs.Shown[1].Text, DuplicateTypeQuestion("Second"));
  // The recovery copy is written after a declined add too.
  EXPECT_TRUE(Platform.HostFileExists(Files.RecoveryFileName));
  Dialogs.Answers = {true, true};
  Action("aAdd")->trigger();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"First", "Second", "Third"}));
}

// The events are sent directly, as Qt sends them when the mouse rests on a button or menu entry.
// Both the button's and the submenu's hint must reach the same panel of the status bar, and the
// button must not show it a second time as a tool tip.
TEST_F(TMainFormTest, HintsGoToTheStatusBarOnlyWhileNoCleanupRuns) {
  TMainForm& form = StartForm();
  QStatusTipEvent tip(QStringLiteral("Exit the program"));
  QApplication::sendEvent(form.btnExit, &tip);
  EXPECT_EQ(form.StatusBar1->Panel(1)->text(), "Exit the program");
  QStatusTipEvent menuTip(QStringLiteral("For all types, delete files permanently."));
  QApplication::sendEvent(form.mnuMethodAll, &menuTip);
  EXPECT_EQ(form.StatusBar1->Panel(1)->text(), "For all types, delete files permanently.");
  EXPECT_TRUE(form.btnExit->toolTip().isEmpty());
}

// Closes the first modal window that opens while it lives, and says which one it was.
class TModalCloser {
 public:
  // The timer starts with the object, so create it before the action that opens the dialog; that
  // action may block until the dialog closes. The visibility test avoids closing a window that is
  // not yet shown. The connection uses this, but the QTimer member makes the class impossible to
  // copy, and its destruction ends the polling.
  TModalCloser() {
    QObject::connect(&Timer_, &QTimer::timeout, [this] {
      if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
        Opened = modal->objectName();
        Timer_.stop();
        modal->close();
      }
    });
    Timer_.start(10);
  }
  // Stays empty until a window has been closed, so comparing it with a name also proves that a
  // dialog opened.
  QString Opened;

 private:
  QTimer Timer_;
};

// The Defaults command's road: the list's popup menu, opened with the right button, has
// the entry right after New item, and its key D opens the defaults chooser.
TEST_F(TMainFormTest, DefaultsOpensFromThePopupMenu) {
  WriteList(Files.ListFileName, Types({"A", "B"}));
  TMainForm& form = StartForm();
  ShowActive(&form);
  const auto entries = form.pmMain->actions();
  ASSERT_GE(entries.size(), 2);
  EXPECT_EQ(entries[0]->text(), "&New item");
  EXPECT_EQ(entries[1]->text(), "&Defaults");
  // Created before the click so that it is already polling when the chooser opens. The popup menu
  // is not a modal window, so the closer leaves it alone.
  TModalCloser closer;
  const QRect row = form.lvJunk->visualItemRect(form.lvJunk->item(1));
  UserClick(form.lvJunk->viewport(), row.center(), Qt::RightButton);
  ASSERT_TRUE(form.pmMain->isVisible());
  UserKey(form.pmMain, Qt::Key_D);
  // If D did not close the menu, Escape does, so that no open popup remains to take later input.
  // The check of the opened name then tells whether D worked.
  if (form.pmMain->isVisible()) UserKey(form.pmMain, Qt::Key_Escape);
  EXPECT_EQ(closer.Opened, "DefaultForm");
  EXPECT_EQ(form.RowCount(), 2);  // closed without a choice
}

// The centre of a row's check box, where the style draws it.
QPoint CheckBoxCentre(QListWidget* List, QListWidgetItem* Item) {
  QStyleOptionViewItem option;
  option.initFrom(List->viewport());
  option.rect = List->visualItemRect(Item);
  // The style places the parts of a row by what the option says it contains. Without the check
  // indicator flag it would reserve no room for the box, and the text and font can affect the
  // layout too. The row's rectangle is in viewport coordinates, so the centre returned is as well,
  // and clicks must go to the viewport.
  option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
  option.checkState = Item->checkState();
  option.text = Item->text();
  option.font = List->font();
  option.fontMetrics = QFontMetrics(List->font());
  return List->style()
      ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, List)
      .center();
}

// A click on a row's check box selects that row and then toggles it, so that the next
// Ctrl+X removes the row just touched.
TEST_F(TMainFormTest, AClickOnACheckBoxSelectsItsRowThenTogglesIt) {
  WriteList(Files.ListFileName, Types({"A", "B", "C"}));
  TMainForm& form = StartForm();
  ShowActive(&form);
  // Without this wait, a late activation could select row 0 after the click and undo the selection
  // being tested.
  WaitUntil([&] { return form.SelectedRow() == 0; });  // the activation selects the first row
  UserClick(form.lvJunk->viewport(), CheckBoxCentre(form.lvJunk, form.lvJunk->item(2)));
  EXPECT_EQ(form.SelectedRow(), 2);
  EXPECT_EQ(Marks(), (std::vector<bool>{true, true, false}));
  // A second click on another row shows that selection and mark move together: the marks go from
  // {true, true, false} to {true, false, false}, and row 2 keeps the state of the first click.
  UserClick(form.lvJunk->viewport(), CheckBoxCentre(form.lvJunk, form.lvJunk->item(1)));
  EXPECT_EQ(form.SelectedRow(), 1);
  EXPECT_EQ(Marks(), (std::vector<bool>{true, false, false}));
  // The key goes to the window, not the list, and acts on the selected row 1. B disappears,
  // leaving A and C.
  UserKey(&form, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"A", "C"}));
}

// F2 on the selected row opens its name with the whole name selected: what is typed replaces
// it, and every key (Space too) goes to the editor, not to the list behind it.
TEST_F(TMainFormTest, F2ThenTypingReplacesTheSelectedRowsName) {
  WriteList(Files.ListFileName, Types({"One", "Two", "Three"}));
  TMainForm& form = StartForm();
  ShowActive(&form);
  form.SelectRow(1);
  form.lvJunk->setFocus();
  const std::vector<bool> marks = Marks();
  UserKey(&form, Qt::Key_F2);
  for (const char ch : std::string("New name"))
    QTest::keyClick(form.windowHandle(), ch);
  UserKey(&form, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"One", "New name", "Three"}));
  EXPECT_EQ(Marks(), marks);
}

// F1 in the main window opens the help window.
TEST_F(TMainFormTest, F1OpensHelp) {
  TMainForm& form = StartForm();
  ShowActive(&form);
  form.lvJunk->setFocus();
  ASSERT_EQ(THelpForm::Current(), nullptr);
  UserKey(&form, Qt::Key_F1);
  QCoreApplication::processEvents();
  ASSERT_NE(THelpForm::Current(), nullptr);
  EXPECT_TRUE(THelpForm::Current()->isVisible());
  THelpForm::Current()->close();
}

// The window, frame included, and its smallest size fit the work area of the screen, and at
// its smallest size every control is whole. The test tidro_gui_scale2 runs this at
// QT_SCALE_FACTOR=2 on the 800 x 600 screen of the offscreen platform (400 x 300 pixels of
// the program), where the usual smallest size (460 x 350) does not fit.
TEST_F(TMainFormTest, TheWindowAndItsSmallestSizeFitTheScreen) {
  TMainForm& form = StartForm();
  ShowActive(&form);
  QCoreApplication::processEvents();
  const QRect work = form.screen()->availableGeometry();
  SCOPED_TRACE("work area " + std::to_string(work.width()) + "x" + std::to_string(work.height()));
  EXPECT_LE(form.minimumWidth(), work.width());
  EXPECT_LE(form.minimumHeight(), work.height());
  EXPECT_TRUE(work.contains(form.frameGeometry()))
      << form.frameGeometry().width() << "x" << form.frameGeometry().height();
  form.resize(form.minimumSize());
  QCoreApplication::processEvents();
  EXPECT_EQ(form.size(), form.minimumSize());
  EXPECT_EQ(Lines(LayoutFaults(&form)), "");
}

// A stored placement that would put the title bar above the screen or the bottom edge below
// it opens inside the work area, frame included.
TEST_F(TMainFormTest, AStoredPlacementOffTheScreenOpensInsideItWithItsFrame) {
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  struct {
    const char* what;
    int Left, Top, Right, Bottom;
  } cases[] = {
      {"title bar above", 20, work.top() - 40, 520, work.top() + 360},
      {"bottom edge below", 20, work.bottom() - 200, 520, work.bottom() + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      TIniFile ini(Platform, Files.IniFileName);
      ini.WriteInteger("MainForm Settings", "Left", c.Left);
      ini.WriteInteger("MainForm Settings", "Top", c.Top);
      ini.WriteInteger("MainForm Settings", "Right", c.Right);
      ini.WriteInteger("MainForm Settings", "Bottom", c.Bottom);
    }
    TMainForm& form = StartForm();
    ShowActive(&form);
    QCoreApplication::processEvents();
    const QRect frame = form.frameGeometry();
    EXPECT_TRUE(work.contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    EXPECT_EQ(form.geometry().left(), c.Left);
    DestroyForm();
  }
}

// The two status panels are drawn whole: each one's sunken frame runs along all four edges of
// the panel, inside the status bar, which lies inside the window.
TEST_F(TMainFormTest, StatusPanelsAreDrawnWhole) {
  TMainForm& form = StartForm();
  ShowActive(&form);
  QCoreApplication::processEvents();
  EXPECT_TRUE(form.rect().contains(form.StatusBar1->geometry()));
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    QLabel* panel = form.StatusBar1->Panel(i);
    EXPECT_TRUE(form.StatusBar1->rect().contains(panel->geometry()));
    const QRect frame = panel->frameRect();
    EXPECT_EQ(frame, panel->rect())
        << frame.y() << " " << frame.height() << " of " << panel->height();
    EXPECT_GE(panel->contentsRect().height(), panel->fontMetrics().height());
  }
}

}  // namespace
}  // namespace tidro::test
