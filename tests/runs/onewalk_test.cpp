// A run that walks the disk once for all its types against the plain walk of one type at a
// time: random trees and lists, both ways (the one walk read by one thread and by several),
// compared on the log and on the whole tree.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <random>

#include "failingscratch.h"
#include "junktypes/drives.h"
#include "platform/fake/fakeplatform.h"
#include "runs/runcontroller.h"
#include "runs/runtexts.h"
#include "support/fakerunhost.h"
#include "support/hookplatform.h"
#include "support/sandbox.h"
#include "support/treesnapshot.h"
#include "util/dispatcher.h"
#include "util/stopevent.h"

namespace tidro {
namespace {

// What a run left behind.
struct TRunResult {
  std::string Log;
  test::TTreeSnapshot Tree;
  std::vector<std::string> Errors;
};

// The whole world of one run: a sandbox drive C:, the program beside it, a trash that
// deletes (and like the real one refuses a read-only file's folder entry it may not move).
class TRunWorld {
 public:
  // `Threads` read the folders of the one walk; what it found waits in memory up to
  // `MemoryBound` bytes.
  explicit TRunWorld(bool TypeByType, unsigned Threads = 1, size_t MemoryBound = 8 << 20) {
    Box.MakeDir("c");
    Box.MakeDir("bin");
    Fake.AddDrive('C', TDriveType::Fixed, Box.Path("c"));
    TCivilTime now;
    now.Year = 2024, now.Month = 6, now.Day = 20, now.DayOfWeek = 4;
    now.Hour = 14, now.Minute = 3, now.Second = 9;
    Fake.SetNow(now);
    Platform.FakeRegistry = true;
    Platform.TrashHook = [this](const std::vector<TTrashItem>& items) {
      std::vector<int> results;
      for (const auto& item : items) {
        CountAction();
        results.push_back(Fake.DeleteFile(item.Path, item.Identity));
      }
      return results;
    };
    Platform.OnDeleteFile = [this](const std::string&) { CountAction(); };
    Env.TypeByTypeWalk = TypeByType;
    Env.WalkThreads = Threads;
    Env.WalkMemoryBound = MemoryBound;
  }

  // A stop is asked on the main thread just before the removal number StopAt (from 1).
  int StopAt = 0;

  TRunResult Run(bool TestMode) {
    Host.TestMode = TestMode;
    Controller.aCleanupExecute();
    Dispatcher.ProcessUntil(
        [&] { return Controller.RunState == 0 && TJunkDelThread::RunningWorkers() == 0; });
    TRunResult result;
    result.Log = Box.ReadFile(TestMode ? "bin/tidro.TEST.TXT" : "bin/tidro.LOG.TXT");
    result.Tree = test::SnapshotTree(Box.Path("c"));
    result.Errors = Host.Texts("exception");
    return result;
  }

  test::TSandbox Box;
  TFakePlatform Fake;
  test::THookPlatform Platform{Fake};
  TDrives Drives{Platform, false};
  TQueueDispatcher Dispatcher;
  TSearchEnv Env{Platform, Drives, Dispatcher};
  test::TFakeRunHost Host{Dispatcher, true};
  TRecycleBinCheck BinCheck{Platform};
  TProgramFiles Files = TProgramFiles::ForProgram(Box.Path("bin/tidro"));
  TRunController Controller{Env, Host, BinCheck, Files};

