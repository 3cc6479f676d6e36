// tidro-cli list and export, run as a program on a sandbox.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "junktypes/listfile.h"
#include "support/runcli.h"
#include "support/sandbox.h"

namespace tidro {
namespace {

using test::TCliUnderTest;
using test::TSandbox;

// Runs the program's list and export commands on list files placed in a sandbox and compares exit
// code, both output streams and written bytes exactly. ThreeTypes makes rows that WriteJunkList
// turns into bytes; a test stores these as bin/tidro.DAT, which the program reads when no --list
// is given, or under a name passed with --list. Files have to be in place before Cli.Run, as each
// run is a fresh start of the program. GoogleTest builds a new fixture per test, so no files carry
// over between tests, only between the runs within one.
TJunkList ThreeTypes() {
  TJunkList rows;
  rows.push_back(
      TJunkFileObj::CreateFromTexts("Backup files", true, 0, "", "*.bak\r\n*.old", "", 0));
  rows.push_back(TJunkFileObj::CreateFromTexts("R\xC3\xA9sum\xC3\xA9 drafts", false, 2,
                                               "C:\\Temp\\\r\nC:\\Work", "~*.*", "C:\\Work\\a.b",
                                               1));
  // The name has 300 characters and the folder 3 + 256 = 259, both past the 255 that a one-byte
  // length can count.
  auto third = TJunkFileObj::CreateFromTexts(std::string(300, 'L'), true, 1,
                                             "C:\\" + std::string(256, 'd'), "*.tmp", "", 0);
  third->RestrictDate = true;
  third->DateCompare = ckBetween;
  third->Date1 = 37742.75;  // a time of day, as a list from elsewhere may hold
  third->Date2 = 40000;
  third->RestrictSize = true;
  third->SizeCompare = ckAbove;
  third->Size1 = 70000;
  third->SizeUnits = suKB;
  rows.push_back(std::move(third));
  return rows;
}

// Holds only the first two rows, tab-separated: number from 1, x or - for enabled, method, name. A
// list cut in its third record must print just this, so the full listing appends row 3 itself.
const char* const kThreeTypesListing =
    "1\tx\t0\tBackup files\n"
    "2\t-\t2\tR\xC3\xA9sum\xC3\xA9 drafts\n";

class CliList : public ::testing::Test {
 protected:
  // Box has to stay above Cli: members are built in order of declaration, and Cli is built from
  // Box.
  TSandbox Box;
  TCliUnderTest Cli{Box};
};

TEST_F(CliList, ListsTheProgramsOwnList) {
  Box.WriteFile("bin/tidro.DAT", WriteJunkList(ThreeTypes()));
  const auto r = Cli.Run({"list"});
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Out, std::string(kThreeTypesListing) + "3\tx\t1\t" + std::string(300, 'L') + "\n");
  EXPECT_EQ(r.Err, "");
}

TEST_F(CliList, ListOptionReadsAnotherFile) {
  // The program's own list holds other rows, so a run that ignored --list would print them and
  // fail.
  Box.WriteFile("bin/tidro.DAT", WriteJunkList(ThreeTypes()));
  TJunkList other;
  other.push_back(TJunkFileObj::CreateFromTexts("Other", false, 1, "", "*.x", "", 0));
  Box.WriteFile("lists/other.dat", WriteJunkList(other));
  for (const std::string& path : {std::string("lists/other.dat"), Box.Path("lists/other.dat")}) {
    const auto r = Cli.Run({"--list", path, "list"});
    EXPECT_EQ(r.ExitCode, 0) << path;
    EXPECT_EQ(r.Out, "1\t-\t1\tOther\n") << path;
  }
}

TEST_F(CliList, WithoutAProgramListTheDefaultsStandIn) {
  // The missing file has to come first, since the empty file written in the second pass stays in
  // the sandbox.
  for (bool emptyFile : {false, true}) {
    if (emptyFile) Box.WriteFile("bin/tidro.DAT", "");
    const auto r = Cli.Run({"list"});
    EXPECT_EQ(r.ExitCode, 0);
    // rfind with position 0 tests for a prefix. Only two rows are spelled out; the comparison with
    // the defaults command covers the rest.
    EXPECT_EQ(r.Out.rfind("1\tx\t0\tBackup files\n2\tx\t0\tBorland C++ temporary files\n", 0), 0u)
        << r.Out;
    EXPECT_EQ(r.Out, Cli.Run({"defaults"}).Out);
  }
}

TEST_F(CliList, ExportWritesTheBytesItRead) {
  TJunkList one;
  one.push_back(TJunkFileObj::CreateFromTexts("Only", true, 0, "", "*.bak", "", 0));
  for (const std::string& bytes : {WriteJunkList(ThreeTypes()), WriteJunkList(one)}) {
    SCOPED_TRACE(bytes.size());
    Box.WriteFile("bin/tidro.DAT", bytes);
    Box.WriteFile("out.dat", "old content that must be replaced");
    auto r = Cli.Run({"export", "out.dat"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(Box.ReadFile("out.dat"), bytes);

    // The same from a list named with --list, into a new file.
    Box.WriteFile("in.dat", bytes);
    r = Cli.Run({"--list", "in.dat", "export", Box.Path("copy.dat")});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(Box.ReadFile("copy.dat"), bytes);
    EXPECT_EQ(Box.ReadFile("bin/tidro.DAT"), bytes);  // the source is left alone
  }
}

TEST_F(CliList, ExportWritesTheTargetAsTheUserLeftIt) {
  const std::string bytes = WriteJunkList(ThreeTypes());
  Box.WriteFile("bin/tidro.DAT", bytes);
  // A file the user made read-only is an error naming it, and stays as it was.
  const std::string readOnly = Box.WriteFile("ro.dat", "old");
  ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
  auto r = Cli.Run({"export", readOnly});
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_EQ(r.Err, "tidro-cli: " + readOnly + ": Permission denied\n");
  EXPECT_EQ(Box.ReadFile("ro.dat"), "old");
  // A link stays a link; the file it leads to gets the list.
  Box.WriteFile("real/out.dat", "old");
  // The link's target is relative, so it is resolved from the link's own folder, the sandbox root.
  ASSERT_EQ(symlink("real/out.dat", Box.Path("link.dat").c_str()), 0);
  r = Cli.Run({"export", "link.dat"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  struct stat st;
  // lstat examines the link itself; stat would follow it, and S_ISLNK would be false even with the
  // link intact.
  ASSERT_EQ(lstat(Box.Path("link.dat").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(Box.ReadFile("real/out.dat"), bytes);
}

TEST_F(CliList, DamagedListPrintsTheRowsReadAndTheErrorAndExits3) {
  // The third row alone carries a 300-character name and a 259-character folder, so dropping 30
  // bytes from the end leaves the first two rows whole.
  const std::string three = WriteJunkList(ThreeTypes());
  const struct {
    const char* what;
    std::string bytes;
    std::string out;
    std::string err;
  } cases[] = {
      {"cut in the third record", three.substr(0, three.size() - 30), kThreeTypesListing,
       "Stream read error"},
      {"integer where the first name should be", "\x02" + three, "", "Invalid property value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Box.WriteFile("bin/tidro.DAT", c.bytes);
    auto r = Cli.Run({"list"});
    EXPECT_EQ(r.ExitCode, 3);
    EXPECT_EQ(r.Out, c.out);
    EXPECT_EQ(r.Err, "tidro-cli: " + Cli.ProgramFile(".DAT") + ": " + c.err + "\n");

    // A damaged list is not exported.
    r = Cli.Run({"export", "out.dat"});
    EXPECT_EQ(r.ExitCode, 3);
    EXPECT_EQ(r.Err, "tidro-cli: " + Cli.ProgramFile(".DAT") + ": " + c.err + "\n");
    // The export must find the damage before it creates its target, even when two rows could be
    // read.
    EXPECT_FALSE(Box.Exists("out.dat"));
  }
}

TEST_F(CliList, BadUsageExits2) {
  // The empty entry runs the program with no arguments. "--list" alone lacks its value, and
  // "--list x.dat" lacks a command.
  const std::vector<std::string> cases[] = {
      {},         {"frobnicate"},      {"list", "extra"}, {"export"}, {"export", "a.dat", "b.dat"},
      {"--list"}, {"--list", "x.dat"},
  };
  for (const auto& args : cases) {
    std::string line;
    for (const auto& a : args)
      line += a + " ";
    SCOPED_TRACE(line);
    const auto r = Cli.Run(args);
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_EQ(r.Out, "");
    EXPECT_NE(r.Err, "");
  }
  // With two targets the export must fail before it writes the first.
  EXPECT_FALSE(Box.Exists("a.dat"));
}

TEST_F(CliList, HelpNamesTheCommands) {
  const auto r = Cli.Run({"--help"});
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_NE(r.Out.find("export FILE"), std::string::npos);
  // The line break and the spaces tie the match to a command's own help row, so "--list" elsewhere
  // in the text does not count.
  EXPECT_NE(r.Out.find("\n  list "), std::string::npos);
}

}  // namespace
}  // namespace tidro
