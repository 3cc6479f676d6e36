// A run that is killed while it removes files leaves at most the file it was at under a
// private name; the journal lets the next run give it its name back.
#include "platform/posix/claimjournal.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/folderlisting.h"
#include "platform/posix/freedesktoptrash.h"
#include "support/envguard.h"
#include "support/killpoints.h"
#include "support/localusers.h"
#include "support/sandbox.h"

namespace tidro {
namespace {

// The kill points a run must have reached: its calls vary a little from run to run with the
// memory the child starts with (more so under the sanitizers, whose allocator maps memory as
// it goes), so a few percent fewer than the whole run made.
long EnoughKillPoints(long WholeCalls) {
  return WholeCalls - std::max(5L, WholeCalls / 10);
}

using test::ChownTo;
using test::RunAsUser;
using test::RunKilledAt;
using test::TSandbox;
using test::TTmpfsDrive;
using test::TTracedRun;

TFileIdentity IdOf(const std::string& path) {
  struct statx sx;
  EXPECT_EQ(
      statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx), 0)
      << path;
  return IdentityOf(sx);
}

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> out;
  if (DIR* d = opendir(folder.c_str())) {
    while (const dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.push_back(e->d_name);
    closedir(d);
  }
  return out;
}

// What a killed run leaves: the file renamed to the private name after the journal said so;
// the journal is closed by the process's death (its lock goes), never by Close().
void ClaimAndDie(const std::string& journals, const std::string& folder, const std::string& name,
                 const std::string& claimed) {
  TClaimJournal journal;
  journal.SetFolder(journals);
  ASSERT_EQ(journal.NoteClaim(folder, claimed, name, IdOf(folder + "/" + name)), 0);
  ASSERT_EQ(rename((folder + "/" + name).c_str(), (folder + "/" + claimed).c_str()), 0);
}

TEST(ClaimJournal, TheNextRunPutsBackWhatAKilledRunLeftClaimed) {
  struct TCase {
    const char* What;
    bool NameTakenSince;       // another file got the name after the claim
    bool ClaimedReplaced;      // the private name now holds another file
    const char* ExpectedName;  // where the claimed file ends up
  } cases[] = {
      {"name free", false, false, "a.tmp"},
      {"name taken by a newcomer", true, false, "a.2.tmp"},
      {"private name holds another file", false, true, ".tidro-1-1.claim"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TSandbox box;
    const std::string folder = box.MakeDir("c/sub"), journals = box.Path("home/tidro.claims");
    box.WriteFile("c/sub/a.tmp", "mine");
    ClaimAndDie(journals, folder, "a.tmp", ".tidro-1-1.claim");
    if (c.NameTakenSince) box.WriteFile("c/sub/a.tmp", "newcomer");
    if (c.ClaimedReplaced) {
      // Moved away, not deleted: its inode number stays taken.
      rename(box.Path("c/sub/.tidro-1-1.claim").c_str(), box.Path("c/moved").c_str());
      box.WriteFile("c/sub/.tidro-1-1.claim", "mine");
    }
    EXPECT_EQ(RecoverClaimJournals(journals).Restored, c.ClaimedReplaced ? 0 : 1);
    EXPECT_EQ(box.ReadFile(std::string("c/sub/") + c.ExpectedName), "mine");
    if (c.NameTakenSince) {
      EXPECT_EQ(box.ReadFile("c/sub/a.tmp"), "newcomer");
    }
    if (!c.ClaimedReplaced) {
      EXPECT_FALSE(box.Exists("c/sub/.tidro-1-1.claim"));
    }
    EXPECT_TRUE(NamesIn(journals).empty()) << "the journal is gone once replayed";
  }
}

TEST(ClaimJournal, HalfMadeCopiesAndTrashInfoFilesGoAndTheJournalOfALiveRunStays) {
  TSandbox box;
  const std::string journals = box.Path("home/tidro.claims");
  const std::string held = box.MakeDir("c/held"), trash = box.MakeDir("home/Trash");
  box.WriteFile("c/held/.tidro-1-2.claim", "half a copy");
  box.WriteFile("c/held/.tidro-1-3.claim");  // made, killed before it was noted
  box.WriteFile("home/Trash/info/gone.tmp.trashinfo", "[Trash Info]\n");
  box.WriteFile("home/Trash/info/kept.tmp.trashinfo", "[Trash Info]\n");
  box.WriteFile("home/Trash/files/kept.tmp", "in the trash");
  box.WriteFile("home/Trash/info/empty.tmp.trashinfo");
  {
    TClaimJournal journal;
    journal.SetFolder(journals);
    ASSERT_EQ(journal.NoteTemp(held, ".tidro-1-2.claim"), 0);
    ASSERT_EQ(journal.NoteTempMade(held, ".tidro-1-2.claim", "a.tmp", box.Path("c"),
                                   ".tidro-1-1.claim", IdOf(held + "/.tidro-1-2.claim")),
              0);
    ASSERT_EQ(journal.NoteTemp(held, ".tidro-1-3.claim"), 0);
    for (const char* name : {"gone.tmp", "kept.tmp"}) {
      const std::string info = trash + "/info/" + name + ".trashinfo";
      ASSERT_EQ(journal.NoteTrashInfo(info, trash + "/files/" + name), 0);
      ASSERT_EQ(journal.NoteTrashInfoMade(info, trash + "/files/" + name, IdOf(info)), 0);
    }
    ASSERT_EQ(
        journal.NoteTrashInfo(trash + "/info/empty.tmp.trashinfo", trash + "/files/empty.tmp"), 0);
    // While its run lives, another run leaves it alone.
    EXPECT_EQ(RecoverClaimJournals(journals).Restored, 0);
    EXPECT_TRUE(box.Exists("c/held/.tidro-1-2.claim"));
    EXPECT_EQ(NamesIn(journals).size(), 1u);
  }
  const TClaimRecovery recovery = RecoverClaimJournals(journals);
  EXPECT_EQ(recovery.Restored, 0);
  EXPECT_TRUE(recovery.LeftAlone.empty());
  EXPECT_EQ(NamesIn(held), std::vector<std::string>{});
  EXPECT_FALSE(box.Exists("home/Trash/info/gone.tmp.trashinfo"));
  EXPECT_FALSE(box.Exists("home/Trash/info/empty.tmp.trashinfo"));
  EXPECT_TRUE(box.Exists("home/Trash/info/kept.tmp.trashinfo"));
  EXPECT_EQ(box.ReadFile("home/Trash/files/kept.tmp"), "in the trash");
  EXPECT_TRUE(NamesIn(journals).empty());
}

// A journal is read by a run long after it was written, and anything may have been done to
// the names it gives meanwhile; somebody may even have written it. Its replay removes and
// renames only entries that are still what it recorded, under the names a run makes.
TEST(ClaimJournal, AStaleOrForgedJournalTouchesNothingItDidNotRecord) {
  struct TCase {
    const char* What;
    const char* File;     // the file the journal names, with content (sandbox relative)
    std::string Record;   // the journal line: %F the host folder of the file, %T the trash,
                          // %D and %I the file's device and inode
    const char* Content;  // of the file
  } cases[] = {
      {"a copy record naming a file of the user", "home/notes.txt", "T %F notes.txt\n", "mine"},
      {"a copy record naming a private name that holds a file", "c/.tidro-7-1.claim",
       "T %F .tidro-7-1.claim\n", "claimed by another run"},
      {"a copy record whose identity is another file's", "c/.tidro-7-2.claim",
       "T %F .tidro-7-2.claim a.tmp %F .tidro-7-3.claim 1 2 32768 0\n", ""},
      {"an info record naming a file that is no trash info file", "home/notes.txt",
       "I %F/notes.txt %F/gone.txt\n", "mine"},
      {"an info record naming an info file that has content", "home/Trash/info/x.tmp.trashinfo",
       "I %T/info/x.tmp.trashinfo %T/files/x.tmp\n", "[Trash Info]\n"},
      {"an info record whose identity is another file's", "home/Trash/info/y.tmp.trashinfo",
       "I %T/info/y.tmp.trashinfo %T/files/y.tmp 1 2 32768 0\n", ""},
      {"a claim naming a file that has no private name", "c/report.txt",
       "C %F report.txt stolen.txt %D %I 32768 0\n", "mine"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TSandbox box;
    const std::string path = box.WriteFile(c.File, c.Content);
    const std::string folder = path.substr(0, path.rfind('/'));
    box.MakeDir("home/Trash/files");
    const TFileIdentity id = IdOf(path);
    std::string record = c.Record;
    for (size_t at; (at = record.find("%F")) != std::string::npos;)
      record.replace(at, 2, folder);
    for (size_t at; (at = record.find("%T")) != std::string::npos;)
      record.replace(at, 2, box.Path("home/Trash"));
    for (size_t at; (at = record.find("%D")) != std::string::npos;)
      record.replace(at, 2, std::to_string(id.Device));
    for (size_t at; (at = record.find("%I")) != std::string::npos;)
      record.replace(at, 2, std::to_string(id.Inode));
    box.WriteFile("home/tidro.claims/99-1-1.journal", record);
    const TClaimRecovery recovery = RecoverClaimJournals(box.Path("home/tidro.claims"));
    EXPECT_EQ(recovery.Restored, 0);
    EXPECT_TRUE(box.Exists(c.File));
    EXPECT_EQ(box.ReadFile(c.File), c.Content);
    EXPECT_TRUE(IdOf(path).Matches(id));
  }
}

// A FIFO, a folder or a link named like a journal is no journal: the replay neither waits
// on it nor follows it, and names it.
TEST(ClaimJournal, OnlyRegularFilesAreReadAsJournalsAndAFifoNeverBlocks) {
  TSandbox box;
  const std::string journals = box.MakeDir("home/tidro.claims");
  ASSERT_EQ(mkfifo(box.Path("home/tidro.claims/5-1-1.journal").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(box.Path("home/tidro.claims/5-2-1.new").c_str(), 0600), 0);
  box.MakeDir("home/tidro.claims/5-3-1.journal");
  box.WriteFile("home/elsewhere.journal", "");
  ASSERT_EQ(symlink(box.Path("home/elsewhere.journal").c_str(),
                    box.Path("home/tidro.claims/5-4-1.journal").c_str()),
            0);
  // A file the killed run left claimed, in a real journal beside them: it still comes back.
  box.WriteFile("c/a.tmp", "mine");
  ClaimAndDie(journals, box.Path("c"), "a.tmp", ".tidro-1-1.claim");

  // In a child, so that a replay that blocks fails the test instead of hanging it.
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(pipeFds[0]);
    const TClaimRecovery recovery = RecoverClaimJournals(journals);
    std::string report = std::to_string(recovery.Restored) + "\n";
    for (const TLeftJournal& left : recovery.LeftAlone)
      report += left.Path.substr(journals.size() + 1) + ": " + left.Why + "\n";
    if (write(pipeFds[1], report.data(), report.size()) < 0) _exit(2);
    _exit(0);
  }
  close(pipeFds[1]);
  int status = 0;
  pid_t done = 0;
  for (int i = 0; i < 3000 && (done = waitpid(pid, &status, WNOHANG)) == 0; ++i)
    usleep(10000);
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    close(pipeFds[0]);
    FAIL() << "the replay blocked on a FIFO named like a journal";
  }
  std::string report;
  char buf[4096];
  for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;)
    report.append(buf, size_t(n));
  close(pipeFds[0]);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(report,
            "1\n"
            "5-1-1.journal: it is no regular file\n"
            "5-2-1.new: it is no regular file\n"
            "5-3-1.journal: it is a folder\n"
            "5-4-1.journal: it is a symbolic link\n")
      << report;
  EXPECT_EQ(box.ReadFile("c/a.tmp"), "mine");
  EXPECT_TRUE(box.Exists("home/elsewhere.journal"));
}

// A journal of another user's, put into the user's folder, is not replayed: what it names
// stays as it is, and the run says so.
TEST(ClaimJournal, AJournalOfAnotherUserIsLeftAloneAndNamed) {
  TIDRO_REQUIRE_LOCAL_USERS();
  TSandbox box;
  chmod(box.Root().c_str(), 0755);
  const std::string journals = box.MakeDir("alice/tidro.claims");
  const std::string folder = box.MakeDir("alice/c");
  box.WriteFile("alice/c/.tidro-1-1.claim", "alice's file");
  for (const char* entry : {"alice", "alice/tidro.claims", "alice/c", "alice/c/.tidro-1-1.claim"})
    ChownTo(box.Path(entry), alice);
  const TFileIdentity id = IdOf(box.Path("alice/c/.tidro-1-1.claim"));
  // Bob's journal says the file was claimed from "report.txt" and would give it that name.
  box.WriteFile("alice/tidro.claims/77-1-1.journal",
                "C " + folder + " .tidro-1-1.claim report.txt " + std::to_string(id.Device) + " " +
                    std::to_string(id.Inode) + " 32768 0\n");
  ChownTo(box.Path("alice/tidro.claims/77-1-1.journal"), bob);
  // 0: nothing put back and the journal named, as it should be.
  const int result = RunAsUser(alice, [&] {
    const TClaimRecovery recovery = RecoverClaimJournals(journals);
    if (recovery.Restored != 0) return 1;
    if (recovery.LeftAlone.size() != 1) return 2;
    const TLeftJournal& left = recovery.LeftAlone[0];
    return left.Path == journals + "/77-1-1.journal" && left.Why == "it belongs to another user"
               ? 0
               : 3;
  });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(box.Exists("alice/c/.tidro-1-1.claim"));
  EXPECT_FALSE(box.Exists("alice/c/report.txt"));
  EXPECT_TRUE(box.Exists("alice/tidro.claims/77-1-1.journal"));
}

TEST(ClaimJournal, ACleanupKeepsItsJournalOnlyWhileItRemoves) {
  TSandbox box;
  box.WriteFile("c/a.tmp", "x");
  box.WriteFile("c/b.tmp", "y");
  box.MakeDir("held");
  const std::string journals = box.Path("home/tidro.claims");
  auto p = CreatePosixPlatform({{'C', box.Path("c")}, {'D', box.Path("held")}});
  EXPECT_EQ(p->RecoverClaims(journals).Restored, 0);
  p->BeginRemovals();
  EXPECT_EQ(p->DeleteFile("C:\\a.tmp", IdOf(box.Path("c/a.tmp"))), 0);
  EXPECT_EQ(p->MoveFile("C:\\b.tmp", "D:\\b.tmp", IdOf(box.Path("c/b.tmp")), false), 0);
  EXPECT_EQ(NamesIn(journals).size(), 1u);
  p->EndRemovals();
  EXPECT_TRUE(NamesIn(journals).empty());
  EXPECT_EQ(NamesIn(box.Path("c")), std::vector<std::string>{});
  EXPECT_EQ(box.ReadFile("held/b.tmp"), "y");
}

// A file held on another file system is copied there and then removed: a run killed at any
// point of that leaves, once the next run has replayed its journal, exactly one copy of the
// file (in place or held) and no private name on either side.
TEST(ClaimJournal, AHoldAcrossFileSystemsEndsWithOneCopyWhereverItIsKilled) {
  TSandbox box;
  TTmpfsDrive other(box.Path("d"), 0700);
  if (!other.Ok())
    GTEST_SKIP() << "needs a second file system (root mounts a tmpfs): " << other.Why();
  const std::string journals = box.Path("home/tidro.claims");
  const std::string content(100000, 'x');  // more than one read of the copy
  // What one place holds: the file's content, "link:" and a link's target, or "" when
  // there is nothing of its name.
  auto what = [&](const std::string& relative) -> std::string {
    const std::string path = box.Path(relative);
    std::error_code ec;
    if (std::filesystem::is_symlink(path, ec))
      return "link:" + std::filesystem::read_symlink(path, ec).string();
    return box.Exists(relative) ? box.ReadFile(relative) : "";
  };
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "a link" : "a file");
    const std::string expected = link ? "link:somewhere/else" : content;
    std::unique_ptr<IPlatform> platform;  // the child's, made in prepare
    TFileIdentity id;
    auto reset = [&] {
      std::filesystem::remove_all(box.Path("c"));
      std::filesystem::remove_all(box.Path("d/held"));
      std::filesystem::remove_all(journals);
      if (link) {
        box.MakeDir("c");
        ASSERT_EQ(symlink("somewhere/else", box.Path("c/a.tmp").c_str()), 0);
      } else {
        box.WriteFile("c/a.tmp", content);
      }
      box.MakeDir("d/held");
      id = IdOf(box.Path("c/a.tmp"));
    };
    auto prepare = [&] {
      platform = CreatePosixPlatform({{'C', box.Path("c")}, {'D', box.Path("d")}});
      platform->RecoverClaims(journals);
      platform->BeginRemovals();
    };
    auto act = [&] {
      const int err = platform->MoveFile("C:\\a.tmp", "D:\\held\\a.tmp", id, false);
      platform->EndRemovals();
      return err;
    };

