#include "runs/removal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>

#include "platform/fake/fakeplatform.h"
#include "runs/runlog.h"
#include "support/hookplatform.h"
#include "support/sandbox.h"

namespace tidro {
namespace {

class RemovalTest : public ::testing::Test {
 protected:
  RemovalTest() {
    Box.MakeDir("c");
    Box.MakeDir("d");
    Fake.AddDrive('C', TDriveType::Fixed, Box.Path("c"));
    Fake.AddDrive('D', TDriveType::Fixed, Box.Path("d"));
    Log = std::make_unique<TRunLog>(Platform.OpenOutFile(Box.Path("run.log"), false));
    R.LogFile = Log.get();
    R.BeginRun();
  }

  std::string LogText() {
    Log->Flush();
    return Box.ReadFile("run.log");
  }
  std::string Err(int code) { return Platform.SysErrorMessage(code); }
  // A trash that deletes the files one by one and fails at FailAt with EBUSY.
  void FakeTrash(const std::string& FailAt) {
    Platform.TrashHook = [this, FailAt](const std::vector<TTrashItem>& items) {
      std::vector<int> results;
      for (const auto& item : items)
        results.push_back(item.Path == FailAt ? EBUSY : Fake.DeleteFile(item.Path));
      return results;
    };
  }

  test::TSandbox Box;
  TFakePlatform Fake;
  test::THookPlatform Platform{Fake};
  std::array<TDriveBinInfo, 26> Bins{};
  std::vector<int32_t> Shown;
  TRemoval R{Platform, Bins, [this](int32_t n) { Shown.push_back(n); }};
  std::unique_ptr<TRunLog> Log;
};

TEST_F(RemovalTest, RecycleBatchGoesOnPastAFailureInTheMiddle) {
  FakeTrash("C:\\t\\3.tmp");
  R.CurrentMethod = 0;
  for (int i = 1; i <= 5; ++i) {
    const std::string name = "t/" + std::to_string(i) + ".tmp";
    Box.WriteFile("c/" + name, std::string(i * 10, 'x'));
    R.CleanFileProc("C:\\t\\" + std::to_string(i) + ".tmp", i * 10);
  }
  R.CleanFileProc("C:\\t\\gone.tmp", 7);  // vanished since the search: ignored
  EXPECT_EQ(R.FilesRemoved, 5);
  EXPECT_EQ(R.BytesRemoved, 150);
  EXPECT_EQ(LogText(), "");  // lines come at the flush
  R.CleanFileProc("", 0);

  // One batch: every file of it is tried, past the one that fails.
  const auto batches = Platform.TrashBatches();
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0].size(), 5u);
  EXPECT_EQ(LogText(), "\tC:\\t\\1.tmp\r\n\tC:\\t\\2.tmp\r\nERR\tC:\\t\\3.tmp\r\n\t* " +
                           Err(EBUSY) + "\r\n\tC:\\t\\4.tmp\r\n\tC:\\t\\5.tmp\r\n");
  EXPECT_EQ(R.FilesRemoved, 4);
  EXPECT_EQ(R.FilesRecoverable, 4);
  EXPECT_EQ(R.TypeFileCount, 4);
  EXPECT_EQ(R.FilesFailed, 1);
  EXPECT_EQ(R.BytesRemoved, 120);
  EXPECT_TRUE(Box.Exists("c/t/3.tmp"));
  EXPECT_EQ(R.RecycleBufferPos, 0u);
  EXPECT_TRUE(
      std::all_of(R.RecycleBuffer.begin(), R.RecycleBuffer.end(), [](char c) { return c == 0; }));
  // A second flush of the empty buffer hands nothing over.
  R.FlushRecycleBuffer();
  EXPECT_EQ(Platform.TrashBatches().size(), 1u);
}

