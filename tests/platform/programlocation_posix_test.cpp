// The program's files on the real file system: writability of the program's folder and the
// per-user folder made when it is chosen.
#include "platform/programlocation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/platform.h"
#include "support/sandbox.h"

namespace tidro {
namespace {

using test::TSandbox;

TEST(ProgramLocation, HostFolderWritableFollowsThePermissionBits) {
  TSandbox box;
  const std::string open = box.MakeDir("open");
  const std::string shut = box.MakeDir("shut");
  ASSERT_EQ(chmod(shut.c_str(), 0555), 0);
  const std::string file = box.WriteFile("file");
  EXPECT_TRUE(HostFolderWritable(open));
  EXPECT_FALSE(HostFolderWritable(shut));  // also when the tests run as the superuser
  EXPECT_FALSE(HostFolderWritable(file));
  EXPECT_FALSE(HostFolderWritable(box.Path("missing")));
  EXPECT_FALSE(HostFolderWritable(""));
  chmod(shut.c_str(), 0755);
}

TEST(ProgramLocation, CreateHostFolderMakesParentsForThisUserOnly) {
  TSandbox box;
  const std::string deep = box.Path("a/b/c");
  EXPECT_EQ(CreateHostFolder(deep), 0);
  struct stat st {};
  ASSERT_EQ(stat(deep.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(CreateHostFolder(deep), 0);  // existing: fine
  box.WriteFile("f");
  EXPECT_NE(CreateHostFolder(box.Path("f")), 0);
  EXPECT_NE(CreateHostFolder(box.Path("f/sub")), 0);
}

class LocateProgramFilesTest : public ::testing::Test {
 protected:
  LocateProgramFilesTest() {
    const char* old = std::getenv("XDG_DATA_HOME");
    Saved = old ? old : "";
    HadOld = old != nullptr;
    setenv("XDG_DATA_HOME", Box.Path("data").c_str(), 1);
  }
  ~LocateProgramFilesTest() override {
    if (HadOld)
      setenv("XDG_DATA_HOME", Saved.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
    chmod(Box.Path("bin").c_str(), 0755);
  }
  TSandbox Box;
  std::string Saved;
  bool HadOld = false;
  std::unique_ptr<IPlatform> Platform = CreatePosixPlatform({{'C', Box.Root()}});
};

TEST_F(LocateProgramFilesTest, WritableFolderKeepsTheFilesBesideTheProgram) {
  Box.MakeDir("bin");
  const auto f = LocateProgramFiles(*Platform, Box.Path("bin/tidro"));
  EXPECT_EQ(f.ListFileName, Box.Path("bin/tidro.DAT"));
  EXPECT_EQ(f.DataFolder, Box.Path("bin"));
  EXPECT_FALSE(Box.Exists("data/tidro"));  // nothing is made in the user's folder
}

TEST_F(LocateProgramFilesTest, ReadOnlyInstallUsesAndMakesTheUserFolder) {
  Box.WriteFile("share/tidro/tidro.HLP", "<html></html>");
  Box.MakeDir("bin");
  ASSERT_EQ(chmod(Box.Path("bin").c_str(), 0555), 0);
  const auto f = LocateProgramFiles(*Platform, Box.Path("bin/tidro"));
  EXPECT_EQ(f.ListFileName, Box.Path("data/tidro/tidro.DAT"));
  EXPECT_EQ(f.IniFileName, Box.Path("data/tidro/tidro.INI"));
  EXPECT_EQ(f.ProgramFolder, Box.Path("bin"));
  EXPECT_EQ(f.HelpFileName, Box.Path("share/tidro/tidro.HLP"));
  struct stat st {};
  ASSERT_EQ(stat(Box.Path("data/tidro").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

}  // namespace
}  // namespace tidro
