// A type made in the wizard and one made by tidro-cli with the same choices are the same
// bytes in the list; and tidro-cli does not change the list while the desktop program runs.
#include <QDate>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTreeWidget>
#include <ctime>
#include <filesystem>

#include "app/qtdispatcher.h"
#include "guifixture.h"
#include "junktypes/drives.h"
#include "junktypes/listfile.h"
#include "picker/newpickform.h"
#include "platform/posix/filelock.h"
#include "support/hookplatform.h"
#include "support/runcli.h"
#include "userinput.h"
#include "wizard/comparecombo.h"
#include "wizard/nameform.h"
#include "wizard/specform.h"
#include "wizard/typewiz.h"

namespace tidro::test {
namespace {

// The C library counts years from 1900 and months from 0, so 5 March 2024 arrives as 124, 2, 5 and
// leaves as 2024, 3, 5. The hour is fixed at noon; only the date carries information.
TCivilTime LocalToday() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  TCivilTime t;
  t.Year = tm.tm_year + 1900, t.Month = tm.tm_mon + 1, t.Day = tm.tm_mday, t.Hour = 12;
  return t;
}

// Builds one type in two ways and hands both back as list bytes. On the wizard side a helper
// stores a function in Fill and triggers an action; the wizard then calls ExecDialog, which passes
// the dialog to Fill instead of showing it. Finished turns the result into bytes, and ByCli does
// the same through a real run of tidro-cli.
class TWizardAndCli : public testing::Test {
 protected:
  // Members are built in the order they are declared, whatever the order here. Platform must stay
  // above Hook, Hook above Drives, and the dispatcher and drives above Env, because each is handed
  // to the one after it.
  TWizardAndCli() : Hook(Platform), Drives(Hook, false), Env{Hook, Drives, Dispatcher} {
    Box.MakeDir("c/data/sub");
    Box.WriteFile("c/data/keep.dat", "x");
    Box.MakeDir("prog");
    Platform.AddDrive('C', TDriveType::Fixed, Box.Path("c"));
    // The wizard's date pickers start on the day tidro-cli runs.
    Today = LocalToday();
    Platform.SetNow(Today);
    Files = TProgramFiles::ForProgram(Box.Path("prog/tidro"));
  }

  std::unique_ptr<TTypeWiz> Open(const TJunkFileObj& Type) {
    auto w = std::make_unique<TTypeWiz>(nullptr, TAppContext{Hook, Dialogs, Files}, Env);
    w->LoadJunkType(Type, false);
    // Fill is looked up at the moment a dialog opens, so a test may set it after Open. While it is
    // empty, each dialog counts as cancelled. The lambda holds this fixture, so the wizard must
    // not outlive it.
    w->ExecDialog = [this](QDialog* Dialog) {
      return Fill ? Fill(Dialog) : int(QDialog::Rejected);
    };
    return w;
  }
  void AddSpec(TTypeWiz& W, const QString& Spec) {
    // The text is captured by value because Fill keeps the function after this helper has
    // returned. A specification that leaves OK disabled is rejected, as a person could not confirm
    // it either, and the missing entry then shows up in the bytes.
    Fill = [Spec](QDialog* Dialog) {
      auto* form = qobject_cast<TSpecForm*>(Dialog);
      TypeKeys(form->ebSpec, Spec);
      return int(form->btnOK->isEnabled() ? QDialog::Accepted : QDialog::Rejected);
    };
    W.aDelAdd->trigger();
  }
  void AddProtection(TTypeWiz& W, const std::string& Protection) {
    Fill = [Protection](QDialog* Dialog) {
      auto* form = qobject_cast<TNameForm*>(Dialog);
      form->SetProtection(Protection);
      return int(form->btnOK->isEnabled() ? QDialog::Accepted : QDialog::Rejected);
    };
    W.aproAdd->trigger();
  }
  void PickFolders(TTypeWiz& W, const TFolderList& Folders) {
    Fill = [Folders](QDialog* Dialog) {
      qobject_cast<TNewPickForm*>(Dialog)->SetFolders(Folders);
      return int(QDialog::Accepted);
    };
    W.aDirChange->trigger();
  }
  // The bytes of the list holding the wizard's type alone.
  static std::string Finished(TTypeWiz& W) {
    EXPECT_TRUE(W.btnFinish->isEnabled());
    W.btnFinish->click();
    TJunkList rows;
    // The list owns its rows, so it gets a copy and the wizard keeps its own object.
    rows.push_back(TJunkFileObj::CreateCopy(*W.GetJunkType()));
    return WriteJunkList(rows);
  }
  // The bytes tidro-cli leaves in a new list after Args; empty when the day changed on the
  // way (the pickers and tidro-cli would start on different days).
  std::string ByCli(std::vector<std::string> Args, const std::string& Start = "") {
    // Overwrites what an earlier call left, so each run starts from exactly the bytes in Start.
    Box.WriteFile("l.dat", Start);
    // The option goes in front of the command: {"add", ...} becomes {"--list", path, "add", ...}.
    Args.insert(Args.begin(), {"--list", Box.Path("l.dat")});
    const auto r = Cli.Run(Args);
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    const TCivilTime now = LocalToday();
    // Today was taken when the fixture was built, so a midnight between then and the end of this
    // run is noticed. Callers must test for the empty result before comparing, or they would
    // report a difference that is only a change of day.
    if (now.Day != Today.Day || now.Month != Today.Month || now.Year != Today.Year) return "";
    return Box.ReadFile("l.dat");
  }

