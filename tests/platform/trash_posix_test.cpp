#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>

#include "platform/platform.h"
#include "platform/posix/beneath.h"
#include "platform/posix/claimjournal.h"
#include "platform/posix/freedesktoptrash.h"
#include "platform/syserror.h"
#include "support/localusers.h"
#include "support/platformtestutil.h"
#include "support/sandbox.h"
#include "util/textutil.h"

namespace tidro {
namespace {

using test::TEnvGuard;
using test::TSandbox;
using test::TTestMount;

// The keys of a .trashinfo file; empty when it does not have the expected shape.
std::map<std::string, std::string> ReadInfo(const std::string& text) {
  std::map<std::string, std::string> keys;
  auto lines = SplitLines(text);
  if (lines.empty() || lines[0] != "[Trash Info]") return keys;
  for (size_t i = 1; i < lines.size(); ++i) {
    auto eq = lines[i].find('=');
    if (eq != std::string::npos) keys[lines[i].substr(0, eq)] = lines[i].substr(eq + 1);
  }
  return keys;
}

// Puts a trashed file back where its info file says it came from, as a desktop's trash does:
// a relative Path= is below `top` (the top folder of a trash's file system, a sandbox path).
void Restore(const TSandbox& box, const std::string& trash, const std::string& name,
             const std::string& top = "") {
  auto info = ReadInfo(box.ReadFile(trash + "/info/" + name + ".trashinfo"));
  ASSERT_TRUE(info.count("Path"));
  EXPECT_TRUE(
      std::regex_match(info["DeletionDate"], std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)")))
      << info["DeletionDate"];
  std::string to = TrashPathDecode(info["Path"]);
  if (!top.empty()) {
    ASSERT_NE(to[0], '/') << to;
    to = box.Path(top + "/" + to);
  }
  ASSERT_EQ(rename(box.Path(trash + "/files/" + name).c_str(), to.c_str()), 0);
  unlink(box.Path(trash + "/info/" + name + ".trashinfo").c_str());
}

class Trash : public ::testing::Test {
 protected:
  void SetUp() override {
    Box.MakeDir("c");
    Env.Set("HOME", Box.Path("home"));
    Env.Set("XDG_DATA_HOME", Box.Path("home/data"));
    P = CreatePosixPlatform({{'C', Box.Path("c")}});
  }
  TSandbox Box;
  TEnvGuard Env;
  std::unique_ptr<IPlatform> P;
};

TEST_F(Trash, RoundTripThroughTheHomeTrash) {
  const std::string bytes("line 1\r\n\0\xff tail", 15);
  Box.WriteFile("c/dir/a b%#.tmp", bytes);
  Box.WriteFile("c/other/a b%#.tmp", "second");
  ASSERT_EQ(test::TrashAll(*P, {"C:\\dir\\a b%#.tmp", "C:\\other\\a b%#.tmp"}), 0);
  EXPECT_FALSE(Box.Exists("c/dir/a b%#.tmp"));
  EXPECT_FALSE(Box.Exists("c/other/a b%#.tmp"));

  const std::string trash = "home/data/Trash";
  struct stat st;
  ASSERT_EQ(stat(Box.Path(trash).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The second file of the same name got a name of its own.
  EXPECT_TRUE(Box.Exists(trash + "/files/a b%#.tmp"));
  EXPECT_TRUE(Box.Exists(trash + "/files/a b%#.2.tmp"));
  auto first = ReadInfo(Box.ReadFile(trash + "/info/a b%#.tmp.trashinfo"));
  EXPECT_EQ(first["Path"], TrashPathEncode(Box.Path("c/dir/a b%#.tmp")));
  EXPECT_EQ(first["Path"].find(' '), std::string::npos);
  EXPECT_EQ(TrashPathEncode("/a b/%x"), "/a%20b/%25x");

  Restore(Box, trash, "a b%#.tmp");
  Restore(Box, trash, "a b%#.2.tmp");
  EXPECT_EQ(Box.ReadFile("c/dir/a b%#.tmp"), bytes);
  EXPECT_EQ(Box.ReadFile("c/other/a b%#.tmp"), "second");
}

TEST_F(Trash, AnInfoFileAlreadyThereIsNeverOverwritten) {
  Box.WriteFile("home/data/Trash/info/x.tmp.trashinfo", "somebody else's");
  Box.WriteFile("home/data/Trash/files/x.2.tmp", "no info file");
  Box.WriteFile("c/x.tmp", "mine");
  ASSERT_EQ(test::TrashAll(*P, {"C:\\x.tmp"}), 0);
  EXPECT_EQ(Box.ReadFile("home/data/Trash/info/x.tmp.trashinfo"), "somebody else's");
  EXPECT_EQ(Box.ReadFile("home/data/Trash/files/x.2.tmp"), "no info file");
  EXPECT_FALSE(Box.Exists("home/data/Trash/info/x.2.tmp.trashinfo"));
  EXPECT_EQ(Box.ReadFile("home/data/Trash/files/x.3.tmp"), "mine");
  EXPECT_TRUE(Box.Exists("home/data/Trash/info/x.3.tmp.trashinfo"));
}

TEST_F(Trash, AVeryLongNameIsShortenedInTheTrash) {
  const std::string name = std::string(250, 'n') + ".tmp";
  Box.WriteFile("c/" + name, "long");
  ASSERT_EQ(test::TrashAll(*P, {"C:\\" + name}), 0);
  const std::string kept = std::string(200, 'n');
  EXPECT_EQ(Box.ReadFile("home/data/Trash/files/" + kept), "long");
  Restore(Box, "home/data/Trash", kept);
  EXPECT_EQ(Box.ReadFile("c/" + name), "long");
}

TEST_F(Trash, EveryFileOfABatchIsTriedAndEachGetsItsOwnResult) {
  Box.WriteFile("c/one", "1");
  Box.MakeDir("c/dir");
  Box.WriteFile("c/three", "3");
  const auto results =
      P->TrashFiles({{"C:\\one", {}}, {"C:\\two", {}}, {"C:\\dir", {}}, {"C:\\three", {}}});
  EXPECT_EQ(results, (std::vector<int>{0, ENOENT, EISDIR, 0}));
  EXPECT_FALSE(Box.Exists("c/one"));
  EXPECT_TRUE(Box.Exists("c/dir"));  // a folder never goes to the trash
  EXPECT_FALSE(Box.Exists("c/three"));
  EXPECT_FALSE(Box.Exists("home/data/Trash/info/two.trashinfo"));
  EXPECT_FALSE(Box.Exists("home/data/Trash/info/dir.trashinfo"));
  EXPECT_EQ(Box.ReadFile("home/data/Trash/files/three"), "3");
}

TEST_F(Trash, AFileOnAnotherFileSystemGoesToTheTrashOfItsTopFolder) {
  struct TCase {
    const char* Name;
    int SharedTrash;  // 0: none, 1: sticky folder, 2: folder without the sticky bit, 3: link
    // The user's folder in the sticky .Trash made beforehand: 0 none, 1 open to everybody,
    // 2 owned by another user, 3 a link to a folder of the user's own.
    int UserFolder;
    bool InShared;
  };
  const std::string uid = std::to_string(getuid());
  for (const TCase c : {TCase{"no .Trash", 0, 0, false}, TCase{"sticky .Trash", 1, 0, true},
                        TCase{"plain .Trash", 2, 0, false}, TCase{"linked .Trash", 3, 0, false},
                        TCase{"user folder open to all", 1, 1, false},
                        TCase{"user folder of another user", 1, 2, false},
                        TCase{"user folder a link", 1, 3, false}}) {
    SCOPED_TRACE(c.Name);
    TSandbox box;
    box.MakeDir("c/vol");
    TEnvGuard env;
    env.Set("HOME", box.Path("home"));
    env.Set("XDG_DATA_HOME", box.Path("home/data"));
    test::TExt4Drive m(box.Path("c/vol"), 0755);
    if (!m.Ok()) GTEST_SKIP() << m.Why();
    auto p = CreatePosixPlatform({{'C', box.Path("c")}});
    if (c.SharedTrash == 1 || c.SharedTrash == 2) {
      box.MakeDir("c/vol/.Trash");
      chmod(box.Path("c/vol/.Trash").c_str(), c.SharedTrash == 1 ? 01777 : 0777);
    } else if (c.SharedTrash == 3) {
      box.MakeDir("c/sticky");
      chmod(box.Path("c/sticky").c_str(), 01777);
      ASSERT_EQ(symlink(box.Path("c/sticky").c_str(), box.Path("c/vol/.Trash").c_str()), 0);
    }
    if (c.UserFolder == 1 || c.UserFolder == 2) {
      box.MakeDir("c/vol/.Trash/" + uid + "/files");
      chmod(box.Path("c/vol/.Trash/" + uid).c_str(), 0777);
      if (c.UserFolder == 2) {
        if (geteuid() != 0) GTEST_SKIP() << "a folder of another user needs root";
        ASSERT_EQ(chown(box.Path("c/vol/.Trash/" + uid).c_str(), 65534, 65534), 0);
        chmod(box.Path("c/vol/.Trash/" + uid).c_str(), 0700);
      }
    } else if (c.UserFolder == 3) {
      box.MakeDir("c/vol/mine");
      chmod(box.Path("c/vol/mine").c_str(), 0700);
      ASSERT_EQ(symlink("../mine", box.Path("c/vol/.Trash/" + uid).c_str()), 0);
    }
    box.WriteFile("c/vol/deep/f.dat", "payload");
    ASSERT_EQ(test::TrashAll(*p, {"C:\\vol\\deep\\f.dat"}), 0);
    const std::string trash = c.InShared ? "c/vol/.Trash/" + uid : "c/vol/.Trash-" + uid;
    EXPECT_EQ(box.ReadFile(trash + "/files/f.dat"), "payload");
    struct stat st;
    ASSERT_EQ(lstat(box.Path(trash).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_FALSE(box.Exists("home/data/Trash/files/f.dat"));
    if (c.UserFolder != 0) {
      EXPECT_FALSE(box.Exists("c/vol/.Trash/" + uid + "/files/f.dat"));
      EXPECT_FALSE(box.Exists("c/vol/mine/files/f.dat"));
    }
    // The path below the top folder, so that the disk mounted elsewhere restores there.
    EXPECT_EQ(ReadInfo(box.ReadFile(trash + "/info/f.dat.trashinfo"))["Path"], "deep/f.dat");
    Restore(box, trash, "f.dat", "c/vol");
    EXPECT_EQ(box.ReadFile("c/vol/deep/f.dat"), "payload");
  }
}

// Every regular file below a sandbox folder, as paths relative to it.
std::vector<std::string> FilesBelow(const TSandbox& box, const std::string& folder) {
  std::vector<std::string> found;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(box.Path(folder), ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file(ec)) found.push_back(it->path().string());
  return found;
}

TEST(TrashFileSystems, RamAndSystemFileSystemsAreRefusedUnlessTheHomeTrashIsOnThem) {
  struct TCase {
    const char* Name;
    const char* FsType;
    bool HomeOnIt;
    int Expected;
  };
  const std::string uid = std::to_string(getuid());
  for (const TCase c : {TCase{"tmpfs", "tmpfs", false, kErrNoRecycleBin},
                        TCase{"ramfs", "ramfs", false, kErrNoRecycleBin},
                        TCase{"tmpfs holding the home", "tmpfs", true, 0}}) {
    SCOPED_TRACE(c.Name);
    TSandbox box;
    box.MakeDir("c/ram");
    TTestMount m(c.FsType, box.Path("c/ram"), c.FsType);
    if (m.Error()) GTEST_SKIP() << m.Why();
    TEnvGuard env;
    const std::string home = c.HomeOnIt ? "c/ram/home" : "home";
    env.Set("HOME", box.Path(home));
    env.Set("XDG_DATA_HOME", box.Path(home + "/data"));
    auto p = CreatePosixPlatform({{'C', box.Path("c")}});
    box.WriteFile("c/ram/sub/f.tmp", "in memory");
    EXPECT_EQ(p->TrashFiles({{"C:\\ram\\sub\\f.tmp", {}}}), std::vector<int>{c.Expected});
    EXPECT_EQ(box.Exists("c/ram/sub/f.tmp"), c.Expected != 0);
    EXPECT_FALSE(box.Exists("c/ram/.Trash-" + uid));  // no hidden trash in memory
    EXPECT_EQ(box.Exists(home + "/data/Trash/files/f.tmp"), c.Expected == 0);
  }
  EXPECT_NE(SysErrorText(kErrNoRecycleBin).find("no Recycle Bin"), std::string::npos);
}

// The trash folders of a batch are held open: a trash folder that goes during the batch is a
// failure of the trash for every file after it (never a file that vanished), and a folder
// swapped for a link during the batch leads no file elsewhere.
TEST(TrashBatch, WhatHappensToTheTrashFoldersDuringABatchReachesNoFileElsewhere) {
  struct TCase {
    const char* Name;
    bool Top;            // the trash of a top folder, else the home trash
    const char* Folder;  // below the trash: what changes after the first file
    bool Swap;           // swapped for a link to a folder of the test's, else removed
  };
  if (geteuid() != 0) GTEST_SKIP() << "a second file system (loop mount) needs root";
  const std::string uid = std::to_string(getuid());
  for (const TCase c :
       {TCase{"home files gone", false, "files", false},
        TCase{"home info gone", false, "info", false},
        TCase{"top files gone", true, "files", false}, TCase{"top info gone", true, "info", false},
        TCase{"top trash swapped for a link", true, "", true},
        TCase{"home trash swapped for a link", false, "", true},
        TCase{"top files swapped for a link", true, "files", true}}) {
    SCOPED_TRACE(c.Name);
    TSandbox box;
    box.MakeDir("c/vol");
    test::TExt4Drive drive(box.Path("c/vol"), 0755);
    if (!drive.Ok()) GTEST_SKIP() << drive.Why();
    TEnvGuard env;
    env.Set("HOME", box.Path("home"));
    env.Set("XDG_DATA_HOME", box.Path("home/data"));
    const std::string dir = c.Top ? "c/vol/d" : "c/d";
    const std::string trash = c.Top ? "c/vol/.Trash-" + uid : "home/data/Trash";
    box.WriteFile(dir + "/one.tmp", "1");
    box.WriteFile(dir + "/two.tmp", "2");
    box.MakeDir("elsewhere/files");
    box.MakeDir("elsewhere/info");
    const TFd folder(open(box.Path(dir).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder);
    TTrashBatch batch;
    ASSERT_EQ(batch.Trash(folder.Get(), "one.tmp", box.Path(dir + "/one.tmp"), {}), 0);
    const std::string changed = std::string(c.Folder).empty() ? trash : trash + "/" + c.Folder;
    if (c.Swap) {
      ASSERT_EQ(rename(box.Path(changed).c_str(), box.Path(changed + ".moved").c_str()), 0);
      const std::string target = std::string(c.Folder).empty() ? "elsewhere" : "elsewhere/files";
      ASSERT_EQ(symlink(box.Path(target).c_str(), box.Path(changed).c_str()), 0);
    } else {
      std::filesystem::remove_all(box.Path(changed));
    }
    const int second = batch.Trash(folder.Get(), "two.tmp", box.Path(dir + "/two.tmp"), {});
    EXPECT_TRUE(FilesBelow(box, "elsewhere").empty());
    if (c.Swap) {
      // Still the folders that were opened: the file went where the first one did.
      EXPECT_EQ(second, 0);
      const std::string moved =
          std::string(c.Folder).empty() ? trash + ".moved/files" : trash + "/files.moved";
      EXPECT_EQ(box.ReadFile(moved + "/two.tmp"), "2");
      // The next batch opens the trash again and refuses the link.
      box.WriteFile(dir + "/three.tmp", "3");
      auto p = CreatePosixPlatform({{'C', box.Path("c")}});
      const auto third =
          p->TrashFiles({{c.Top ? "C:\\vol\\d\\three.tmp" : "C:\\d\\three.tmp", {}}});
      EXPECT_EQ(third, std::vector<int>{kErrTrashUnsafe});
      EXPECT_EQ(box.ReadFile(dir + "/three.tmp"), "3");
      EXPECT_TRUE(FilesBelow(box, "elsewhere").empty());
    } else {
      EXPECT_EQ(second, TrashFault(ENOENT));
      EXPECT_EQ(box.ReadFile(dir + "/two.tmp"), "2");
      EXPECT_FALSE(box.Exists(trash + "/info/two.tmp.trashinfo"));
      // A new batch makes the folder again.
      TTrashBatch next;
      EXPECT_EQ(next.Trash(folder.Get(), "two.tmp", box.Path(dir + "/two.tmp"), {}), 0);
      EXPECT_EQ(box.ReadFile(trash + "/files/two.tmp"), "2");
    }
  }
}

// The journal names each info file before the file is made: a run killed after the info
// file is there leaves a record the next run acts on. The order shows in the file system's
// own events, which come in the order things happened.
TEST(TrashBatch, EachInfoFileIsInTheJournalBeforeItIsMade) {
  TSandbox box;
  TEnvGuard env;
  env.Set("HOME", box.Path("home"));
  env.Set("XDG_DATA_HOME", box.Path("home/data"));
  box.MakeDir("home/data/Trash/info");
  box.MakeDir("home/data/Trash/files");
  box.MakeDir("journal");
  box.WriteFile("c/d/a.tmp", "a");
  const TFd events(inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
  ASSERT_TRUE(events);
  // The journal's writes, the claim (the file renamed to a private name beside it) and the
  // info file.
  const int journalWatch = inotify_add_watch(events.Get(), box.Path("journal").c_str(), IN_MODIFY);
  const int folderWatch = inotify_add_watch(events.Get(), box.Path("c/d").c_str(), IN_MOVED_TO);
  const int infoWatch =
      inotify_add_watch(events.Get(), box.Path("home/data/Trash/info").c_str(), IN_CREATE);
  ASSERT_GE(journalWatch, 0);
  ASSERT_GE(folderWatch, 0);
  ASSERT_GE(infoWatch, 0);
  TClaimJournal journal;
  journal.SetFolder(box.Path("journal"));
  TActGuard guard;
  guard.Journal = &journal;
  guard.Folder = box.Path("c/d");
  const TFd folder(open(box.Path("c/d").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  TTrashBatch batch;
  ASSERT_EQ(batch.Trash(folder.Get(), "a.tmp", box.Path("c/d/a.tmp"), guard), 0);
  // What happened, up to the info file: the claim noted, the claim, the info file noted, the
  // info file.
  std::string order;
  alignas(inotify_event) char buf[4096];
  const ssize_t n = read(events.Get(), buf, sizeof buf);
  for (ssize_t pos = 0; pos < n && order.find('I') == std::string::npos;) {
    const auto* e = reinterpret_cast<const inotify_event*>(buf + pos);
    order += e->wd == journalWatch ? 'J' : e->wd == folderWatch ? 'C' : 'I';
    pos += ssize_t(sizeof(inotify_event) + e->len);
  }
  EXPECT_EQ(order, "JCJI");
  EXPECT_EQ(box.ReadFile("home/data/Trash/files/a.tmp"), "a");
  journal.Close();
}

// Between two batches another trash folder takes the place of the user's: a link, a folder
// of another user's, one open to everybody. The second batch refuses it and the file stays.
TEST(TrashBatch, ATrashFolderSwappedBetweenBatchesIsRefused) {
  enum TSwap { kLink, kForeign, kOpen };
  struct TCase {
    const char* Name;
    bool Top;
    const char* Folder;  // below the trash ("" the trash itself)
    TSwap Swap;
  };
  if (geteuid() != 0) GTEST_SKIP() << "another user's folder and a loop mount need root";
  const std::string uid = std::to_string(getuid());
  for (const TCase c : {TCase{"top trash a link", true, "", kLink},
                        TCase{"top trash another user's", true, "", kForeign},
                        TCase{"top trash open to all", true, "", kOpen},
                        TCase{"top info a link", true, "info", kLink},
                        TCase{"top files another user's", true, "files", kForeign},
                        TCase{"home trash another user's", false, "", kForeign},
                        TCase{"home info a link", false, "info", kLink}}) {
    SCOPED_TRACE(c.Name);
    TSandbox box;
    box.MakeDir("c/vol");
    test::TExt4Drive drive(box.Path("c/vol"), 0755);
    if (!drive.Ok()) GTEST_SKIP() << drive.Why();
    TEnvGuard env;
    env.Set("HOME", box.Path("home"));
    env.Set("XDG_DATA_HOME", box.Path("home/data"));
    auto p = CreatePosixPlatform({{'C', box.Path("c")}});
    const std::string dir = c.Top ? "c/vol/d" : "c/d";
    const std::string drivePath = c.Top ? "C:\\vol\\d\\" : "C:\\d\\";
    const std::string trash = c.Top ? "c/vol/.Trash-" + uid : "home/data/Trash";
    box.WriteFile(dir + "/one.tmp", "1");
    box.WriteFile(dir + "/two.tmp", "2");
    ASSERT_EQ(test::TrashAll(*p, {drivePath + "one.tmp"}), 0);
    const std::string changed = std::string(c.Folder).empty() ? trash : trash + "/" + c.Folder;
    if (c.Swap == kOpen) {
      ASSERT_EQ(chmod(box.Path(changed).c_str(), 0777), 0);
    } else {
      ASSERT_EQ(rename(box.Path(changed).c_str(), box.Path(changed + ".moved").c_str()), 0);
      box.MakeDir("elsewhere/files");
      box.MakeDir("elsewhere/info");
      if (c.Swap == kLink) {
        const std::string target = std::string(c.Folder).empty() ? "elsewhere" : "elsewhere/info";
        ASSERT_EQ(symlink(box.Path(target).c_str(), box.Path(changed).c_str()), 0);
      } else {
        box.MakeDir(changed + "/files");
        box.MakeDir(changed + "/info");
        for (const std::string& f : {changed, changed + "/files", changed + "/info"})
          ASSERT_EQ(chown(box.Path(f).c_str(), 65534, 65534), 0);
        chmod(box.Path(changed).c_str(), 0700);
      }
    }
    EXPECT_EQ(p->TrashFiles({{drivePath + "two.tmp", {}}}), std::vector<int>{kErrTrashUnsafe});
    EXPECT_EQ(box.ReadFile(dir + "/two.tmp"), "2");
    if (box.Exists("elsewhere")) {
      EXPECT_TRUE(FilesBelow(box, "elsewhere").empty());
    }
    if (c.Swap == kForeign) {
      EXPECT_TRUE(FilesBelow(box, changed).empty());
    }
  }
}

}  // namespace
}  // namespace tidro
