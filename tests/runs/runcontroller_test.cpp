/*
 * Drives the run controller through whole clean-up, test and count runs, with worker threads,
 * against a sandbox folder that stands for drive C. A test adds rows of junk types, writes files,
 * issues a command and then pumps the dispatcher until the run has ended. What it checks
 * afterwards is the log text, the files left on disk and the calls the fake host recorded. To stop
 * a run at an exact point, a platform hook called in the worker sends the command to the main
 * thread and waits for it. The clock is fixed, so that whole logs can be compared byte for byte.
 */
#include "runs/runcontroller.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "junktypes/drives.h"
#include "platform/fake/fakeplatform.h"
#include "runs/runtexts.h"
#include "support/fakerunhost.h"
#include "support/hookplatform.h"
#include "support/sandbox.h"
#include "util/dispatcher.h"

namespace tidro {
namespace {

using test::TDialogCall;
using TFakeHost = test::TFakeRunHost;

const std::string kStars(60, '*');
const std::string kDashes(60, '-');
// Must agree with the time the fixture sets: 14:03:09 is written as 02:03:09 pm, and day 4 of the
// week is Thursday.
const std::string kNow = "Thursday, June 20, 2024  02:03:09 pm";

// Ends each entry with CR LF, the last one too, so an empty entry gives a blank line. Two empty
// entries at the end of an expected log stand for the two blank lines that close a run.
std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines)
    out += l + "\r\n";
  return out;
}

// Holds one controller with everything it works on. The program's files lie in the sandbox folder
// "bin", outside the folder that is drive C, so the protection of the program's own folder affects
// no test that leaves Files as it is.
class RunControllerTest : public ::testing::Test {
 protected:
  RunControllerTest() {
    Box.MakeDir("c");
    Box.MakeDir("bin");
    Fake.AddDrive('C', TDriveType::Fixed, Box.Path("c"));
    TCivilTime now;
    now.Year = 2024, now.Month = 6, now.Day = 20, now.DayOfWeek = 4;
    now.Hour = 14, now.Minute = 3, now.Second = 9;
    Fake.SetNow(now);
    Platform.FakeRegistry = true;
    // The trash of this test deletes the files; the CLI tests use the real trash.
    Platform.TrashHook = [this](const std::vector<TTrashItem>& items) {
      // One result for each item, in the order of the items; this is how the caller tells which
      // file failed.
      std::vector<int> results;
      for (const auto& item : items)
        results.push_back(Fake.DeleteFile(item.Path));
      return results;
    };
  }

  // Method is 0 for the Recycle Bin, 1 for the holding folder and 2 for permanent deletion.
  // Several folders go into one string, separated by CR LF.
  void AddRow(const std::string& Name, int32_t Method, const std::string& Folders,
              bool Checked = true, const std::string& Specs = "*.tmp") {
    // Every folder entry is searched without its subfolders.
    Host.Rows.push_back(
        {TJunkFileObj::CreateFromTexts(Name, true, Method, Folders, Specs, "", 0xFFFFFFFFu),
         Checked});
  }
  // Runs the command and the main loop until the run is over.
  void RunToEnd() {
    Controller.aCleanupExecute();
    // Both conditions are needed: RunState tells that the controller is done, the worker count
    // that no thread is left which could still use the fixture or meet the next run. A refused run
    // leaves RunState at 0, so there is nothing to wait for.
    Dispatcher.ProcessUntil(
        [&] { return Controller.RunState == 0 && TJunkDelThread::RunningWorkers() == 0; });
  }
  std::string CleanupLog() { return Box.ReadFile("bin/tidro.LOG.TXT"); }
  // Calls the command on the main thread from the worker, which waits meanwhile.
  void CommandFromWorker(void (TRunController::*Command)()) {
    // Needs the main thread to be pumping the dispatcher, as RunToEnd does; otherwise nobody takes
    // the call and the worker stays blocked. As the worker waits for the command to return, a stop
    // has been requested before it goes on with its file.
    Dispatcher.RunOnMainAndWait([&] { (Controller.*Command)(); });
  }

