// The main windows' handling of the list commands without a window: a list of plain rows
// whose marks run the check-mark handling as a list control's do, over a fake platform.
#include "lists/mainpresenter.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "junktypes/drives.h"
#include "lists/mainview.h"
#include "platform/fake/fakeplatform.h"
#include "runs/recyclebin.h"
#include "runs/runcontroller.h"
#include "support/sandbox.h"
#include "support/scriptdialogs.h"
#include "util/dispatcher.h"

namespace tidro {
namespace {

using test::TScriptDialogs;

// A main window's list without a window: a changed mark runs the presenter's check-mark
// handling, as the list controls of both programs do.
class TPlainView : public IMainView {
 public:
  // A row owns its type and keeps it beside the caption and the mark, so swapping or erasing a row
  // moves the three together.
  struct TRow {
    std::string Caption;
    bool Checked = false;
    std::unique_ptr<TJunkFileObj> Type;
  };
  std::vector<TRow> Rows;
  int Selected = -1;
  bool ReadOnly = false;
  TScriptDialogs Script;
  // Not owned. It has to be set before a mark or the selection changes, because both handlers call
  // through it unchecked.
  TMainPresenter* Presenter = nullptr;

  // The mark is stored directly, without the handling, and the row has no type until SetRowType
  // supplies one.
  int AddRow(const std::string& Caption, bool Checked) override {
    Rows.push_back({Caption, Checked, nullptr});
    return int(Rows.size()) - 1;
  }
  void SetRowType(int Row, std::unique_ptr<TJunkFileObj> Type) override {
    Rows[size_t(Row)].Type = std::move(Type);
  }
  void SetRowCaption(int Row, const std::string& Caption) override {
    Rows[size_t(Row)].Caption = Caption;
  }
  // The type is moved out first, since erasing the row would destroy it. Selected stays as it is
  // while it still points at a row, which is then the one that moved up, and becomes -1 when it
  // falls off the end.
  std::unique_ptr<TJunkFileObj> TakeRow(int Row) override {
    auto type = std::move(Rows[size_t(Row)].Type);
    Rows.erase(Rows.begin() + Row);
    if (Selected >= int(Rows.size())) Selected = -1;
    return type;
  }
  // RowType gives null for an index outside the list as well as for a row without a type, so one
  // test covers both. The selection does not move along, that is left to the caller.
  void SwapRows(int A, int B) override {
    if (!RowType(A) || !RowType(B)) return;
    std::swap(Rows[size_t(A)], Rows[size_t(B)]);
  }
  bool ListReadOnly() override { return ReadOnly; }
  int RowCount() override { return int(Rows.size()); }
  std::string RowCaption(int Row) override { return Rows[size_t(Row)].Caption; }
  bool RowChecked(int Row) override { return Rows[size_t(Row)].Checked; }
  // The new mark is stored before the presenter is told, because the presenter gets just the row
  // number and has to read the mark back. Leaving early on an unchanged mark keeps the exchange
  // finite when the presenter reverses a mark from inside its handling.
  void SetRowChecked(int Row, bool Checked) override {
    if (Rows[size_t(Row)].Checked == Checked) return;
    Rows[size_t(Row)].Checked = Checked;
    Presenter->CheckMarkChanged(Row);
  }
  // Accepts an index out of range, including the -1 of no selection. The other row accessors do
  // not check theirs.
  TJunkFileObj* RowType(int Row) override {
    return Row >= 0 && Row < RowCount() ? Rows[size_t(Row)].Type.get() : nullptr;
  }
  int SelectedRow() override { return Selected; }
  // Reports to the presenter even when the row is the same as before, so a presenter that corrects
  // the selection from SelectionChanged must stop once it is right.
  void SelectRow(int Row) override {
    Selected = Row;
    Presenter->SelectionChanged();
  }
  void SetListReadOnly(bool Value) override { ReadOnly = Value; }
  bool TestModeChecked() override { return false; }
  void SetStatusText(int, const std::string&) override {}
  void SetBusyCursor(bool) override {}
  void SetCommand(TRunCommand, const std::string&, const std::string&) override {}
  IDialogs& Dialogs() override { return Script; }
  void OpenLog(const std::string&) override {}
  // Returns at once without waiting for the condition, so no events are processed in these tests.
  void ProcessEventsWhile(const std::function<bool()>&) override {}
};

class MainPresenterTest : public testing::Test {
 protected:
  // The view and the presenter need each other. The presenter gets the view when it is
  // constructed, and the way back is closed here, once both exist.
  MainPresenterTest() {
    Box.MakeDir("c");
    Box.MakeDir("prog");
    Platform.AddDrive('C', TDriveType::Fixed, Box.Path("c"));
    View.Presenter = &Presenter;
  }

