// Reading dpkg's package database: the lists, the conffiles, the diversions, folders reached
// through links, databases that are missing or broken, the summary of names a search leaves
// for the next one, and a stop in the middle of a read.
#include "platform/posix/packagefiles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/fake/fakeplatform.h"
#include "platform/platform.h"
#include "selection/packageprotection.h"
#include "support/envguard.h"
#include "support/localusers.h"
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

// A new process's platform that counts the reads of the package database a search asks of
// it, and may hold a read until the test lets it go on.
class TCountingPlatform : public TFakePlatform {
 public:
  using TFakePlatform::ReadPackageFiles;
  std::shared_ptr<const TPackageFiles> ReadPackageFiles(const TPackageRead& How) override {
    ++Reads;
    if (Hold) Hold();
    return TFakePlatform::ReadPackageFiles(How);
  }
  std::atomic<int> Reads{0};
  std::function<void()> Hold;
};

class PackageSummary : public PackageFiles {
 protected:
  PackageSummary() {
    Box.WriteFile("db/info/a.list", Folder + "/a.so\n" + Folder + "/b.so\n");
    Box.MakeDir("user");
    Env.Set("TIDRO_PACKAGE_DB", Box.Path("db"));
  }
  // What a search of a new run says of the file `name` in Folder, and how often it read the
  // database to tell.
  std::pair<bool, int> Ask(const std::string& name) {
    TCountingPlatform platform;
    TPackageProtection packages(platform, Summary);
    const bool covered = packages.Covers(FolderId(Folder), name);
    return {covered, platform.Reads.load()};
  }

  const std::string Folder = Sys("usr/lib/x");
  const std::string Summary = Box.Path("user/tidro.package-names");
  test::TEnvGuard Env;
};

TEST_F(PackageSummary, StandsForTheDatabaseOnlyWhileItIsAsItWas) {
  using TAnswer = std::pair<bool, int>;
  EXPECT_EQ(Ask("free.tmp"), TAnswer(false, 1));  // no summary yet: read, and one left
  ASSERT_TRUE(Box.Exists("user/tidro.package-names"));
  EXPECT_EQ(Ask("free.tmp"), TAnswer(false, 0));  // the summary tells: nothing read
  EXPECT_EQ(Ask("a.so"), TAnswer(true, 1));       // a package's name: only a read tells

  const auto replace = [&](const std::string& list, const std::string& text) {
    Box.WriteFile("db/info/new", text);
    ASSERT_EQ(rename(Box.Path("db/info/new").c_str(), Box.Path("db/info/" + list).c_str()), 0);
  };
  struct TChange {
    const char* What;
    std::function<void()> Make;
    std::string Name;
    bool Listed;
  } changes[] = {
      {"a list added", [&] { Box.WriteFile("db/info/c.list", Folder + "/free.tmp\n"); }, "free.tmp",
       true},
      {"a list replaced", [&] { replace("a.list", Folder + "/new.tmp\n"); }, "new.tmp", true},
      {"a list written in place",
       [&] {
         Box.WriteFile("db/info/a.list", Folder + "/put.tmp\n");
         const struct timespec later[2] = {{2000000000, 0}, {2000000000, 0}};
         ASSERT_EQ(utimensat(AT_FDCWD, Box.Path("db/info/a.list").c_str(), later, 0), 0);
       },
       "put.tmp", true},
      {"conffiles added", [&] { Box.WriteFile("db/info/c.conffiles", Folder + "/c.conf\n"); },
       "c.conf", true},
      {"a diversion",
       [&] { Box.WriteFile("db/diversions", Folder + "/d.tmp\n" + Folder + "/d.real\nc\n"); },
       "d.tmp", true},
      {"a list removed", [&] { ASSERT_EQ(unlink(Box.Path("db/info/c.list").c_str()), 0); },
       "free.tmp", false},
  };
  for (const auto& c : changes) {
    c.Make();
    EXPECT_EQ(Ask(c.Name), TAnswer(c.Listed, 1)) << c.What;
    EXPECT_EQ(Ask("other.tmp"), TAnswer(false, 0)) << c.What << ": the summary is renewed";
  }
  // Another database: the summary tells the one it was made of.
  Box.WriteFile("other/info/o.list", Folder + "/other.tmp\n");
  Env.Set("TIDRO_PACKAGE_DB", Box.Path("other"));
  EXPECT_EQ(Ask("other.tmp"), TAnswer(true, 1));
}

