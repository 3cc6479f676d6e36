// tidro-cli where other programs and other runs act on the same files: two clean-ups at
// once (as two users would run them), files a program holds open, a home reached through a
// link, a trash at the top of a mounted file system, the program at the root of a drive and
// names that differ only in case. Every file is accounted for afterwards: in place, in a
// trash with its info file, or in the holding folder, with its content.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "junktypes/listfile.h"
#include "platform/platform.h"
#include "support/platformtestutil.h"
#include "support/runcli.h"
#include "support/sandbox.h"
#include "support/treesnapshot.h"

namespace tidro {
namespace {

namespace fs = std::filesystem;
using test::TCliUnderTest;
using test::TSandbox;

// The file lines of a run log ("\tC:\..." lines) and its failed files ("ERR\t...").
struct TLogFiles {
  std::vector<std::string> Done, Failed;
};

TLogFiles LogFiles(const std::string& log) {
  TLogFiles out;
  size_t pos = 0;
  while (pos < log.size()) {
    size_t end = log.find("\r\n", pos);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(pos, end - pos);
    if (line.rfind("\tC:\\", 0) == 0 || line.rfind("\tD:\\", 0) == 0)
      out.Done.push_back(line.substr(1));
    if (line.rfind("ERR\t", 0) == 0) {
      // The path with the reason on the next line.
      const size_t next = log.find("\r\n", end + 2);
      out.Failed.push_back(line.substr(4) + " " + log.substr(end + 2, next - end - 2));
    }
    pos = end + 2;
  }
  return out;
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
        names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class ConcurrentRuns : public ::testing::Test {
 protected:
  ~ConcurrentRuns() override { test::RemoveTree(Box.Root() + "/c"); }

  void SaveList(const std::string& folders, int method, const std::string& specs = "*.tmp") {
    TJunkList rows;
    rows.push_back(TJunkFileObj::CreateFromTexts("Junk", true, method, folders, specs, "", 0));
    Box.WriteFile("bin/tidro.DAT", WriteJunkList(rows));
  }
  // A second copy of the program with the same list, run as a second user would run it:
  // its own program folder and its own per-user folders.
  std::string SecondCopy() {
    fs::create_directories(Box.Path("bin2"));
    fs::copy_file(Cli.Path(), Box.Path("bin2/tidro-cli"), fs::copy_options::overwrite_existing);
    fs::copy_file(Box.Path("bin/tidro.DAT"), Box.Path("bin2/tidro.DAT"),
                  fs::copy_options::overwrite_existing);
    return Box.Path("bin2/tidro-cli");
  }
  static void SetEnv(test::TRunOptions& options, const std::string& name,
                     const std::string& value) {
    for (auto& entry : options.Env)
      if (entry.first == name) entry.second = value;
  }
  test::TRunOptions SecondUser() {
    test::TRunOptions options = Cli.Options;
    SetEnv(options, "HOME", Box.Path("home2"));
    SetEnv(options, "XDG_DATA_HOME", Box.Path("home2/.local/share"));
    SetEnv(options, "XDG_CONFIG_HOME", Box.Path("home2/.config"));
    SetEnv(options, "XDG_STATE_HOME", Box.Path("home2/.local/state"));
    chmod(Box.MakeDir("home2/run").c_str(), 0700);
    SetEnv(options, "XDG_RUNTIME_DIR", Box.Path("home2/run"));
    return options;
  }
  // Runs a clean-up of both copies at the same moment.
  std::pair<test::TRunResult, test::TRunResult> CleanTwiceAtOnce() {
    const std::string second = SecondCopy();
    test::TRunResult a, b;
    std::thread other([&] { b = test::RunProgram(second, {"--yes", "clean"}, SecondUser()); });
    a = Cli.Run({"--yes", "clean"});
    other.join();
    return {a, b};
  }

  TSandbox Box;
  TCliUnderTest Cli{Box};
};

constexpr int kFiles = 2000;

void MakeJunk(const TSandbox& box, int count) {
  for (int i = 0; i < count; ++i)
    box.WriteFile("c/j/" + std::to_string(i % 10) + "/f" + std::to_string(i) + ".tmp",
                  "content " + std::to_string(i));
}

TEST_F(ConcurrentRuns, TwoHoldingFolderCleanUpsAtOnceLoseNoFile) {
  MakeJunk(Box, kFiles);
  SaveList("C:\\j", 1);
  const auto [a, b] = CleanTwiceAtOnce();
  EXPECT_LE(a.ExitCode, 1) << a.Err;
  EXPECT_LE(b.ExitCode, 1) << b.Err;
  const TLogFiles logA = LogFiles(Box.ReadFile("bin/tidro.LOG.TXT"));
  const TLogFiles logB = LogFiles(Box.ReadFile("bin2/tidro.LOG.TXT"));
  // Each file is held exactly once with its content, and claimed by exactly one run.
  int held = 0;
  for (int i = 0; i < kFiles; ++i) {
    const std::string rel = std::to_string(i % 10) + "/f" + std::to_string(i) + ".tmp";
    if (Box.Exists("c/j/" + rel)) {
      ADD_FAILURE() << rel << " stayed";
      const std::string name = "\\f" + std::to_string(i) + ".tmp ";
      for (const auto* failed : {&logA.Failed, &logB.Failed})
        for (const auto& line : *failed)
          if (line.find(name) != std::string::npos) ADD_FAILURE() << line;
    }
    if (Box.Exists("c/Tidro$$$.$$$/j/" + rel)) {
      ++held;
      EXPECT_EQ(Box.ReadFile("c/Tidro$$$.$$$/j/" + rel), "content " + std::to_string(i));
    }
  }
  EXPECT_EQ(held, kFiles);
  EXPECT_EQ(logA.Done.size() + logB.Done.size(), size_t(kFiles));
  // The holding folder holds nothing else (no private names left behind).
  size_t entries = 0;
  for (int d = 0; d < 10; ++d)
    entries += Names(Box.Path("c/Tidro$$$.$$$/j/" + std::to_string(d))).size();
  EXPECT_EQ(entries, size_t(kFiles));
}

TEST_F(ConcurrentRuns, TwoRecycleBinCleanUpsAtOnceClaimOnlyWhatEachMoved) {
  MakeJunk(Box, kFiles);
  SaveList("C:\\j", 0);
  const auto [a, b] = CleanTwiceAtOnce();
  EXPECT_LE(a.ExitCode, 1) << a.Err;
  EXPECT_LE(b.ExitCode, 1) << b.Err;
  const TLogFiles logA = LogFiles(Box.ReadFile("bin/tidro.LOG.TXT"));
  const TLogFiles logB = LogFiles(Box.ReadFile("bin2/tidro.LOG.TXT"));
  const auto trashA = Names(Box.Path("home/.local/share/Trash/files"));
  const auto trashB = Names(Box.Path("home2/.local/share/Trash/files"));
  // Every file is in exactly one trash, with its info file, and each log claims exactly the
  // files that landed in its own trash.
  EXPECT_EQ(trashA.size() + trashB.size(), size_t(kFiles));
  EXPECT_EQ(logA.Done.size(), trashA.size());
  EXPECT_EQ(logB.Done.size(), trashB.size());
  EXPECT_EQ(Names(Box.Path("home/.local/share/Trash/info")).size(), trashA.size());
  EXPECT_EQ(Names(Box.Path("home2/.local/share/Trash/info")).size(), trashB.size());
  // A file that the other run took first is no failure of this one.
  EXPECT_TRUE(logA.Failed.empty()) << logA.Failed.front();
  EXPECT_TRUE(logB.Failed.empty()) << logB.Failed.front();
  for (int d = 0; d < 10; ++d)
    EXPECT_EQ(Names(Box.Path("c/j/" + std::to_string(d))), std::vector<std::string>{});
}

TEST_F(ConcurrentRuns, AFileAProgramHoldsOpenIsNotTaken) {
  for (int method : {0, 1, 2}) {
    SCOPED_TRACE(method);
    Box.WriteFile("c/u/held.tmp", "in use");
    Box.WriteFile("c/u/free.tmp", "free");
    const int fd = open(Box.Path("c/u/held.tmp").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    SaveList("C:\\u", method);
    const auto r = Cli.Run({"--yes", "clean"});
    close(fd);
    EXPECT_EQ(Box.ReadFile("c/u/held.tmp"), "in use");
    EXPECT_FALSE(Box.Exists("c/u/free.tmp"));
    const std::string log = Box.ReadFile("bin/tidro.LOG.TXT");
    EXPECT_NE(log.find("ERR\tC:\\u\\held.tmp\r\n\t* The process cannot access the file because it "
                       "is being used by another process\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\tC:\\u\\free.tmp\r\n"), std::string::npos) << log;
    EXPECT_NE(r.ExitCode, 0);
    test::RemoveTree(Box.Path("c/u"));
  }
}

TEST_F(ConcurrentRuns, TheHomeTrashReachedThroughALinkIsNeverSearched) {
  for (int method : {0, 2}) {
    SCOPED_TRACE(method);
    // The home lies on drive C:, but the environment names it through a link, as
    // /home/u -> /var/home/u does on some systems.
    Box.WriteFile("c/var/home/u/.local/share/Trash/files/old.tmp", "trashed before");
    Box.WriteFile("c/var/home/u/.local/share/Trash/info/old.tmp.trashinfo",
                  "[Trash Info]\nPath=/x/old.tmp\nDeletionDate=2026-01-01T00:00:00\n");
    Box.WriteFile("c/var/home/u/new.tmp", "junk");
    unlink(Box.Path("homelink").c_str());
    ASSERT_EQ(symlink(Box.Path("c/var/home/u").c_str(), Box.Path("homelink").c_str()), 0);
    SetEnv(Cli.Options, "HOME", Box.Path("homelink"));
    SetEnv(Cli.Options, "XDG_DATA_HOME", Box.Path("homelink/.local/share"));
    SaveList("C:\\", method);
    const auto r = Cli.Run({"--yes", "clean"});
    EXPECT_EQ(r.ExitCode, 0) << r.Out << r.Err;
    EXPECT_EQ(Box.ReadFile("c/var/home/u/.local/share/Trash/files/old.tmp"), "trashed before");
    EXPECT_TRUE(Box.Exists("c/var/home/u/.local/share/Trash/info/old.tmp.trashinfo"));
    EXPECT_FALSE(Box.Exists("c/var/home/u/new.tmp"));
    const std::string log = Box.ReadFile("bin/tidro.LOG.TXT");
    EXPECT_EQ(log.find("old.tmp"), std::string::npos) << log;
    test::RemoveTree(Box.Path("c/var"));
  }
}

TEST_F(ConcurrentRuns, TheTrashAtTheTopOfAMountedFileSystemIsNeverSearched) {
  Box.MakeDir("c/mnt");
  test::TTestMount mount("tmpfs", Box.Path("c/mnt"), "tmpfs");
  if (mount.Error()) GTEST_SKIP() << mount.Why();
  const std::string uid = std::to_string(getuid());
  Box.WriteFile("c/mnt/.Trash-" + uid + "/files/old.tmp", "trashed before");
  Box.WriteFile("c/mnt/.Trash/" + uid + "/files/older.tmp", "trashed long ago");
  Box.WriteFile("c/mnt/sub/.Trash-" + uid + "/files/mine.tmp", "not a trash: junk");
  Box.WriteFile("c/mnt/j.tmp", "junk");
  SaveList("C:\\mnt", 2);
  const auto r = Cli.Run({"--yes", "clean"});
  EXPECT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_EQ(Box.ReadFile("c/mnt/.Trash-" + uid + "/files/old.tmp"), "trashed before");
  EXPECT_EQ(Box.ReadFile("c/mnt/.Trash/" + uid + "/files/older.tmp"), "trashed long ago");
  EXPECT_FALSE(Box.Exists("c/mnt/j.tmp"));
  EXPECT_FALSE(Box.Exists("c/mnt/sub/.Trash-" + uid + "/files/mine.tmp"));
}

TEST_F(ConcurrentRuns, TheProgramAtTheRootOfADriveExcludesNothing) {
  Box.WriteFile("bin/x.tmp", "junk beside the program");
  Box.WriteFile("bin/sub/y.tmp", "junk below it");
  SetEnv(Cli.Options, "TIDRO_DRIVES", "C=" + Box.Path("c") + ";D=" + Box.Path("bin"));
  SaveList("D:\\", 2);
  const auto r = Cli.Run({"--yes", "clean"});
  EXPECT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_FALSE(Box.Exists("bin/x.tmp"));
  EXPECT_FALSE(Box.Exists("bin/sub/y.tmp"));
  EXPECT_TRUE(Box.Exists("bin/tidro.DAT"));
}

TEST_F(ConcurrentRuns, NamesThatDifferOnlyInCaseAreTwoFiles) {
  Box.WriteFile("c/t/A.tmp", "upper");
  Box.WriteFile("c/t/a.tmp", "lower");
  SaveList("C:\\t", 2, "*.tmp\r\n*.TMP");
  auto r = Cli.Run({"test"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  const std::string testLog = Box.ReadFile("bin/tidro.TEST.TXT");
  EXPECT_NE(testLog.find("\tC:\\t\\A.tmp\r\n"), std::string::npos) << testLog;
  EXPECT_NE(testLog.find("\tC:\\t\\a.tmp\r\n"), std::string::npos) << testLog;
  EXPECT_EQ(testLog.find("dupe"), std::string::npos) << testLog;
  r = Cli.Run({"--yes", "clean"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_FALSE(Box.Exists("c/t/A.tmp"));
  EXPECT_FALSE(Box.Exists("c/t/a.tmp"));
}

}  // namespace
}  // namespace tidro