 private:
  void CountAction() {
    if (++Actions_ == StopAt) Dispatcher.RunOnMainAndWait([this] { Controller.aCleanupExecute(); });
  }
  int Actions_ = 0;
};

const std::vector<std::string> kFolders = {
    "",      "d0",       "d1",       "d0/e0",       "d0/e1",        "d0/e0/f0",
    "d1/e0", "d1/e1",    "d1/e1/f0", "d1/e1/f0/g0", "d1/e1/f1",     "d2",
    "d2/e0", "d2/e0/f0", ".hid",     ".hid/e0",     "Tidro$$$.$$$", "Tidro$$$.$$$/d0"};
const std::vector<std::string> kNames = {"a.tmp", "A.TMP",   "~x",     "readme", "b.bak",
                                         "c.log", "x.tmp.b", "~y.tmp", "z",      "ab.c"};
const std::vector<std::string> kSpecs = {"*.tmp", "~*.*", "*.bak", "readme", "*.",
                                         "a*",    "*.*",  "*.log", "A.TMP",  "?.tmp"};
const std::vector<std::string> kProtections = {"a.tmp", "*.bak", "C:\\d0\\A.TMP", "~*"};

// A tree of the seed: files of random size, date and permission, links to files and folders
// (a loop among them) where the system lets the test make them, the same in every world it
// is made in.
void MakeTree(TRunWorld& World, uint32_t Seed) {
  std::mt19937 rng(Seed);
  auto pick = [&](size_t n) { return size_t(rng() % n); };
  for (const auto& folder : kFolders) {
    World.Box.MakeDir("c/" + folder);
    for (size_t k = pick(6); k > 0; --k) {
      const std::string rel = "c/" + folder + (folder.empty() ? "" : "/") + kNames[pick(10)];
      if (World.Box.Exists(rel)) continue;
      const std::string host = World.Box.WriteFile(rel, std::string(pick(3000), 'x'));
      // Days around the fixed today of the fake clock (20 June 2024, 1718841600 at 0:00 UTC).
      test::SetFileTimes(host, 1718841600 - int64_t(pick(400)) * 86400 + 3600);
      if (pick(5) == 0) test::MakeReadOnly(host);
    }
  }
  const std::string c = World.Box.Path("c");
  test::MakeLink("../../d0", c + "/d0/e0/loop");
  test::MakeLink("../d0/a.tmp", c + "/d1/l.tmp");
  test::MakeLink("/nonexistent/x", c + "/d1/e0/gone.tmp");
}

// A list of the seed: overlapping folder sets in every mode, specifications, protections,
// restrictions and methods.
void MakeList(TRunWorld& World, uint32_t Seed) {
  std::mt19937 rng(Seed * 7919u + 1);
  auto pick = [&](size_t n) { return size_t(rng() % n); };
  for (size_t t = 0, types = 2 + pick(4); t < types; ++t) {
    TFolderList folders;
    for (size_t k = 1 + pick(3); k > 0; --k) {
      const std::string& folder = kFolders[pick(kFolders.size())];
      std::string path = "C:\\" + folder;
      for (auto& ch : path)
        if (ch == '/') ch = '\\';
      folders.push_back({path, int32_t(pick(3))});
    }
    TStringList specs, protections;
    for (size_t k = pick(4); k > 0; --k)
      specs.push_back(kSpecs[pick(kSpecs.size())]);
    for (size_t k = pick(3); k > 0; --k)
      protections.push_back(kProtections[pick(kProtections.size())]);
    const bool date = pick(4) == 0, age = pick(4) == 0, size = pick(4) == 0;
    World.Host.AddRow(TJunkFileObj::CreateFull(
        "T" + std::to_string(t), true, int32_t(pick(3)), folders, specs, protections, date,
        int32_t(pick(5)), EncodeDate(2024, 1, 1 + int(pick(28))), EncodeDate(2024, 5, 1), age,
        int32_t(pick(5)), int32_t(pick(7)), int32_t(pick(7)), size, int32_t(pick(5)),
        int32_t(pick(2000)), int32_t(2000 + pick(1000)), suBytes));
  }
}

// Under Wine every file operation costs many times what it costs on Linux: there a few seeds
// check the Windows backend's part, and the Linux build runs them all for the walk's logic.
#ifdef _WIN32
constexpr uint32_t kTreeSeeds = 8, kWideTreeSeeds = 1;
#else
constexpr uint32_t kTreeSeeds = 40, kWideTreeSeeds = 4;
#endif

TEST(OneWalk, GivesWhatTheWalkOfOneTypeAtATimeGives) {
  for (uint32_t seed = 1; seed <= kTreeSeeds; ++seed) {
    for (const bool testMode : {true, false}) {
      // Some clean-up runs are stopped at a removal.
      const int stopAt = !testMode && seed % 4 == 0 ? int(1 + seed % 7) : 0;
      // More threads than this machine may have cores read the one walk's folders too, and
      // put nearly all they found in the scratch file.
      TRunWorld reference(true), oneThread(false, 1), fourThreads(false, 4, 64);
      for (TRunWorld* world : {&reference, &oneThread, &fourThreads}) {
        MakeTree(*world, seed);
        MakeList(*world, seed);
        world->StopAt = stopAt;
      }
      const TRunResult expected = reference.Run(testMode);
      for (TRunWorld* world : {&oneThread, &fourThreads}) {
        // Every seed is read by four threads, every other one by one thread too.
        if (world == &oneThread && seed % 2 == 0) continue;
        const TRunResult actual = world->Run(testMode);
        SCOPED_TRACE("seed " + std::to_string(seed) + (testMode ? " test run" : " clean-up run") +
                     (world == &oneThread ? ", one thread" : ", four threads"));
        ASSERT_EQ(actual.Log, expected.Log);
        ASSERT_EQ(test::TreeChanges(expected.Tree, actual.Tree), std::vector<std::string>{});
        ASSERT_EQ(actual.Errors, expected.Errors);
      }
    }
  }
}

using test::TFailingScratch;

void FailScratch(TRunWorld& World, size_t Room, bool FailReads) {
  World.Platform.ScratchHook = [&World, Room, FailReads](const std::string& Folder, int& Error) {
    return std::make_unique<TFailingScratch>(World.Fake.CreateScratchFile(Folder, Error), Room,
                                             FailReads);
  };
}

TEST(OneWalk, AFullDiskUnderTheScratchFileLosesNothing) {
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    for (const bool testMode : {true, false}) {
      TRunWorld reference(true), oneWalk(false, 4, 64);
      for (TRunWorld* world : {&reference, &oneWalk}) {
        MakeTree(*world, seed);
        MakeList(*world, seed);
      }
      FailScratch(oneWalk, 200 * seed, false);
      const TRunResult expected = reference.Run(testMode);
      const TRunResult actual = oneWalk.Run(testMode);
      SCOPED_TRACE("seed " + std::to_string(seed) + (testMode ? " test run" : " clean-up run"));
      ASSERT_EQ(actual.Log, expected.Log);
      ASSERT_EQ(test::TreeChanges(expected.Tree, actual.Tree), std::vector<std::string>{});
    }
  }
}

TEST(OneWalk, AScratchFileThatDoesNotGiveBackWhatItTookEndsTheRunWithTheReason) {
  TRunWorld world(false, 4, 16);
  for (int k = 0; k < 10; ++k)
    world.Box.WriteFile("c/t" + std::to_string(k) + "/x.tmp", "1");
  world.Host.AddRow(TJunkFileObj::CreateFromTexts("First", true, 2, "C:\\", "*.tmp", "", 0));
  world.Host.AddRow(TJunkFileObj::CreateFromTexts("Second", true, 2, "C:\\", "*.tmp", "", 0));
  FailScratch(world, SIZE_MAX, true);
  const TRunResult result = world.Run(false);
  // The reason in the system's words (Linux: "Input/output error").
  const std::string reason =
      "The search cannot read back what it found: " + world.Platform.SysErrorMessage(EIO);
  EXPECT_NE(result.Log.find("\"First\" files have been deleted permanently\r\n" +
                            std::string(60, '-') + "\r\n" + reason + "\r\n\r\n"),
            std::string::npos)
      << result.Log;
  EXPECT_EQ(result.Log.find("Second"), std::string::npos) << result.Log;
  EXPECT_EQ(result.Errors, std::vector<std::string>{reason});
  for (int k = 0; k < 10; ++k)
    EXPECT_TRUE(world.Box.Exists("c/t" + std::to_string(k) + "/x.tmp")) << k;
}

// What a count of one type reports, in order.
struct TCountResult {
  std::vector<std::string> Files;
  int32_t Folders = 0, Matched = 0, Protected = 0;
  int64_t FoldersRead = 0;  // the progress counter
};

TCountResult Count(TRunWorld& World, const TJunkFileObj& Type) {
  TCountResult result;
  std::atomic<int64_t> progress{0};
  World.Env.FolderProgress = &progress;
  TStopEvent stop;
  bool ended = false;
  StartSearch(
      World.Env, Type, stop, "",
      [&](const std::string& Path, int64_t, const TFileIdentity&) { result.Files.push_back(Path); },
      [&](int32_t Folders, int32_t Matched, int64_t, int32_t, int32_t Protected) {
        result.Folders = Folders, result.Matched = Matched, result.Protected = Protected;
      },
      [&](TJunkDelThread&) { ended = true; });
  World.Dispatcher.ProcessUntil([&] { return ended && TJunkDelThread::RunningWorkers() == 0; });
  result.FoldersRead = progress.load();
  World.Env.FolderProgress = nullptr;
  return result;
}

// A wide and deep tree of the seed: folders of up to 6 subfolders, five levels, hidden ones,
// links to folders above; names that match and names that do not.
void MakeWideTree(TRunWorld& World, uint32_t Seed) {
  std::mt19937 rng(Seed);
  std::vector<std::pair<std::string, int>> folders{{"c", 0}};
  for (size_t f = 0; f < folders.size() && folders.size() < 400; ++f) {
    const auto [folder, depth] = folders[f];
    World.Box.MakeDir(folder);
    for (size_t k = rng() % 8; k > 0; --k)
      World.Box.WriteFile(folder + "/" + kNames[rng() % kNames.size()] + std::to_string(k % 3),
                          "x");
    if (rng() % 6 == 0) test::MakeLink("..", World.Box.Path(folder + "/up"));
    if (depth == 5) continue;
    for (size_t k = 1 + rng() % 6; k > 0; --k)
      folders.emplace_back(folder + "/" + (k % 5 == 0 ? "." : "") + "s" + std::to_string(k),
                           depth + 1);
  }
}

TEST(OneWalk, ACountReadByManyThreadsReportsWhatAWalkOfTheTypeAloneReports) {
  for (uint32_t seed = 1; seed <= kWideTreeSeeds; ++seed) {
    TRunWorld reference(true), oneThread(false, 1), fourThreads(false, 4);
    for (TRunWorld* world : {&reference, &oneThread, &fourThreads})
      MakeWideTree(*world, seed);
    const auto type = TJunkFileObj::CreateFromTexts("T", true, 0, "C:\\\r\nC:\\s1\\s2",
                                                    "*.tmp?\r\n~*\r\n*.*1", "~y*", 0);
    const TCountResult expected = Count(reference, *type);
    ASSERT_GT(expected.Folders, 100);
    ASSERT_GT(expected.Files.size(), 100u);
    std::vector<TCountResult> actual;
    for (TRunWorld* world : {&oneThread, &fourThreads}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + (world == &oneThread ? ", one" : ", four"));
      actual.push_back(Count(*world, *type));
      EXPECT_EQ(actual.back().Files, expected.Files);
      EXPECT_EQ(actual.back().Folders, expected.Folders);
      EXPECT_EQ(actual.back().Matched, expected.Matched);
      EXPECT_EQ(actual.back().Protected, expected.Protected);
    }
    // The one walk reads the folders of C:\s1\s2 once for both entries, however many
    // threads read them.
    EXPECT_LT(actual[0].FoldersRead, expected.FoldersRead);
    EXPECT_EQ(actual[1].FoldersRead, actual[0].FoldersRead);
  }
}