  // The order of the members matters: each is built from ones above it, and destruction runs the
  // other way, so the controller goes before the host, dispatcher and platform it refers to.
  test::TSandbox Box;
  TFakePlatform Fake;
  test::THookPlatform Platform{Fake};
  TDrives Drives{Platform, false};
  TQueueDispatcher Dispatcher;
  TSearchEnv Env{Platform, Drives, Dispatcher};
  TFakeHost Host{Dispatcher};
  TRecycleBinCheck BinCheck{Platform};
  // The controller sees later changes to this object, which is why tests can move the program or
  // its log after the controller has been built.
  TProgramFiles Files = TProgramFiles::ForProgram(Box.Path("bin/tidro"));
  TRunController Controller{Env, Host, BinCheck, Files};
};

TEST_F(RunControllerTest, CleanupRunsCheckedTypesInOrderAndAppendsToTheLog) {
  AddRow("Bin", 0, "C:\\r0");
  AddRow("Skipped", 2, "C:\\skip", false);
  AddRow("Hold", 1, "C:\\r1");
  AddRow("Gone", 2, "C:\\r2");
  // The sizes add up to the total in the log: 5 + 7 + 3 = 15 bytes. The file of the unchecked type
  // is not part of it.
  auto fill = [&] {
    Box.WriteFile("c/r0/a.tmp", "12345");
    Box.WriteFile("c/skip/s.tmp", "1");
    Box.WriteFile("c/r1/b.tmp", "1234567");
    Box.WriteFile("c/r2/c.tmp", "123");
  };
  fill();
  Host.Answer = true;
  RunToEnd();

  // A blank line separates two types, but the last type is followed directly by the line of stars.
  const std::string run = Lines({kStars,
                                 "Tidro Log - " + kNow,
                                 kStars,
                                 "\"Bin\" files have been sent to Recycle Bin",
                                 kDashes,
                                 "\tC:\\r0\\a.tmp",
                                 "",
                                 "\"Hold\" files have been moved to holding folder",
                                 kDashes,
                                 "\tC:\\r1\\b.tmp",
                                 "",
                                 "\"Gone\" files have been deleted permanently",
                                 kDashes,
                                 "\tC:\\r2\\c.tmp",
                                 kStars,
                                 "Tidro finished at 02:03:09 pm",
                                 "Processed 3 junk file types and removed 3 junk files.",
                                 "TOTAL: 15 bytes  (files may occupy more space on disk)",
                                 kStars,
                                 "",
                                 ""});
  EXPECT_EQ(CleanupLog(), run);
  EXPECT_FALSE(Box.Exists("c/r0/a.tmp"));
  EXPECT_EQ(Box.ReadFile("c/Tidro$$$.$$$/r1/b.tmp"), "1234567");
  EXPECT_FALSE(Box.Exists("c/r2/c.tmp"));
  EXPECT_TRUE(Box.Exists("c/skip/s.tmp"));

  ASSERT_EQ(Host.Calls.size(), 1u);
  EXPECT_EQ(Host.Calls[0].Kind, "ask");
  EXPECT_EQ(Host.Calls[0].Caption, "Confirm");
  // Two of the three files can still be recovered, from the Recycle Bin and the holding folder, so
  // the text speaks of a saving to come. The second run below, with permanent deletion only, gets
  // the other wording.
  EXPECT_EQ(Host.Calls[0].Text,
            "Tidro processed 3 junk file types and removed 3 junk files.\r\nWhen all of these "
            "files are permanently deleted, you will realize a savings of at least 15 "
            "bytes\r\n\r\nDo you want to view the log file?");
  EXPECT_EQ(Host.Calls[0].Icon, TMsgIcon::Question);
  EXPECT_EQ(Host.Calls[0].Help, kHelpCleanupLog);
  EXPECT_EQ(Host.Opened, (std::vector<std::string>{Files.LogFileName}));
  // The empty text at the end clears the panel once the last type is done.
  EXPECT_EQ(Host.Panel1History,
            (std::vector<std::string>{"Now processing Bin...", "Now processing Hold...",
                                      "Now processing Gone...", ""}));
  // Row 1 is missing because it is unchecked: the selection goes from row 0 straight to row 2.
  EXPECT_EQ(Host.Selections, (std::vector<std::string>{"0", "2", "3"}));
  EXPECT_EQ(Host.Commands,
            (std::vector<std::string>{"cleanup:Stop|" + std::string(kCleanupHint),
                                      "cleanup:&Clean up|" + std::string(kCleanupHint)}));
  EXPECT_FALSE(Host.ReadOnly);
  EXPECT_FALSE(Host.Busy);
  EXPECT_EQ(Host.Status[0], "");
  // The stop event, the log and the recycle buffer belong to one run and must be gone after it, or
  // the next run would start with old state.
  EXPECT_EQ(Controller.StopEvent, nullptr);
  EXPECT_EQ(Controller.LogFile, nullptr);
  EXPECT_TRUE(Controller.Removal.RecycleBuffer.empty());

  // A second run over files that are all deleted permanently; the log holds both runs.
  Host.Rows[0].Checked = Host.Rows[2].Checked = false;
  // The first run deleted this file, so it has to be written again to give the second run
  // something to remove.
  Box.WriteFile("c/r2/c.tmp", "123");
  Host.Calls.clear();
  Host.Answer = false;
  RunToEnd();
  EXPECT_EQ(CleanupLog(),
            run + Lines({kStars, "Tidro Log - " + kNow, kStars,
                         "\"Gone\" files have been deleted permanently", kDashes, "\tC:\\r2\\c.tmp",
                         kStars, "Tidro finished at 02:03:09 pm",
                         "Processed 1 junk file types and removed 1 junk files.",
                         "TOTAL: 3 bytes  (files may occupy more space on disk)", kStars, "", ""}));
  ASSERT_EQ(Host.Calls.size(), 1u);
  EXPECT_EQ(Host.Calls[0].Text,
            "Tidro processed 1 junk file types and removed 1 junk files.\r\nBy permanently "
            "deleting these files you have realized a savings of at least 3 bytes\r\n\r\nDo you "
            "want to view the log file?");
  EXPECT_EQ(Host.Opened.size(), 1u);  // answered No
}

