// The posix backend below a drive root: a folder that is (or becomes) a link never leads an
// operation anywhere else, and paths far longer than PATH_MAX work, with openat2 and with
// the one-component-at-a-time walk of kernels that lack it; a folder held for looking at its
// entries sees each as it is then.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/beneath.h"
#include "support/platformtestutil.h"
#include "support/sandbox.h"
#include "support/treesnapshot.h"

namespace tidro {
namespace {

using test::TEnvGuard;
using test::TSandbox;

class HostilePaths : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    AllowOpenat2(GetParam());
    Box.MakeDir("c");
    Env.Set("HOME", Box.Path("home"));
    Env.Set("XDG_DATA_HOME", Box.Path("home/data"));
    P = CreatePosixPlatform({{'C', Box.Path("c")}});
  }
  void TearDown() override {
    AllowOpenat2(true);
    test::RemoveTree(Box.Path("c"));
  }
  TSandbox Box;
  TEnvGuard Env;
  std::unique_ptr<IPlatform> P;
};

TEST_P(HostilePaths, AFolderThatIsALinkLeadsNoOperationAnywhere) {
  // C:\a\b and C:\top are links to a precious folder outside the drive; C:\a\c\sub is
  // a link below a real folder.
  Box.WriteFile("outside/b/x.tmp", "precious");
  Box.MakeDir("outside/b/sub");
  Box.MakeDir("c/a/c");
  Box.WriteFile("c/real.tmp", "junk");
  ASSERT_EQ(symlink("../../outside/b", Box.Path("c/a/b").c_str()), 0);
  ASSERT_EQ(symlink(Box.Path("outside").c_str(), Box.Path("c/top").c_str()), 0);
  ASSERT_EQ(symlink(Box.Path("outside/b").c_str(), Box.Path("c/a/c/sub").c_str()), 0);
  const auto before = test::SnapshotTree(Box.Root());

  for (const std::string folder : {"C:\\a\\b", "C:\\top\\b", "C:\\a\\c\\sub"}) {
    SCOPED_TRACE(folder);
    const std::string file = folder + "\\x.tmp";
    EXPECT_EQ(P->ListFolder(folder), nullptr);
    EXPECT_EQ(P->FindFile(file), std::nullopt);
    EXPECT_EQ(P->HoldFolderForLookups(folder)->Find("x.tmp"), std::nullopt);
    EXPECT_FALSE(P->FileExists(file));
    EXPECT_NE(P->DeleteFile(file), 0);
    EXPECT_NE(P->SetFileAttributes(file, faReadOnly), 0);
    EXPECT_NE(P->MoveFile(file, "C:\\moved.tmp"), 0);
    EXPECT_NE(P->MoveFile("C:\\real.tmp", folder + "\\new.tmp"), 0);
    EXPECT_NE(test::TrashAll(*P, {file}), 0);
    EXPECT_NE(P->ForceDirectories(folder + "\\sub\\new"), 0);
  }
  EXPECT_EQ(test::TreeChanges(before, test::SnapshotTree(Box.Root())), std::vector<std::string>{});
  // The links themselves are entries of real folders like any file.
  EXPECT_EQ(P->FindFile("C:\\a\\b")->Attributes & faReparsePoint, faReparsePoint);
  EXPECT_EQ(P->DeleteFile("C:\\a\\b"), 0);
  EXPECT_FALSE(Box.Exists("c/a/b"));
  EXPECT_EQ(Box.ReadFile("outside/b/x.tmp"), "precious");
}

