// The program's files on a nearly full file system: a small tmpfs mounted inside the test's
// sandbox (root only; skipped otherwise). The list file is replaced only by a complete new
// one, a run log that the disk no longer takes ends the type being searched, and no count
// claims a removal that did not happen.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>

#include "junktypes/defaults.h"
#include "junktypes/drives.h"
#include "junktypes/listfile.h"
#include "platform/fake/fakeplatform.h"
#include "runs/runcontroller.h"
#include "support/fakerunhost.h"
#include "support/hookplatform.h"
#include "support/sandbox.h"
#include "util/dispatcher.h"

namespace tidro {
namespace {

namespace fs = std::filesystem;

constexpr size_t kPage = 4096;

// A 64 KB tmpfs at `Dir`, unmounted when the object goes; Mounted() is false when this
// process may not mount.
class TSmallDisk {
 public:
  explicit TSmallDisk(std::string Dir) : Dir_(std::move(Dir)) {
    if (geteuid() != 0) return;
    const pid_t pid = fork();
    if (pid == 0) {
      execlp("mount", "mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", Dir_.c_str(),
             static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    Mounted_ =
        pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  ~TSmallDisk() {
    if (Mounted_) umount2(Dir_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return Mounted_; }

  uint64_t FreeBytes() const {
    struct statvfs s {};
    statvfs(Dir_.c_str(), &s);
    return uint64_t(s.f_bavail) * s.f_frsize;
  }
  // Fills the disk with a filler file, then gives back `Pages` pages of it.
  void LeaveFree(size_t Pages) {
    const std::string filler = Dir_ + "/filler";
    const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(kPage, 'f');
    off_t size = 0;
    for (ssize_t n; (n = write(fd, block.data(), block.size())) > 0;)
      size += n;
    ASSERT_EQ(errno, ENOSPC);
    ASSERT_GE(size_t(size), Pages * kPage);
    ASSERT_EQ(ftruncate(fd, size - off_t(Pages * kPage)), 0);
    close(fd);
    ASSERT_EQ(FreeBytes(), Pages * kPage);
  }
  // Space comes back (another program removed a file).
  void FreeAll() { unlink((Dir_ + "/filler").c_str()); }

 private:
  std::string Dir_;
  bool Mounted_ = false;
};

class FullDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "a small file system can only be mounted as root";
    if (!Disk.Mounted()) GTEST_SKIP() << "mount -t tmpfs failed: no right to mount here";
  }

  test::TSandbox Box;
  std::string Dir = Box.MakeDir("disk");
  TSmallDisk Disk{Dir};
};

// ---- The list file ----------------------------------------------------------------------

TJunkList LongList(IPlatform& Platform, int Copies) {
  TJunkList rows;
  for (int i = 0; i < Copies; ++i)
    AddDefaultTypes(Platform, rows, false);
  return rows;
}

TEST_F(FullDiskTest, ListThatDoesNotFitLeavesThePreviousListByteForByte) {
  TFakePlatform platform;
  platform.AddDrive('C', TDriveType::Fixed, Box.Path("disk"));
  const std::string list = Dir + "/tidro.DAT";
  const std::string recovery = Dir + "/tidro.D$$";
  SaveList(platform, list, LongList(platform, 1));
  const std::string before = Box.ReadFile("disk/tidro.DAT");
  ASSERT_FALSE(before.empty());
  const TJunkList bigger = LongList(platform, 16);
  ASSERT_GT(WriteJunkList(bigger).size(), 2 * kPage);

  // No room at all, and room for part of the new list only.
  for (size_t pages : {0u, 1u}) {
    SCOPED_TRACE(pages);
    Disk.LeaveFree(pages);
    for (const std::string& file : {list, recovery}) {
      try {
        SaveList(platform, file, bigger);
        ADD_FAILURE() << "a list larger than the free space was written";
      } catch (const std::runtime_error& e) {
        // The text names the file and the system's reason.
        EXPECT_EQ(e.what(), "Stream write error: " + file + ": No space left on device");
      }
    }
    EXPECT_EQ(Box.ReadFile("disk/tidro.DAT"), before);
    EXPECT_FALSE(Box.Exists("disk/tidro.D$$"));
    // Nothing half-written is left beside the list.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(Dir))
      names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"filler", "tidro.DAT"}));
    std::string error;
    EXPECT_EQ(LoadList(platform, list, error).size(), LongList(platform, 1).size());
    EXPECT_EQ(error, "");
  }