TEST_F(RunControllerTest, TheProgramsOwnFolderIsNeverSearchedButADriveRootIs) {
  // The program lies in C:\prog, a folder of the type: its files stay.
  Files = TProgramFiles::ForProgram(Box.Path("c/prog/tidro"));
  // The second folder shows that only the program's own folder is left out and the rest of the
  // type is still cleaned.
  AddRow("Gone", 2, "C:\\prog\r\nC:\\other");
  Box.WriteFile("c/prog/a.tmp", "1");
  Box.WriteFile("c/other/b.tmp", "2");
  Host.Answer = false;
  RunToEnd();
  EXPECT_TRUE(Box.Exists("c/prog/a.tmp"));
  EXPECT_FALSE(Box.Exists("c/other/b.tmp"));

  // At the root of a drive the program never shields the whole drive.
  Files = TProgramFiles::ForProgram(Box.Path("c/tidro"));
  Host.Rows.clear();
  AddRow("Root", 2, "C:\\");
  Box.WriteFile("c/r.tmp", "3");
  RunToEnd();
  // Were the root treated like any other program folder, this file would have stayed.
  EXPECT_FALSE(Box.Exists("c/r.tmp"));
}

TEST_F(RunControllerTest, LogThatCannotBeOpenedLeavesTheHostIdle) {
  // The folder does not exist, so opening the log fails before a file is touched.
  Files.LogFileName = Box.Path("missing-folder/tidro.LOG.TXT");
  AddRow("Gone", 2, "C:\\r2");
  Box.WriteFile("c/r2/c.tmp", "123");
  RunToEnd();
  ASSERT_EQ(Host.Calls.size(), 1u);
  EXPECT_EQ(Host.Calls[0].Kind, "exception");
  // A search with rfind from position 0 matches only at the start of the text. The reason that
  // follows comes from the system and is not compared.
  EXPECT_EQ(Host.Calls[0].Text.rfind("Cannot open file \"" + Files.LogFileName + "\". ", 0), 0u);
  EXPECT_EQ(Controller.RunState, 0);
  // The host was never switched to its running state, so there is nothing to switch back after the
  // failure.
  EXPECT_EQ(Host.ReadOnlyCalls, 0);
  EXPECT_TRUE(Host.Commands.empty());
  EXPECT_EQ(Controller.StopEvent, nullptr);
  EXPECT_TRUE(Controller.Removal.RecycleBuffer.empty());
  EXPECT_TRUE(Box.Exists("c/r2/c.tmp"));
}