TEST_P(HostilePaths, AHeldFolderLooksAtEachEntryAsItIsThenAndNeverThroughALink) {
  Box.WriteFile("c/d/a.tmp", "1");
  Box.WriteFile("c/d/b.tmp", "22");
  Box.WriteFile("c/root.tmp", "333");
  Box.MakeDir("c/.Trash-0");
  Box.WriteFile("outside/x.tmp", "precious");
  ASSERT_EQ(symlink(Box.Path("outside").c_str(), Box.Path("c/d/sub").c_str()), 0);
  ASSERT_EQ(symlink(Box.Path("outside/x.tmp").c_str(), Box.Path("c/d/link.tmp").c_str()), 0);

  // The same records as FindFile gives for the path of each entry.
  struct TCase {
    std::string Folder, Name;
  };
  for (const TCase& c : std::vector<TCase>{{"C:\\d", "a.tmp"},
                                           {"C:\\d", "link.tmp"},
                                           {"C:\\d", "sub"},
                                           {"C:", "root.tmp"},
                                           {"C:", ".Trash-0"},
                                           {"C:", "d"}}) {
    SCOPED_TRACE(c.Folder + " " + c.Name);
    const auto byPath = P->FindFile(c.Folder + "\\" + c.Name);
    const auto held = P->HoldFolderForLookups(c.Folder)->Find(c.Name);
    ASSERT_TRUE(byPath && held);
    EXPECT_EQ(held->Attributes, byPath->Attributes);
    EXPECT_EQ(held->Size(), byPath->Size());
    EXPECT_EQ(held->LastWriteTime, byPath->LastWriteTime);
    EXPECT_TRUE(held->Identity.Matches(byPath->Identity));
  }

  auto lookup = P->HoldFolderForLookups("C:\\d");
  // Only names of the folder itself: nothing below or above it, nothing through the link.
  for (const std::string name : {"sub/x.tmp", "sub\\x.tmp", "../root.tmp", "", ".", ".."})
    EXPECT_EQ(lookup->Find(name), std::nullopt) << name;
  // Each look sees the entry as it is at that moment.
  Box.WriteFile("c/d/a.tmp", "12345");
  EXPECT_EQ(lookup->Find("a.tmp")->Size(), 5u);
  ASSERT_EQ(unlink(Box.Path("c/d/a.tmp").c_str()), 0);
  EXPECT_EQ(lookup->Find("a.tmp"), std::nullopt);
  ASSERT_EQ(symlink(Box.Path("outside/x.tmp").c_str(), Box.Path("c/d/a.tmp").c_str()), 0);
  EXPECT_EQ(lookup->Find("a.tmp")->Attributes & faReparsePoint, faReparsePoint);
  // The folder swapped for a link to another one meanwhile: the held folder is still the
  // one that was reached without a link, and a new hold finds nothing through the link.
  ASSERT_EQ(rename(Box.Path("c/d").c_str(), Box.Path("c/e").c_str()), 0);
  ASSERT_EQ(symlink(Box.Path("outside").c_str(), Box.Path("c/d").c_str()), 0);
  EXPECT_EQ(lookup->Find("x.tmp"), std::nullopt);
  EXPECT_EQ(lookup->Find("b.tmp")->Size(), 2u);
  EXPECT_EQ(P->HoldFolderForLookups("C:\\d")->Find("x.tmp"), std::nullopt);
  // A folder that is not there, or no drive: nothing is found.
  EXPECT_EQ(P->HoldFolderForLookups("C:\\none")->Find("a.tmp"), std::nullopt);
  EXPECT_EQ(P->HoldFolderForLookups("Q:\\d")->Find("b.tmp"), std::nullopt);
}

TEST_P(HostilePaths, PathsLongerThanAnyKernelPathWork) {
  // 24 levels of 200-byte names: more than 4,800 bytes below the root.
  const std::string name(200, 'd');
  const std::string rel = test::MakeDeepFile(Box.Path("c"), name, 24, "junk.tmp", "12345");
  test::MakeDeepFile(Box.Path("c"), name, 24, "gone.tmp", "1");
  test::MakeDeepFile(Box.Path("c"), name, 24, "bin.tmp", "22");
  ASSERT_GT(Box.Path("c/" + rel).size(), 4800u);
  std::string folder = "C:";
  for (int i = 0; i < 24; ++i)
    folder += "\\" + name;

  auto listing = P->ListFolder(folder);
  ASSERT_NE(listing, nullptr);
  EXPECT_EQ(listing->Count(), 3u);
  ASSERT_TRUE(P->FindFile(folder + "\\junk.tmp"));
  EXPECT_EQ(P->FindFile(folder + "\\junk.tmp")->Size(), 5u);
  EXPECT_TRUE(P->FileExists(folder + "\\junk.tmp"));
  EXPECT_EQ(P->SetFileAttributes(folder + "\\junk.tmp", faReadOnly), 0);
  EXPECT_EQ(P->DeleteFile(folder + "\\junk.tmp"), EACCES);
  EXPECT_EQ(P->SetFileAttributes(folder + "\\junk.tmp", faNormal), 0);

  // The holding folder's way: its folders made, the file moved into them.
  const std::string held = "C:\\Tidro$$$.$$$" + folder.substr(2);
  EXPECT_EQ(P->ForceDirectories(held), 0);
  EXPECT_EQ(P->MoveFile(folder + "\\junk.tmp", held + "\\junk.tmp"), 0);
  EXPECT_TRUE(test::DeepExists(Box.Path("c/Tidro$$$.$$$"), rel));
  EXPECT_FALSE(test::DeepExists(Box.Path("c"), rel));

  EXPECT_EQ(P->DeleteFile(folder + "\\gone.tmp"), 0);
  EXPECT_FALSE(P->FileExists(folder + "\\gone.tmp"));
  EXPECT_EQ(test::TrashAll(*P, {folder + "\\bin.tmp"}), 0);
  EXPECT_FALSE(P->FileExists(folder + "\\bin.tmp"));
  EXPECT_EQ(Box.ReadFile("home/data/Trash/files/bin.tmp"), "22");
  EXPECT_NE(Box.ReadFile("home/data/Trash/info/bin.tmp.trashinfo").find("/" + name + "/bin.tmp\n"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Lookups, HostilePaths, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Openat2" : "ComponentWise"; });

}  // namespace
}  // namespace tidro
