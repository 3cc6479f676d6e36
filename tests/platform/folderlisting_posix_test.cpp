#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "junktypes/junkfileobj.h"
#include "junktypes/junkwords.h"
#include "platform/platform.h"
#include "platform/posix/folderlisting.h"
#include "selection/restrictions.h"
#include "support/localusers.h"
#include "support/platformtestutil.h"
#include "support/sandbox.h"

namespace tidro {
namespace {

using test::TSandbox;
using test::TTestMount;
using test::TTmpfsDrive;

// All records of one folder by name.
std::map<std::string, TFindData> ListAll(IPlatform& p, const std::string& folder) {
  std::map<std::string, TFindData> out;
  auto listing = p.ListFolder(folder);
  if (!listing) return out;
  for (size_t i = 0; i < listing->Count(); ++i) {
    TFindData fd;
    EXPECT_TRUE(listing->Stat(i, fd)) << listing->Name(i);
    EXPECT_EQ(fd.FileName, listing->Name(i));
    out[listing->Name(i)] = fd;
  }
  return out;
}

class FolderListing : public ::testing::Test {
 protected:
  void SetUp() override {
    Box.MakeDir("c");
    Platform = CreatePosixPlatform({{'C', Box.Path("c")}});
  }
  TSandbox Box;
  std::unique_ptr<IPlatform> Platform;
};

TEST_F(FolderListing, ReportsAttributesOfEachKindOfEntry) {
  Box.WriteFile("c/plain.tmp", "0123456789");
  Box.WriteFile("c/.hidden", "");
  Box.WriteFile("c/ro.txt", "r");
  chmod(Box.Path("c/ro.txt").c_str(), 0444);
  Box.MakeDir("c/sub");
  Box.MakeDir("c/.Trash");
  Box.MakeDir("c/.Trash-1000");
  Box.MakeDir("c/sub/.Trash");
  Box.WriteFile("c/back\\slash.tmp", "x");
  ASSERT_EQ(symlink("sub", Box.Path("c/link").c_str()), 0);
  ASSERT_EQ(symlink("plain.tmp", Box.Path("c/filelink").c_str()), 0);

  const uint32_t file = faArchive;
  const std::map<std::string, uint32_t> expected = {
      {"plain.tmp", file},
      {".hidden", file | faHidden},
      {"ro.txt", file | faReadOnly},
      {"sub", faDirectory},
      {".Trash", faDirectory | faHidden | faSystem},
      {".Trash-1000", faDirectory | faHidden | faSystem},
      {"link", faReparsePoint | faArchive},
      {"filelink", faReparsePoint | faArchive},
  };
  for (const std::string folder : {"C:", "c:\\"}) {
    auto all = ListAll(*Platform, folder);
    ASSERT_EQ(all.size(), expected.size()) << folder;  // the backslash name is left out
    for (const auto& [name, attr] : expected) {
      ASSERT_TRUE(all.count(name)) << name;
      EXPECT_EQ(all[name].Attributes, attr) << name;
      EXPECT_EQ(all[name].AlternateName, name);
    }
    EXPECT_EQ(all["plain.tmp"].Size(), 10u);
    EXPECT_EQ(all["link"].Size(), 3u);  // the link itself: "sub"
  }
  // Deeper than the root, a .Trash folder is only hidden.
  auto sub = ListAll(*Platform, "C:\\sub");
  EXPECT_EQ(sub[".Trash"].Attributes, faDirectory | faHidden);

  // The record of exactly one path is the same as the listing's.
  auto all = ListAll(*Platform, "C:");
  for (const std::string name : {"plain.tmp", "link", ".Trash", "ro.txt"}) {
    auto fd = Platform->FindFile("C:\\" + name);
    ASSERT_TRUE(fd) << name;
    EXPECT_EQ(fd->Attributes, all[name].Attributes) << name;
    EXPECT_EQ(fd->Size(), all[name].Size()) << name;
    EXPECT_EQ(fd->FileName, name);
  }
  EXPECT_EQ(Platform->FindFile("C:\\missing"), std::nullopt);
  // "C:\back\slash.tmp" is a path below a folder "back", never the file with the backslash.
  EXPECT_EQ(Platform->FindFile("C:\\back\\slash.tmp"), std::nullopt);
}

TEST_F(FolderListing, MayBeDirectoryComesFromTheDirectoryRead) {
  Box.MakeDir("c/dir");
  Box.WriteFile("c/file", "");
  auto listing = Platform->ListFolder("C:");
  ASSERT_TRUE(listing);
  ASSERT_EQ(listing->Count(), 2u);
  for (size_t i = 0; i < listing->Count(); ++i)
    EXPECT_EQ(listing->MayBeDirectory(i), listing->Name(i) == "dir") << listing->Name(i);
  // An entry that vanished after the read cannot be stat'ed.
  unlink(Box.Path("c/file").c_str());
  for (size_t i = 0; i < listing->Count(); ++i) {
    TFindData fd;
    EXPECT_EQ(listing->Stat(i, fd), listing->Name(i) == "dir");
  }
}

TEST_F(FolderListing, TimesAndLargeSizes) {
  const std::string path = Box.WriteFile("c/big.bin");
  ASSERT_EQ(truncate(path.c_str(), 5'000'000'000LL), 0);  // sparse
  // 2020-01-02 03:04:05.5 UTC and 2001-09-09 01:46:40 UTC.
  struct timespec times[2] = {{1577934245, 500000000}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  auto fd = Platform->FindFile("C:\\big.bin");
  ASSERT_TRUE(fd);
  EXPECT_EQ(fd->Size(), 5'000'000'000ULL);
  EXPECT_EQ(fd->FileSizeHigh, 1u);
  EXPECT_EQ(fd->LastAccessTime, (1577934245ULL + 11644473600ULL) * 10000000ULL + 5000000ULL);
  EXPECT_EQ(fd->LastWriteTime, (1000000000ULL + 11644473600ULL) * 10000000ULL);
  // Created (or changed) just now.
  const uint64_t now = UnixToFileTime(time(nullptr), 0);
  EXPECT_LE(fd->CreationTime, now + 10000000ULL);
  EXPECT_GE(fd->CreationTime, now - 600 * 10000000ULL);
  EXPECT_EQ(UnixToFileTime(-11644473601LL, 0), 0u);  // before 1601
}

// A file system that keeps times before 1970 far back (tmpfs) can date a file before the
// year 1, a date no calendar expresses: such a file has no date, and the date and age
// restrictions pass it, as they pass a file dated after the year 9999.
TEST_F(FolderListing, AFileDatedBeforeTheYearOneHasNoDate) {
  TTmpfsDrive drive(Box.Path("c/t"), 0755);
  if (!drive.Ok()) GTEST_SKIP() << drive.Why();
  struct TCase {
    const char* Name;
    int64_t Seconds;  // since 1970 UTC
    bool HasDate;
  };
  const TCase cases[] = {
      {"bc.tmp", -62135596800LL - 86400 * 400, false},  // 1 BC (the year 0)
      {"eve.tmp", -62135596800LL - 1, false},           // the last second before the year 1
      {"one.tmp", -62135596800LL + 86400, true},        // 2 January of the year 1
      {"1960.tmp", -315619200LL, true},
  };
  auto newerThanAWeek =
      TJunkFileObj::CreateFull("Recent", true, 0, {{"C:\\t", 0}}, {"*.tmp"}, {}, false, 0, 0, 0,
                               true, ckAbove, as1Week, 0, false, 0, 0, 0, suBytes);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = Box.WriteFile(std::string("c/t/") + c.Name);
    struct timespec times[2] = {{c.Seconds, 0}, {c.Seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    ASSERT_EQ(st.st_mtim.tv_sec, c.Seconds) << "the file system did not keep the time";
    const auto fd = Platform->FindFile(std::string("C:\\t\\") + c.Name);
    ASSERT_TRUE(fd);
    EXPECT_EQ(FileDate(*Platform, *fd).has_value(), c.HasDate);
    // An old file with a date is no newer than a week; one without a date passes.
    EXPECT_EQ(PassesRestrictions(*Platform, *newerThanAWeek, *fd), !c.HasDate);
  }
}

TEST_F(FolderListing, MissingOrUnreadableFoldersYieldNothing) {
  Box.WriteFile("c/file", "");
  EXPECT_EQ(Platform->ListFolder("C:\\missing"), nullptr);
  EXPECT_EQ(Platform->ListFolder("C:\\file"), nullptr);
  EXPECT_EQ(Platform->ListFolder("Z:"), nullptr);
  EXPECT_EQ(Platform->FindFile("C:\\"), std::nullopt);  // a drive root has no record
}

TEST_F(FolderListing, MountPointsAreReparsePoints) {
  struct TCase {
    const char* Name;
    const char* FsType;  // "" = bind mount of a folder of the same file system
  };
  for (const TCase c : {TCase{"bind", ""}, TCase{"tmpfs", "tmpfs"}}) {
    SCOPED_TRACE(c.Name);
    Box.MakeDir(std::string("c/src-") + c.Name);
    Box.MakeDir(std::string("c/mnt-") + c.Name);
    TTestMount m(Box.Path(std::string("c/src-") + c.Name), Box.Path(std::string("c/mnt-") + c.Name),
                 c.FsType);
    if (m.Error()) GTEST_SKIP() << m.Why();
    auto all = ListAll(*Platform, "C:");
    EXPECT_EQ(all[std::string("mnt-") + c.Name].Attributes, faDirectory | faReparsePoint);
    EXPECT_EQ(all[std::string("src-") + c.Name].Attributes, faDirectory);
    auto fd = Platform->FindFile(std::string("C:\\mnt-") + c.Name);
    ASSERT_TRUE(fd);
    EXPECT_EQ(fd->Attributes, faDirectory | faReparsePoint);
  }
}

}  // namespace
}  // namespace tidro
