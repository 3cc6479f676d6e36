#include "runs/junkdelthread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "junkdelthreadfixture.h"

namespace tidro {
namespace {

TEST_F(JunkDelThreadTest, CountsEachNameOncePerVisitAndAppliesProtections) {
  Box.WriteFile("c/t/~a.tmp", "12345");
  Box.WriteFile("c/t/b.tmp", "1");
  Box.WriteFile("c/t/keep.tmp", "22");
  Box.WriteFile("c/t/other.txt", "333");
  Box.MakeDir("c/t/dir.tmp");  // a folder matching a specification is no file
  auto type = Type("C:\\t", "*.tmp\r\n~*.*", "keep.*");
  const auto r = Run(*type);
  EXPECT_TRUE(r.DoneCalled);
  EXPECT_FALSE(r.Stopped);
  // ~a.tmp fits both specifications but counts once, and the protected keep.tmp still counts as
  // matched. Bytes leaves the protected file out: 5 + 1 = 6.
  EXPECT_EQ(r.Matched, 3);
  EXPECT_EQ(r.Protected, 1);
  EXPECT_EQ(r.Restricted, 0);
  EXPECT_EQ(r.Bytes, 6);
  EXPECT_EQ(Sorted(r.Files), (std::vector<std::string>{"C:\\t\\b.tmp", "C:\\t\\~a.tmp"}));
}

TEST_F(JunkDelThreadTest, SpecificationWithoutExtensionTakesOnlyNamesWithoutOne) {
  Box.WriteFile("c/t/readme");
  Box.WriteFile("c/t/a.txt");
  const auto r = Run(*Type("C:\\t", "*."));
  EXPECT_EQ(r.Files, (std::vector<std::string>{"C:\\t\\readme"}));
}

TEST_F(JunkDelThreadTest, OverlappingFolderEntriesReportAFileOncePerEntry) {
  Box.WriteFile("c/Temp/x.tmp");
  const auto r = Run(*Type("C:\\\r\nC:\\Temp", "*.tmp"));
  EXPECT_EQ(r.Files, (std::vector<std::string>{"C:\\Temp\\x.tmp", "C:\\Temp\\x.tmp"}));
  EXPECT_EQ(r.Matched, 2);
}

// Mode 0 searches the folder and everything below it, mode 1 only the folder itself, mode 2 only
// what lies below. The folder count follows: top, s1, deep and s2 make 4, and mode 2 drops top to
// give 3.
TEST_F(JunkDelThreadTest, SubfolderModes) {
  Box.WriteFile("c/top/own.tmp");
  Box.WriteFile("c/top/s1/a.tmp");
  Box.WriteFile("c/top/s1/deep/b.tmp");
  Box.WriteFile("c/top/s2/c.tmp");
  struct Case {
    int32_t mode;
    int32_t folders;
    std::vector<std::string> files;
  } cases[] = {
      {0,
       4,
       {"C:\\top\\own.tmp", "C:\\top\\s1\\a.tmp", "C:\\top\\s1\\deep\\b.tmp",
        "C:\\top\\s2\\c.tmp"}},
      {1, 1, {"C:\\top\\own.tmp"}},
      {2, 3, {"C:\\top\\s1\\a.tmp", "C:\\top\\s1\\deep\\b.tmp", "C:\\top\\s2\\c.tmp"}},
  };
  for (const auto& c : cases) {
    auto type = Type("C:\\top\\", "*.tmp");
    type->Folders[0].Mode = c.mode;
    const auto r = Run(*type);
    EXPECT_EQ(r.Folders, c.folders) << "mode " << c.mode;
    EXPECT_EQ(Sorted(r.Files), c.files) << "mode " << c.mode;
  }
}

TEST_F(JunkDelThreadTest, OwnFolderIsNeverSearched) {
  Box.WriteFile("c/Tools/Tidro/list.tmp");
  Box.WriteFile("c/Tools/Tidro/sub/x.tmp");
  Box.WriteFile("c/Tools/other.tmp");
  // Reached as a subfolder, compared without regard to case.
  auto r = Run(*Type("C:\\Tools", "*.tmp"), "c:\\tools\\TIDRO");
  // sub/x.tmp is absent too: the whole tree under the own folder is left out.
  EXPECT_EQ(r.Files, (std::vector<std::string>{"C:\\Tools\\other.tmp"}));
  // As a folder entry itself.
  r = Run(*Type("C:\\Tools\\Tidro", "*.tmp"), "C:\\Tools\\Tidro");
  EXPECT_TRUE(r.Files.empty());
  EXPECT_EQ(r.Folders, 0);
  // A program in a drive root has the own folder "C:\", which never equals a walked path.
  r = Run(*Type("C:\\Tools", "*.tmp"), "C:\\");
  EXPECT_EQ(r.Files.size(), 3u);
}

TEST_F(JunkDelThreadTest, TheProgramsPerUserFoldersAreNeverSearchedEither) {
  Box.WriteFile("c/home/.local/share/tidro/tidro.DAT");
  Box.WriteFile("c/home/.local/share/tidro/old.tmp");
  Box.WriteFile("c/home/.local/state/tidro/tidro.LOG.TXT");
  Box.WriteFile("c/home/.config/tidro/tidro.INI");
  Box.WriteFile("c/home/.local/share/other/x.tmp");
  Box.WriteFile("c/home/.local/state/other/y.tmp");
  for (const char* folder :
       {"c/home/.local/share/tidro/", "c/home/.local/state/tidro", "c/home/.config/tidro"})
    Env.DataFolders.push_back(WalkFolderName(Platform, Box.Path(folder)));
  EXPECT_EQ(Env.DataFolders[0], "C:\\home\\.local\\share\\tidro");
  auto r = Run(*Type("C:\\home", "*.*"), "C:\\Program");
  EXPECT_EQ(Sorted(r.Files), (std::vector<std::string>{"C:\\home\\.local\\share\\other\\x.tmp",
                                                       "C:\\home\\.local\\state\\other\\y.tmp"}));
  r = Run(*Type("C:\\HOME\\.local\\share\\TIDRO", "*.*"), "C:\\Program");
  EXPECT_TRUE(r.Files.empty());
  r = Run(*Type("C:\\home\\.config\\tidro", "*.*"), "C:\\Program");
  EXPECT_TRUE(r.Files.empty());
  // Names of folders outside every drive.
  EXPECT_EQ(WalkFolderName(Platform, "/nowhere/tidro"), "");
  EXPECT_EQ(WalkFolderName(Platform, Box.Path("c")), "C:");
}

// The handler sets the stop on the worker while 19 more files of the same folder are waiting. A
// single reported file therefore shows that the stop takes effect between files, not just between
// folders.
TEST_F(JunkDelThreadTest, StopAfterFirstFileEndsWithoutDoneProc) {
  for (int i = 0; i < 20; ++i)
    Box.WriteFile("c/t/f" + std::to_string(i) + ".tmp");
  const auto r =
      Run(*Type("C:\\t", "*.tmp\r\n*.*"), "C:\\P", [&](const std::string&) { Stop.Set(); });
  EXPECT_FALSE(r.DoneCalled);
  EXPECT_TRUE(r.Stopped);
  EXPECT_EQ(r.Files.size(), 1u);
  Stop.Reset();
}

// The exception must not keep the termination handler from running, or Run would wait for ever.
// DoneCalled and Stopped both being false is what sets a failed search apart from a finished or a
// stopped one.
TEST_F(JunkDelThreadTest, ErrorInFileProcEndsSearchUnstopped) {
  Box.WriteFile("c/t/a.tmp");
  Box.WriteFile("c/t/b.tmp");
  const auto r = Run(*Type("C:\\t", "*.tmp"), "C:\\P",
                     [](const std::string&) { throw std::runtime_error("log write failed"); });
  EXPECT_FALSE(r.DoneCalled);
  EXPECT_FALSE(r.Stopped);
  EXPECT_EQ(r.Files.size(), 1u);
}

TEST_F(JunkDelThreadTest, NoSpecificationsCountsFoldersOnly) {
  Box.WriteFile("c/t/a.tmp");
  Box.MakeDir("c/t/s");
  const auto r = Run(*Type("C:\\t", ""));
  EXPECT_TRUE(r.DoneCalled);
  EXPECT_EQ(r.Folders, 2);
  EXPECT_EQ(r.Matched, 0);
  EXPECT_TRUE(r.Files.empty());
}

TEST_F(JunkDelThreadTest, LargeFileSizeIsCountedExactly) {
  const std::string path = Box.WriteFile("c/t/big.tmp");
  // The size is beyond 32 bits: cut to an unsigned 32-bit count it would read 705032704.
  std::filesystem::resize_file(path, 5000000000ULL);  // sparse
  const auto r = Run(*Type("C:\\t", "*.tmp"));
  EXPECT_EQ(r.Bytes, 5000000000LL);
}

TEST_F(JunkDelThreadTest, NothingStartsWithoutTerminationHandler) {
  Box.WriteFile("c/t/a.tmp");
  auto type = Type("C:\\t", "*.tmp");
  bool called = false;
  TJunkDelThread::StartSearch(
      Env, *type, Stop, "C:\\P",
      [&](const std::string&, int64_t, const TFileIdentity&) { called = true; }, nullptr, nullptr);
  EXPECT_EQ(TJunkDelThread::RunningWorkers(), 0);
  Dispatcher.ProcessPending();
  EXPECT_FALSE(called);
}

// A dispatcher that tells how many items were posted to it.
class TCountingDispatcher : public TQueueDispatcher {
 public:
  void Post(std::function<void()> fn) override {
    ++Posts;
    TQueueDispatcher::Post(std::move(fn));
  }
  // Atomic because a worker may post while the test's thread reads the count.
  std::atomic<int> Posts{0};
};

// An owner that waits in its dispatcher until its last worker is gone is woken when it is,
// not at the dispatcher's next poll.
TEST_F(JunkDelThreadTest, TheLastWorkerGoneWakesTheDispatcher) {
  TCountingDispatcher dispatcher;
  TSearchEnv env{Platform, Drives, dispatcher};
  auto type = Type("C:\\", "*.tmp");
  int postsAtTerminate = -1;
  TJunkDelThread::StartSearch(env, *type, Stop, "C:\\P", nullptr, nullptr,
                              [&](TJunkDelThread&) { postsAtTerminate = dispatcher.Posts; });
  dispatcher.ProcessUntil([&] { return postsAtTerminate >= 0; });
  dispatcher.ProcessUntil([] { return TJunkDelThread::RunningWorkers() == 0; });
  // The handler noted the count when it ran; exactly one post may follow, the one that announces
  // that the worker is gone.
  EXPECT_EQ(dispatcher.Posts, postsAtTerminate + 1);
}

// The threads of searches whose thread-exit destructor has run.
std::atomic<int> gSearchThreadsEnded{0};

// Made on a worker's thread; its destructor runs as that thread ends, after the worker has
// let its owner see the count drop, and takes its time there. (No members: the Windows
// build's C runtime may run it after the object's storage is freed.)
struct TThreadEnd {
  ~TThreadEnd() {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    gSearchThreadsEnded.fetch_add(1);
  }
};

// A program may end once no worker is left: by then the thread of every search has ended
// too. (A program that ends while a thread of its own is still on its way out dies under
// Wine.)
TEST_F(JunkDelThreadTest, NoWorkerLeftMeansEveryThreadOfASearchHasEnded) {
  Box.WriteFile("c/t/a.tmp");
  auto type = Type("C:\\t", "*.tmp");
  const int before = gSearchThreadsEnded.load();
  int terminated = 0, found = 0;
  for (int search = 1; search <= 3; ++search) {
    TJunkDelThread::StartSearch(
        Env, *type, Stop, "C:\\P",
        [&](const std::string&, int64_t, const TFileIdentity&) {
          thread_local TThreadEnd end;
          (void)end;
          ++found;
        },
        nullptr, [&](TJunkDelThread&) { ++terminated; });
    Dispatcher.ProcessUntil([&] { return terminated == search; });
    Dispatcher.ProcessUntil([] { return TJunkDelThread::RunningWorkers() == 0; });
    ASSERT_EQ(found, search);
    EXPECT_EQ(gSearchThreadsEnded.load() - before, search);
  }
}

// The second search starts inside the first one's termination handler, after the first has
// reported its files. Both can therefore append to the same vector without a lock, and the order
// of the two names is fixed.
TEST_F(JunkDelThreadTest, TerminationHandlerMayStartTheNextSearch) {
  Box.WriteFile("c/a/1.tmp");
  Box.WriteFile("c/b/2.tmp");
  auto first = Type("C:\\a", "*.tmp");
  auto second = Type("C:\\b", "*.tmp");
  std::vector<std::string> files;
  int terminated = 0;
  auto fileProc = [&](const std::string& p, int64_t, const TFileIdentity&) { files.push_back(p); };
  TJunkDelThread::StartSearch(Env, *first, Stop, "C:\\P", fileProc, nullptr, [&](TJunkDelThread&) {
    ++terminated;
    TJunkDelThread::StartSearch(Env, *second, Stop, "C:\\P", fileProc, nullptr,
                                [&](TJunkDelThread&) { ++terminated; });
  });
  Dispatcher.ProcessUntil([&] { return terminated == 2; });
  Dispatcher.ProcessUntil([] { return TJunkDelThread::RunningWorkers() == 0; });
  EXPECT_EQ(files, (std::vector<std::string>{"C:\\a\\1.tmp", "C:\\b\\2.tmp"}));
}

}  // namespace
}  // namespace tidro
