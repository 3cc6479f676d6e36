// The user's list is the list: tidro-cli reads the tidro.DAT beside it also when its folder
// cannot be written, reports a list it cannot read, and cleans up by the built-in types only
// when asked to.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "junktypes/listfile.h"
#include "support/runcli.h"
#include "support/sandbox.h"

namespace tidro {
namespace {

namespace fs = std::filesystem;
using test::TCliUnderTest;
using test::TSandbox;

// One type that deletes C:\t\*.zzz; the built-in "Backup files" would take c/other/x.bak.
std::string OneTypeList() {
  TJunkList rows;
  rows.push_back(TJunkFileObj::CreateFromTexts("Temp", true, 2, "C:\\t", "*.zzz", "", 0));
  return WriteJunkList(rows);
}

class CliUserList : public ::testing::Test {
 protected:
  CliUserList() {
    Box.WriteFile("c/t/a.zzz", "1");
    Box.WriteFile("c/other/x.bak", "keep");
  }
  ~CliUserList() override { chmod(Box.Path("bin").c_str(), 0755); }
  TSandbox Box;
  TCliUnderTest Cli{Box};
};

TEST_F(CliUserList, AListBesideAReadOnlyProgramIsTheList) {
  Box.WriteFile("bin/tidro.DAT", OneTypeList());
  ASSERT_EQ(chmod(Box.Path("bin").c_str(), 0555), 0);
  EXPECT_EQ(Cli.Run({"list"}).Out, "1\tx\t2\tTemp\n");
  const auto r = Cli.Run({"clean"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_FALSE(Box.Exists("c/t/a.zzz"));
  EXPECT_TRUE(Box.Exists("c/other/x.bak"));  // the built-in types did not run
  // The log goes to the per-user state folder, since the program's folder cannot take it.
  EXPECT_EQ(r.Out,
            "Tidro processed 1 junk file types and removed 1 junk files.\nBy permanently deleting "
            "these files you have realized a savings of at least 1 bytes\nLog: " +
                Box.Path("home/.local/state/tidro/tidro.LOG.TXT") + "\n");
}

TEST_F(CliUserList, AListThatCannotBeReadIsAnErrorNamingIt) {
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string reason;
  };
  const std::string list = Cli.ProgramFile(".DAT");
  const Case cases[] = {
      {"a link to a missing file", [&] { fs::create_symlink(Box.Path("nowhere/tidro.DAT"), list); },
       "No such file or directory"},
      {"a folder", [&] { Box.MakeDir("bin/tidro.DAT"); }, "Is a directory"},
      {"a pipe", [&] { ASSERT_EQ(mkfifo(list.c_str(), 0600), 0); }, "Not a regular file"},
      {"no permission to read",
       [&] {
         Box.WriteFile("bin/tidro.DAT", OneTypeList());
         ASSERT_EQ(chmod(list.c_str(), 0), 0);
       },
       "Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.reason == "Permission denied" && geteuid() == 0) {
      std::cout << "no permission case: the superuser reads every file\n";
      continue;
    }
    c.make();
    for (const char* command : {"clean", "test", "list"}) {
      SCOPED_TRACE(command);
      const auto r = Cli.Run({"--yes", command});
      EXPECT_EQ(r.ExitCode, 3);
      EXPECT_EQ(r.Err, "tidro-cli: " + list + ": " + c.reason + "\n");
      EXPECT_EQ(r.Out, "");
    }
    EXPECT_TRUE(Box.Exists("c/t/a.zzz"));
    EXPECT_TRUE(Box.Exists("c/other/x.bak"));
    EXPECT_FALSE(Box.Exists("bin/tidro.TEST.TXT"));
    fs::remove_all(list);
  }
}

TEST_F(CliUserList, CleanRunsTheBuiltInTypesOnlyWhenAskedTo) {
  for (const std::string& bytes : {std::string("none"), std::string()}) {
    SCOPED_TRACE(bytes.empty() ? "an empty list" : "no list");
    if (bytes.empty()) Box.WriteFile("bin/tidro.DAT", "");
    const auto r = Cli.Run({"--yes", "clean"});
    EXPECT_EQ(r.ExitCode, 5);
    EXPECT_EQ(r.Err, "tidro-cli: " + Cli.ProgramFile(".DAT") +
                         ": no list of junk file types; \"clean --defaults\" cleans up by the "
                         "built-in types\n");
    EXPECT_TRUE(Box.Exists("c/other/x.bak"));
    EXPECT_FALSE(Box.Exists("bin/tidro.LOG.TXT"));
    // Commands that change nothing may show and count the built-in types.
    const auto test = Cli.Run({"test"});
    EXPECT_EQ(test.ExitCode, 0) << test.Err;
    EXPECT_NE(Box.ReadFile("bin/tidro.TEST.TXT").find("C:\\other\\x.bak"), std::string::npos);
  }
  // Asked for, they run, and they leave the list alone.
  Box.WriteFile("bin/tidro.DAT", OneTypeList());
  const auto r = Cli.Run({"--yes", "clean", "--defaults"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_FALSE(Box.Exists("c/other/x.bak"));
  EXPECT_TRUE(Box.Exists("home/.local/share/Trash/files/x.bak"));
  EXPECT_TRUE(Box.Exists("c/t/a.zzz"));  // the list's own type did not run
  EXPECT_EQ(Box.ReadFile("bin/tidro.DAT"), OneTypeList());
}

}  // namespace
}  // namespace tidro
