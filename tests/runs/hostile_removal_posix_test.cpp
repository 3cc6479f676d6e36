// Removal on the real backend while the tree changes under the run, the Linux hazards: a
// folder swapped for a link after the search reported a file, or before the walk enters it;
// an entry put in the file's place; the holding folder's target being the file itself
// through a mount, and links in the holding folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "hostileremoval.h"
#include "support/platformtestutil.h"
#include "support/treesnapshot.h"

namespace tidro {
namespace {

using test::TSandbox;

// Swaps the folder for a link to `target`, keeping the real folder beside it.
void SwapForLink(const TSandbox& Box, const std::string& folder, const std::string& target) {
  ASSERT_EQ(rename(Box.Path(folder).c_str(), Box.Path(folder + ".moved").c_str()), 0);
  ASSERT_EQ(symlink(Box.Path(target).c_str(), Box.Path(folder).c_str()), 0);
}

TEST_F(HostileRemoval, AFolderSwappedForALinkAfterTheSearchReportedAFileIsNeverFollowed) {
  for (int method : {0, 1, 2}) {
    SCOPED_TRACE(method);
    Box.WriteFile("c/a/b/x.tmp", "junk");
    Box.WriteFile("outside/b/x.tmp", "precious");
    const auto before = test::SnapshotTree(Box.Path("outside"));
    Removal->BeginRun();
    Log = std::make_unique<TRunLog>(Real->OpenOutFile(Box.Path("log.txt"), false));
    Removal->LogFile = Log.get();
    const auto reported = Clean("C:\\a", method, [&](const std::string& path) {
      if (path == "C:\\a\\b\\x.tmp") SwapForLink(Box, "c/a/b", "outside/b");
    });
    EXPECT_EQ(reported, std::vector<std::string>{"C:\\a\\b\\x.tmp"});
    EXPECT_EQ(test::TreeChanges(before, test::SnapshotTree(Box.Path("outside"))),
              std::vector<std::string>{});
    EXPECT_EQ(Box.ReadFile("c/a/b.moved/x.tmp"), "junk");  // the path no longer leads to it
    EXPECT_EQ(Removal->FilesRemoved, 0);
    // Moving and deleting fail on the link and say so; the Recycle Bin passes over a path
    // that no longer leads to a file, as over a file that vanished.
    const std::string log = Box.ReadFile("log.txt");
    EXPECT_EQ(Removal->FilesFailed, method == 0 ? 0 : 1);
    if (method != 0) {
      EXPECT_EQ(log.rfind("ERR\tC:\\a\\b\\x.tmp\r\n\t* ", 0), 0u) << log;
    }
    EXPECT_FALSE(Box.Exists("home/data/Trash/files/x.tmp"));
    test::RemoveTree(Box.Path("c/a"));
    test::RemoveTree(Box.Path("outside"));
  }
}

TEST_F(HostileRemoval, AFolderSwappedForALinkBetweenBufferingAndTheRecycleBinIsNeverFollowed) {
  Box.WriteFile("c/a/b/x.tmp", "junk");
  Box.WriteFile("outside/b/x.tmp", "precious");
  Hook->TrashHook = [&](const std::vector<TTrashItem>& items) {
    SwapForLink(Box, "c/a/b", "outside/b");
    return Real->TrashFiles(items);
  };
  Clean("C:\\a", 0, nullptr);
  EXPECT_EQ(Box.ReadFile("outside/b/x.tmp"), "precious");
  EXPECT_EQ(Box.ReadFile("c/a/b.moved/x.tmp"), "junk");
  EXPECT_FALSE(Box.Exists("home/data/Trash/files/x.tmp"));
}

TEST_F(HostileRemoval, TheWalkNeverEntersAFolderSwappedForALinkBeforeItIsListed) {
  Box.WriteFile("c/a/b/x.tmp", "junk");
  Box.WriteFile("outside/b/y.tmp", "precious");
  Box.WriteFile("outside/b/deeper/z.tmp", "precious");
  Hook->OnListFolder = [&](const std::string& folder) {
    if (folder == "C:\\a\\b") SwapForLink(Box, "c/a/b", "outside/b");
  };
  const auto reported = Clean("C:\\a", 2, nullptr);
  EXPECT_EQ(reported, std::vector<std::string>{});
  EXPECT_EQ(Box.ReadFile("outside/b/y.tmp"), "precious");
  EXPECT_EQ(Box.ReadFile("outside/b/deeper/z.tmp"), "precious");
}

TEST_F(HostileRemoval, ATargetThatIsTheFileItselfIsNeverDeletedAsAnOlderCopy) {
  // C:\m is the holding folder's C:\Tidro$$$.$$$\m mounted a second time: the holding place
  // of C:\m\a.tmp is the file itself.
  Box.WriteFile("c/Tidro$$$.$$$/m/a.tmp", "only copy");
  Box.MakeDir("c/m");
  test::TTestMount mount(Box.Path("c/Tidro$$$.$$$/m"), Box.Path("c/m"), "");
  if (mount.Error()) GTEST_SKIP() << mount.Why();
  Clean("C:\\m", 1, nullptr);
  EXPECT_EQ(Box.ReadFile("c/m/a.tmp"), "only copy");
  EXPECT_EQ(Removal->FilesFailed, 1);
  EXPECT_EQ(Box.ReadFile("log.txt"), "ERR\tC:\\m\\a.tmp\r\n\t* File exists\r\n");
}

TEST_F(HostileRemoval, LinksInTheHoldingFolderAreNeverFollowed) {
  // An older copy that is a link to a precious file; a holding subfolder that is a link to
  // a precious folder.
  Box.WriteFile("c/h/a.tmp", "new");
  Box.WriteFile("outside/precious.txt", "precious");
  Box.MakeDir("c/Tidro$$$.$$$/h");
  ASSERT_EQ(
      symlink(Box.Path("outside/precious.txt").c_str(), Box.Path("c/Tidro$$$.$$$/h/a.tmp").c_str()),
      0);
  Box.WriteFile("c/k/b.tmp", "kept");
  Box.MakeDir("outside/k");
  ASSERT_EQ(symlink(Box.Path("outside/k").c_str(), Box.Path("c/Tidro$$$.$$$/k").c_str()), 0);
  const auto before = test::SnapshotTree(Box.Path("outside"));
  Clean("C:\\h\r\nC:\\k", 1, nullptr);
  EXPECT_EQ(test::TreeChanges(before, test::SnapshotTree(Box.Path("outside"))),
            std::vector<std::string>{});
  EXPECT_EQ(Box.ReadFile("c/Tidro$$$.$$$/h/a.tmp"), "new");
  EXPECT_FALSE(Box.Exists("c/h/a.tmp"));
  EXPECT_EQ(Box.ReadFile("c/k/b.tmp"), "kept");
  EXPECT_EQ(Removal->FilesRemoved, 1);
  EXPECT_EQ(Removal->FilesFailed, 1);
}

TEST_F(HostileRemoval, AnEntryPutInTheFilesPlaceAfterTheSearchIsNeverRemoved) {
  // Whatever takes the found file's name between the search and the removal (a link to a
  // precious file, another file, a folder with contents) stays, and the log says why.
  const std::vector<std::pair<const char*, std::function<void(const TSandbox&)>>> replacements = {
      {"link",
       [](const TSandbox& box) {
         ASSERT_EQ(symlink(box.Path("outside/precious.tmp").c_str(), box.Path("c/a/x.tmp").c_str()),
                   0);
       }},
      {"file", [](const TSandbox& box) { box.WriteFile("c/a/x.tmp", "another file"); }},
      {"folder", [](const TSandbox& box) { box.WriteFile("c/a/x.tmp/inner.txt", "contents"); }},
  };
  for (const auto& [what, replace] : replacements) {
    for (int method : {0, 1, 2}) {
      SCOPED_TRACE(std::string(what) + " " + std::to_string(method));
      Box.WriteFile("c/a/x.tmp", "junk");
      Box.WriteFile("outside/precious.tmp", "precious");
      Removal->BeginRun();
      Log = std::make_unique<TRunLog>(Real->OpenOutFile(Box.Path("log.txt"), false));
      Removal->LogFile = Log.get();
      auto swap = [&, replace = replace] {
        ASSERT_EQ(unlink(Box.Path("c/a/x.tmp").c_str()), 0);
        replace(Box);
      };
      // The Recycle Bin takes its files at the hand-over of the batch; the other methods at
      // once.
      Hook->TrashHook = [&](const std::vector<TTrashItem>& items) {
        swap();
        return Real->TrashFiles(items);
      };
      const auto snapshot = test::SnapshotTree(Box.Root());
      Clean("C:\\a", method, [&](const std::string&) {
        if (method != 0) swap();
      });
      Hook->TrashHook = nullptr;
      const auto after = test::SnapshotTree(Box.Root());
      EXPECT_EQ(Box.ReadFile("outside/precious.tmp"), "precious");
      EXPECT_TRUE(Box.Exists("c/a/x.tmp"));
      if (std::string(what) == "folder") {
        EXPECT_EQ(Box.ReadFile("c/a/x.tmp/inner.txt"), "contents");
      }
      if (std::string(what) == "file") {
        EXPECT_EQ(Box.ReadFile("c/a/x.tmp"), "another file");
      }
      EXPECT_EQ(Removal->FilesRemoved, 0);
      EXPECT_EQ(Removal->FilesFailed, 1);
      EXPECT_EQ(Box.ReadFile("log.txt"),
                "ERR\tC:\\a\\x.tmp\r\n\t* The file was replaced by another entry after it was "
                "found\r\n");
      EXPECT_FALSE(Box.Exists("home/data/Trash/files/x.tmp"));
      EXPECT_FALSE(Box.Exists("c/Tidro$$$.$$$/a/x.tmp"));
      test::RemoveTree(Box.Path("c/a"));
      test::RemoveTree(Box.Path("c/Tidro$$$.$$$"));
      test::RemoveTree(Box.Path("outside"));
    }
  }
}

TEST_F(HostileRemoval, ARecycleBinBatchPassesOverAVanishedFileAndHandsOverTheRest) {
  Box.WriteFile("c/a/1.tmp", "one");
  Box.WriteFile("c/a/2.tmp", "two");
  Box.WriteFile("c/a/3.tmp", "three");
  // Another program deletes the middle file just before the batch is handed over.
  std::vector<std::string> handedOver;
  Hook->TrashHook = [&](const std::vector<TTrashItem>& items) {
    for (const auto& item : items)
      handedOver.push_back(item.Path);
    EXPECT_EQ(unlink(Box.Path("c/a/2.tmp").c_str()), 0);
    return Real->TrashFiles(items);
  };
  const auto reported = Clean("C:\\a", 0, nullptr);
  ASSERT_EQ(reported.size(), 3u);
  EXPECT_EQ(handedOver.size(), 3u);
  std::string expected;
  for (const auto& path : reported)
    if (path != "C:\\a\\2.tmp") expected += "\t" + path + "\r\n";
  EXPECT_EQ(Box.ReadFile("log.txt"), expected);
  EXPECT_EQ(Removal->FilesRemoved, 2);
  EXPECT_EQ(Removal->FilesRecoverable, 2);
  EXPECT_EQ(Removal->FilesFailed, 0);
  EXPECT_EQ(Removal->BytesRemoved, 8);
  EXPECT_EQ(Box.ReadFile("home/data/Trash/files/1.tmp"), "one");
  EXPECT_EQ(Box.ReadFile("home/data/Trash/files/3.tmp"), "three");
  EXPECT_TRUE(Box.Exists("home/data/Trash/info/3.tmp.trashinfo"));
  EXPECT_FALSE(Box.Exists("home/data/Trash/info/2.tmp.trashinfo"));
}

TEST_F(HostileRemoval, ADriveRootSwappedForALinkDuringARunRedirectsNothing) {
  for (int method : {0, 1, 2}) {
    SCOPED_TRACE(method);
    Box.WriteFile("c/a/x.tmp", "junk");
    Box.WriteFile("outside/a/x.tmp", "precious");
    Removal->BeginRun();
    Log = std::make_unique<TRunLog>(Real->OpenOutFile(Box.Path("log.txt"), false));
    Removal->LogFile = Log.get();
    // The run holds the root it began with; the swap happens once the file is found.
    Hook->BeginRemovals();
    Clean("C:\\a", method, [&](const std::string&) { SwapForLink(Box, "c", "outside"); });
    Hook->EndRemovals();
    EXPECT_EQ(Box.ReadFile("outside/a/x.tmp"), "precious");
    EXPECT_FALSE(Box.Exists("c.moved/a/x.tmp"));
    EXPECT_EQ(Removal->FilesRemoved, 1) << Box.ReadFile("log.txt");
    if (method == 1) {
      EXPECT_EQ(Box.ReadFile("c.moved/Tidro$$$.$$$/a/x.tmp"), "junk");
    }
    if (method == 0) {
      EXPECT_EQ(Box.ReadFile("home/data/Trash/files/x.tmp"), "junk");
    }
    ASSERT_EQ(unlink(Box.Path("c").c_str()), 0);
    ASSERT_EQ(rename(Box.Path("c.moved").c_str(), Box.Path("c").c_str()), 0);
    test::RemoveTree(Box.Path("c/a"));
    test::RemoveTree(Box.Path("c/Tidro$$$.$$$"));
    test::RemoveTree(Box.Path("outside"));
    test::RemoveTree(Box.Path("home/data/Trash"));
  }
}

}  // namespace
}  // namespace tidro