  // Appends without the handling of a click, as loading does, so the starting marks are exactly
  // those given.
  void Add(const std::string& Name, bool Enabled, int32_t Method = cmDelete,
           const std::string& Specs = "*.tmp") {
    Presenter.AppendRow(
        TJunkFileObj::CreateFromTexts(Name, Enabled, Method, "C:\\", Specs, "", 0xFFFFFFFFu),
        false);
  }
  // Shows caption and mark as one text, for example "a [x]", so that a single comparison covers
  // order, names and marks.
  std::vector<std::string> Captions() const {
    std::vector<std::string> out;
    for (const auto& row : View.Rows)
      out.push_back(row.Caption + (row.Checked ? " [x]" : " [ ]"));
    return out;
  }
  // The names in the recovery copy, in order; "none" when there is no copy.
  std::vector<std::string> Recovered() {
    if (!Platform.HostFileExists(Files.RecoveryFileName)) return {"none"};
    std::string error;
    std::vector<std::string> names;
    for (const auto& type : LoadList(Platform, Files.RecoveryFileName, error))
      names.push_back(type->Name);
    return names;
  }
  // Writes bin settings to the fake registry in which both bytes of the global percentage are
  // zero, and the check then reports the bin as unusable. The tests call it before their first
  // command.
  void DisableRecycleBin() {
    TBinSettings bytes = DefaultBinSettings();
    bytes[kBinGlobalPercentOffset] = 0;
    bytes[kBinGlobalPercentOffset + 1] = 0;
    Platform.RegWriteBinary(TRegRoot::LocalMachine, kBitBucketKey, kPurgeInfoValue,
                            std::string(bytes.begin(), bytes.end()));
  }

  // The order of these members matters, since each is built from ones above it: the environment
  // from platform, drives and dispatcher, then the run controller, and the presenter last. They
  // are destroyed in reverse, so the presenter goes before what it refers to.
  test::TSandbox Box;
  TFakePlatform Platform;
  TDrives Drives{Platform, false};
  TQueueDispatcher Dispatcher;
  TSearchEnv Env{Platform, Drives, Dispatcher};
  TPlainView View;
  TRecycleBinCheck BinCheck{Platform};
  TProgramFiles Files = TProgramFiles::ForProgram(Box.Path("prog/tidro"));
  TRunController Runs{Env, View, BinCheck, Files};
  TMainPresenter Presenter{View, Platform, Files, BinCheck, Runs};
};

TEST_F(MainPresenterTest, AppendingWithHandlingRefusesARecycleBinTypeTheBinCannotServe) {
  DisableRecycleBin();
  // Loading keeps the stored marks; a new row runs the handling of a click.
  Add("loaded", true, cmRecycleBin, "*.a");
  Presenter.AppendRow(
      TJunkFileObj::CreateFromTexts("new", true, cmRecycleBin, "C:\\", "*.b", "", 0xFFFFFFFFu),
      true);
  Presenter.AppendRow(
      TJunkFileObj::CreateFromTexts("deletes", true, cmDelete, "C:\\", "*.c", "", 0xFFFFFFFFu),
      true);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"loaded [x]", "new [ ]", "deletes [x]"}));
  EXPECT_TRUE(View.Rows[0].Type->Enabled);
  EXPECT_FALSE(View.Rows[1].Type->Enabled);
  EXPECT_TRUE(View.Rows[2].Type->Enabled);
  // One message for three rows: the loaded row is not questioned and the deleting type does not
  // need the bin.
  ASSERT_EQ(View.Script.Count("message"), 1);
  EXPECT_EQ(View.Script.Shown[0].HelpContext, kHelpRecycleBin);
}

