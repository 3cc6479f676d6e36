// Files of installed packages are never junk: a file that the package database lists is
// counted as protected and never handed on, whichever walk finds it.
#include <gtest/gtest.h>
#include <unistd.h>

#include "junkdelthreadfixture.h"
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

}  // namespace
}  // namespace tidro