TEST_F(PackageSummary, OneAnotherUserCouldReplaceOrThatIsDamagedIsNotUsed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  // A summary that tells the database as it is but names nothing: were it used, a.so would
  // be taken.
  const std::string forged =
      EncodePackageSummary(DpkgDatabaseState(Box.Path("db")), TPackageNames{});
  const std::string path = Summary;
  struct TCase {
    const char* What;
    std::function<void()> Make;
    bool Used;
  } cases[] = {
      {"her own", [] {}, true},
      {"another user's", [&] { ASSERT_EQ(chown(path.c_str(), 4242, 4242), 0); }, false},
      {"others may write it", [&] { ASSERT_EQ(chmod(path.c_str(), 0666), 0); }, false},
      {"others may write its folder", [&] { ASSERT_EQ(chmod(Box.Path("user").c_str(), 0777), 0); },
       false},
      {"a link to it",
       [&] {
         ASSERT_EQ(rename(path.c_str(), Box.Path("user/elsewhere").c_str()), 0);
         ASSERT_EQ(chown(Box.Path("user/elsewhere").c_str(), 4242, 4242), 0);
         ASSERT_EQ(symlink("elsewhere", path.c_str()), 0);
       },
       false},
      {"cut short", [&] { ASSERT_EQ(truncate(path.c_str(), off_t(forged.size() - 1)), 0); }, false},
      {"a byte changed",
       [&] {
         std::string bytes = forged;
         bytes[bytes.size() / 2] ^= 1;
         Box.WriteFile("user/tidro.package-names", bytes);
       },
       false},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(chmod(Box.Path("user").c_str(), 0700), 0);
    unlink(Box.Path("user/elsewhere").c_str());
    unlink(path.c_str());
    Box.WriteFile("user/tidro.package-names", forged);
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    c.Make();
    EXPECT_EQ(Ask("a.so"), std::make_pair(!c.Used, c.Used ? 0 : 1)) << c.What;
  }
}

TEST_F(PackageSummary, SheNeverTrustsASummaryHeWroteInHerFolder) {
  TIDRO_REQUIRE_LOCAL_USERS();
  ASSERT_EQ(chmod(Box.Root().c_str(), 0755), 0);
  test::ChownTo(Box.Path("user"), alice);
  // His summary names nothing: trusted, it would give a.so away.
  Box.WriteFile("user/tidro.package-names",
                EncodePackageSummary(DpkgDatabaseState(Box.Path("db")), TPackageNames{}));
  const auto herAnswer = [&] {
    return test::RunAsUser(alice, [&] {
      const auto [covered, reads] = Ask("a.so");
      return (covered ? 2 : 0) + reads;
    });
  };
  test::ChownTo(Summary, bob);
  EXPECT_EQ(herAnswer(), 2 + 1) << "his: not used, the database read";
  test::ChownTo(Summary, alice);
  EXPECT_EQ(herAnswer(), 0) << "hers: used";
}

