// Runs in the main window: the count, the clean-up and test runs with Stop, and closing
// the window while a run is active.
#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <csignal>

#include "app/stopsignalclose.h"
#include "guifixture.h"
#include "runs/runcontroller.h"

namespace tidro::test {
namespace {

// Runs happen on a worker whose end reaches the window through the event loop. Tests therefore
// start a run, look at the window while it is still busy, and then wait for Idle() before checking
// files, logs and dialogs.
class TRunsInWindow : public TMainFormTest {
 protected:
  // Two checked types that delete .tmp files in their own folders, an unchecked one between.
  void PrepareTypes() {
    // Each file holds five bytes, which is where the sizes in the summaries come from. keep.txt
    // matches no type and has to survive.
    for (const char* name : {"one/a.tmp", "one/b.tmp", "one/keep.txt", "two/c.tmp", "mid/d.tmp"})
      Box.WriteFile(std::string("c/data/") + name, "12345");
    std::vector<std::unique_ptr<TJunkFileObj>> types;
    types.push_back(MakeType("First", true, cmDelete, "C:\\data\\one"));
    types.push_back(MakeType("Skipped", false, cmDelete, "C:\\data\\mid"));
    types.push_back(MakeType("Second", true, cmDelete, "C:\\data\\two"));
    // The list file has to be written before StartForm(), which shows its types as rows 0 to 2 in
    // this order.
    WriteList(Files.ListFileName, std::move(types));
  }
  bool Idle() { return Form().RunState() == rsIdle; }
};

TEST_F(TRunsInWindow, CountShowsTheSummaryAndHoldsTheSelection) {
  PrepareTypes();
  TMainForm& form = StartForm();
  EXPECT_EQ(form.aCount->text(), "C&ount");  // until a count has ended
  form.SelectRow(0);
  // While the summary is open the count still runs: the command stops it, and selecting
  // another row snaps back to the counted row.
  std::string caption, hint, entryCaption;
  int selectedDuringRun = -2;
  Dialogs.OnShow = [&](const TShownDialog&) {
    caption = form.aCount->text().toStdString();
    hint = form.aCount->statusTip().toStdString();
    entryCaption = form.mnuCount->text().toStdString();
    form.lvJunk->setCurrentRow(2);
    selectedDuringRun = form.SelectedRow();
    form.aAddUpdate();
    EXPECT_FALSE(form.aRem->isEnabled());
    EXPECT_TRUE(form.aCount->isEnabled());
    EXPECT_FALSE(form.aCleanup->isEnabled());
    EXPECT_EQ(form.lvJunk->editTriggers(), QAbstractItemView::NoEditTriggers);
  };
  form.aCount->trigger();
  WaitUntil([&] { return Idle(); });
  EXPECT_EQ(caption, "&Stop");
  EXPECT_EQ(hint, "Stop counting files");
  EXPECT_EQ(entryCaption, "Coun&t matching files");
  EXPECT_EQ(selectedDuringRun, 0);
  ASSERT_EQ(Dialogs.Count("message"), 1);
  EXPECT_EQ(Dialogs.Shown[0].Caption, "Tidro");
  EXPECT_EQ(Dialogs.Shown[0].Text,
            "Tidro has searched for files matching the selected type\r\n\r\n"
            "1 folder was searched\r\n"
            "2 files matched the junk file specifications\r\n"
            "0 files did not meet the date or size restrictions\r\n"
            "0 files were protected by the protect file specifications\r\n\r\n"
            "2 files would be processed\r\n"
            "These files occupy 10 bytes of disk space.");
  EXPECT_EQ(form.aCount->text(), "Coun&t");
  EXPECT_EQ(form.mnuCount->statusTip(), QString::fromUtf8(kCountHint));
  EXPECT_EQ(form.SelectedRow(), 0);
  EXPECT_TRUE(Box.Exists("c/data/one/a.tmp"));
}

TEST_F(TRunsInWindow, CountCanBeStopped) {
  PrepareTypes();
  TMainForm& form = StartForm();
  form.SelectRow(2);
  form.aCount->trigger();
  form.aCount->trigger();  // Stop, before the worker's end reached the window
  WaitUntil([&] { return Idle(); });
  EXPECT_EQ(form.SelectedRow(), 2);
  EXPECT_EQ(form.aCount->text(), "Coun&t");
  // Either the stop came in time, or the count had already finished.
  ASSERT_EQ(Dialogs.Shown.size(), 1u);
  // rfind with position 0 tests for a prefix. The outcome depends on timing, so the stop message
  // is required only when the count's summary is absent.
  if (Dialogs.Shown[0].Text.rfind("Tidro has searched", 0) != 0) {
    EXPECT_EQ(Dialogs.Shown[0].Text, "Operation stopped by user");
  }
}

TEST_F(TRunsInWindow, CleanupRunProcessesTheCheckedTypesInOrder) {
  PrepareTypes();
  TMainForm& form = StartForm();
  std::vector<std::string> panels;
  // The answer given to the question that ends the run.
  Dialogs.Answers = {false};
  form.aCleanup->trigger();
  EXPECT_EQ(form.aCleanup->text(), "&Stop");
  EXPECT_EQ(form.btnCleanup->text(), "&Stop");
  EXPECT_TRUE(form.btnCleanup->isEnabled());
  form.aAddUpdate();
  EXPECT_FALSE(form.cbTestMode->isEnabled());
  // Still the first type, however fast the worker is: no queued event is handled between the
  // trigger and WaitUntil.
  EXPECT_EQ(form.StatusBar1->Panel(1)->text(), "Now processing First...");
  // Hints do not reach the status bar during the run.
  QStatusTipEvent tip(QStringLiteral("Exit the program"));
  QApplication::sendEvent(form.btnExit, &tip);
  EXPECT_EQ(form.StatusBar1->Panel(1)->text(), "Now processing First...");
  WaitUntil([&] { return Idle(); });
  EXPECT_FALSE(Box.Exists("c/data/one/a.tmp"));
  EXPECT_FALSE(Box.Exists("c/data/two/c.tmp"));
  EXPECT_TRUE(Box.Exists("c/data/mid/d.tmp"));
  EXPECT_TRUE(Box.Exists("c/data/one/keep.txt"));
  ASSERT_EQ(Dialogs.Count("ask"), 1);
  const TShownDialog& summary = Dialogs.Shown.back();
  EXPECT_EQ(summary.Caption, "Confirm");
  EXPECT_EQ(summary.HelpContext, 13);
  // Three files are a.tmp and b.tmp from First and c.tmp from Second. The unchecked type in
  // between counts neither as a type nor for its d.tmp.
  EXPECT_EQ(summary.Text.rfind("Tidro processed 2 junk file types and removed 3 junk files.", 0),
            0u);
  EXPECT_EQ(form.aCleanup->text(), "&Clean up");
  EXPECT_TRUE(form.StatusBar1->Panel(0)->text().isEmpty());
  EXPECT_TRUE(form.StatusBar1->Panel(1)->text().isEmpty());
  // Masked, because other edit triggers may be set as well.
  EXPECT_EQ(form.lvJunk->editTriggers() & QAbstractItemView::SelectedClicked,
            QAbstractItemView::SelectedClicked);
  const std::string log = Box.ReadFile("prog/tidro.LOG.TXT");
  EXPECT_NE(log.find("\"First\" files have been deleted permanently"), std::string::npos);
  EXPECT_NE(log.find("\"Second\" files have been deleted permanently"), std::string::npos);
  EXPECT_EQ(log.find("Skipped"), std::string::npos);
}

// Stop takes effect between types: First is finished and counted, Second never starts. Test mode
// also has its own log file and its own help context, 14 instead of 13.
TEST_F(TRunsInWindow, StopEndsTheRunAfterTheCurrentType) {
  PrepareTypes();
  TMainForm& form = StartForm();
  form.cbTestMode->setChecked(true);
  Dialogs.Answers = {false};
  form.aCleanup->trigger();
  form.btnCleanup->click();  // Stop
  WaitUntil([&] { return Idle(); });
  const std::string log = Box.ReadFile("prog/tidro.TEST.TXT");
  EXPECT_NE(log.find("**** PROCESSING HALTED BY USER ****"), std::string::npos);
  EXPECT_EQ(log.find("\"Second\""), std::string::npos);
  ASSERT_EQ(Dialogs.Count("ask"), 1);
  EXPECT_EQ(Dialogs.Shown.back().HelpContext, 14);
  EXPECT_EQ(
      Dialogs.Shown.back().Text.rfind("Before you stopped it, Tidro tested 1 junk file types", 0),
      0u);
  // A test run removes nothing and leaves the clean-up log alone.
  EXPECT_TRUE(Box.Exists("c/data/one/a.tmp"));
  EXPECT_FALSE(Box.Exists("prog/tidro.LOG.TXT"));
}

TEST_F(TRunsInWindow, ClosingDuringARunFinishesTheWorkerFirst) {
  PrepareTypes();
  TMainForm& form = StartForm();
  form.aCleanup->trigger();
  // If the run were not active here, the checks after close() would prove nothing.
  ASSERT_EQ(form.RunState(), rsCleaning);
  // There is no WaitUntil after this: close() itself must stop the worker and wait for it, so the
  // window is idle and no worker is left when it returns.
  EXPECT_TRUE(form.close());
  EXPECT_TRUE(Idle());
  EXPECT_EQ(TJunkDelThread::RunningWorkers(), 0);
  // No summary while closing; the log is complete and the list is written.
  EXPECT_EQ(Dialogs.Count("ask"), 0);
  const std::string log = Box.ReadFile("prog/tidro.LOG.TXT");
  // Closing counts as a stop by the user, yet the log still gets its final line.
  EXPECT_NE(log.find("**** PROCESSING HALTED BY USER ****"), std::string::npos);
  EXPECT_NE(log.find("Tidro finished at "), std::string::npos);
  EXPECT_TRUE(Platform.HostFileExists(Files.ListFileName));
  DestroyForm();
}

// SIGTERM (a shutdown, systemctl stop, kill) and SIGHUP end the program as a close does:
// the run is stopped and finished, its log complete, the list written; then it quits.
TEST_F(TRunsInWindow, AStopSignalClosesTheWindowAsTheUserDoes) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGHUP");
    // Enough files that the run is still at its first type when the signal is handled.
    for (int i = 0; i < 3000; ++i)
      Box.WriteFile("c/data/one/f" + std::to_string(i) + ".tmp", "x");
    PrepareTypes();
    Platform.DeleteHostFile(Files.LogFileName);
    TMainForm& form = StartForm();
    form.show();
    bool quit = false;
    TCloseOnStopSignal onSignal(form, [&] { quit = true; });
    form.aCleanup->trigger();
    ASSERT_EQ(form.RunState(), rsCleaning);
    ASSERT_EQ(raise(signal), 0);  // the handler only notes it: the test goes on
    WaitUntil([&] { return quit; });
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(Idle());
    EXPECT_EQ(TJunkDelThread::RunningWorkers(), 0);
    EXPECT_EQ(Dialogs.Count("ask"), 0);  // no summary while closing
    const std::string log = Box.ReadFile("prog/tidro.LOG.TXT");
    EXPECT_NE(log.find("**** PROCESSING HALTED BY USER ****"), std::string::npos);
    EXPECT_NE(log.find("Tidro finished at "), std::string::npos);
    EXPECT_EQ(log.find("\"Second\""), std::string::npos);
    EXPECT_TRUE(Platform.HostFileExists(Files.ListFileName));
    DestroyForm();
  }
}