TEST_F(RemovalTest, AFailureOfTheTrashIsLoggedForEachFileItLeavesNeverTakenAsAVanishedFile) {
  // What the trash answered for each file: its files folder gone, another user's folder in
  // its place, full; and one file that did vanish.
  const std::map<std::string, int> answers = {{"C:\\t\\1.tmp", TrashFault(ENOENT)},
                                              {"C:\\t\\2.tmp", kErrTrashUnsafe},
                                              {"C:\\t\\3.tmp", TrashFault(ENOSPC)},
                                              {"C:\\t\\4.tmp", ENOENT}};
  Platform.TrashHook = [&answers](const std::vector<TTrashItem>& items) {
    std::vector<int> results;
    for (const auto& item : items)
      results.push_back(answers.at(item.Path));
    return results;
  };
  R.CurrentMethod = 0;
  for (int i = 1; i <= 4; ++i) {
    Box.WriteFile("c/t/" + std::to_string(i) + ".tmp", "x");
    R.CleanFileProc("C:\\t\\" + std::to_string(i) + ".tmp", 1);
  }
  R.CleanFileProc("", 0);
  const std::string trash = "The trash could not take the file: ";
  EXPECT_EQ(LogText(), "ERR\tC:\\t\\1.tmp\r\n\t* " + trash + Err(ENOENT) +
                           "\r\nERR\tC:\\t\\2.tmp\r\n\t* " + Err(kErrTrashUnsafe) +
                           "\r\nERR\tC:\\t\\3.tmp\r\n\t* " + trash + Err(ENOSPC) + "\r\n");
  EXPECT_EQ(R.FilesFailed, 3);
  EXPECT_EQ(R.FilesRemoved, 0);
  EXPECT_EQ(R.FilesRecoverable, 0);
  EXPECT_TRUE(Box.Exists("c/t/1.tmp"));
}

TEST_F(RemovalTest, FullBufferIsHandedOverDuringTheType) {
  FakeTrash("");
  R.CurrentMethod = 0;
  // 200 paths of 100 bytes: 163 fit into 16,382 bytes (163 * 101 = 16,463 would not).
  std::vector<std::string> paths;
  for (int i = 0; i < 200; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%03d", i);
    const std::string rel = "f/" + std::string(88, 'n') + name + ".tmp";
    Box.WriteFile("c/" + rel);
    paths.push_back("C:\\f\\" + std::string(88, 'n') + name + ".tmp");
    ASSERT_EQ(paths.back().size(), 100u);
    R.CleanFileProc(paths.back(), 1);
  }
  auto batches = Platform.TrashBatches();
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0].size(), size_t(16382 / 101));
  EXPECT_EQ(R.BufferedPaths().size(), 200 - batches[0].size());
  R.CleanFileProc("", 0);
  batches = Platform.TrashBatches();
  ASSERT_EQ(batches.size(), 2u);
  std::string expected;
  for (const auto& p : paths)
    expected += "\t" + p + "\r\n";
  EXPECT_EQ(LogText(), expected);
  EXPECT_EQ(R.FilesRemoved, 200);
  EXPECT_EQ(R.FilesFailed, 0);
}

TEST_F(RemovalTest, HoldingFolderReplacesAnOlderReadOnlyCopy) {
  Box.WriteFile("c/Temp/x.tmp", "new");
  const std::string old = Box.WriteFile("c/Tidro$$$.$$$/Temp/x.tmp", "old");
  ASSERT_EQ(chmod(old.c_str(), 0444), 0);
  R.CurrentMethod = 1;
  R.CleanFileProc("C:\\Temp\\x.tmp", 3);
  EXPECT_EQ(LogText(), "\tC:\\Temp\\x.tmp\r\n");
  EXPECT_FALSE(Box.Exists("c/Temp/x.tmp"));
  EXPECT_EQ(Box.ReadFile("c/Tidro$$$.$$$/Temp/x.tmp"), "new");
  EXPECT_EQ(R.FilesRemoved, 1);
  EXPECT_EQ(R.FilesRecoverable, 1);
  EXPECT_EQ(R.BytesRemoved, 3);
  EXPECT_EQ(Shown, (std::vector<int32_t>{1}));
  // Moved along with its path on another drive too.
  Box.WriteFile("d/a/b/y.dat", "y");
  R.MoveToHoldingFolder("D:\\a\\b\\y.dat", 1);
  EXPECT_EQ(Box.ReadFile("d/Tidro$$$.$$$/a/b/y.dat"), "y");
}