    reset();
    const TTracedRun whole = RunKilledAt(prepare, act, -1);
    if (!whole.Traced) GTEST_SKIP() << "needs to trace a child: " << whole.Why;
    ASSERT_EQ(whole.ExitCode, 0);
    ASSERT_EQ(what("c/a.tmp"), "");
    ASSERT_EQ(what("d/held/a.tmp"), expected);
    ASSERT_GT(whole.Calls, 10);

    // The number of calls may differ a little from run to run (the memory the child starts
    // with): the points go on until a run ends before its point comes.
    std::vector<long> failed;
    long points = 0;
    for (long point = 0; point < 100 * whole.Calls; ++point) {
      reset();
      const TTracedRun run = RunKilledAt(prepare, act, point);
      if (!run.Killed) break;
      ++points;
      RecoverClaimJournals(journals);
      const size_t entries = NamesIn(box.Path("c")).size() + NamesIn(box.Path("d/held")).size();
      const bool oneCopy = (what("c/a.tmp") == expected) != (what("d/held/a.tmp") == expected);
      if (!oneCopy || entries != 1 || !NamesIn(journals).empty()) failed.push_back(point);
    }
    EXPECT_GE(points, EnoughKillPoints(whole.Calls));
    EXPECT_EQ(failed, std::vector<long>{}) << "of " << points << " kill points";
  }
}

