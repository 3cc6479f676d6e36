// Reading dpkg's package database: the lists, the conffiles, the diversions, folders reached
// through links, and databases that are missing or broken.
#include "platform/posix/packagefiles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "selection/packageprotection.h"
#include "support/envguard.h"
#include "support/sandbox.h"

namespace tidro {
namespace {

using test::TSandbox;

// The identity of a host folder as a folder read reports it.
TFileIdentity FolderId(const std::string& host) {
  struct stat st;
  EXPECT_EQ(stat(host.c_str(), &st), 0) << host;
  return TFileIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino)};
}

class PackageFiles : public ::testing::Test {
 protected:
  PackageFiles() {
    // A merged-/usr tree: lib is a link to usr/lib.
    Box.MakeDir("sys/usr/lib/x");
    Box.MakeDir("sys/etc");
    EXPECT_EQ(symlink("usr/lib", Box.Path("sys/lib").c_str()), 0);
    Platform = CreatePosixPlatform({{'C', Box.Path("sys")}});
  }
  std::string Sys(const std::string& relative) const { return Box.Path("sys/" + relative); }
  // Whether the file `name` in host folder `folder` is a package file by the database `db`.
  bool Listed(const std::string& db, const std::string& folder, const std::string& name) {
    test::TEnvGuard env;
    env.Set("TIDRO_PACKAGE_DB", Box.Path(db));
    TPackageProtection packages(*Platform);
    return packages.Covers(FolderId(folder), name);
  }

  TSandbox Box;
  std::unique_ptr<IPlatform> Platform;
};

TEST_F(PackageFiles, ListsConffilesAndDiversionsNameThePackageFiles) {
  Box.WriteFile("db/info/base:amd64.list",
                "/.\n" + Sys("usr") + "\n" + Sys("usr/lib") + "\n" + Sys("lib/x/libfreebl3.chk") +
                    "\n" + Sys("usr/lib/x/plain.so") + "\n" + Sys("usr/lib/x/with space.tmp"));
  Box.WriteFile("db/info/conf.conffiles",
                Sys("etc/kept.conf") + "\nremove-on-upgrade " + Sys("etc/old.conf") + "\n");
  Box.WriteFile("db/info/notes.md5sums", "0123 " + Sys("etc/md5only.conf") + "\n");
  Box.WriteFile("db/diversions", Sys("etc/sh.conf") + "\n" + Sys("etc/sh.distrib.conf") +
                                     "\ndash\n" + Sys("etc/local.conf") + "\n" +
                                     Sys("etc/local.real.conf") + "\n:\n");
  struct TCase {
    std::string Folder, Name;
    bool Listed;
  } cases[] = {
      // Listed through the link, reached by the real folder, and the reverse.
      {Sys("usr/lib/x"), "libfreebl3.chk", true},
      {Sys("lib/x"), "plain.so", true},
      {Sys("usr/lib/x"), "with space.tmp", true},   // a list's last line has no line break
      {Sys("usr/lib/x"), "LIBFREEBL3.CHK", false},  // names are compared byte for byte
      {Sys("usr/lib/x"), "libfreebl3.ch", false},
      {Sys("etc"), "kept.conf", true},
      {Sys("etc"), "old.conf", true},
      {Sys("etc"), "md5only.conf", false},  // only the lists and conffiles name files
      {Sys("etc"), "sh.conf", true},
      {Sys("etc"), "sh.distrib.conf", true},
      {Sys("etc"), "local.real.conf", true},
      {Sys("etc"), "dash", false},
      {Sys("usr"), "lib", true},  // folders are listed too; the search never takes one
  };
  for (const auto& c : cases)
    EXPECT_EQ(Listed("db", c.Folder, c.Name), c.Listed) << c.Folder << " " << c.Name;

  test::TEnvGuard env;
  env.Set("TIDRO_PACKAGE_DB", Box.Path("db"));
  const auto files = Platform->ReadPackageFiles();
  ASSERT_TRUE(files);
  // Five paths of the list ("/." names no file), two conffiles, four diversion paths; the
  // two roads to usr/lib/x make one folder of the four.
  EXPECT_EQ(files->PathsRead, 11u);
  EXPECT_EQ(files->Folders.size(), 4u);
  TPackageProtection packages(*Platform);
  EXPECT_TRUE(packages.Covers(std::string("C:\\usr\\lib\\x"), "libfreebl3.chk"));
  EXPECT_TRUE(packages.Covers(std::string("C:"), "usr"));
  EXPECT_FALSE(packages.Covers(std::string("C:\\usr\\lib\\x"), "other.chk"));
  EXPECT_FALSE(packages.Covers(std::string("D:\\usr"), "lib"));
}