TEST_F(MainPresenterTest, RemoveKeepsOneTypeForUndoAndWritesTheRecoveryCopy) {
  Add("a", true);
  Add("b", false);
  Add("c", true);
  // Set directly instead of through SelectRow, so the presenter's selection handling does not run
  // yet.
  View.Selected = 1;
  Presenter.aRemExecute();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"a [x]", "c [x]"}));
  EXPECT_EQ(View.Selected, 1);  // the row that now has the removed row's place
  EXPECT_EQ(Recovered(), (std::vector<std::string>{"a", "c"}));
  ASSERT_NE(Presenter.UndoType(), nullptr);
  EXPECT_EQ(Presenter.UndoType()->Name, "b");
  // A second removal releases the first; Undo brings back the last one, at the end.
  Presenter.aRemExecute();
  // The removed row was the last of two, so index 1 no longer exists and the selection falls back
  // to 0.
  EXPECT_EQ(View.Selected, 0);
  Presenter.aUndoExecute();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"a [x]", "c [x]"}));
  EXPECT_EQ(Presenter.UndoType(), nullptr);
  EXPECT_EQ(Recovered(), (std::vector<std::string>{"a", "c"}));
}

// At either end of the list and without a selection the command does nothing. Otherwise the
// selection goes along with the moved row, so that repeating the command moves the same row
// further.
TEST_F(MainPresenterTest, HigherAndLowerMoveTheSelectedRowWithinTheList) {
  const struct {
    int selected;
    bool up;
    std::vector<std::string> rows;
    int selectedAfter;
  } cases[] = {
      {1, true, {"b [ ]", "a [x]", "c [x]"}, 0},   {1, false, {"a [x]", "c [x]", "b [ ]"}, 2},
      {0, true, {"a [x]", "b [ ]", "c [x]"}, 0},   {2, false, {"a [x]", "b [ ]", "c [x]"}, 2},
      {-1, true, {"a [x]", "b [ ]", "c [x]"}, -1},
  };
  for (const auto& c : cases) {
    View.Rows.clear();
    Add("a", true);
    Add("b", false);
    Add("c", true);
    View.Selected = c.selected;
    c.up ? Presenter.aUpExecute() : Presenter.aDnExecute();
    EXPECT_EQ(Captions(), c.rows) << c.selected << (c.up ? " up" : " down");
    EXPECT_EQ(View.Selected, c.selectedAfter) << c.selected << (c.up ? " up" : " down");
    // Caption, mark and type travel together.
    for (const auto& row : View.Rows)
      EXPECT_EQ(row.Caption, row.Type->Name);
  }
}

// Only a real change of name writes the recovery copy. An empty text puts the old caption back on
// the row, since the control already shows what was typed.
TEST_F(MainPresenterTest, RenamingTakesANewNameAndPutsBackAnEmptyOne) {
  const struct {
    std::string text;
    bool taken;
    std::string caption, name;
    std::vector<std::string> recovered;
  } cases[] = {
      {"renamed", true, "renamed", "renamed", {"renamed"}},
      {"", false, "a", "a", {"none"}},
      {"a", false, "a", "a", {"none"}},
  };
  for (const auto& c : cases) {
    View.Rows.clear();
    // Without this the copy written for the first case would still be found in the others, which
    // expect none.
    std::remove(Files.RecoveryFileName.c_str());
    Add("a", true);
    View.Rows[0].Caption = c.text;  // the list control shows what the user typed
    EXPECT_EQ(Presenter.RenameRow(0, c.text), c.taken) << c.text;
    EXPECT_EQ(View.Rows[0].Caption, c.caption) << c.text;
    EXPECT_EQ(View.Rows[0].Type->Name, c.name) << c.text;
    EXPECT_EQ(Recovered(), c.recovered) << c.text;
  }
}

TEST_F(MainPresenterTest, EditReplacesTheTypeAndItsMarkFollowsWithTheHandling) {
  DisableRecycleBin();
  Add("a", false, cmDelete);
  View.Selected = 0;
  // The callback takes the place of the edit dialog. It receives the present type read-only along
  // with the state of the bin and returns a new type, or null for a cancelled edit.
  Presenter.aEditExecute([](const TJunkFileObj& Type, bool BinUnusable) {
    EXPECT_TRUE(BinUnusable);
    auto edited = TJunkFileObj::CreateCopy(Type);
    edited->Name = "edited";
    edited->Enabled = true;
    edited->SetMethod(cmRecycleBin);
    return edited;
  });
  // The edited type asks for the Recycle Bin, which cannot be used: its mark is refused.
  EXPECT_EQ(Captions(), (std::vector<std::string>{"edited [ ]"}));
  EXPECT_FALSE(View.Rows[0].Type->Enabled);
  // Only the mark is refused. The new name and the chosen method stay, and the recovery copy
  // contains the edited type.
  EXPECT_EQ(View.Rows[0].Type->Method, cmRecycleBin);
  EXPECT_EQ(View.Script.Count("message"), 1);
  EXPECT_EQ(Recovered(), (std::vector<std::string>{"edited"}));
  // A cancelled edit changes nothing.
  Presenter.aEditExecute([](const TJunkFileObj&, bool) { return nullptr; });
  EXPECT_EQ(Captions(), (std::vector<std::string>{"edited [ ]"}));
}

