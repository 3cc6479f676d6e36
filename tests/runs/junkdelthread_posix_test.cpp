// The search worker's cases that hold on Linux only: links, named pipes, the freedesktop
// trash folders of a drive and the home trash, and names that differ only in case.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "junkdelthreadfixture.h"
#include "junktypes/defaults.h"

namespace tidro {
namespace {

TEST_F(JunkDelThreadTest, DriveRootSkipsHoldingAndTrashFoldersOnly) {
  Box.WriteFile("c/Tidro$$$.$$$/old.tmp");
  Box.WriteFile("c/sub/Tidro$$$.$$$/deeper.tmp");
  Box.WriteFile("c/RECYCLED/r.tmp");
  Box.WriteFile("c/.Trash-" + std::to_string(getuid()) + "/files/t.tmp");
  Box.WriteFile("c/.hidden/h.tmp");
  const auto r = Run(*Type("", "*.tmp"));  // all local drives: C: only
  EXPECT_EQ(Sorted(r.Files), (std::vector<std::string>{"C:\\.hidden\\h.tmp", "C:\\RECYCLED\\r.tmp",
                                                       "C:\\sub\\Tidro$$$.$$$\\deeper.tmp"}));
}

TEST_F(JunkDelThreadTest, LinksAreNeverFollowed) {
  Box.WriteFile("outside/precious.tmp");
  Box.WriteFile("c/t/real.tmp");
  std::filesystem::create_directory_symlink(Box.Root(), Box.Path("c/t/up"));
  std::filesystem::create_directory_symlink(Box.Path("c/t"), Box.Path("c/t/loop"));
  std::filesystem::create_symlink(Box.Path("outside/precious.tmp"), Box.Path("c/t/link.tmp"));
  const auto r = Run(*Type("C:\\t", "*.tmp"));
  // The link named like a junk file is itself a file; its target is never reached.
  EXPECT_EQ(Sorted(r.Files), (std::vector<std::string>{"C:\\t\\link.tmp", "C:\\t\\real.tmp"}));
  EXPECT_EQ(r.Folders, 1);
}

TEST_F(JunkDelThreadTest, HomeTrashAndSpecialFilesAreLeftAlone) {
  // The user's trash lies inside the searched drive; files already there stay there.
  Box.WriteFile("c/home/.local/share/Trash/files/old.tmp");
  Box.WriteFile("c/home/.local/share/Trash/info/old.tmp.trashinfo");
  Box.WriteFile("c/home/doc.tmp");
  ASSERT_EQ(mkfifo(Box.Path("c/home/pipe.tmp").c_str(), 0600), 0);
  const char* oldData = std::getenv("XDG_DATA_HOME");
  const std::string saved = oldData ? oldData : "";
  setenv("XDG_DATA_HOME", Box.Path("c/home/.local/share").c_str(), 1);
  const auto r = Run(*Type("C:\\home", "*.tmp\r\n*.*"));
  if (oldData)
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(r.Files, (std::vector<std::string>{"C:\\home\\doc.tmp"}));
}

// The specifications of the Linux defaults, searched by the real search, find what a Linux
// user calls by those names and nothing else.
TEST_F(JunkDelThreadTest, LinuxDefaultSpecificationsFindTheNamesALinuxUserMeans) {
  struct {
    const char* Type;
    std::vector<std::string> Found, Left;
  } cases[] = {
      {"Editor backup files",
       {"Makefile~", "notes.txt~", ".bashrc~", "a.b.c~", "x.orig", "x.rej", "X.ORIG"},
       {"notes~.txt", "~notes", "x.orig.txt", "x.origin", "orig"}},
      {"Editor swap and autosave files",
       {".notes.txt.swp", ".notes.swp", ".notes.txt.swo", "#notes#", "#notes.txt#"},
       {"notes.swp", "notes.txt.swp", ".notes.swpx", ".swp", "#notes", "notes#", "a#b#"}},
      {"Files from other systems",
       {"Thumbs.db", "thumbs.db", "ehthumbs.db", "desktop.ini", ".DS_Store", "._photo.jpg", "._"},
       {"Thumbs.db.txt", "mydesktop.ini", "DS_Store", "_.photo", "a._b", "Thumbs"}},
  };
  TFakePlatform defaultsPlatform;
  std::vector<std::unique_ptr<TJunkFileObj>> defaults;
  AddDefaultTypes(defaultsPlatform, defaults, false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Type);
    const std::string folder = std::string("t") + std::to_string(&c - cases);
    for (const auto& name : c.Found)
      Box.WriteFile("c/" + folder + "/" + name);
    for (const auto& name : c.Left)
      Box.WriteFile("c/" + folder + "/" + name);
    auto it = std::find_if(defaults.begin(), defaults.end(),
                           [&](const auto& t) { return t->Name == c.Type; });
    ASSERT_NE(it, defaults.end());
    auto type = TJunkFileObj::CreateCopy(**it);
    type->Folders = {{"C:\\" + folder, smFolderOnly}};
    type->RestrictAge = false;  // fresh files; the age is tested with the restrictions
    std::vector<std::string> expected;
    for (const auto& name : c.Found)
      expected.push_back("C:\\" + folder + "\\" + name);
    EXPECT_EQ(Sorted(Run(*type).Files), Sorted(expected));
  }
}

}  // namespace
}  // namespace tidro