// A permanent delete claims each file under a private name and removes it there; the last
// close of the removed files happens beside the next deletes. A run killed at any point of
// that leaves, once the next run has replayed its journal, every file either whole under its
// own name or gone, and no private name.
TEST(ClaimJournal, ADeleteLeavesEveryFileWholeOrGoneWhereverItIsKilled) {
  TSandbox box;
  const std::string journals = box.Path("home/tidro.claims");
  const std::vector<std::string> names = {"a.tmp", "b.tmp", "c.tmp"};
  std::unique_ptr<IPlatform> platform;  // the child's, made in prepare
  std::vector<TFileIdentity> ids;
  auto reset = [&] {
    std::filesystem::remove_all(box.Path("c"));
    std::filesystem::remove_all(journals);
    ids.clear();
    for (const std::string& name : names) {
      box.WriteFile("c/" + name, "mine " + name);
      ids.push_back(IdOf(box.Path("c/" + name)));
    }
  };
  auto prepare = [&] {
    platform = CreatePosixPlatform({{'C', box.Path("c")}});
    platform->RecoverClaims(journals);
    platform->BeginRemovals();
  };
  auto act = [&] {
    int err = 0;
    for (size_t i = 0; i < names.size(); ++i)
      err = err ? err : platform->DeleteFile("C:\\" + names[i], ids[i]);
    platform->EndRemovals();
    return err;
  };

  reset();
  const TTracedRun whole = RunKilledAt(prepare, act, -1);
  if (!whole.Traced) GTEST_SKIP() << "needs to trace a child: " << whole.Why;
  ASSERT_EQ(whole.ExitCode, 0);
  ASSERT_EQ(NamesIn(box.Path("c")), std::vector<std::string>{});
  ASSERT_GT(whole.Calls, 10);

  std::vector<long> failed;
  long points = 0;
  for (long point = 0; point < 100 * whole.Calls; ++point) {
    reset();
    const TTracedRun run = RunKilledAt(prepare, act, point);
    if (!run.Killed) break;
    ++points;
    RecoverClaimJournals(journals);
    bool sound = NamesIn(journals).empty();
    for (const std::string& left : NamesIn(box.Path("c"))) {
      const bool own = std::find(names.begin(), names.end(), left) != names.end();
      sound = sound && own && box.ReadFile("c/" + left) == "mine " + left;
    }
    if (!sound) failed.push_back(point);
  }
  EXPECT_GE(points, EnoughKillPoints(whole.Calls));
  EXPECT_EQ(failed, std::vector<long>{}) << "of " << points << " kill points";
}