// Reads that end in another order than the walk's: the first subfolder of the drive is held
// until every other folder has been read, and the count still comes out in the order of a
// walk by one thread.
TEST(OneWalk, AFolderReadLastOfAllStillComesOutInItsPlace) {
  TRunWorld reference(true), eightThreads(false, 8);
  for (TRunWorld* world : {&reference, &eightThreads})
    for (int d = 0; d < 12; ++d) {
      const std::string folder = "c/d" + std::to_string(d);
      world->Box.WriteFile(folder + "/x" + std::to_string(d) + ".tmp1", "x");
      for (int e = 0; e < 3; ++e) {
        world->Box.WriteFile(folder + "/e" + std::to_string(e) + "/~" + std::to_string(d), "x");
        world->Box.WriteFile(folder + "/e" + std::to_string(e) + "/b.c1", "x");
      }
    }
  // The folder the walk reaches first is the first the system lists.
  std::string first;
  for (const auto& entry : std::filesystem::directory_iterator(eightThreads.Box.Path("c")))
    if (first.empty()) first = "C:\\" + entry.path().filename().string();
  const auto type =
      TJunkFileObj::CreateFromTexts("T", true, 0, "C:\\", "*.tmp?\r\n~*\r\n*.*1", "", 0);
  const TCountResult expected = Count(reference, *type);
  ASSERT_EQ(expected.Folders, 1 + 12 * 4);

  std::mutex mutex;
  std::condition_variable readOne;
  int others = 0;  // folders read outside the held one
  bool allReadWhileHeld = false;
  eightThreads.Platform.OnListFolder = [&](const std::string& Folder) {
    std::unique_lock<std::mutex> lock(mutex);
    if (Folder == first) {
      // Bounded only so that a walk that reads nothing else meanwhile fails instead of hanging.
      allReadWhileHeld =
          readOne.wait_for(lock, std::chrono::seconds(20), [&] { return others == 11 * 4; });
    } else if (Folder.rfind(first + "\\", 0) != 0 && Folder != "C:") {
      ++others;
      readOne.notify_all();
    }
  };
  const TCountResult actual = Count(eightThreads, *type);
  EXPECT_TRUE(allReadWhileHeld);
  EXPECT_EQ(actual.Files, expected.Files);
  EXPECT_EQ(actual.Folders, expected.Folders);
  EXPECT_EQ(actual.Matched, expected.Matched);
}