// A dialog that is open when the signal comes is answered as Escape answers it, and then
// the window closes.
TEST_F(TRunsInWindow, AStopSignalAnswersAnOpenDialogFirst) {
  PrepareTypes();
  TMainForm& form = StartForm();
  form.show();
  bool quit = false;
  TCloseOnStopSignal onSignal(form, [&] { quit = true; });
  int answer = -1;
  QTimer::singleShot(0, &form, [&] {
    QDialog dialog(&form);
    QTimer::singleShot(0, &dialog, [] { raise(SIGTERM); });
    answer = dialog.exec();
  });
  WaitUntil([&] { return quit; });
  EXPECT_EQ(answer, QDialog::Rejected);
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(Platform.HostFileExists(Files.ListFileName));
  DestroyForm();
}

TEST_F(TRunsInWindow, RecycleBinTypesAreDisabledBeforeTheRun) {
  PrepareTypes();
  std::vector<std::unique_ptr<TJunkFileObj>> types;
  types.push_back(MakeType("Bin", true, cmRecycleBin, "C:\\data\\one"));
  // Replaces the list PrepareTypes() wrote, so Bin is the only type. Once it is disabled, nothing
  // remains to run.
  WriteList(Files.ListFileName, std::move(types));
  DisableRecycleBin();
  TMainForm& form = StartForm();
  form.aCleanup->trigger();
  // Checked without waiting, since the command gives up before any worker has work to do.
  EXPECT_TRUE(Idle());
  ASSERT_EQ(Dialogs.Count("message"), 1);
  EXPECT_EQ(Dialogs.Shown[0].Caption, "Error");
  EXPECT_EQ(Dialogs.Shown[0].HelpContext, 12);
  EXPECT_NE(Dialogs.Shown[0].Text.find("There are no enabled junk file types to process."),
            std::string::npos);
  // The type is switched off in the row's check box and in the object behind it, so the two stay
  // in step.
  EXPECT_FALSE(form.RowChecked(0));
  EXPECT_FALSE(form.RowType(0)->Enabled);
}

}  // namespace
}  // namespace tidro::test
