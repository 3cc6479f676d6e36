// tidro-cli describe and defaults, run as a program on a sandbox.
#include <gtest/gtest.h>

#include "junktypes/listfile.h"
#include "platform/posix/regstore.h"
#include "runs/recyclebin.h"
#include "support/runcli.h"
#include "support/sandbox.h"

namespace tidro {
namespace {

using test::TCliUnderTest;
using test::TSandbox;

// Holds a stored list of two types that differ in state, method, folders and protections, so that
// both wordings of a description can be compared. The tests of the defaults share the sandbox but
// print the built-in types, not these two rows.
class CliDescribe : public ::testing::Test {
 protected:
  void SetUp() override {
    TJunkList rows;
    rows.push_back(TJunkFileObj::CreateFromTexts("Backup files", true, 0, "", "*.bak", "", 0));
    // The final 1 makes the first folder one that is searched without its subfolders, while the
    // second keeps them, as the text expected for type 2 shows.
    rows.push_back(TJunkFileObj::CreateFromTexts("Work", false, 2, "C:\\Temp\\\r\nC:\\Work",
                                                 "~*.*\r\n*.tmp", "C:\\Work\\a.b", 1));
    Box.WriteFile("bin/tidro.DAT", WriteJunkList(rows));
    // The sandbox folder c stands for drive C:, which the description names for a type without
    // folders of its own.
    Box.MakeDir("c");
  }
  TSandbox Box;
  // Cli is built from Box, so Box has to be declared before it: members are constructed in
  // declaration order and destroyed in reverse.
  TCliUnderTest Cli{Box};
};

TEST_F(CliDescribe, PrintsTheDescriptionOfOneType) {
  auto r = Cli.Run({"describe", "2"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Out,
            "Type: Work (disabled)\n\n"
            "Search for files in these folders:\n"
            "\tC:\\Temp\\\t but not its subfolders\n"
            "\tC:\\Work\t and its subfolders\n"
            "Search for files matching these file specifications:\n\t~*.*\n\t*.tmp\n"
            "Protect files matching this file specification:\n\tC:\\Work\\a.b\n\n"
            "Clean up matching files by:\n\tdeleting them permanently\n");

  // An empty folder list reads as the local drives, and a single specification takes the singular
  // heading. The type protects nothing, so that section is left out.
  r = Cli.Run({"describe", "1"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Out,
            "Type: Backup files (enabled)\n\nSearch Local drives (C:)\n"
            "Search for files matching this file specification:\n\t*.bak\n\n"
            "Clean up matching files by:\n\tmoving them to the Recycle bin\n");
}

TEST_F(CliDescribe, RowNumberOutsideTheListIsAUsageError) {
  // The list has rows 1 and 2, so 0 and 3 are the nearest numbers outside it. The first entry
  // spells out its type because nested braces alone give the loop nothing to deduce it from.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"describe", "0"},
                                               {"describe", "3"},
                                               {"describe", "x"},
                                               {"describe", "-1"},
                                               {"describe"},
                                               {"describe", "1", "2"}}) {
    const auto r = Cli.Run(args);
    EXPECT_EQ(r.ExitCode, 2) << args.size();
    EXPECT_EQ(r.Out, "");
    EXPECT_NE(r.Err, "");
  }
}

TEST_F(CliDescribe, DefaultsAsListPrintsThem) {
  Box.MakeDir("c/tmp");
  // A temp folder below the drive root is what brings in row 6, "Temp folders".
  Cli.Options.Env.push_back({"TMPDIR", Box.Path("c/tmp")});
  const auto r = Cli.Run({"defaults"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Out,
            "1\tx\t0\tBackup files\n"
            "2\tx\t0\tBorland C++ temporary files\n"
            "3\tx\t0\tHelp temporary files\n"
            "4\tx\t0\tLost cluster files\n"
            "5\tx\t0\tSetup temporary files\n"
            "6\tx\t0\tTemp folders\n"
            "7\tx\t0\tTemporary files\n"
            "8\tx\t0\tVisual Studio temp files\n"
            "9\tx\t0\tWS_FTP temporary files\n"
            "10\tx\t0\tEditor backup files\n"
            "11\tx\t0\tEditor swap and autosave files\n"
            "12\tx\t0\tFiles from other systems\n");  // no drive holds the thumbnails
}

TEST_F(CliDescribe, DefaultsMoveToTheHoldingFolderWhenTheRecycleBinIsOff) {
  // One setting for all drives, files deleted at once.
  TBinSettings bin = DefaultBinSettings();
  bin[64 + 3] = 0x08;
  // The program runs as its own process, so the setting has to be in the sandbox registry before
  // Run.
  TRegStore(Box.Path("registry"))
      .WriteBinary(TRegRoot::LocalMachine, kBitBucketKey, kPurgeInfoValue,
                   std::string(bin.begin(), bin.end()));
  Cli.Options.Env.push_back({"TMPDIR", Box.Path("c")});  // a drive root: no "Temp folders"
  Cli.Options.Env.push_back({"XDG_CACHE_HOME", Box.Path("c/cache")});
  const auto r = Cli.Run({"defaults"});
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  // The third column is the method: the types that had 0 in the test above now have 1.
  EXPECT_EQ(r.Out,
            "1\tx\t1\tBackup files\n"
            "2\tx\t1\tBorland C++ temporary files\n"
            "3\tx\t1\tHelp temporary files\n"
            "4\tx\t1\tLost cluster files\n"
            "5\tx\t1\tSetup temporary files\n"
            "6\tx\t1\tTemporary files\n"
            "7\tx\t1\tVisual Studio temp files\n"
            "8\tx\t1\tWS_FTP temporary files\n"
            "9\tx\t1\tEditor backup files\n"
            "10\tx\t1\tEditor swap and autosave files\n"
            "11\tx\t2\tThumbnail cache\n"  // deleted either way, like a browser cache
            "12\tx\t1\tFiles from other systems\n");
}

}  // namespace
}  // namespace tidro