TEST(OneWalk, ShortNamesProtectAsInTheWalkOfOneTypeWithoutALookUpOfThePath) {
  TRunWorld reference(true), oneWalk(false, 2);
  std::vector<std::string> lookups;
  oneWalk.Platform.OnShortPathName = [&](const std::string& Path) { lookups.push_back(Path); };
  for (TRunWorld* world : {&reference, &oneWalk}) {
    for (const char* name : {"Very long name.tmp", "Other long name.tmp", "Third long.tmp"})
      world->Box.WriteFile(std::string("c/d/") + name, "x");
    world->Fake.SetShortName("C:\\d\\Very long name.tmp", "VERYLO~1.TMP");
    world->Fake.SetShortName("C:\\d\\Other long name.tmp", "OTHERL~1.TMP");
  }
  // A specification that only the short name matches, and a full path in its short form.
  const auto type = TJunkFileObj::CreateFromTexts("T", true, 0, "C:\\", "*.tmp",
                                                  "VERYLO~1.*\r\nC:\\d\\otherl~1.tmp", 0);
  const TCountResult expected = Count(reference, *type);
  const TCountResult actual = Count(oneWalk, *type);
  EXPECT_EQ(expected.Protected, 2);
  EXPECT_EQ(actual.Files, expected.Files);
  EXPECT_EQ(actual.Matched, expected.Matched);
  EXPECT_EQ(actual.Protected, 2);
  EXPECT_EQ(lookups, std::vector<std::string>{});
}