TEST_F(RunControllerTest, StopDuringTheSecondOfThreeTypes) {
  AddRow("A", 2, "C:\\a");
  AddRow("B", 0, "C:\\b1\r\nC:\\b2");
  AddRow("C", 2, "C:\\c");
  Box.WriteFile("c/a/x.tmp", "1");
  Box.WriteFile("c/b1/x.tmp", "22");
  Box.WriteFile("c/b2/x.tmp", "333");
  Box.WriteFile("c/c/x.tmp", "4444");
  bool stopped = false;
  Platform.OnFileExists = [&](const std::string& path) {
    // The flag lets the command through once, even if the same path is looked up again.
    if (path == "C:\\b1\\x.tmp" && !stopped) {
      stopped = true;
      CommandFromWorker(&TRunController::aCleanupExecute);
    }
  };
  RunToEnd();
  // The halt line stands above the path of B's file because lines for the Recycle Bin are written
  // when the buffer is flushed, after the stop. Files counted are the one of A and the buffered
  // one of B, 1 + 2 = 3 bytes.
  EXPECT_EQ(
      CleanupLog(),
      Lines({kStars, "Tidro Log - " + kNow, kStars, "\"A\" files have been deleted permanently",
             kDashes, "\tC:\\a\\x.tmp", "", "\"B\" files have been sent to Recycle Bin", kDashes,
             "**** PROCESSING HALTED BY USER ****", "", "\tC:\\b1\\x.tmp", kStars,
             "Tidro finished at 02:03:09 pm",
             "Processed 2 junk file types and removed 2 junk files.",
             "TOTAL: 3 bytes  (files may occupy more space on disk)", kStars, "", ""}));
  // The buffered file still went to the Recycle Bin; nothing after the stop was touched.
  EXPECT_FALSE(Box.Exists("c/b1/x.tmp"));
  EXPECT_TRUE(Box.Exists("c/b2/x.tmp"));
  EXPECT_TRUE(Box.Exists("c/c/x.tmp"));
  ASSERT_EQ(Host.Calls.size(), 1u);
  EXPECT_EQ(Host.Calls[0].Text.rfind("Before you stopped it, Tidro processed 2 junk file types "
                                     "and removed 2 junk files.",
                                     0),
            0u);
  EXPECT_TRUE(Controller.LastOutcome.Stopped);
}

TEST_F(RunControllerTest, StopTheWorkerDidNotSeeStillEndsTheRun) {
  AddRow("A", 2, "C:\\a");
  AddRow("B", 2, "C:\\b");
  Box.WriteFile("c/a/x.tmp", "1");
  Box.WriteFile("c/b/y.tmp", "1");
  // The stop comes while the last file of the type is deleted: the worker looks at the
  // event no more.
  Platform.OnDeleteFile = [&](const std::string& path) {
    // This is the only file of type A, so the worker ends its type in the normal way. The
    // controller itself has to notice the stop, or it would go on with type B.
    if (path == "C:\\a\\x.tmp") CommandFromWorker(&TRunController::aCleanupExecute);
  };
  RunToEnd();
  const std::string log = CleanupLog();
  // The halt line comes first here too: the stop arrives inside the deletion, and the file's own
  // line is written after that deletion has returned.
  EXPECT_NE(log.find("**** PROCESSING HALTED BY USER ****\r\n\r\n\tC:\\a\\x.tmp\r\n" + kStars),
            std::string::npos);
  EXPECT_EQ(log.find("\"B\""), std::string::npos);
  EXPECT_TRUE(Box.Exists("c/b/y.tmp"));
  ASSERT_EQ(Host.Calls.size(), 1u);
  EXPECT_EQ(Host.Calls[0].Text.rfind("Before you stopped it, Tidro processed 1 junk file types", 0),
            0u);
}

