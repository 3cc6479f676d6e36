/*
 * Checks the POSIX platform's file operations against a real sandbox folder mapped as drive C. A
 * test prepares files through the sandbox or system calls, acts through drive paths on the
 * platform, and then looks at the host files again, so that C:\x and c/x name the same entry.
 * Results are errno values, with 0 for success. The last tests cover folders taken from
 * environment variables.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "support/platformtestutil.h"
#include "support/sandbox.h"

namespace tidro {
namespace {

using test::TEnvGuard;
using test::TSandbox;
using test::TTestMount;

// readlink does not end its result with a zero byte, so the returned length builds the string. A
// failure, for instance on a path that is no link, gives an empty string.
std::string LinkTarget(const std::string& path) {
  char buf[512];
  ssize_t n = readlink(path.c_str(), buf, sizeof buf);
  return n < 0 ? std::string() : std::string(buf, size_t(n));
}

// Uses lstat to see a link itself, and keeps only the permission bits. A missing entry gives 0.
mode_t ModeOf(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class FileOps : public ::testing::Test {
 protected:
  void SetUp() override {
    Box.MakeDir("c");
    P = CreatePosixPlatform({{'C', Box.Path("c")}});
  }
  // Declared before P, so the platform is destroyed first, while its folder still exists.
  TSandbox Box;
  std::unique_ptr<IPlatform> P;
};

TEST_F(FileOps, DeleteRefusesReadOnlyFilesAndFolders) {
  Box.WriteFile("c/ro.tmp", "x");
  chmod(Box.Path("c/ro.tmp").c_str(), 0444);
  // POSIX lets the owner of a folder unlink a read-only file in it, so this refusal has to come
  // from a look at the file's mode.
  EXPECT_EQ(P->DeleteFile("C:\\ro.tmp"), EACCES);
  EXPECT_TRUE(Box.Exists("c/ro.tmp"));
  EXPECT_EQ(P->SetFileAttributes("C:\\ro.tmp", faNormal), 0);
  // Going back to normal from 0444 gives write permission to the owner alone.
  EXPECT_EQ(ModeOf(Box.Path("c/ro.tmp")), 0644u);
  EXPECT_EQ(P->DeleteFile("C:\\ro.tmp"), 0);
  EXPECT_FALSE(Box.Exists("c/ro.tmp"));
  EXPECT_EQ(P->DeleteFile("C:\\ro.tmp"), ENOENT);
  Box.MakeDir("c/dir");
  EXPECT_NE(P->DeleteFile("C:\\dir"), 0);
  EXPECT_TRUE(Box.Exists("c/dir"));
}

TEST_F(FileOps, LinksAreHandledThemselvesNeverTheirTargets) {
  Box.WriteFile("c/target.txt", "keep");
  chmod(Box.Path("c/target.txt").c_str(), 0444);
  // The target is relative, so it still resolves after the link is renamed within the same folder.
  ASSERT_EQ(symlink("target.txt", Box.Path("c/link").c_str()), 0);
  // Attributes of a link leave the target alone.
  EXPECT_EQ(P->SetFileAttributes("C:\\link", faNormal), 0);
  EXPECT_EQ(ModeOf(Box.Path("c/target.txt")), 0444u);
  // A move moves the link.
  EXPECT_EQ(P->MoveFile("C:\\link", "C:\\moved"), 0);
  EXPECT_EQ(LinkTarget(Box.Path("c/moved")), "target.txt");
  EXPECT_FALSE(Box.Exists("c/link"));
  // A delete removes the link, even to a read-only file.
  EXPECT_TRUE(P->FileExists("C:\\moved"));
  EXPECT_EQ(P->DeleteFile("C:\\moved"), 0);
  EXPECT_FALSE(Box.Exists("c/moved"));
  EXPECT_EQ(Box.ReadFile("c/target.txt"), "keep");
}

// A plain rename would replace the file b, and also the empty folder d2; both moves must fail with
// EEXIST and leave both sides as they were.
TEST_F(FileOps, MoveNeverReplaces) {
  Box.WriteFile("c/a", "A");
  Box.WriteFile("c/b", "B");
  Box.MakeDir("c/d1");
  Box.MakeDir("c/d2");
  EXPECT_EQ(P->MoveFile("C:\\a", "C:\\b"), EEXIST);
  EXPECT_EQ(P->MoveFile("C:\\d1", "C:\\d2"), EEXIST);
  EXPECT_EQ(Box.ReadFile("c/a"), "A");
  EXPECT_EQ(Box.ReadFile("c/b"), "B");
  EXPECT_EQ(P->MoveFile("C:\\a", "C:\\d1\\a2"), 0);
  EXPECT_EQ(Box.ReadFile("c/d1/a2"), "A");
  EXPECT_EQ(P->MoveFile("C:\\missing", "C:\\x"), ENOENT);
}

TEST_F(FileOps, MoveToAnotherFileSystemCopiesKeepingTimesAndMode) {
  Box.MakeDir("c/other");
  TTestMount m("tidro-test", Box.Path("c/other"), "tmpfs");
  // Mounting usually needs privileges, so the test is skipped where it fails.
  if (m.Error()) GTEST_SKIP() << m.Why();
  const std::string from = Box.WriteFile("c/f.bin", std::string("bytes\0and more", 14));
  chmod(from.c_str(), 0640);
  // utimensat takes the access time first and the modification time second. The nanoseconds show
  // whether the copy keeps more than whole seconds.
  struct timespec times[2] = {{1000000000, 0}, {1200000000, 123456789}};
  ASSERT_EQ(utimensat(AT_FDCWD, from.c_str(), times, 0), 0);
  ASSERT_EQ(symlink("f.bin", Box.Path("c/l").c_str()), 0);
  Box.WriteFile("c/other/taken", "old");
  Box.MakeDir("c/dir");

  EXPECT_EQ(P->MoveFile("C:\\f.bin", "C:\\other\\taken"), EEXIST);
  EXPECT_EQ(Box.ReadFile("c/other/taken"), "old");
  // A file can be copied across file systems, but a folder is refused with EXDEV.
  EXPECT_EQ(P->MoveFile("C:\\dir", "C:\\other\\dir"), EXDEV);
  ASSERT_EQ(P->MoveFile("C:\\f.bin", "C:\\other\\f.bin"), 0);
  EXPECT_FALSE(Box.Exists("c/f.bin"));
  struct stat st;  // before the read below changes the access time
  ASSERT_EQ(stat(Box.Path("c/other/f.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);
  EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
  EXPECT_EQ(st.st_atim.tv_sec, 1000000000);
  EXPECT_EQ(Box.ReadFile("c/other/f.bin"), std::string("bytes\0and more", 14));
  ASSERT_EQ(P->MoveFile("C:\\l", "C:\\other\\l"), 0);
  // The link is recreated with its target text unchanged; what it points to is not copied.
  EXPECT_EQ(LinkTarget(Box.Path("c/other/l")), "f.bin");
  EXPECT_FALSE(Box.Exists("c/l"));
}

TEST_F(FileOps, AttributesFoldersExistenceAndShortNames) {
  Box.WriteFile("c/f.txt", "x");
  chmod(Box.Path("c/f.txt").c_str(), 0666);
  // Read-only removes write permission from everyone, turning 0666 into 0444. Clearing it below
  // returns only the owner's, so the mode becomes 0644 and not 0666 again.
  EXPECT_EQ(P->SetFileAttributes("C:\\f.txt", faReadOnly), 0);
  EXPECT_EQ(ModeOf(Box.Path("c/f.txt")), 0444u);
  EXPECT_EQ(P->FindFile("C:\\f.txt")->Attributes & faReadOnly, faReadOnly);
  EXPECT_EQ(P->SetFileAttributes("C:\\f.txt", faArchive), 0);
  EXPECT_EQ(ModeOf(Box.Path("c/f.txt")), 0644u);

  EXPECT_EQ(P->ForceDirectories("C:\\x\\y\\z"), 0);
  // Folders that exist already count as success, and a trailing backslash makes no difference.
  EXPECT_EQ(P->ForceDirectories("C:\\x\\y\\z\\"), 0);
  EXPECT_TRUE(Box.Exists("c/x/y/z"));
  // A file stands where a folder is needed, so the call must fail.
  EXPECT_NE(P->ForceDirectories("C:\\f.txt\\sub"), 0);

  EXPECT_TRUE(P->FileExists("C:\\f.txt"));
  EXPECT_FALSE(P->FileExists("C:\\x"));
  EXPECT_FALSE(P->FileExists("C:\\nothing"));
  // With no short names to offer, an existing path comes back unchanged and a missing one gives no
  // value.
  EXPECT_EQ(P->GetShortPathName("C:\\x\\y"), "C:\\x\\y");
  EXPECT_EQ(P->GetShortPathName("C:\\nothing"), std::nullopt);
  EXPECT_EQ(P->SysErrorMessage(ENOENT), "No such file or directory");
}

TEST_F(FileOps, TempPathIsInDriveForm) {
  TEnvGuard env;
  Box.MakeDir("c/tmp dir");
  // P was created in SetUp, before this change, so the variable has to be read at the time of the
  // call.
  env.Set("TMPDIR", Box.Path("c/tmp dir"));
  EXPECT_EQ(P->TempPath(), "C:\\tmp dir\\");
  env.Set("TMPDIR", Box.Path("c"));
  // The drive's root must end in one backslash, not two.
  EXPECT_EQ(P->TempPath(), "C:\\");
  // Not a folder: /tmp, which is no drive of this table.
  env.Set("TMPDIR", Box.Path("c/missing"));
  EXPECT_EQ(P->TempPath(), std::nullopt);
  EXPECT_EQ(P->InternetCachePath(), std::nullopt);
  EXPECT_EQ(P->WindowsPath(), std::nullopt);
}

// A relative XDG_CACHE_HOME is ignored in favour of .cache under HOME. A folder that lies on no
// drive has no drive path, so the result is empty.
TEST_F(FileOps, ThumbnailCacheFollowsXdgCacheHomeThenHome) {
  TEnvGuard env;
  struct {
    const char* Name;
    std::optional<std::string> XdgCacheHome, Home, Expected;
  } cases[] = {
      {"XDG_CACHE_HOME set", Box.Path("c/xdg cache"), Box.Path("c/home"),
       "C:\\xdg cache\\thumbnails\\"},
      {"XDG_CACHE_HOME not absolute", "rel/cache", Box.Path("c/home"),
       "C:\\home\\.cache\\thumbnails\\"},
      {"no XDG_CACHE_HOME", std::nullopt, Box.Path("c/home"), "C:\\home\\.cache\\thumbnails\\"},
      {"home outside every drive", std::nullopt, Box.Path("outside"), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.XdgCacheHome)
      env.Set("XDG_CACHE_HOME", *c.XdgCacheHome);
    else
      env.Unset("XDG_CACHE_HOME");
    // Dereferenced without a check, so each case must give a HOME.
    env.Set("HOME", *c.Home);
    EXPECT_EQ(P->ThumbnailCachePath(), c.Expected);
  }
}

}  // namespace
}  // namespace tidro
