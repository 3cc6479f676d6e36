// Removal on the real backend of the system while the tree changes under the run: a file
// that vanishes before its removal, and a file already in the holding folder.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "hostileremoval.h"
#include "support/treesnapshot.h"

namespace tidro {
namespace {

TEST_F(HostileRemoval, AFileHeldAlreadyStaysWhereItIs) {
  Box.WriteFile("c/Tidro$$$.$$$/t/a.tmp", "held");
  Clean("C:\\Tidro$$$.$$$", 1, nullptr);
  EXPECT_EQ(Box.ReadFile("c/Tidro$$$.$$$/t/a.tmp"), "held");
  EXPECT_FALSE(Box.Exists("c/Tidro$$$.$$$/Tidro$$$.$$$"));
  EXPECT_EQ(Removal->FilesFailed, 1);
  // Linux: "File exists".
  EXPECT_EQ(Box.ReadFile("log.txt"),
            "ERR\tC:\\Tidro$$$.$$$\\t\\a.tmp\r\n\t* " + Real->SysErrorMessage(EEXIST) + "\r\n");
}

TEST_F(HostileRemoval, AFileThatVanishesBeforeItsRemovalIsNeitherCountedNorConfused) {
  for (int method : {0, 1, 2}) {
    SCOPED_TRACE(method);
    Box.WriteFile("c/a/x.tmp", "junk");
    Box.WriteFile("c/a/keep.txt", "other");
    Removal->BeginRun();
    Log = std::make_unique<TRunLog>(Real->OpenOutFile(Box.Path("log.txt"), false));
    Removal->LogFile = Log.get();
    const auto reported = Clean("C:\\a", method, [&](const std::string&) {
      ASSERT_TRUE(std::filesystem::remove(Box.Path("c/a/x.tmp")));
    });
    EXPECT_EQ(reported, std::vector<std::string>{"C:\\a\\x.tmp"});
    EXPECT_EQ(Removal->FilesRemoved, 0);
    EXPECT_EQ(Box.ReadFile("c/a/keep.txt"), "other");
    // The Recycle Bin passes over a file that vanished; moving and deleting say they failed.
    EXPECT_EQ(Removal->FilesFailed, method == 0 ? 0 : 1);
    const std::string log = Box.ReadFile("log.txt");
    EXPECT_EQ(log.empty(), method == 0) << log;
    if (method != 0) {
      EXPECT_EQ(log.rfind("ERR\tC:\\a\\x.tmp\r\n\t* ", 0), 0u) << log;
    }
    test::RemoveTree(Box.Path("c/a"));
    test::RemoveTree(Box.Path("c/Tidro$$$.$$$"));
  }
}

}  // namespace
}  // namespace tidro