TEST_F(RunControllerTest, TestRunListsDuplicatesOnceAndWarnsOfASmallRecycleBin) {
  const TBinSettings defaults = DefaultBinSettings();
  // Built from a pair of iterators, so that zero bytes within the settings are kept in the string.
  Platform.RegValues["PurgeInfo"] = std::string(defaults.begin(), defaults.end());
  Platform.RegValues["C"] = "";
  Fake.SetDriveSize('C', 1000);  // 10 percent: a Recycle Bin of 100 bytes
  AddRow("Temp", 0, "C:\\t");
  // Same folder as the first type. The file is listed a second time as a dupe but counted once,
  // which keeps the totals at 1 file and 150 bytes.
  AddRow("Again", 2, "C:\\t");
  Box.WriteFile("c/t/a.tmp", std::string(150, 'x'));
  Host.TestMode = true;
  const std::string expected =
      Lines({kStars, "Tidro TEST Log - " + kNow, kStars,
             "\"Temp\" files would have been sent to Recycle Bin", kDashes, "\tC:\\t\\a.tmp", "",
             "\"Again\" files would have been deleted permanently", kDashes,
             "\t(C:\\t\\a.tmp) dupe", kStars, "Tidro finished testing at 02:03:09 pm",
             "Processed 2 junk file types and found 1 junk files.",
             "TOTAL: 150 bytes  (files may occupy more space on disk)", kStars,
             "Recycle Bin statistics:", "c:\\    150 bytes, Size:    100 bytes (10%) *ERROR* (16%)",
             kStars});
  for (int run = 0; run < 2; ++run) {  // the test log holds only the last run
    // Without this the calls of both runs would add up and the check for a single call below would
    // fail.
    Host.Calls.clear();
    RunToEnd();
    EXPECT_EQ(Box.ReadFile("bin/tidro.TEST.TXT"), expected);
  }
  EXPECT_TRUE(Box.Exists("c/t/a.tmp"));
  EXPECT_FALSE(Box.Exists("bin/tidro.LOG.TXT"));
  ASSERT_EQ(Host.Calls.size(), 1u);
  EXPECT_EQ(Host.Calls[0].Caption, "Error");
  EXPECT_EQ(Host.Calls[0].Icon, TMsgIcon::Error);
  EXPECT_EQ(Host.Calls[0].Help, kHelpRecycleBin);
  EXPECT_NE(Host.Calls[0].Text.find("\r\n\r\nWARNING: The Recycle Bin is set too small"),
            std::string::npos);
  const std::string question = kTestLogQuestion;
  // Compares the end of the text: the warning is put before the question about the log, which
  // stays last.
  EXPECT_EQ(Host.Calls[0].Text.substr(Host.Calls[0].Text.size() - question.size()), question);
}

