// A run that is killed while it removes files leaves at most the file it was at under a
// private name; the journal lets the next run give it its name back.
#include "platform/claimjournal.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/folderlisting.h"
#include "platform/platform.h"
#include "support/sandbox.h"

namespace tidro {
namespace {

using test::TSandbox;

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
    EXPECT_EQ(RecoverClaimJournals(journals), c.ClaimedReplaced ? 0 : 1);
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
  box.WriteFile("home/Trash/info/gone.tmp.trashinfo", "[Trash Info]\n");
  box.WriteFile("home/Trash/info/kept.tmp.trashinfo", "[Trash Info]\n");
  box.WriteFile("home/Trash/files/kept.tmp", "in the trash");
  {
    TClaimJournal journal;
    journal.SetFolder(journals);
    ASSERT_EQ(journal.NoteTemp(held, ".tidro-1-2.claim"), 0);
    ASSERT_EQ(journal.NoteTrashInfo(trash + "/info/gone.tmp.trashinfo", trash + "/files/gone.tmp"),
              0);
    ASSERT_EQ(journal.NoteTrashInfo(trash + "/info/kept.tmp.trashinfo", trash + "/files/kept.tmp"),
              0);
    // While its run lives, another run leaves it alone.
    EXPECT_EQ(RecoverClaimJournals(journals), 0);
    EXPECT_TRUE(box.Exists("c/held/.tidro-1-2.claim"));
    EXPECT_EQ(NamesIn(journals).size(), 1u);
  }
  EXPECT_EQ(RecoverClaimJournals(journals), 0);
  EXPECT_FALSE(box.Exists("c/held/.tidro-1-2.claim"));
  EXPECT_FALSE(box.Exists("home/Trash/info/gone.tmp.trashinfo"));
  EXPECT_TRUE(box.Exists("home/Trash/info/kept.tmp.trashinfo"));
  EXPECT_EQ(box.ReadFile("home/Trash/files/kept.tmp"), "in the trash");
  EXPECT_TRUE(NamesIn(journals).empty());
}

TEST(ClaimJournal, ACleanupKeepsItsJournalOnlyWhileItRemoves) {
  TSandbox box;
  box.WriteFile("c/a.tmp", "x");
  box.WriteFile("c/b.tmp", "y");
  box.MakeDir("held");
  const std::string journals = box.Path("home/tidro.claims");
  auto p = CreatePosixPlatform({{'C', box.Path("c")}, {'D', box.Path("held")}});
  EXPECT_EQ(p->RecoverClaims(journals), 0);
  p->BeginRemovals();
  EXPECT_EQ(p->DeleteFile("C:\\a.tmp", IdOf(box.Path("c/a.tmp"))), 0);
  EXPECT_EQ(p->MoveFile("C:\\b.tmp", "D:\\b.tmp", IdOf(box.Path("c/b.tmp")), false), 0);
  EXPECT_EQ(NamesIn(journals).size(), 1u);
  p->EndRemovals();
  EXPECT_TRUE(NamesIn(journals).empty());
  EXPECT_EQ(NamesIn(box.Path("c")), std::vector<std::string>{});
  EXPECT_EQ(box.ReadFile("held/b.tmp"), "y");
}

}  // namespace
}  // namespace tidro