TEST(OneWalk, ALaterTypeNeverSeesAFileAnEarlierOneRemovedAndRetriesOneThatStayed) {
  TRunWorld world(false);
  world.Box.WriteFile("c/t/gone.tmp", "1");
  test::MakeReadOnly(world.Box.WriteFile("c/t/kept.tmp", "22"));
  // Permanent deletion leaves the read-only file (Linux: "Permission denied"); the holding
  // folder takes it.
  world.Host.AddRow(TJunkFileObj::CreateFromTexts("Delete", true, 2, "C:\\t", "*.tmp", "", 0));
  world.Host.AddRow(TJunkFileObj::CreateFromTexts("Hold", true, 1, "C:\\t", "*.tmp", "", 0));
  const TRunResult result = world.Run(false);
  const std::string log = result.Log;
  // The folder's own order of its names decides which line comes first (tmpfs lists the
  // newest name first, ext4 by a hash): the section holds both entries, in either order.
  const std::string header =
      "\"Delete\" files have been deleted permanently\r\n" + std::string(60, '-') + "\r\n";
  const std::string gone = "\tC:\\t\\gone.tmp\r\n";
  const std::string kept =
      "ERR\tC:\\t\\kept.tmp\r\n\t* " + world.Platform.SysErrorMessage(EACCES) + "\r\n";
  EXPECT_TRUE(log.find(header + gone + kept) != std::string::npos ||
              log.find(header + kept + gone) != std::string::npos)
      << log;
  EXPECT_NE(log.find("\"Hold\" files have been moved to holding folder\r\n" + std::string(60, '-') +
                     "\r\n\tC:\\t\\kept.tmp\r\n*"),
            std::string::npos)
      << log;
  EXPECT_FALSE(world.Box.Exists("c/t/gone.tmp"));
  EXPECT_EQ(world.Box.ReadFile("c/Tidro$$$.$$$/t/kept.tmp"), "22");
}

