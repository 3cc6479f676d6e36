// Where tidro-cli keeps the program's files: beside itself when its folder is writable, in
// the user's data, configuration, state and runtime folders when it is installed read-only;
// and its version.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "junktypes/listfile.h"
#include "support/runcli.h"
#include "support/sandbox.h"
#include "support/treesnapshot.h"

namespace tidro {
namespace {

namespace fs = std::filesystem;
using test::TCliUnderTest;
using test::TSandbox;

// The names of the files in a folder of the sandbox ("" when there is no such folder).
std::string Names(const TSandbox& box, const std::string& relative) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(box.Path(relative), ec))
    names.insert(e.path().filename().string());
  std::string out;
  for (const auto& n : names)
    out += n + " ";
  return out;
}

class CliFilesPlace : public ::testing::Test {
 protected:
  ~CliFilesPlace() override { chmod(Box.Path("bin").c_str(), 0755); }
  TSandbox Box;
  TCliUnderTest Cli{Box};
};

TEST(CliFiles, BesideTheProgramOrInTheUserFolders) {
  struct Case {
    bool readOnly;
    std::string listFolder;  // where the list is
    std::string logFolder;   // where the log goes
    std::string binNames;    // the program's folder afterwards
  };
  const Case cases[] = {
      {false, "bin", "bin", "tidro-cli tidro.DAT tidro.TEST.TXT "},
      {true, "home/.local/share/tidro", "home/.local/state/tidro", "tidro-cli "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.readOnly ? "installed" : "portable");
    TSandbox box;
    TCliUnderTest cli{box};
    box.WriteFile("c/t/a.tmp", "1");
    TJunkList rows;
    rows.push_back(TJunkFileObj::CreateFromTexts("Temp", true, 1, "C:\\t", "*.tmp", "", 0));
    box.WriteFile(c.listFolder + "/tidro.DAT", WriteJunkList(rows));
    if (c.readOnly) {
      ASSERT_EQ(chmod(box.Path("bin").c_str(), 0555), 0);
    }
    const auto r = cli.Run({"test"});
    // The list comes from the same place.
    const auto list = cli.Run({"list"});
    chmod(box.Path("bin").c_str(), 0755);
    EXPECT_EQ(list.Out, "1\tx\t1\tTemp\n");
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(r.Out.find("Log: " + box.Path(c.logFolder + "/tidro.TEST.TXT")), std::string::npos)
        << r.Out;
    EXPECT_NE(box.ReadFile(c.logFolder + "/tidro.TEST.TXT").find("C:\\t\\a.tmp"),
              std::string::npos);
    EXPECT_EQ(Names(box, "bin"), c.binNames);
    // The runtime folder holds the lock of the runs, whichever the layout.
    EXPECT_EQ(Names(box, "home/run/tidro"), "tidro.run.lock ");
    // The state folder keeps the summary of the package names beside the journals.
    EXPECT_NE(Names(box, "home/.local/state/tidro").find("tidro.package-names "),
              std::string::npos);
    // In the portable layout nothing else of the program's is per user.
    if (!c.readOnly) {
      EXPECT_EQ(Names(box, "home/.local/share"), "");
      EXPECT_EQ(Names(box, "home/.config"), "");
    }
  }
}

TEST_F(CliFilesPlace, TheFoldersAreMadeWhenFirstNeeded) {
  ASSERT_EQ(chmod(Box.Path("bin").c_str(), 0555), 0);
  Cli.Options.Env.push_back({"XDG_STATE_HOME", Box.Path("xdg/state")});
  const auto r = Cli.Run({"test"});  // the built-in defaults stand in for the list
  EXPECT_NE(r.Out.find("Log: " + Box.Path("xdg/state/tidro/tidro.TEST.TXT")), std::string::npos)
      << r.Out << r.Err;
  EXPECT_TRUE(Box.Exists("xdg/state/tidro/tidro.TEST.TXT"));
  EXPECT_EQ(Names(Box, "bin"), "tidro-cli ");
}

