// Every kind of file line of a run's log with a name that would forge lines or act on a
// terminal: the name is written escaped, so each file keeps its one line (two for a failure).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/fake/fakeplatform.h"
#include "runs/removal.h"
#include "runs/runlog.h"
#include "support/hookplatform.h"
#include "support/sandbox.h"

namespace tidro {
namespace {

// A name that clears the screen and forges an ERR line, and the form the log shows it in.
const std::string kName = "\x1b[2J\r\nERR\tz.tmp";
const std::string kPath = "C:\\t\\" + kName;
const std::string kShown = "C:\\t\\\\\\x1b[2J\\x0d\\x0aERR\\x09z.tmp";

class HostileNameLines : public ::testing::Test {
 protected:
  HostileNameLines() {
    Box.MakeDir("c");
    Fake.AddDrive('C', TDriveType::Fixed, Box.Path("c"));
    Log = std::make_unique<TRunLog>(Platform.OpenOutFile(Box.Path("run.log"), false));
    R.LogFile = Log.get();
    R.BeginRun();
  }
  std::string LogText() {
    Log->Flush();
    return Box.ReadFile("run.log");
  }
  std::string Err(int Code) { return Platform.SysErrorMessage(Code); }

  test::TSandbox Box;
  TFakePlatform Fake;
  test::THookPlatform Platform{Fake};
  std::array<TDriveBinInfo, 26> Bins{};
  TRemoval R{Platform, Bins, nullptr};
  std::unique_ptr<TRunLog> Log;
};

TEST_F(HostileNameLines, TestRunListsAndMarksTheDuplicate) {
  R.CurrentMethod = 2;
  R.TestFileProc(kPath, 1);
  R.TestFileProc(kPath, 1);
  R.TestFileProc("", 0);
  EXPECT_EQ(LogText(), "\t" + kShown + "\r\n\t(" + kShown + ") dupe\r\n");
}

TEST_F(HostileNameLines, EveryMethodWritesOneLineAndAFailureTwo) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows refuses names with control characters";
#endif
  // Holding folder: moved by its exact name.
  Box.WriteFile("c/t/" + kName, "held");
  R.CurrentMethod = 1;
  R.CleanFileProc(kPath, 4);
  EXPECT_EQ(Box.ReadFile("c/Tidro$$$.$$$/t/" + kName), "held");
  // Delete permanently: a read-only file fails.
  const std::string file = Box.WriteFile("c/t/" + kName, "ro");
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  R.CurrentMethod = 2;
  R.CleanFileProc(kPath, 2);
  EXPECT_EQ(LogText(), "\t" + kShown + "\r\nERR\t" + kShown + "\r\n\t* " + Err(EACCES) + "\r\n");
  ASSERT_EQ(chmod(file.c_str(), 0644), 0);

  // Recycle Bin: a batch whose file stays gets the failure lines at the flush, the next file
  // its success line.
  Box.WriteFile("c/t/next\x7f.tmp", "n");
  Platform.TrashHook = [this](const std::vector<TTrashItem>& Items) {
    std::vector<int> results;
    for (const auto& item : Items)
      results.push_back(item.Path == kPath ? EBUSY : Fake.DeleteFile(item.Path));
    return results;
  };
  R.CurrentMethod = 0;
  R.CleanFileProc(kPath, 2);
  R.CleanFileProc("C:\\t\\next\x7f.tmp", 1);
  R.CleanFileProc("", 0);
  EXPECT_EQ(LogText(), "\t" + kShown + "\r\nERR\t" + kShown + "\r\n\t* " + Err(EACCES) +
                           "\r\nERR\t" + kShown + "\r\n\t* " + Err(EBUSY) +
                           "\r\n\tC:\\t\\next\\x7f.tmp\r\n");
}

}  // namespace
}  // namespace tidro
