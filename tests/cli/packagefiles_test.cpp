// Files of installed packages are never junk: tidro-cli count, test and clean over a sandbox
// drive whose files a fake package database lists.
#include <gtest/gtest.h>
#include <unistd.h>

#include "junktypes/listfile.h"
#include "support/runcli.h"
#include "support/sandbox.h"

namespace tidro {
namespace {

using test::TCliUnderTest;
using test::TSandbox;

class CliPackageFiles : public ::testing::Test {
 protected:
  CliPackageFiles() {
    TJunkList rows;
    rows.push_back(
        TJunkFileObj::CreateFromTexts("Temp", true, 2, "C:\\t\r\nC:\\usr", "*.tmp", "", 0));
    Box.WriteFile("bin/tidro.DAT", WriteJunkList(rows));
    Box.WriteFile("c/t/pkg.tmp", "12");
    Box.WriteFile("c/t/free.tmp", "345");
    // Merged /usr: listed through the link, found in the real folder.
    Box.WriteFile("c/usr/lib/x/lib.tmp", "6789");
    EXPECT_EQ(symlink("usr/lib", Box.Path("c/lib").c_str()), 0);
    const std::string c = Box.Path("c");
    Box.WriteFile("db/info/base.list",
                  "/.\n" + c + "/t\n" + c + "/t/pkg.tmp\n" + c + "/lib/x/lib.tmp\n");
    Cli.Options.Env.emplace_back("TIDRO_PACKAGE_DB", Box.Path("db"));
  }

  TSandbox Box;
  TCliUnderTest Cli{Box};
};

TEST_F(CliPackageFiles, CountTestAndCleanLeaveThePackageFiles) {
  auto r = Cli.Run({"count", "1"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Out,
            "Tidro has searched for files matching the selected type\n\n4 folders were "
            "searched\n3 files matched the junk file specifications\n0 files did not meet the "
            "date or size restrictions\n2 files were protected by the protect file "
            "specifications\n\n1 file would be processed\nThis file occupies 3 bytes of disk "
            "space.\n");

  r = Cli.Run({"test"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  const std::string testLog = Box.ReadFile("bin/tidro.TEST.TXT");
  EXPECT_NE(testLog.find("\tC:\\t\\free.tmp\r\n"), std::string::npos) << testLog;
  EXPECT_EQ(testLog.find("pkg.tmp"), std::string::npos) << testLog;
  EXPECT_EQ(testLog.find("lib.tmp"), std::string::npos) << testLog;

  r = Cli.Run({"clean"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_FALSE(Box.Exists("c/t/free.tmp"));
  EXPECT_EQ(Box.ReadFile("c/t/pkg.tmp"), "12");
  EXPECT_EQ(Box.ReadFile("c/usr/lib/x/lib.tmp"), "6789");
  EXPECT_EQ(Box.ReadFile("bin/tidro.LOG.TXT").find("pkg.tmp"), std::string::npos);
}

TEST_F(CliPackageFiles, ALaterRunTrustsTheSummaryOnlyForTheDatabaseItTells) {
  // A count makes no folder of its own; an earlier run made the state folder.
  ASSERT_EQ(chmod(Box.MakeDir("home/.local/state/tidro").c_str(), 0700), 0);
  const std::string summary = "home/.local/state/tidro/tidro.package-names";
  const auto protectedCount = [&] {
    const auto r = Cli.Run({"count", "1"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    const size_t at = r.Out.find(" files were protected");
    return at == std::string::npos ? r.Out : r.Out.substr(at - 1, 1);
  };
  EXPECT_EQ(protectedCount(), "2");
  ASSERT_TRUE(Box.Exists(summary));
  // With the summary: the package files on the drive are still spared.
  EXPECT_EQ(protectedCount(), "2");
  // A package installed since: the summary is stale, and free.tmp is now a package's.
  Box.WriteFile("db/info/later.list", Box.Path("c") + "/t/free.tmp\n");
  EXPECT_EQ(protectedCount(), "3");
  const auto r = Cli.Run({"clean"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(Box.ReadFile("c/t/free.tmp"), "345");
  EXPECT_EQ(Box.ReadFile("c/t/pkg.tmp"), "12");
}

TEST_F(CliPackageFiles, WithoutADatabaseEveryMatchIsTaken) {
  Cli.Options.Env.back().second = Box.Path("no-such-db");
  const auto r = Cli.Run({"clean"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Err, "");
  EXPECT_FALSE(Box.Exists("c/t/pkg.tmp"));
  EXPECT_FALSE(Box.Exists("c/t/free.tmp"));
  EXPECT_FALSE(Box.Exists("c/usr/lib/x/lib.tmp"));
}

}  // namespace
}  // namespace tidro
