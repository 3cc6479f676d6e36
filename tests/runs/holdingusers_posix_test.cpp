// The holding folder on a machine with several users: a held file stays readable only by
// those who could read it where it was, a holding folder another user made is never used, a
// restore never plants another user's file, and a hold across file systems keeps the file as
// its owner had it. Real local accounts (alice, bob) and tmpfs drives; needs root.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "runs/removal.h"
#include "runs/restore.h"
#include "runs/runlog.h"
#include "support/localusers.h"
#include "support/sandbox.h"
#include "support/treesnapshot.h"

namespace tidro {
namespace {

using test::TLocalUser;
using test::TSandbox;
using test::TTmpfsDrive;

// Holds one file of drive S: (the host folder `drive`) as `user` (root when null), writing
// the run's log to `log`. Returns the number of files removed (held).
int HoldAs(const TLocalUser* user, const std::string& drive, const std::string& path,
           const std::string& log) {
  const auto hold = [&] {
    auto platform = CreatePosixPlatform({{'S', drive}});
    std::array<TDriveBinInfo, 26> bins{};
    TRemoval removal(*platform, bins, nullptr);
    TRunLog runLog(platform->OpenOutFile(log, false));
    removal.LogFile = &runLog;
    removal.BeginRun();
    removal.CurrentMethod = 1;
    removal.CleanFileProc(path, 1, {});
    runLog.Flush();
    return removal.FilesRemoved;
  };
  return user ? test::RunAsUser(*user, hold) : hold();
}

// Restores everything held on drive S: as `user` (root when null); returns how many went
// back.
int RestoreAs(const TLocalUser* user, const std::string& drive) {
  const auto restore = [&] {
    auto platform = CreatePosixPlatform({{'S', drive}});
    auto items = FindHeldFiles(*platform, {});
    RestoreHeldFiles(*platform, items, false, nullptr, nullptr);
    return RestoreTotalsOf(items).Restored;
  };
  return user ? test::RunAsUser(*user, restore) : restore();
}

// Whether `user` can open the host file for reading or list the folder.
bool CanRead(const TLocalUser& user, const std::string& path) {
  return test::RunAsUser(user, [&] {
           const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
           if (fd < 0) return 1;
           close(fd);
           return 0;
         }) == 0;
}

struct stat StatOf(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st;
}

class HoldingUsers : public ::testing::Test {
 protected:
  HoldingUsers() {
    // The other users must reach the drives and the logs below the sandbox.
    chmod(Box.Root().c_str(), 0755);
    chmod(Box.MakeDir("logs").c_str(), 01777);
  }
  // A fresh log for the next run (one another user left cannot be opened in a sticky folder).
  std::string Log(const std::string& name) {
    unlink(Box.Path("logs/" + name).c_str());
    return Box.Path("logs/" + name);
  }