TEST_F(MainPresenterTest, CheckAllClearAllAndMethodForAllReachEveryRow) {
  Add("a", true, cmDelete, "*.a");
  Add("b", false, cmHoldingFolder, "*.b");
  Presenter.aCheckAllExecute(1);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"a [x]", "b [x]"}));
  EXPECT_TRUE(View.Rows[1].Type->Enabled);
  Presenter.aCheckAllExecute(0);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"a [ ]", "b [ ]"}));
  EXPECT_FALSE(View.Rows[0].Type->Enabled);
  // Both rows are unchecked by now, so this also shows that the method is set without regard to
  // the marks.
  Presenter.mnuMethodExecute(cmHoldingFolder);
  for (const auto& row : View.Rows)
    EXPECT_EQ(row.Type->Method, cmHoldingFolder) << row.Caption;
}

// The callbacks would really change something and row 0 has a row below it to swap with, so an
// unchanged list means that the commands were held back.
TEST_F(MainPresenterTest, NoCommandChangesTheListWhileARunIsActive) {
  Add("a", true, cmDelete, "*.a");
  Add("b", false, cmDelete, "*.b");
  View.Selected = 0;
  const auto edit = [](const TJunkFileObj& Type, bool) {
    auto copy = TJunkFileObj::CreateCopy(Type);
    copy->Name = "changed";
    return copy;
  };
  const std::function<void()> commands[] = {
      [&] { Presenter.aAddExecute(edit); },
      [&] { Presenter.aEditExecute(edit); },
      [&] { Presenter.aRemExecute(); },
      [&] { Presenter.aDnExecute(); },
      [&] { Presenter.aCheckAllExecute(1); },
      [&] { Presenter.aCheckAllExecute(0); },
      [&] { Presenter.mnuMethodExecute(cmHoldingFolder); },
      [&] { Presenter.aDefaultsExecute([](bool) { return TJunkFileObj::Create(); }); },
  };
  // Setting the state directly is enough for the commands to see an active run, and no search has
  // to be started.
  Runs.RunState = rsCleaning;
  for (size_t i = 0; i < std::size(commands); ++i) {
    // The list is compared after each command, so a failure points at the one that got through.
    commands[i]();
    EXPECT_EQ(Captions(), (std::vector<std::string>{"a [x]", "b [ ]"})) << "command " << i;
    EXPECT_EQ(View.Rows[0].Type->Method, cmDelete) << "command " << i;
  }
  EXPECT_EQ(Presenter.UndoType(), nullptr);
  // Returns to idle so that the fixture is not torn down in the middle of a supposed run.
  Runs.RunState = rsIdle;
}

// Selecting another row during a run is answered by moving the selection back to CurrentTypeIndex,
// here from 0 to 1. Once idle, the same request is accepted.
TEST_F(MainPresenterTest, DuringARunTheSelectionStaysOnTheTypeBeingProcessed) {
  Add("a", true);
  Add("b", true);
  Runs.RunState = rsCleaning;
  Runs.CurrentTypeIndex = 1;
  View.SelectRow(0);
  EXPECT_EQ(View.Selected, 1);
  Runs.RunState = rsIdle;
  View.SelectRow(0);
  EXPECT_EQ(View.Selected, 0);
}

TEST_F(MainPresenterTest, ADuplicateTypeJoinsOnlyWhenTheUserSaysSo) {
  Add("a", true, cmDelete, "*.a");
  // The new type differs from the existing one in name alone, which makes it identical in function
  // and raises the question.
  const auto choose = [](bool) {
    return TJunkFileObj::CreateFromTexts("copy", true, cmDelete, "C:\\", "*.a", "", 0xFFFFFFFFu);
  };
  View.Script.Answers = {false};
  Presenter.aDefaultsExecute(choose);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"a [x]"}));
  View.Script.Answers = {true};
  Presenter.aDefaultsExecute(choose);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"a [x]", "copy [x]"}));
  // The count runs over both attempts, so each of them asked exactly once. The refused one left
  // the list as it was.
  EXPECT_EQ(View.Script.Count("ask"), 2);
  EXPECT_EQ(Recovered(), (std::vector<std::string>{"a", "copy"}));
}

}  // namespace
}  // namespace tidro