  // Once there is room again the new list goes in whole.
  Disk.FreeAll();
  SaveList(platform, list, bigger);
  EXPECT_EQ(Box.ReadFile("disk/tidro.DAT"), WriteJunkList(bigger));
}

// The writer of the run logs and of the wizard's count list.
TEST_F(FullDiskTest, TextFileReportsTheFullDiskAndKeepsWholeLinesOnly) {
  TFakePlatform platform;
  Disk.LeaveFree(1);
  auto file = platform.OpenOutFile(Dir + "/tidro.$$$.TXT", false);
  const std::string line = "C:\\Temp\\some-file-with-a-longer-name.tmp\r\n";
  std::string written;
  try {
    for (int i = 0; i < 1000; ++i) {
      file->Write(line);
      written += line;
    }
    ADD_FAILURE() << "a full disk took every line";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(e.what(), platform.SysErrorMessage(ENOSPC));
  }
  file->Close();
  // The line the disk took only in part is not left cut in the file.
  EXPECT_EQ(Box.ReadFile("disk/tidro.$$$.TXT"), written);
  EXPECT_GT(written.size(), kPage / 2);
}

// ---- A clean-up or test run whose log fills the disk ------------------------------------

// Calls `BeforeHandler` on the worker before each termination handler is run on the main
// thread: the moment a type's search has ended.
class TWatchedDispatcher : public IDispatcher {
 public:
  explicit TWatchedDispatcher(TQueueDispatcher& Inner) : Inner_(Inner) {}
  std::function<void()> BeforeHandler;
  void RunOnMainAndWait(const std::function<void()>& fn) override {
    if (BeforeHandler) BeforeHandler();
    Inner_.RunOnMainAndWait(fn);
  }
  void Post(std::function<void()> fn) override { Inner_.Post(std::move(fn)); }

 private:
  TQueueDispatcher& Inner_;
};

struct TRunCase {
  const char* Name;
  bool TestMode;
  bool SpaceComesBack;  // after the first type's search has ended
};

class FullDiskRunBase : public FullDiskTest {
 protected:
  static constexpr int kFilesA = 200;

  // Runs two types: "A" with more files than the log has room for, then "B" with one file.
  // `Prepare` runs just before the run starts.
  void Run(bool TestMode, bool SpaceComesBack, const std::function<void()>& Prepare) {
    Box.MakeDir("c");
    Fake.AddDrive('C', TDriveType::Fixed, Box.Path("c"));
    Platform.FakeRegistry = true;
    for (int i = 0; i < kFilesA; ++i)
      Box.WriteFile("c/a/file-with-a-long-name-" + std::to_string(1000 + i) + ".tmp", "12345");
    Box.WriteFile("c/b/last.tmp", "1");
    for (const char* name : {"A", "B"})
      Host.AddRow(TJunkFileObj::CreateFromTexts(
          name, true, cmDelete, std::string("C:\\") + char(name[0] - 'A' + 'a'), "*.tmp", "", 0));
    Prepare();
    Host.TestMode = TestMode;
    if (SpaceComesBack)
      Dispatcher.BeforeHandler = [this] {
        if (!Freed.exchange(true)) Disk.FreeAll();
      };
    Controller.aCleanupExecute();
    Queue.ProcessUntil(
        [&] { return Controller.RunState == 0 && TJunkDelThread::RunningWorkers() == 0; });
  }

  // The paths of the log's complete file lines ("\t" path CR LF).
  std::vector<std::string> LoggedFiles(const std::string& Log) {
    std::vector<std::string> files;
    for (size_t at = 0, end; (end = Log.find("\r\n", at)) != std::string::npos; at = end + 2)
      if (Log.compare(at, 4, "\tC:\\") == 0) files.push_back(Log.substr(at + 1, end - at - 1));
    return files;
  }
  bool Exists(const std::string& DrivePath) { return Fake.FileExists(DrivePath); }