// The commands that write none of the program's files make none of its folders, in either
// layout, and move nothing an earlier version left.
TEST_F(CliFilesPlace, ACommandThatWritesNothingMakesNoFolder) {
  TJunkList rows;
  rows.push_back(TJunkFileObj::CreateFromTexts("Temp", true, 1, "C:\\t", "*.tmp", "", 0));
  Box.WriteFile("c/t/a.tmp", "1");
  const std::vector<std::pair<std::vector<std::string>, int>> commands = {
      {{"list"}, 0},     {{"describe", "1"}, 0}, {{"count", "1"}, 0},
      {{"defaults"}, 0}, {{"drives"}, 0},        {{"export", "-"}, 0},
      {{"--help"}, 0},   {{"--version"}, 0},     {{"restore", "--dry-run"}, 6}};  // nothing is held
  enum TLayout { Portable, Installed, FreshlyInstalled };
  for (const TLayout layout : {Portable, Installed, FreshlyInstalled}) {
    SCOPED_TRACE(layout);
    test::RemoveTree(Box.Path("home"));
    chmod(Box.MakeDir("home/run").c_str(), 0700);
    if (layout == Portable) Box.WriteFile("bin/tidro.DAT", WriteJunkList(rows));
    if (layout == Installed)
      Box.WriteFile("home/.local/share/tidro/tidro.DAT", WriteJunkList(rows));
    // An earlier version's log, which only a command that writes moves.
    if (layout != FreshlyInstalled)
      Box.WriteFile("home/.local/share/tidro/tidro.LOG.TXT", "old log");
    chmod(Box.Path("bin").c_str(), layout == Portable ? 0755 : 0555);
    const auto before = test::SnapshotTree(Box.Path("home"));
    for (const auto& [args, code] : commands) {
      const auto r = Cli.Run(args);
      EXPECT_EQ(r.ExitCode, code) << args[0] << ": " << r.Err;
      EXPECT_EQ(test::TreeChanges(before, test::SnapshotTree(Box.Path("home"))),
                std::vector<std::string>{})
          << args[0];
    }
    chmod(Box.Path("bin").c_str(), 0755);
    test::RemoveTree(Box.Path("bin/tidro.DAT"));
  }
}

TEST_F(CliFilesPlace, TheUserFoldersOnASearchedDriveAreNeverSearched) {
  ASSERT_EQ(chmod(Box.Path("bin").c_str(), 0555), 0);
  Cli.Options.Env.push_back({"XDG_DATA_HOME", Box.Path("c/data")});
  Cli.Options.Env.push_back({"XDG_STATE_HOME", Box.Path("c/state")});
  Cli.Options.Env.push_back({"XDG_CONFIG_HOME", Box.Path("c/config")});
  Box.WriteFile("c/data/tidro/keep.tmp", "1");
  Box.WriteFile("c/state/tidro/keep.tmp", "1");
  Box.WriteFile("c/config/tidro/keep.tmp", "1");
  Box.WriteFile("c/data/other/junk.tmp", "1");
  TJunkList rows;
  rows.push_back(TJunkFileObj::CreateFromTexts("Temp", true, 1, "C:\\", "*.tmp", "", 0));
  Box.WriteFile("c/data/tidro/tidro.DAT", WriteJunkList(rows));
  const auto r = Cli.Run({"test"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  const std::string log = Box.ReadFile("c/state/tidro/tidro.TEST.TXT");
  EXPECT_NE(log.find("C:\\data\\other\\junk.tmp"), std::string::npos) << log;
  EXPECT_EQ(log.find("keep.tmp"), std::string::npos) << log;
}

TEST(CliVersion, PrintsTheFileVersionOfItsVersionBlock) {
  const char* source = std::getenv("TIDRO_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::ifstream in(std::string(source) + "/CMakeLists.txt");
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  std::smatch m;
  ASSERT_TRUE(std::regex_search(s, m, std::regex(R"(project\s*\(\s*Tidro\s+VERSION\s+([0-9.]+))")));
  TSandbox box;
  TCliUnderTest cli{box};
  // The version needs no valid drive table.
  cli.Options.Env.push_back({"TIDRO_DRIVES", "not a table"});
  const auto r = cli.Run({"--version"});
  EXPECT_EQ(r.ExitCode, 0);
  // The version, then the copyright of the version block and the licence lines.
  EXPECT_EQ(r.Out.substr(0, r.Out.find('\n') + 1), "tidro-cli " + m[1].str() + "\n");
  std::smatch copyright;
  ASSERT_TRUE(std::regex_search(s, copyright, std::regex(R"re(set\(TIDRO_COPYRIGHT "([^"]+)")re")));
  EXPECT_NE(r.Out.find("\n" + copyright[1].str() + "\nLicense GPLv3+: "), std::string::npos)
      << r.Out;
  EXPECT_EQ(r.Err, "");
  EXPECT_NE(cli.Run({"--help"}).Out.find("--version"), std::string::npos);
}

}  // namespace
}  // namespace tidro