TEST(OneWalk, AStopDuringTheWalkRemovesNothing) {
  for (const unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    TRunWorld world(false, threads);
    world.Box.WriteFile("c/a/x.tmp", "1");
    world.Box.WriteFile("c/b/y.tmp", "2");
    for (int k = 0; k < 20; ++k)
      world.Box.WriteFile("c/b/s" + std::to_string(k) + "/z.tmp", "3");
    world.Host.AddRow(
        TJunkFileObj::CreateFromTexts("First", true, 2, "C:\\a\r\nC:\\b", "*.tmp", "", 0));
    world.Host.AddRow(TJunkFileObj::CreateFromTexts("Second", true, 2, "C:\\b", "*.tmp", "", 0));
    // The stop comes while a subfolder of C:\b is read, on whichever thread reads it.
    world.Platform.OnListFolder = [&](const std::string& folder) {
      if (folder == "C:\\b\\s7")
        world.Dispatcher.RunOnMainAndWait([&] { world.Controller.aCleanupExecute(); });
    };
    const TRunResult result = world.Run(false);
    EXPECT_NE(result.Log.find("\"First\" files have been deleted permanently\r\n" +
                              std::string(60, '-') + "\r\n" + kHaltedLine + "\r\n"),
              std::string::npos)
        << result.Log;
    EXPECT_EQ(result.Log.find("Second"), std::string::npos) << result.Log;
    EXPECT_EQ(world.Box.ReadFile("c/a/x.tmp"), "1");
    EXPECT_EQ(world.Box.ReadFile("c/b/y.tmp"), "2");
    for (int k = 0; k < 20; ++k)
      EXPECT_TRUE(world.Box.Exists("c/b/s" + std::to_string(k) + "/z.tmp")) << k;
  }
}

}  // namespace
}  // namespace tidro