  TSandbox Box;
  TCliUnderTest Cli{Box};
  TFakePlatform Platform;
  THookPlatform Hook;
  TScriptDialogs Dialogs;
  TProgramFiles Files;
  TQtDispatcher Dispatcher;
  TDrives Drives;
  TSearchEnv Env;
  TCivilTime Today;
  // Returns what the dialog's exec would have returned.
  std::function<int(QDialog*)> Fill;
};

TEST_F(TWizardAndCli, ANewTypeIsTheSameBytes) {
  auto w = Open(*TJunkFileObj::Create());
  TypeKeys(w->ebName, "Old logs & co");
  w->cbEnabled->click();  // unchecked
  w->rbBackup->click();
  PickFolders(*w, {{"C:\\data\\", smFolderOnly}, {"C:\\data\\sub\\", smFolderAndSubfolders}});
  // The first Next leads to the Directories page and the second leaves it.
  w->btnNext->click();
  w->btnNext->click();
  AddSpec(*w, "*.log");
  AddSpec(*w, "~*.*");
  w->ckRstDate->click();
  w->rbAge->click();
  // The enumerators serve as row numbers, so the rows of these boxes have to keep the order of
  // their enums.
  w->cbDateType->setCurrentIndex(ckBetween);
  w->cbAgeDat1->setCurrentIndex(as3Months);
  w->cbAgeDat2->setCurrentIndex(as1Week);
  w->ckRstSize->click();
  w->cbSizeType->setCurrentIndex(ckAbove);
  TypeKeys(w->ebSizeDat1, "250");
  w->cbSizeUnits->setCurrentIndex(suKB);
  w->btnNext->click();
  AddProtection(*w, "C:\\data\\keep.dat");
  AddProtection(*w, "*.keep");
  // Otherwise a dialog opened later would be handed to the function for protections, which expects
  // a TNameForm.
  Fill = nullptr;
  // The rows in the order the picker gave them.
  std::vector<std::string> folders;
  // Each row adds an option and its path, so two folders give four entries. Taking them from the
  // view passes tidro-cli the order the wizard really holds, whatever order the picker was given.
  for (int i = 0; i < w->lvDirs->topLevelItemCount(); ++i) {
    const auto* row = w->lvDirs->topLevelItem(i);
    folders.push_back(row->text(1) == "Folder only" ? "--folder-only" : "--folder");
    folders.push_back(row->text(0).toStdString());
  }
  ASSERT_EQ(folders.size(), 4u);
  const std::string wizard = Finished(*w);

  // The first --protect names the file by its real path in the sandbox, while the wizard was given
  // C:\data\keep.dat. Equal bytes therefore also show that tidro-cli stores such a path in its
  // drive-letter form.
  std::vector<std::string> args = {"add",           "--name",
                                   "Old logs & co", "--disable",
                                   "--method",      "hold",
                                   "--spec",        "*.log",
                                   "--spec",        "~*.*",
                                   "--age",         "between 3 months and 1 week",
                                   "--size",        "greater than 250 KB",
                                   "--protect",     Box.Path("c/data/keep.dat"),
                                   "--protect",     "*.keep"};
  args.insert(args.end(), folders.begin(), folders.end());
  const std::string cli = ByCli(args);
  if (cli.empty()) GTEST_SKIP() << "the day changed during the test";
  EXPECT_EQ(cli, wizard);
}

TEST_F(TWizardAndCli, DatesAllDrivesAndTheDefaultsOfABlankWizard) {
  struct Case {
    const char* what;
    std::function<void(TTypeWiz&)> choose;
    std::vector<std::string> options;
  };
  // The first case passes no options at all, so it compares the defaults of the two programs. The
  // others include input that could be tidied on one side only: a range with the later date first,
  // and the sizes "05" and "5", which are equal as numbers but not as text.
  const Case cases[] = {
      {"nothing but a name and a specification", [](TTypeWiz&) {}, {}},
      {"dates between, the later first",
       [](TTypeWiz& w) {
         w.ckRstDate->click();
         w.cbDateType->setCurrentIndex(ckBetween);
         w.dpDateDat1->setDate(QDate(2003, 5, 10));
         w.dpDateDat2->setDate(QDate(2003, 5, 1));
       },
       {"--date", "between 2003-05-10 and 2003-05-01"}},
      {"a date before",
       [](TTypeWiz& w) {
         w.ckRstDate->click();
         w.cbDateType->setCurrentIndex(ckBelow);
         w.dpDateDat1->setDate(QDate(2010, 1, 2));
       },
       {"--date", "before 2010-01-02"}},
      {"delete permanently, size not between",
       [](TTypeWiz& w) {
         w.rbDelete->click();
         w.ckRstSize->click();
         w.cbSizeType->setCurrentIndex(ckNotBetween);
         TypeKeys(w.ebSizeDat1, "05");
         TypeKeys(w.ebSizeDat2, "5");
         w.cbSizeUnits->setCurrentIndex(suMB);
       },
       {"--method", "delete", "--size", "not between 05 and 5 MB"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new wizard for each case, so that choices do not pile up from one to the next.
    auto w = Open(*TJunkFileObj::Create());
    TypeKeys(w->ebName, "T");
    AddSpec(*w, "*.tmp");
    Fill = nullptr;
    c.choose(*w);
    const std::string wizard = Finished(*w);
    std::vector<std::string> args = {"add", "--name", "T", "--spec", "*.tmp"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const std::string cli = ByCli(args);
    if (cli.empty()) GTEST_SKIP() << "the day changed during the test";
    EXPECT_EQ(cli, wizard);
  }
}

TEST_F(TWizardAndCli, AnEditedTypeIsTheSameBytes) {
  // Values in restrictions that are off, and a time of day, as a list from elsewhere holds.
  auto stored = TJunkFileObj::CreateFromTexts("Logs", true, 2, "C:\\data\r\n  \r\nC:\\data\\sub",
                                              "*.log", "keep.log", 1);
  // The stored type is deliberately untidy. The folder text has a blank line and paths without a
  // closing backslash, Date1 has a fraction of a day that a date picker cannot show, and Size2 is
  // set although a "below" comparison needs one bound. An edit that touches none of these must
  // treat them alike in both programs.
  stored->RestrictDate = true;
  stored->DateCompare = ckBetween;
  stored->Date1 = 37742.75;
  stored->Date2 = 40000;
  stored->AgeCompare = ckAbove;
  stored->Age2 = as1Year;
  stored->RestrictSize = true;
  stored->SizeCompare = ckBelow;
  stored->Size1 = 7;
  stored->Size2 = 99;
  stored->SizeUnits = suKB;
  TJunkList rows;
  rows.push_back(TJunkFileObj::CreateCopy(*stored));
  // These bytes hold the same type that every wizard below is opened on, so both sides start
  // level.
  const std::string start = WriteJunkList(rows);
  struct Case {
    const char* what;
    std::function<void(TTypeWiz&)> choose;
    std::vector<std::string> options;
  };
  const Case cases[] = {
      {"a new name",
       [](TTypeWiz& w) {
         // Typed keys are added to what the box holds, so the old name has to go first.
         w.ebName->clear();
         TypeKeys(w.ebName, "Renamed");
       },
       {"--name", "Renamed"}},
      {"an age instead of the dates",
       [](TTypeWiz& w) {
         w.rbAge->click();
         w.cbDateType->setCurrentIndex(ckBelow);
         w.cbAgeDat1->setCurrentIndex(as1Month);
       },
       {"--age", "older than 1 month"}},
      {"no size restriction", [](TTypeWiz& w) { w.ckRstSize->click(); }, {"--no-size"}},
      {"all drives", [](TTypeWiz& w) { w.adirClear->trigger(); }, {"--all-drives"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The wizard leaves the stored type as it was, so each case edits the original and not the
    // result of the case before.
    auto w = Open(*stored);
    w->btnNext->click();  // the Directories page, where Clear acts
    c.choose(*w);
    const std::string wizard = Finished(*w);
    // Rows are numbered from 1 on the command line.
    std::vector<std::string> args = {"edit", "1"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const std::string cli = ByCli(args, start);
    if (cli.empty()) GTEST_SKIP() << "the day changed during the test";
    EXPECT_EQ(cli, wizard);
  }
}

#ifdef TIDRO_DESKTOP_PROGRAM
// The real desktop program holds its list while it runs.
TEST(TDesktopProgramAndCli, ListCommandsRefuseWhileTheProgramRuns) {
  TSandbox box;
  TCliUnderTest cli(box);
  namespace fs = std::filesystem;
  // The program looks for its files beside itself, so the copy works on the list and lock in the
  // sandbox's bin folder.
  fs::copy_file(TIDRO_DESKTOP_PROGRAM, box.Path("bin/tidro"));
  TJunkList rows;
  rows.push_back(TJunkFileObj::CreateFromTexts("A", true, 2, "", "*.a", "", 0));
  const std::string list = WriteJunkList(rows);
  box.WriteFile("bin/tidro.DAT", list);
  box.MakeDir("run");
  // A copy, so the additions below reach only the desktop program and not the later runs of
  // tidro-cli.
  TRunOptions options = cli.Options;
  // A single-copy socket of its own, away from any program the user runs.
  options.Env.push_back({"XDG_RUNTIME_DIR", box.Path("run")});
  options.Env.push_back({"QT_QPA_PLATFORM", "offscreen"});
  TStartedProgram desktop(box.Path("bin/tidro"), {}, options);
  // Wait until the program has taken the lock (a try that gets it lets go at once).
  const std::string lockFile = box.Path("bin/tidro.list.lock");
  QElapsedTimer timer;
  timer.start();
  bool held = false;
  // Only a refusal with EWOULDBLOCK means that another process has the lock. Success, or any other
  // error, just leads to another try 20 ms later, for at most 60 seconds.
  while (!held && timer.elapsed() < 60000) {
    int error = 0;
    held = !TryLockFile(lockFile, error) && error == EWOULDBLOCK;
    if (!held) QThread::msleep(20);
  }
  ASSERT_TRUE(held) << desktop.ErrSoFar();
  auto r = cli.Run({"remove", "1"});
  EXPECT_EQ(r.ExitCode, 5);
  EXPECT_EQ(r.Err,
            "tidro-cli: remove: the desktop program Tidro is running and holds the list (it "
            "writes its list when it closes, over any change made here); close Tidro and try "
            "again\n");
  EXPECT_EQ(box.ReadFile("bin/tidro.DAT"), list);
  // Reading is still allowed while the list is held; only changes are refused.
  EXPECT_EQ(cli.Run({"list"}).Out, "1\tx\t2\tA\n");
  // Once the program has ended (even killed), the list can be changed.
  desktop.Kill();
  // The lock goes when the process has really ended, and Kill alone does not wait for that.
  desktop.Wait();
  r = cli.Run({"remove", "1"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  // Removing the only row leaves a file of zero bytes. The killed program had no chance to write
  // its own list back over it.
  EXPECT_EQ(box.ReadFile("bin/tidro.DAT"), "");
}
#endif

}  // namespace
}  // namespace tidro::test