TEST_F(RemovalTest, HoldingFolderNeverFollowsALink) {
#ifdef _WIN32
  GTEST_SKIP() << "std::filesystem cannot make links in the MinGW build";
#endif
  // An older copy that is a link: the link goes, its target keeps content and mode.
  const std::string outside = Box.WriteFile("outside/x.tmp", "precious");
  ASSERT_EQ(chmod(outside.c_str(), 0444), 0);
  Box.MakeDir("c/Tidro$$$.$$$/Temp");
  std::filesystem::create_symlink(outside, Box.Path("c/Tidro$$$.$$$/Temp/x.tmp"));
  Box.WriteFile("c/Temp/x.tmp", "new");
  R.MoveToHoldingFolder("C:\\Temp\\x.tmp", 3);
  EXPECT_EQ(Box.ReadFile("c/Tidro$$$.$$$/Temp/x.tmp"), "new");
  EXPECT_EQ(Box.ReadFile("outside/x.tmp"), "precious");
  struct stat st {};
  ASSERT_EQ(stat(outside.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);

  // A linked folder inside the holding folder: nothing there is deleted or moved.
  Box.WriteFile("elsewhere/y.tmp", "keep");
  std::filesystem::create_symlink(Box.Path("elsewhere"), Box.Path("c/Tidro$$$.$$$/Sub"));
  Box.WriteFile("c/Sub/y.tmp", "junk");
  R.MoveToHoldingFolder("C:\\Sub\\y.tmp", 4);
  EXPECT_EQ(Box.ReadFile("elsewhere/y.tmp"), "keep");
  EXPECT_TRUE(Box.Exists("c/Sub/y.tmp"));
  EXPECT_EQ(R.FilesFailed, 1);
  EXPECT_EQ(R.FilesRemoved, 1);
  EXPECT_NE(LogText().find("ERR\tC:\\Sub\\y.tmp\r\n\t* " + Err(ELOOP) + "\r\n"), std::string::npos);
}

TEST_F(RemovalTest, AMoveThatFailsLeavesNoFolderBehindInTheHoldingFolder) {
  Box.WriteFile("c/Tidro$$$.$$$/Keep/k.tmp", "held before");
  Box.WriteFile("c/Tidro$$$.$$$/a/other.tmp", "held before");
  Box.WriteFile("c/a/b/c/x.tmp", "x");
  Box.WriteFile("c/new/deep/y.tmp", "y");
  // Found as another file: it changed between the search and its turn.
  const auto stranger = Platform.FindFile("C:\\Tidro$$$.$$$\\Keep\\k.tmp");
  ASSERT_TRUE(stranger && stranger->Identity.Known());
  R.MoveToHoldingFolder("C:\\a\\b\\c\\x.tmp", 1, stranger->Identity);
  R.MoveToHoldingFolder("C:\\new\\deep\\y.tmp", 1, stranger->Identity);
  EXPECT_EQ(R.FilesFailed, 2);
  EXPECT_TRUE(Box.Exists("c/a/b/c/x.tmp"));
  EXPECT_TRUE(Box.Exists("c/new/deep/y.tmp"));
  // The folders made for them are gone; what was there before, and its files, stay.
  EXPECT_FALSE(Box.Exists("c/Tidro$$$.$$$/a/b"));
  EXPECT_FALSE(Box.Exists("c/Tidro$$$.$$$/new"));
  EXPECT_EQ(Box.ReadFile("c/Tidro$$$.$$$/a/other.tmp"), "held before");
  EXPECT_EQ(Box.ReadFile("c/Tidro$$$.$$$/Keep/k.tmp"), "held before");

  // A link to an empty folder, in the holding folder: the move fails on it, and neither the
  // link nor the folder it leads to is taken away.
  Box.MakeDir("empty");
  if (!test::MakeLink(Box.Path("empty"), Box.Path("c/Tidro$$$.$$$/Linked")))
    return;  // a test build that makes no links (MinGW) has checked all it can
  Box.WriteFile("c/Linked/z.tmp", "z");
  R.MoveToHoldingFolder("C:\\Linked\\z.tmp", 1);
  EXPECT_EQ(R.FilesFailed, 3);
  EXPECT_TRUE(std::filesystem::is_symlink(Box.Path("c/Tidro$$$.$$$/Linked")));
  EXPECT_TRUE(std::filesystem::is_directory(Box.Path("empty")));
  EXPECT_TRUE(Box.Exists("c/Linked/z.tmp"));
}

TEST_F(RemovalTest, DeletePermanentlyFailsOnAReadOnlyFile) {
  const std::string ro = Box.WriteFile("c/ro.tmp", "1234");
  ASSERT_EQ(chmod(ro.c_str(), 0444), 0);
  Box.WriteFile("c/rw.tmp", "12");
  R.CurrentMethod = 2;
  R.CleanFileProc("C:\\ro.tmp", 4);
  R.CleanFileProc("C:\\rw.tmp", 2);
  EXPECT_EQ(LogText(), "ERR\tC:\\ro.tmp\r\n\t* " + Err(EACCES) + "\r\n\tC:\\rw.tmp\r\n");
  EXPECT_TRUE(Box.Exists("c/ro.tmp"));
  EXPECT_FALSE(Box.Exists("c/rw.tmp"));
  EXPECT_EQ(R.FilesFailed, 1);
  EXPECT_EQ(R.FilesRemoved, 1);
  EXPECT_EQ(R.FilesRecoverable, 0);
  EXPECT_EQ(R.BytesRemoved, 2);
  EXPECT_EQ(Shown, (std::vector<int32_t>{1}));
}

TEST_F(RemovalTest, TestRunListsEachPathOnceAndTotalsRecycleBytesPerDrive) {
  R.CurrentMethod = 0;
  R.TestFileProc("D:\\Temp\\a.tmp", 100);
  R.CurrentMethod = 2;
  R.TestFileProc("d:\\Temp\\a.tmp", 100);  // the same file found by a second type
  R.TestFileProc("D:\\Temp\\A.tmp", 30);   // another file: names have case on Linux
  R.TestFileProc("C:\\x.log", 50);
  R.CurrentMethod = 1;
  R.TestFileProc("c:\\y.log", 7);
  // The lines wait, and the files count, until the log has them (no path: the lines go).
  EXPECT_EQ(LogText(), "");
  EXPECT_EQ(R.FilesRemoved, 0);
  EXPECT_EQ(Shown, (std::vector<int32_t>{}));
  R.TestFileProc("", 5);
  EXPECT_EQ(Shown, (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(LogText(),
            "\tD:\\Temp\\a.tmp\r\n\t(d:\\Temp\\a.tmp) dupe\r\n\tD:\\Temp\\A.tmp\r\n"
            "\tC:\\x.log\r\n\tc:\\y.log\r\n");
  EXPECT_EQ(R.FilesRemoved, 4);
  EXPECT_EQ(R.BytesRemoved, 187);
  EXPECT_EQ(Bins['D' - 'A'].TestBytes, 100);
  EXPECT_EQ(Bins['C' - 'A'].TestBytes, 0);
  EXPECT_TRUE(Platform.TrashBatches().empty());
}

TEST_F(RemovalTest, FileSizeOfAndHoldingTarget) {
  Box.WriteFile("c/s.bin", std::string(1234, 'z'));
  EXPECT_EQ(R.FileSizeOf("C:\\s.bin"), 1234);
  EXPECT_EQ(R.FileSizeOf("C:\\none.bin"), 0);
  EXPECT_EQ(HoldingFolderTarget("C:\\Windows\\Temp\\a.tmp"),
            "C:\\Tidro$$$.$$$\\Windows\\Temp\\a.tmp");
}

}  // namespace
}  // namespace tidro
