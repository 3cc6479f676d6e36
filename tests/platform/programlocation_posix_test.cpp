// The program's files on the real file system: writability of the program's folder, the
// per-user folders made when they are to be written, and the one move of the files an
// earlier version kept in the data folder.
#include "platform/programlocation.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/platform.h"
#include "support/envguard.h"
#include "support/localusers.h"
#include "support/sandbox.h"
#include "support/treesnapshot.h"

namespace tidro {
namespace {

namespace fs = std::filesystem;
using test::TSandbox;

TEST(ProgramLocation, HostFolderWritableFollowsThePermissionBits) {
  TSandbox box;
  const std::string open = box.MakeDir("open");
  const std::string shut = box.MakeDir("shut");
  ASSERT_EQ(chmod(shut.c_str(), 0555), 0);
  const std::string file = box.WriteFile("file");
  EXPECT_TRUE(HostFolderWritable(open));
  EXPECT_FALSE(HostFolderWritable(shut));  // also when the tests run as the superuser
  EXPECT_FALSE(HostFolderWritable(file));
  EXPECT_FALSE(HostFolderWritable(box.Path("missing")));
  EXPECT_FALSE(HostFolderWritable(""));
  chmod(shut.c_str(), 0755);
}

TEST(ProgramLocation, CreateHostFolderMakesParentsForThisUserOnly) {
  TSandbox box;
  const std::string deep = box.Path("a/b/c");
  EXPECT_EQ(CreateHostFolder(deep), 0);
  struct stat st {};
  ASSERT_EQ(stat(deep.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(CreateHostFolder(deep), 0);  // existing: fine
  box.WriteFile("f");
  EXPECT_NE(CreateHostFolder(box.Path("f")), 0);
  EXPECT_NE(CreateHostFolder(box.Path("f/sub")), 0);
}

class LocateProgramFilesTest : public ::testing::Test {
 protected:
  LocateProgramFilesTest() {
    Box.MakeDir("home");
    chmod(Box.MakeDir("run").c_str(), 0700);
    Env.Set("HOME", Box.Path("home"));
    Env.Set("XDG_DATA_HOME", Box.Path("data"));
    Env.Set("XDG_CONFIG_HOME", Box.Path("config"));
    Env.Set("XDG_STATE_HOME", Box.Path("state"));
    Env.Set("XDG_RUNTIME_DIR", Box.Path("run"));
  }
  ~LocateProgramFilesTest() override { chmod(Box.Path("bin").c_str(), 0755); }
  // An installed program: its folder cannot be written.
  std::string Installed() {
    Box.MakeDir("bin");
    EXPECT_EQ(chmod(Box.Path("bin").c_str(), 0555), 0);
    return Box.Path("bin/tidro");
  }
  TSandbox Box;
  test::TEnvGuard Env;
  std::unique_ptr<IPlatform> Platform = CreatePosixPlatform({{'C', Box.Root()}});
};

TEST_F(LocateProgramFilesTest, WritableFolderKeepsTheFilesBesideTheProgram) {
  Box.MakeDir("bin");
  const auto f = LocateProgramFiles(*Platform, Box.Path("bin/tidro"));
  EXPECT_EQ(f.ListFileName, Box.Path("bin/tidro.DAT"));
  EXPECT_EQ(f.LogFileName, Box.Path("bin/tidro.LOG.TXT"));
  EXPECT_EQ(f.DataFolder, Box.Path("bin"));
  // The run lock and the journals are the user's, whichever copy runs.
  EXPECT_EQ(RunLockFileName(f), Box.Path("run/tidro/tidro.run.lock"));
  EXPECT_EQ(ClaimJournalFolder(f), Box.Path("state/tidro/tidro.claims"));
  EXPECT_FALSE(Box.Exists("data/tidro"));  // nothing is made in the user's data folder
}

TEST_F(LocateProgramFilesTest, AnInstalledProgramMakesItsFoldersOnlyToWriteThere) {
  Box.WriteFile("share/tidro/tidro.HLP", "<html></html>");
  const std::string program = Installed();
  const auto read = LocateProgramFiles(*Platform, program, TProgramFilesUse::Read);
  EXPECT_EQ(read.ListFileName, Box.Path("data/tidro/tidro.DAT"));
  EXPECT_EQ(read.IniFileName, Box.Path("config/tidro/tidro.INI"));
  EXPECT_EQ(read.LogFileName, Box.Path("state/tidro/tidro.LOG.TXT"));
  for (const char* folder : {"data", "config", "state", "run/tidro"})
    EXPECT_FALSE(Box.Exists(folder)) << folder;
  const auto f = LocateProgramFiles(*Platform, program, TProgramFilesUse::Write);
  EXPECT_EQ(f.ListFileName, Box.Path("data/tidro/tidro.DAT"));
  EXPECT_EQ(f.IniFileName, Box.Path("config/tidro/tidro.INI"));
  EXPECT_EQ(f.RecoveryFileName, Box.Path("state/tidro/tidro.D$$"));
  EXPECT_EQ(RunLockFileName(f), Box.Path("run/tidro/tidro.run.lock"));
  EXPECT_EQ(f.ProgramFolder, Box.Path("bin"));
  EXPECT_EQ(f.HelpFileName, Box.Path("share/tidro/tidro.HLP"));
  for (const char* folder : {"data/tidro", "config/tidro", "state/tidro", "run/tidro"}) {
    struct stat st {};
    ASSERT_EQ(stat(Box.Path(folder).c_str(), &st), 0) << folder;
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << folder;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
  }
}

TEST_F(LocateProgramFilesTest, ARuntimeFolderOpenToOthersGivesWayToTheStateFolder) {
  ASSERT_EQ(chmod(Box.Path("run").c_str(), 0755), 0);
  const auto f = LocateProgramFiles(*Platform, Installed(), TProgramFilesUse::Write);
  EXPECT_EQ(RunLockFileName(f), Box.Path("state/tidro/tidro.run.lock"));
  EXPECT_FALSE(Box.Exists("run/tidro"));
  Env.Unset("XDG_RUNTIME_DIR");
  EXPECT_EQ(RunLockFileName(LocateProgramFiles(*Platform, Box.Path("bin/tidro"))),
            Box.Path("state/tidro/tidro.run.lock"));
}

// The files an earlier version kept in the data folder move once to their places; where a
// file is in both places the new one is used and the old one stays, with a note.
TEST_F(LocateProgramFilesTest, TheFilesOfAnEarlierVersionMoveOnce) {
  struct Case {
    const char* Name;
    bool Old, New;
    std::string WantNew;  // what the new place holds after the move ("": nothing)
    bool OldStays;
    const char* Note;
  } cases[] = {
      {"old only", true, false, "old", false, "moved the settings from"},
      {"new only", false, true, "new", false, ""},
      {"both", true, true, "new", true, "is left as it is"},
  };
  const std::string program = Installed();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const char* folder : {"data", "config", "state"})
      test::RemoveTree(Box.Path(folder));
    const std::string oldIni = "data/tidro/tidro.INI", newIni = "config/tidro/tidro.INI";
    const std::string oldLog = "data/tidro/tidro.LOG.TXT", newLog = "state/tidro/tidro.LOG.TXT";
    const std::string oldJournal = "data/tidro/tidro.claims/7-1-1.journal";
    if (c.Old) {
      Box.WriteFile(oldIni, "old");
      Box.WriteFile(oldLog, "old");
      Box.WriteFile(oldJournal, "old");
    }
    if (c.New) {
      Box.WriteFile(newIni, "new");
      Box.WriteFile(newLog, "new");
    }
    Box.WriteFile("data/tidro/tidro.DAT", "list");
    // A command that writes nothing reads the old files where they are.
    const auto read = LocateProgramFiles(*Platform, program, TProgramFilesUse::Read);
    EXPECT_EQ(read.IniFileName, Box.Path(c.Old && !c.New ? oldIni : newIni));
    testing::internal::CaptureStderr();
    const auto f = LocateProgramFiles(*Platform, program, TProgramFilesUse::Write);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(f.IniFileName, Box.Path(newIni));
    EXPECT_EQ(f.LogFileName, Box.Path(newLog));
    EXPECT_EQ(Box.ReadFile(newIni), c.WantNew);
    EXPECT_EQ(Box.ReadFile(newLog), c.WantNew);
    EXPECT_EQ(Box.Exists(oldIni), c.OldStays);
    EXPECT_EQ(Box.Exists(oldLog), c.OldStays);
    // The journals of a run that was killed are never lost.
    if (c.Old) {
      EXPECT_EQ(Box.ReadFile("state/tidro/tidro.claims/7-1-1.journal"), "old");
      EXPECT_FALSE(Box.Exists("data/tidro/tidro.claims"));
    }
    // The list stays where it is.
    EXPECT_EQ(f.ListFileName, Box.Path("data/tidro/tidro.DAT"));
    EXPECT_EQ(Box.ReadFile("data/tidro/tidro.DAT"), "list");
    if (*c.Note) {
      EXPECT_NE(err.find(c.Note), std::string::npos) << err;
    } else {
      EXPECT_EQ(err, "");
    }
    if (c.OldStays) {
      EXPECT_NE(err.find(Box.Path(oldIni)), std::string::npos) << err;
    }
  }
}

// Where the new folder lies on another file system, a file moves as a whole copy that takes
// its name in one step, with its mode, and a journal folder joins the one that is there.
TEST_F(LocateProgramFilesTest, AcrossFileSystemsTheFilesMoveWhole) {
  test::TTmpfsDrive state(Box.Path("state"), 0700);
  if (!state.Ok()) GTEST_SKIP() << "needs a tmpfs (root): " << state.Why();
  const std::string log = Box.WriteFile("data/tidro/tidro.LOG.TXT", "old log");
  ASSERT_EQ(chmod(log.c_str(), 0640), 0);
  Box.WriteFile("data/tidro/tidro.claims/1-2-3.journal", "old journal");
  Box.WriteFile("state/tidro/tidro.claims/4-5-6.journal", "new journal");
  // The journal of a run that is still going on stays where its run writes it.
  const std::string held = Box.WriteFile("data/tidro/tidro.claims/7-8-9.journal", "held");
  const int heldFd = open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(heldFd, 0);
  ASSERT_EQ(flock(heldFd, LOCK_EX), 0);
  testing::internal::CaptureStderr();
  const auto f = LocateProgramFiles(*Platform, Installed(), TProgramFilesUse::Write);
  const std::string err = testing::internal::GetCapturedStderr();
  close(heldFd);
  EXPECT_EQ(Box.ReadFile("data/tidro/tidro.claims/7-8-9.journal"), "held");
  EXPECT_FALSE(Box.Exists("state/tidro/tidro.claims/7-8-9.journal"));
  EXPECT_EQ(Box.ReadFile("state/tidro/tidro.LOG.TXT"), "old log");
  struct stat st {};
  ASSERT_EQ(stat(Box.Path("state/tidro/tidro.LOG.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_FALSE(Box.Exists("data/tidro/tidro.LOG.TXT"));
  EXPECT_EQ(Box.ReadFile("state/tidro/tidro.claims/1-2-3.journal"), "old journal");
  EXPECT_EQ(Box.ReadFile("state/tidro/tidro.claims/4-5-6.journal"), "new journal");
  // No copy is left under a private name.
  EXPECT_EQ(
      std::distance(fs::directory_iterator(Box.Path("state/tidro")), fs::directory_iterator()), 2);
  EXPECT_NE(err.find("moved the clean-up log from"), std::string::npos) << err;
  EXPECT_NE(err.find("cannot move the journal folder"), std::string::npos) << err;
  EXPECT_EQ(f.LogFileName, Box.Path("state/tidro/tidro.LOG.TXT"));
}

// An old file that another user could have put there (his file, or his link to a file of
// root's) is never moved into the user's folders nor read through: it stays, with a note,
// and the new place is used.
TEST_F(LocateProgramFilesTest, AnOldFileAnotherUserCouldReplaceIsNotMoved) {
  TIDRO_REQUIRE_LOCAL_USERS();
  const std::string secret = Box.WriteFile("secret", "root's own");
  Box.MakeDir("data/tidro");
  const std::string link = Box.Path("data/tidro/tidro.INI");
  ASSERT_EQ(symlink(secret.c_str(), link.c_str()), 0);
  test::ChownTo(link, bob);
  test::ChownTo(Box.WriteFile("data/tidro/tidro.LOG.TXT", "his log"), bob);
  testing::internal::CaptureStderr();
  const auto f = LocateProgramFiles(*Platform, Installed(), TProgramFilesUse::Write);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(f.IniFileName, Box.Path("config/tidro/tidro.INI"));
  EXPECT_FALSE(Box.Exists("config/tidro/tidro.INI"));
  EXPECT_FALSE(Box.Exists("state/tidro/tidro.LOG.TXT"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Box.ReadFile("secret"), "root's own");
  for (const std::string& file : {link, Box.Path("data/tidro/tidro.LOG.TXT")})
    EXPECT_NE(err.find("Bad owner or permissions on \"" + file + "\""), std::string::npos) << err;
}

}  // namespace
}  // namespace tidro