TEST_F(RunControllerTest, DisabledRecycleBinUnchecksItsTypesBeforeTheRun) {
  TBinSettings bytes = DefaultBinSettings();
  // The flags are stored with the lowest byte first: bit 27 is bit 3 of byte 3, as 27 = 3 * 8 + 3,
  // and 1 << 3 is 0x08.
  bytes[kBinFlagBitsOffset + 3] |= 0x08;  // bit 27: the global setting deletes at once
  Platform.RegValues["PurgeInfo"] = std::string(bytes.begin(), bytes.end());
  AddRow("Bin1", 0, "C:\\a");
  AddRow("Del1", 2, "C:\\a");
  AddRow("Bin2", 0, "C:\\a");
  AddRow("Del2", 2, "C:\\a");
  Host.Answer = false;
  RunToEnd();
  ASSERT_EQ(Host.Calls.size(), 1u);
  EXPECT_EQ(Host.Calls[0].Kind, "ask");
  EXPECT_EQ(Host.Calls[0].Caption, "Confirm");
  EXPECT_EQ(Host.Calls[0].Help, kHelpRecycleBin);
  EXPECT_EQ(Host.Calls[0].Text,
            FormatBinMessage(BinGlobalMessage(),
                             "2 junk file types that rely on the Recycle Bin have been "
                             "disabled.") +
                "\r\n\r\nDo you want to proceed?");
  // The types are switched off before the question is asked, so they stay off although the answer
  // was No. Types with another method keep their check mark.
  EXPECT_FALSE(Host.Rows[0].Checked);
  EXPECT_FALSE(Host.Rows[0].Type->Enabled);
  EXPECT_FALSE(Host.Rows[2].Checked);
  EXPECT_TRUE(Host.Rows[1].Checked);
  EXPECT_TRUE(Controller.LastOutcome.BinRefused);
  EXPECT_FALSE(Box.Exists("bin/tidro.LOG.TXT"));

  // Only Recycle Bin types checked: the error, and nothing starts.
  Host.Rows.clear();
  AddRow("Bin3", 0, "C:\\a");
  Host.Calls.clear();
  RunToEnd();
  ASSERT_EQ(Host.Calls.size(), 1u);
  // With no type left to process there is no choice to offer, so this is a plain message and not a
  // question.
  EXPECT_EQ(Host.Calls[0].Kind, "message");
  EXPECT_EQ(Host.Calls[0].Caption, "Error");
  EXPECT_EQ(Host.Calls[0].Icon, TMsgIcon::Error);
  EXPECT_EQ(Host.Calls[0].Text,
            FormatBinMessage(BinGlobalMessage(),
                             "1 junk file types that rely on the Recycle Bin have been "
                             "disabled.\r\n\r\nThere are no enabled junk file types to process."));
  EXPECT_FALSE(Box.Exists("bin/tidro.LOG.TXT"));
}

TEST_F(RunControllerTest, CountShowsTheSummaryOrTheStopMessage) {
  AddRow("Other", 2, "C:\\o");
  AddRow("Count", 2, "C:\\a\r\nC:\\b");
  Box.WriteFile("c/a/x.tmp", "12");
  Box.WriteFile("c/b/y.tmp", "345");
  // A count works on the selected row, not on the checked ones; both rows are checked here.
  Host.Selected = 1;
  auto countToEnd = [&] {
    Controller.aCountExecute();
    // Checked before the dispatcher is pumped: the command only starts the count and returns while
    // it is under way.
    EXPECT_EQ(Controller.RunState, 1);
    EXPECT_TRUE(Host.ReadOnly);
    Dispatcher.ProcessUntil(
        [&] { return Controller.RunState == 0 && TJunkDelThread::RunningWorkers() == 0; });
  };
  countToEnd();
  ASSERT_EQ(Host.Calls.size(), 1u);
  EXPECT_EQ(Host.Calls[0].Caption, "Tidro");
  EXPECT_EQ(Host.Calls[0].Icon, TMsgIcon::Information);
  // One file in each of the two folders, 2 + 3 = 5 bytes.
  EXPECT_EQ(Host.Calls[0].Text, CountSummaryText(2, 2, 5, 0, 0, Platform.Locale()));
  EXPECT_EQ(Host.Commands, (std::vector<std::string>{"count:Stop|Stop counting files",
                                                     "count:Coun&t|" + std::string(kCountHint)}));
  EXPECT_FALSE(Host.ReadOnly);
  EXPECT_EQ(Controller.CurrentTypeIndex, -1);

  // The count command again while counting stops it.
  Host.Calls.clear();
  // Called when the worker lists the second folder, so the count is stopped halfway, with the
  // first folder already searched.
  Platform.OnListFolder = [&](const std::string& folder) {
    if (folder == "C:\\b") {
      Host.Selected = 0;  // the selection moved meanwhile; the counted row comes back
      CommandFromWorker(&TRunController::aCountExecute);
    }
  };
  countToEnd();
  ASSERT_EQ(Host.Calls.size(), 1u);
  EXPECT_EQ(Host.Calls[0].Text, kCountStoppedText);
  EXPECT_EQ(Host.Calls[0].Caption, "Tidro");
  EXPECT_EQ(Host.Selected, 1);
  EXPECT_TRUE(Controller.LastOutcome.Stopped);
}