TEST_F(PackageFiles, AStopEndsTheReadWhereverItIs) {
  // Enough lists and folders that each part of the read (the lists' state, the lists, the
  // folders) asks whether to stop.
  std::string names;
  for (int i = 0; i < 600; ++i) {
    const std::string folder = "sys/f" + std::to_string(i);
    Box.MakeDir(folder);
    Box.WriteFile("db/info/p" + std::to_string(i) + ".list", Box.Path(folder) + "/a.so\n");
  }
  const std::string root = Box.Path("db");
  int asks = 0;
  const auto count = [&asks] { return ++asks, false; };
  const auto whole = ReadDpkgFiles(root, count);
  ASSERT_TRUE(whole);
  // Read by several threads, every list is read once.
  EXPECT_EQ(whole->PathsRead, 600u);
  EXPECT_EQ(whole->Folders.size(), 600u);
  const int readAsks = asks;
  asks = 0;
  ASSERT_FALSE(DpkgDatabaseState(root, count).empty());
  const int stateAsks = asks;
  ASSERT_GE(readAsks, 2) << "the lists and the folders";
  ASSERT_GE(stateAsks, 2);
  for (int k = 1; k <= readAsks; ++k) {
    asks = 0;
    EXPECT_EQ(ReadDpkgFiles(root, [&] { return ++asks >= k; }), nullptr) << k;
    EXPECT_EQ(asks, k) << "no more asks once stopped";
  }
  for (int k = 1; k <= stateAsks; ++k)
    EXPECT_EQ(DpkgDatabaseState(root, [&, k, n = 0]() mutable { return ++n >= k; }), "") << k;

  // A search that is stopping spares the file the read would have judged; the stopped read
  // is no answer, and the next one reads all.
  test::TEnvGuard env;
  env.Set("TIDRO_PACKAGE_DB", root);
  TPackageProtection packages(*Platform);
  packages.SetStopping([] { return true; });
  EXPECT_TRUE(packages.Covers(FolderId(Box.Path("sys/f7")), "free.tmp"));
  packages.SetStopping(nullptr);
  EXPECT_FALSE(packages.Covers(FolderId(Box.Path("sys/f7")), "free.tmp"));
  EXPECT_TRUE(packages.Covers(FolderId(Box.Path("sys/f7")), "a.so"));
}

TEST_F(PackageFiles, TheStateTellsEachListInNameOrderWithItsStatAsSummariesStoreIt) {
  // Summaries left by earlier runs hold this state: its bytes stay the same. Per list in
  // name order its name and seven words of its stat (device, inode, size, modification and
  // change times); the diversions file after them, its name alone when it is missing.
  Box.WriteFile("db/info/b.conffiles", "/etc/b\n");
  Box.WriteFile("db/info/a.list", "/usr/a\n");
  Box.WriteFile("db/info/a.md5sums", "0 /usr/a\n");
  const auto words = [](const std::string& path) {
    struct stat st;
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    const uint64_t w[] = {uint64_t(st.st_dev),          uint64_t(st.st_ino),
                          uint64_t(st.st_size),         uint64_t(st.st_mtim.tv_sec),
                          uint64_t(st.st_mtim.tv_nsec), uint64_t(st.st_ctim.tv_sec),
                          uint64_t(st.st_ctim.tv_nsec)};
    return std::string(reinterpret_cast<const char*>(w), sizeof w);
  };
  const std::string root = Box.Path("db");
  using namespace std::string_literals;
  const std::string expected = root + "\0a.list\0"s + words(root + "/info/a.list") +
                               "b.conffiles\0"s + words(root + "/info/b.conffiles") +
                               "diversions\0"s;
  EXPECT_EQ(DpkgDatabaseState(root), expected);
}

TEST_F(PackageSummary, AThreadThatWaitsForAnothersReadHearsTheStop) {
  TCountingPlatform platform;
  std::promise<void> entered, release;
  std::shared_future<void> released = release.get_future().share();
  platform.Hold = [&] {
    entered.set_value();
    released.wait();
  };
  TPackageProtection packages(platform, Summary);
  const TFileIdentity folder = FolderId(Folder);
  auto reader = std::async(std::launch::async, [&] { return packages.Covers(folder, "a.so"); });
  entered.get_future().wait();
  // The reading thread is held; this one, which answers for the stop, waits for it.
  std::atomic<int> asked{0};
  packages.SetStopping([&] { return ++asked > 2; });
  EXPECT_TRUE(packages.Covers(folder, "free.tmp"));
  EXPECT_EQ(asked.load(), 3);
  platform.Hold = nullptr;
  release.set_value();
  EXPECT_TRUE(reader.get());
  packages.SetStopping(nullptr);
  EXPECT_FALSE(packages.Covers(folder, "free.tmp"));
  EXPECT_EQ(platform.Reads.load(), 1);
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