// A batch for the trash makes the info files of its files together and then moves the files
// one by one: a run killed at any point of that leaves, once the next run has replayed its
// journal, every file either in its place or in the trash with a whole info file that names
// its place, no info file without its file and no private name.
TEST(ClaimJournal, ATrashBatchLeavesEveryFileWholeAndRecordedWhereverItIsKilled) {
  TSandbox box;
  const std::string journals = box.Path("home/tidro.claims");
  const std::string trash = box.Path("home/data/Trash");
  test::TEnvGuard env;
  env.Set("HOME", box.Path("home"));
  env.Set("XDG_DATA_HOME", box.Path("home/data"));
  // Two files of one name in two folders, and a third: each with a content of its own.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"c/a/x.tmp", "first"}, {"c/b/x.tmp", "second"}, {"c/b/y.tmp", "third"}};
  std::unique_ptr<IPlatform> platform;  // the child's, made in prepare
  std::vector<TTrashItem> items;
  auto reset = [&] {
    std::filesystem::remove_all(box.Path("c"));
    std::filesystem::remove_all(box.Path("home"));
    items.clear();
    for (const auto& [path, content] : files) {
      box.WriteFile(path, content);
      std::string drive = "C:" + path.substr(1);
      std::replace(drive.begin(), drive.end(), '/', '\\');
      items.push_back({drive, IdOf(box.Path(path))});
    }
  };
  auto prepare = [&] {
    platform = CreatePosixPlatform({{'C', box.Path("c")}});
    platform->RecoverClaims(journals);
    platform->BeginRemovals();
  };
  auto act = [&] {
    int failed = 0;
    for (int result : platform->TrashFiles(items))
      failed += result != 0;
    platform->EndRemovals();
    return failed;
  };
  // Empty when every file is in exactly one place, whole, and the trash holds nothing else.
  auto check = [&]() -> std::string {
    std::map<std::string, std::string> trashed;  // original host path -> content
    for (const std::string& info : NamesIn(trash + "/info")) {
      const std::string text = box.ReadFile("home/data/Trash/info/" + info);
      const size_t at = text.find("\nPath="), end = text.find('\n', at + 1);
      const std::string name = info.substr(0, info.size() - std::string(".trashinfo").size());
      if (text.rfind("[Trash Info]\n", 0) != 0 || at == std::string::npos ||
          text.find("\nDeletionDate=") == std::string::npos || text.back() != '\n')
        return "an info file that is not whole: " + info + " [" + text + "]";
      if (!box.Exists("home/data/Trash/files/" + name)) return "an info file without its file";
      trashed[TrashPathDecode(text.substr(at + 6, end - at - 6))] =
          box.ReadFile("home/data/Trash/files/" + name);
    }
    if (NamesIn(trash + "/files").size() != trashed.size()) return "a file without info";
    for (const auto& [path, content] : files) {
      const bool inPlace = box.Exists(path) && box.ReadFile(path) == content;
      const auto found = trashed.find(box.Path(path));
      const bool inTrash = found != trashed.end() && found->second == content;
      if (inPlace == inTrash) return path + " is not in exactly one place";
    }
    for (const char* folder : {"c/a", "c/b"})
      for (const std::string& name : NamesIn(box.Path(folder)))
        if (name.rfind(".tidro-", 0) == 0) return "a private name left: " + name;
    if (!NamesIn(journals).empty()) return "a journal left";
    return "";
  };

  reset();
  const TTracedRun whole = RunKilledAt(prepare, act, -1);
  if (!whole.Traced) GTEST_SKIP() << "needs to trace a child: " << whole.Why;
  ASSERT_EQ(whole.ExitCode, 0);
  ASSERT_EQ(check(), "");
  for (const auto& [path, content] : files)
    ASSERT_FALSE(box.Exists(path)) << path;
  ASSERT_GT(whole.Calls, 20);

  std::map<long, std::string> failed;
  long points = 0;
  for (long point = 0; point < 100 * whole.Calls; ++point) {
    reset();
    const TTracedRun run = RunKilledAt(prepare, act, point);
    if (!run.Killed) break;
    ++points;
    RecoverClaimJournals(journals);
    if (std::string why = check(); !why.empty()) failed[point] = why;
  }
  EXPECT_GE(points, EnoughKillPoints(whole.Calls));
  EXPECT_EQ(failed, (std::map<long, std::string>{})) << "of " << points << " kill points";
}

}  // namespace
}  // namespace tidro