  TFakePlatform Fake;
  test::THookPlatform Platform{Fake};
  TDrives Drives{Platform, false};
  TQueueDispatcher Queue;
  TWatchedDispatcher Dispatcher{Queue};
  TSearchEnv Env{Platform, Drives, Dispatcher};
  test::TFakeRunHost Host{Queue};
  TRecycleBinCheck BinCheck{Platform};
  TProgramFiles Files = TProgramFiles::ForProgram(Dir + "/tidro");
  TRunController Controller{Env, Host, BinCheck, Files};
  std::atomic<bool> Freed{false};
};

class FullDiskRunTest : public FullDiskRunBase, public ::testing::WithParamInterface<TRunCase> {};

TEST_P(FullDiskRunTest, FailedLogWriteEndsTheTypeAndNothingClaimsMore) {
  const bool test = GetParam().TestMode;
  // Room for the run's header and part of A's lines.
  Run(test, GetParam().SpaceComesBack, [&] { Disk.LeaveFree(1); });
  const std::string log = Box.ReadFile(test ? "disk/tidro.TEST.TXT" : "disk/tidro.LOG.TXT");
  const std::vector<std::string> logged = LoggedFiles(log);
  int loggedA = 0, goneA = 0;
  for (const auto& path : logged)
    loggedA += path.rfind("C:\\a\\", 0) == 0;
  for (int i = 0; i < kFilesA; ++i)
    goneA += !Exists("C:\\a\\file-with-a-long-name-" + std::to_string(1000 + i) + ".tmp");

  // A's search ended at the line the disk did not take.
  ASSERT_GT(loggedA, 0);
  EXPECT_LT(loggedA, kFilesA);
  // Every logged removal happened; at most the file whose line failed went unlogged.
  for (const auto& path : logged)
    EXPECT_EQ(Exists(path), test) << path;
  if (test)
    EXPECT_EQ(goneA, 0);
  else
    EXPECT_TRUE(goneA == loggedA || goneA == loggedA + 1) << goneA << " " << loggedA;
  // The summary counts what the log lists, never more.
  EXPECT_EQ(Controller.Removal.FilesRemoved, int32_t(logged.size()));
  EXPECT_EQ(Controller.Removal.FilesFailed, 0);
  ASSERT_EQ(Host.Texts("ask").size(), 1u);
  const std::string counted = std::to_string(logged.size()) + " junk files.";
  EXPECT_NE(Host.Texts("ask")[0].find(counted), std::string::npos) << Host.Texts("ask")[0];

  if (GetParam().SpaceComesBack) {
    // The run went on with B, which was processed and logged as usual, and ended cleanly.
    EXPECT_TRUE(Host.Problems().empty());
    EXPECT_EQ(Controller.LastOutcome.Error, "");
    EXPECT_EQ(logged.back(), "C:\\b\\last.tmp");
    EXPECT_EQ(Exists("C:\\b\\last.tmp"), test);
    EXPECT_NE(log.find("\"B\""), std::string::npos);
    EXPECT_EQ(Controller.TypesProcessed, 2);
  } else {
    // The log cannot take B's heading: the run ends there with the system's message and
    // B is left alone.
    const std::string full = Platform.SysErrorMessage(ENOSPC);
    EXPECT_EQ(Host.Problems(), std::vector<std::string>{full});
    EXPECT_EQ(Controller.LastOutcome.Error, full);
    EXPECT_TRUE(Exists("C:\\b\\last.tmp"));
    EXPECT_EQ(log.find("\"B\""), std::string::npos);
    // Only A counts as processed.
    EXPECT_EQ(Controller.TypesProcessed, 1);
    EXPECT_EQ(Host.Texts("ask")[0].find(test ? "Tidro tested 1 junk file types and found "
                                             : "Tidro processed 1 junk file types and removed "),
              0u);
  }
  EXPECT_EQ(Controller.RunState, 0);
  EXPECT_EQ(Controller.LogFile, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Runs, FullDiskRunTest,
                         ::testing::Values(TRunCase{"CleanupDiskStaysFull", false, false},
                                           TRunCase{"CleanupSpaceComesBack", false, true},
                                           TRunCase{"TestDiskStaysFull", true, false},
                                           TRunCase{"TestSpaceComesBack", true, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The run's header goes into the appended log, the first type's heading does not.
TEST_F(FullDiskRunBase, FirstHeadingThatDoesNotFitEndsTheRunBeforeAnySearch) {
  Run(false, false, [&] {
    // An earlier run's log whose last page has room for the header lines only.
    const int fd = open(Files.LogFileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const size_t room = 200;
    const std::string earlier(kPage - room, '*');
    ASSERT_EQ(write(fd, earlier.data(), earlier.size()), ssize_t(earlier.size()));
    close(fd);
    Disk.LeaveFree(0);
  });
  const std::string full = Platform.SysErrorMessage(ENOSPC);
  EXPECT_EQ(Host.Problems(), std::vector<std::string>{full});
  EXPECT_EQ(Controller.TypesProcessed, 0);
  ASSERT_EQ(Host.Texts("ask").size(), 1u);
  EXPECT_EQ(
      Host.Texts("ask")[0].find("Tidro processed 0 junk file types and removed 0 junk files."), 0u);
  EXPECT_TRUE(Exists("C:\\a\\file-with-a-long-name-1000.tmp"));
  EXPECT_TRUE(Exists("C:\\b\\last.tmp"));
  EXPECT_EQ(Box.ReadFile("disk/tidro.LOG.TXT").find("\"A\""), std::string::npos);
}

}  // namespace
}  // namespace tidro