TEST_F(PackageFiles, AMissingOrBrokenDatabaseProtectsNothingOrOnlyWhatItCanRead) {
  // A database whose info is no folder, none at all, and one with a list that cannot be
  // read (a link, never followed; a folder) beside one that can.
  Box.WriteFile("notafolder/info", Sys("usr/lib/x/a.so") + "\n");
  Box.WriteFile("broken/info/good.list", Sys("usr/lib/x/a.so") + "\n");
  ASSERT_EQ(symlink(Box.WriteFile("outside.list", Sys("usr/lib/x/b.so") + "\n").c_str(),
                    Box.Path("broken/info/link.list").c_str()),
            0);
  Box.MakeDir("broken/info/dir.list");
  Box.MakeDir("broken/diversions");
  struct TCase {
    std::string Db, Name;
    bool Listed;
  } cases[] = {
      {"notafolder", "a.so", false},
      {"nothing", "a.so", false},
      {"broken", "a.so", true},
      {"broken", "b.so", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Listed(c.Db, Sys("usr/lib/x"), c.Name), c.Listed) << c.Db << " " << c.Name;
  test::TEnvGuard env;
  env.Set("TIDRO_PACKAGE_DB", Box.Path("nothing"));
  EXPECT_EQ(Platform->ReadPackageFiles(), nullptr);
}

TEST_F(PackageFiles, TheLastReadIsGivenAgainOnlyWhileTheDatabaseIsUnchanged) {
  const std::string folder = Sys("usr/lib/x");
  const auto listed = [&](const std::string& name) {
    TPackageProtection packages(*Platform);
    return packages.Covers(FolderId(folder), name);
  };
  Box.WriteFile("db/info/a.list", folder + "/a.so\n");
  Box.WriteFile("other/info/o.list", folder + "/o.so\n");
  test::TEnvGuard env;
  env.Set("TIDRO_PACKAGE_DB", Box.Path("db"));
  const auto first = Platform->ReadPackageFiles();
  ASSERT_TRUE(first);
  EXPECT_EQ(Platform->ReadPackageFiles(), first);

  // dpkg's way: a new list, and a list replaced by renaming another over it.
  Box.WriteFile("db/info/b.list", folder + "/b.so\n");
  EXPECT_TRUE(listed("b.so"));
  Box.WriteFile("db/info/a.list-new", folder + "/c.so\n");
  ASSERT_EQ(rename(Box.Path("db/info/a.list-new").c_str(), Box.Path("db/info/a.list").c_str()), 0);
  EXPECT_TRUE(listed("c.so"));
  EXPECT_FALSE(listed("a.so"));
  // Written in place with the same size, at a later time.
  Box.WriteFile("db/info/a.list", folder + "/d.so\n");
  const struct timespec later[2] = {{2000000000, 0}, {2000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, Box.Path("db/info/a.list").c_str(), later, 0), 0);
  EXPECT_TRUE(listed("d.so"));
  // Another database, then none.
  env.Set("TIDRO_PACKAGE_DB", Box.Path("other"));
  EXPECT_TRUE(listed("o.so"));
  EXPECT_FALSE(listed("d.so"));
  env.Set("TIDRO_PACKAGE_DB", Box.Path("none"));
  EXPECT_EQ(Platform->ReadPackageFiles(), nullptr);
}

TEST(PackageDatabaseRoot, IsTheSettingOrDpkgsFolder) {
  test::TEnvGuard env;
  env.Set("TIDRO_PACKAGE_DB", "/tmp/db");
  EXPECT_EQ(PackageDatabaseRoot(), "/tmp/db");
  env.Set("TIDRO_PACKAGE_DB", "");
  EXPECT_EQ(PackageDatabaseRoot(), "/var/lib/dpkg");
  env.Unset("TIDRO_PACKAGE_DB");
  EXPECT_EQ(PackageDatabaseRoot(), "/var/lib/dpkg");
}

}  // namespace
}  // namespace tidro
