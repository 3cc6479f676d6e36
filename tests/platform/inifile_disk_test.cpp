// The settings file on a real file system, through the real backend of the system.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "program/inifile.h"
#include "program/placement.h"
#include "support/sandbox.h"

namespace tidro {
namespace {

// Checks the settings file and the window placement functions against real files in a sandbox,
// comparing raw bytes where line ends and untouched lines matter. Files are written by the code
// under test or placed by hand between its calls. The sandbox member must stay declared before the
// platform, whose initializer already creates a folder in it.
class IniFileOnDisk : public ::testing::Test {
 protected:
  test::TSandbox Box;
  std::unique_ptr<IPlatform> Platform = CreateSystemPlatform({{'C', Box.MakeDir("c")}});
};

TEST_F(IniFileOnDisk, FirstWriteCreatesAndRewriteKeepsTheRest) {
  const std::string path = Box.Path("tidro.INI");
  TIniFile ini(*Platform, path);
  // Reading a missing file gives the caller's default and must not create the file.
  EXPECT_EQ(ini.ReadInteger("MainForm Settings", "Left", -1), -1);
  EXPECT_FALSE(Box.Exists("tidro.INI"));

  ini.WriteInteger("MainForm Settings", "Left", 10);
  EXPECT_EQ(Box.ReadFile("tidro.INI"), "[MainForm Settings]\r\nLeft=10\r\n");

  // The file is replaced while the same TIniFile stays in use, so the next write must start from
  // the disk's content. Section and key match regardless of case and keep their spelling, and the
  // LF line ends stay, whereas a new file gets CRLF.
  Box.WriteFile("tidro.INI", "; kept\n[Other]\nx = 1\n\n[mainform settings]\nleft=3\n");
  ini.WriteInteger("MainForm Settings", "Left", 11);
  ini.WriteString("NameForm Settings", "InitialDir", "C:\\data\\");
  EXPECT_EQ(Box.ReadFile("tidro.INI"),
            "; kept\n[Other]\nx = 1\n\n[mainform settings]\nleft=11\n\n"
            "[NameForm Settings]\nInitialDir=C:\\data\\\n");
  EXPECT_EQ(ini.ReadInteger("Other", "X", 0), 1);
  EXPECT_EQ(ini.ReadString("NameForm Settings", "InitialDir", ""), "C:\\data\\");
}

TEST_F(IniFileOnDisk, PlacementRoundTripBesideTheProgram) {
  TWindowPlacement p;
  p.ShowCmd = 3;
  p.NormalPosition = {10, 20, 510, 420};
  SavePlacement(*Platform, Box.Path("tidro"), "MainForm", p, true);
  ASSERT_TRUE(Box.Exists("tidro.INI"));
  const TWindowPlacement back = LoadPlacement(*Platform, Box.Path("tidro"), "MainForm",
                                              {0, 0, 1000, 800}, 400, 300, {}, true);
  EXPECT_EQ(back.NormalPosition, p.NormalPosition);
  // Saved as 3 and loaded as 0: with these arguments the rectangle survives the round trip but the
  // show command does not.
  EXPECT_EQ(back.ShowCmd, 0);
}

TEST_F(IniFileOnDisk, FailedWriteNamesTheFile) {
  // The parent folder does not exist, so the write cannot succeed.
  const std::string path = Box.Path("no such folder/tidro.INI");
  TIniFile ini(*Platform, path);
  try {
    ini.WriteInteger("S", "k", 1);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
  }
}

}  // namespace
}  // namespace tidro