TEST_F(RunControllerTest, ShutdownDuringARunFinishesTheWorkerAndTheLog) {
  AddRow("Many", 1, "C:\\m");
  AddRow("Next", 2, "C:\\n");
  for (int i = 0; i < 40; ++i)
    Box.WriteFile("c/m/f" + std::to_string(i) + ".tmp", "x");
  Box.WriteFile("c/n/x.tmp", "1");
  Controller.aCleanupExecute();
  // Nothing pumps the dispatcher here, so Shutdown itself has to stop the worker, wait for it and
  // close the log before it returns.
  Controller.Shutdown();
  EXPECT_EQ(Controller.RunState, 0);
  EXPECT_EQ(TJunkDelThread::RunningWorkers(), 0);
  EXPECT_TRUE(Host.Calls.empty());  // no summary while the host closes
  const std::string log = CleanupLog();
  EXPECT_NE(log.find("**** PROCESSING HALTED BY USER ****\r\n"), std::string::npos);
  EXPECT_EQ(log.find("\"Next\""), std::string::npos);
  // The end of the closing line of stars and two blank lines: the log got its full ending despite
  // the stop.
  EXPECT_EQ(log.substr(log.size() - 6), "\r\n\r\n\r\n");
  EXPECT_TRUE(Box.Exists("c/n/x.tmp"));
}

// One clean-up or test run at a time: the main window and tidro-cli share the lock file in
// the data folder; a run that finds it held is refused in the standard error box, or waits
// while the host wants it to.
TEST_F(RunControllerTest, ARunWhileAnotherHoldsTheRunLockIsRefusedOrWaits) {
  AddRow("Gone", 2, "C:\\r2");
  Box.WriteFile("c/r2/c.tmp", "123");
  int error = 0;
  // The test plays the other run by holding the lock itself; the lock lasts as long as this
  // object.
  auto other = Fake.TryLockHostFile(Box.Path("bin/tidro.run.lock"), error);
  ASSERT_NE(other, nullptr) << error;
  for (TFakeHost::TRow& row : Host.Rows)
    row.Checked = true;
  RunToEnd();
  ASSERT_EQ(Host.Calls.size(), 1u);
  EXPECT_EQ(Host.Calls[0].Kind, "exception");
  EXPECT_EQ(Host.Calls[0].Text,
            "Another clean-up or test run is in progress. Only one runs at a time; try again "
            "when it has finished.");
  EXPECT_EQ(Controller.RunState, 0);
  EXPECT_EQ(Host.ReadOnlyCalls, 0);
  EXPECT_TRUE(Box.Exists("c/r2/c.tmp"));
  EXPECT_FALSE(Box.Exists("bin/tidro.LOG.TXT"));

  // A host that gives up waiting is refused the same way.
  int waits = 0;
  // Returning true means keep waiting. The first call gives 1 < 2 and waits on, the second gives 2
  // < 2 and gives up, hence two calls.
  Controller.RunLockWait = [&] { return ++waits < 2; };
  RunToEnd();
  EXPECT_EQ(waits, 2);
  // The list was not cleared, so this is the first refusal plus the new one.
  EXPECT_EQ(Host.Calls.size(), 2u);
  EXPECT_TRUE(Box.Exists("c/r2/c.tmp"));

  // A host that waits runs once the other run has let the lock go.
  waits = 0;
  Controller.RunLockWait = [&] {
    // The third call frees the lock and asks to go on; the next attempt succeeds, so the count
    // stays at 3.
    if (++waits == 3) other.reset();
    return true;
  };
  RunToEnd();
  EXPECT_EQ(waits, 3);
  EXPECT_FALSE(Box.Exists("c/r2/c.tmp"));
  EXPECT_TRUE(Box.Exists("bin/tidro.LOG.TXT"));
  // The finished run let the lock go in turn.
  EXPECT_NE(Fake.TryLockHostFile(Box.Path("bin/tidro.run.lock"), error), nullptr);
}

}  // namespace
}  // namespace tidro
