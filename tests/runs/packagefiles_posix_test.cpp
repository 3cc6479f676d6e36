// Files of installed packages are never junk: a file that the package database lists is
// counted as protected and never handed on, whichever walk finds it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "junkdelthreadfixture.h"
#include "runs/folderwalk.h"
#include "support/envguard.h"

namespace tidro {
namespace {

class PackageFilesSearch : public JunkDelThreadTest {
 protected:
  PackageFilesSearch() {
    for (const char* name :
         {"pkg.tmp", "PKG.tmp", "free.tmp", "conf.tmp", "div.tmp", "div.distrib.tmp"})
      Box.WriteFile(std::string("c/t/") + name, "12");
    // Merged /usr: the list names the file through the link, the walk finds it in the real
    // folder (it never enters a link).
    Box.WriteFile("c/usr/lib/x/lib.tmp", "1234");
    EXPECT_EQ(symlink("usr/lib", Box.Path("c/lib").c_str()), 0);
    const std::string c = Box.Path("c");
    Box.WriteFile("db/info/one:amd64.list", "/.\n" + c + "/t\n" + c + "/t/pkg.tmp\n" + c +
                                                "/lib/x/lib.tmp\n" + c + "/t/div.tmp\n");
    Box.WriteFile("db/info/one:amd64.conffiles", c + "/t/conf.tmp\n");
    Box.WriteFile("db/diversions", c + "/t/div.tmp\n" + c + "/t/div.distrib.tmp\nother\n");
  }
};

TEST_F(PackageFilesSearch, ListedFilesAreProtectedAndOthersTaken) {
  const auto type = Type("C:\\t\r\nC:\\usr", "*.tmp");
  struct TCase {
    const char* Db;
    bool TypeByType;
    int32_t Protected;
    std::vector<std::string> Files;
    int64_t Bytes;
  } cases[] = {
      {"db", false, 5, {"C:\\t\\PKG.tmp", "C:\\t\\free.tmp"}, 4},
      {"db", true, 5, {"C:\\t\\PKG.tmp", "C:\\t\\free.tmp"}, 4},
      // A database that is missing, or not a database, protects nothing and is no error.
      {"none",
       false,
       0,
       {"C:\\t\\PKG.tmp", "C:\\t\\conf.tmp", "C:\\t\\div.distrib.tmp", "C:\\t\\div.tmp",
        "C:\\t\\free.tmp", "C:\\t\\pkg.tmp", "C:\\usr\\lib\\x\\lib.tmp"},
       16},
      {"c/t",
       true,
       0,
       {"C:\\t\\PKG.tmp", "C:\\t\\conf.tmp", "C:\\t\\div.distrib.tmp", "C:\\t\\div.tmp",
        "C:\\t\\free.tmp", "C:\\t\\pkg.tmp", "C:\\usr\\lib\\x\\lib.tmp"},
       16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Db) + (c.TypeByType ? " type by type" : " one walk"));
    test::TEnvGuard env;
    env.Set("TIDRO_PACKAGE_DB", Box.Path(c.Db));
    Env.TypeByTypeWalk = c.TypeByType;
    const TSearchResult r = Run(*type);
    EXPECT_TRUE(r.DoneCalled);
    EXPECT_EQ(r.Matched, 7);
    EXPECT_EQ(r.Restricted, 0);
    EXPECT_EQ(r.Protected, c.Protected);
    EXPECT_EQ(r.Bytes, c.Bytes);
    EXPECT_EQ(Sorted(r.Files), c.Files);
  }
}

TEST_F(PackageFilesSearch, AFileJudgedAgainInARunStaysProtected) {
  // One walk serves two types of a clean-up run; while the first hands on its file, a
  // package file of the second's folder is saved anew (a package upgrade), so the second
  // judges it again as it is then.
  Box.WriteFile("c/first/a.tmp", "first");
  test::TEnvGuard env;
  env.Set("TIDRO_PACKAGE_DB", Box.Path("db"));
  const auto first = Type("C:\\first", "*.tmp");
  const auto later = Type("C:\\t", "pkg.tmp\r\nfree.tmp");
  auto run = std::make_shared<TRunWalk>();
  run->Removes = true;
  run->Walk = std::make_unique<TFolderWalk>(
      Platform, Drives, std::vector<const TJunkFileObj*>{first.get(), later.get()}, "",
      std::vector<std::string>{});
  std::vector<std::string> handed;
  int32_t protectedFiles = -1;
  const auto search = [&](const TJunkFileObj& type, const std::function<void()>& onFile) {
    bool ended = false;
    StartSearch(
        Env, type, Stop, "",
        [&](const std::string& path, int64_t, const TFileIdentity&) {
          handed.push_back(path);
          onFile();
        },
        nullptr,
        [&](TJunkDelThread& sender) {
          protectedFiles = sender.FilesProtected;
          ended = true;
        },
        run);
    Dispatcher.ProcessUntil([&] { return ended && TJunkDelThread::RunningWorkers() == 0; });
  };
  search(*first, [&] {
    Box.WriteFile("c/t/pkg.tmp.new", "upgraded");
    ASSERT_EQ(rename(Box.Path("c/t/pkg.tmp.new").c_str(), Box.Path("c/t/pkg.tmp").c_str()), 0);
  });
  search(*later, [] {});
  EXPECT_EQ(handed,
            (std::vector<std::string>{"C:\\first\\a.tmp", "C:\\t\\PKG.tmp", "C:\\t\\free.tmp"}));
  EXPECT_EQ(protectedFiles, 1);
}

}  // namespace
}  // namespace tidro