  TSandbox Box;
};

TEST_F(HoldingUsers, MirrorFoldersOfAPrivateFolderAreReadableByNoOtherUser) {
  TIDRO_REQUIRE_LOCAL_USERS();
  // A shared world-writable drive; alice's folder on it is hers alone, the file in it is
  // readable by all (the folder keeps it private).
  TTmpfsDrive drive(Box.Path("shared"));
  if (!drive.Ok()) GTEST_SKIP() << drive.Why();
  const std::string held = drive.Path() + "/Tidro$$$.$$$";
  for (const TLocalUser* holder : {(const TLocalUser*)nullptr, &alice}) {
    SCOPED_TRACE(holder ? holder->Name : "root");
    Box.WriteFile("shared/alice/private/a.tmp", "alice's");
    for (const char* p : {"shared/alice", "shared/alice/private", "shared/alice/private/a.tmp"})
      test::ChownTo(Box.Path(p), alice);
    chmod(Box.Path("shared/alice").c_str(), 0700);
    chmod(Box.Path("shared/alice/private/a.tmp").c_str(), 0644);
    ASSERT_FALSE(CanRead(bob, Box.Path("shared/alice/private/a.tmp")));

    ASSERT_EQ(HoldAs(holder, drive.Path(), "S:\\alice\\private\\a.tmp", Log("hold")), 1)
        << Box.ReadFile("logs/hold");
    ASSERT_EQ(Box.ReadFile("shared/Tidro$$$.$$$/alice/private/a.tmp"), "alice's");
    // Nobody but the holder can read the file, nor list the names held.
    EXPECT_FALSE(CanRead(bob, held + "/alice/private/a.tmp"));
    EXPECT_FALSE(CanRead(bob, held));
    EXPECT_EQ(StatOf(held).st_mode & 0777, 0700u);
    EXPECT_EQ(StatOf(held + "/alice").st_mode & 0777, 0700u);
    // The folder below mirrors a 0755 folder: as wide as that, no wider (umask 022).
    EXPECT_EQ(StatOf(held + "/alice/private").st_mode & 0777, 0755u);
    EXPECT_EQ(StatOf(held + "/alice/private/a.tmp").st_uid, alice.Uid);
    // And the file goes back to its owner's folder as it was.
    EXPECT_EQ(RestoreAs(holder, drive.Path()), 1);
    EXPECT_EQ(Box.ReadFile("shared/alice/private/a.tmp"), "alice's");
    EXPECT_EQ(StatOf(Box.Path("shared/alice/private/a.tmp")).st_uid, alice.Uid);
    test::RemoveTree(held);
    test::RemoveTree(Box.Path("shared/alice"));
  }
}

TEST_F(HoldingUsers, AHoldingFolderAnotherUserMadeIsNeverUsedNorRestoredFromIntoHerFolder) {
  TIDRO_REQUIRE_LOCAL_USERS();
  TTmpfsDrive drive(Box.Path("shared"));
  if (!drive.Ok()) GTEST_SKIP() << drive.Why();
  // Alice's folder with a file to hold; bob made the holding folder before her run, with
  // his own file where her restore would put it back into her folder, and one of hers.
  Box.WriteFile("shared/alice/a.tmp", "alice's");
  Box.WriteFile("shared/Tidro$$$.$$$/alice/planted.tmp", "bob's");
  Box.WriteFile("shared/Tidro$$$.$$$/alice/old.tmp", "alice's, held before");
  for (const char* p : {"shared/alice", "shared/alice/a.tmp", "shared/Tidro$$$.$$$/alice/old.tmp"})
    test::ChownTo(Box.Path(p), alice);
  for (const char* p : {"shared/Tidro$$$.$$$", "shared/Tidro$$$.$$$/alice",
                        "shared/Tidro$$$.$$$/alice/planted.tmp"})
    test::ChownTo(Box.Path(p), bob);
  chmod(Box.Path("shared/alice").c_str(), 0700);
  // His folders let her move files in and out, as a trap would.
  chmod(Box.Path("shared/Tidro$$$.$$$").c_str(), 0777);
  chmod(Box.Path("shared/Tidro$$$.$$$/alice").c_str(), 0777);

  // Her hold leaves the file where it is and says why.
  EXPECT_EQ(HoldAs(&alice, drive.Path(), "S:\\alice\\a.tmp", Log("hold")), 0);
  EXPECT_EQ(Box.ReadFile("shared/alice/a.tmp"), "alice's");
  EXPECT_FALSE(Box.Exists("shared/Tidro$$$.$$$/alice/a.tmp"));
  EXPECT_EQ(Box.ReadFile("logs/hold"),
            "ERR\tS:\\alice\\a.tmp\r\n\t* The holding folder or a folder in it belongs to "
            "another user or others can write it\r\n");
  // Her restore takes back her own file only; his stays where he put it.
  EXPECT_EQ(RestoreAs(&alice, drive.Path()), 1);
  EXPECT_EQ(Box.ReadFile("shared/alice/old.tmp"), "alice's, held before");
  EXPECT_FALSE(Box.Exists("shared/alice/planted.tmp"));
  EXPECT_EQ(Box.ReadFile("shared/Tidro$$$.$$$/alice/planted.tmp"), "bob's");
  // Nor does root's restore put bob's file into her folder.
  EXPECT_EQ(RestoreAs(nullptr, drive.Path()), 0);
  EXPECT_FALSE(Box.Exists("shared/alice/planted.tmp"));
}

TEST_F(HoldingUsers, AHoldThatCannotMakeTheHoldingFolderNamesThePermissionProblem) {
  TIDRO_REQUIRE_LOCAL_USERS();
  // A drive whose root only root may write: alice's hold cannot make the holding folder.
  TTmpfsDrive drive(Box.Path("shared"), 0755);
  if (!drive.Ok()) GTEST_SKIP() << drive.Why();
  Box.WriteFile("shared/alice/a.tmp", "alice's");
  for (const char* p : {"shared/alice", "shared/alice/a.tmp"})
    test::ChownTo(Box.Path(p), alice);
  EXPECT_EQ(HoldAs(&alice, drive.Path(), "S:\\alice\\a.tmp", Log("hold")), 0);
  EXPECT_EQ(Box.ReadFile("logs/hold"), "ERR\tS:\\alice\\a.tmp\r\n\t* Permission denied\r\n");
  EXPECT_EQ(Box.ReadFile("shared/alice/a.tmp"), "alice's");
}

TEST_F(HoldingUsers, ARootHoldAcrossFileSystemsKeepsTheFileAsItsOwnerHadIt) {
  TIDRO_REQUIRE_LOCAL_USERS();
  // Alice's folder is a file system of its own inside the drive: the holding folder at the
  // drive root lies on another one.
  TTmpfsDrive drive(Box.Path("shared"));
  if (!drive.Ok()) GTEST_SKIP() << drive.Why();
  TTmpfsDrive inner(Box.Path("shared/alice"), 0700);
  if (!inner.Ok()) GTEST_SKIP() << inner.Why();
  test::ChownTo(inner.Path(), alice);
  const std::string file = Box.WriteFile("shared/alice/a.tmp", "alice's");
  test::ChownTo(file, alice);
  chmod(file.c_str(), 0640);
  ASSERT_EQ(setxattr(file.c_str(), "user.tag", "kept", 4, 0), 0) << std::strerror(errno);
  const struct timespec times[2] = {{1000000000, 0}, {1200000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

  const auto same = [&](const std::string& path) {
    const struct stat st = StatOf(path);
    EXPECT_EQ(st.st_uid, alice.Uid) << path;
    EXPECT_EQ(st.st_gid, alice.Gid) << path;
    EXPECT_EQ(st.st_mode & 07777, 0640u) << path;
    EXPECT_EQ(st.st_mtim.tv_sec, 1200000000) << path;
    char value[16] = {};
    EXPECT_EQ(getxattr(path.c_str(), "user.tag", value, sizeof value), 4) << path;
    EXPECT_STREQ(value, "kept") << path;
  };
  ASSERT_EQ(HoldAs(nullptr, drive.Path(), "S:\\alice\\a.tmp", Log("hold")), 1)
      << Box.ReadFile("logs/hold");
  EXPECT_FALSE(Box.Exists("shared/alice/a.tmp"));
  same(Box.Path("shared/Tidro$$$.$$$/alice/a.tmp"));
  EXPECT_EQ(RestoreAs(nullptr, drive.Path()), 1);
  same(file);
  EXPECT_EQ(Box.ReadFile("shared/alice/a.tmp"), "alice's");
}

}  // namespace
}  // namespace tidro
