// The types of a run judge each file as it is when they hand it on, not as the walk at the
// start of the run saw it: another program may grow, write to or re-save a file while the
// types before it run. So they do when the walk leaves the files it matches unread (as a
// run's walk does), and when a test run looks at many files of a folder ahead on helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "junktypes/drives.h"
#include "junktypes/junkfileobj.h"
#include "junktypes/junkwords.h"
#include "platform/fake/fakeplatform.h"
#include "runs/folderwalk.h"
#include "runs/junkdelthread.h"
#include "support/sandbox.h"
#include "util/datetime.h"
#include "util/dispatcher.h"
#include "util/stopevent.h"

namespace tidro {
namespace {

// 20 June 2022, two years before the fake clock's today.
constexpr int64_t kTwoYearsAgo = 1655683200;

// An editor's save: the new content in a new file, renamed over the old one.
void Resave(const test::TSandbox& Box, const std::string& Relative, const std::string& Content) {
  Box.WriteFile(Relative + ".new", Content);
  std::filesystem::rename(Box.Path(Relative + ".new"), Box.Path(Relative));
}

// What the later type of a run did with the files of its folder.
struct TLaterType {
  int32_t Restricted = 0;
  std::vector<std::string> Handed;  // the paths handed on, each deleted as it came
  std::vector<int> Results;         // what each deletion gave
};

class ChangesDuringRun : public ::testing::Test {
 protected:
  ChangesDuringRun() {
    Box.MakeDir("c/first");
    Box.MakeDir("c/later");
    Platform.AddDrive('C', TDriveType::Fixed, Box.Path("c"));
    TCivilTime now;
    now.Year = 2024, now.Month = 6, now.Day = 20, now.DayOfWeek = 4, now.Hour = 12;
    Platform.SetNow(now);
    Box.WriteFile("c/first/a.tmp", "first");
  }

  // A type of C:\later that deletes "less than 1 KB" or "older than 1 month" files.
  static std::unique_ptr<TJunkFileObj> LaterType(bool Small, bool Old) {
    return TJunkFileObj::CreateFull("Later", true, 2, {{"C:\\later", smFolderOnly}}, {"*.tmp"}, {},
                                    false, 0, 0, 0, Old, 1, 3, 3, Small, 1, 1, 1, suKB);
  }

  // One walk serves both types, as in a clean-up run; `Change` runs on the worker when the
  // first type hands on its file, after the walk.
  TLaterType Run(const TJunkFileObj& Later, const std::function<void()>& Change,
                 bool Unread = false) {
    const auto first = TJunkFileObj::CreateFromTexts("First", true, 2, "C:\\first", "*.tmp", "", 0);
    auto run = std::make_shared<TRunWalk>();
    run->Removes = true;
    run->Walk = std::make_unique<TFolderWalk>(Platform, Drives,
                                              std::vector<const TJunkFileObj*>{first.get(), &Later},
                                              "", std::vector<std::string>{});
    if (Unread) run->Walk->LeaveMatchesUnread();
    TLaterType result;
    Search(
        *first, run, [&](const std::string&, const TFileIdentity&) { Change(); }, nullptr);
    Search(
        Later, run,
        [&](const std::string& Path, const TFileIdentity& Id) {
          result.Handed.push_back(Path);
          result.Results.push_back(Platform.DeleteFile(Path, Id));
        },
        &result.Restricted);
    return result;
  }

  void Search(const TJunkFileObj& Type, std::shared_ptr<TRunWalk> Run,
              const std::function<void(const std::string&, const TFileIdentity&)>& OnFile,
              int32_t* Restricted) {
    bool ended = false;
    StartSearch(
        Env, Type, Stop, "",
        [&](const std::string& Path, int64_t, const TFileIdentity& Id) { OnFile(Path, Id); },
        nullptr,
        [&](TJunkDelThread& Sender) {
          if (Restricted) *Restricted = Sender.FilesRestricted;
          ended = true;
        },
        std::move(Run));
    Dispatcher.ProcessUntil([&] { return ended && TJunkDelThread::RunningWorkers() == 0; });
  }

  test::TSandbox Box;
  TFakePlatform Platform;
  TDrives Drives{Platform, false};
  TQueueDispatcher Dispatcher;
  TSearchEnv Env{Platform, Drives, Dispatcher};
  TStopEvent Stop;
};

TEST_F(ChangesDuringRun, AFileIsJudgedAsItIsWhenItsTypeHandsItOn) {
  struct {
    const char* What;
    bool Small, Old;  // the later type's restrictions
    std::function<void(const test::TSandbox&)> Change;
    bool Taken;
    int32_t Restricted;
    std::string Content = "ten bytes!";  // before the run
  } cases[] = {
      {"grown past the size limit", true, false,
       [](const test::TSandbox& box) { box.WriteFile("c/later/x.tmp", std::string(5010, 'g')); },
       false, 1},
      {"written to (newer now)", false, true,
       [](const test::TSandbox& box) { box.WriteFile("c/later/x.tmp", "written"); }, false, 1},
      {"re-saved small", true, false,
       [](const test::TSandbox& box) { Resave(box, "c/later/x.tmp", "saved again"); }, true, 0},
      {"re-saved too large", true, false,
       [](const test::TSandbox& box) { Resave(box, "c/later/x.tmp", std::string(2000, 's')); },
       false, 1},
      {"left alone", true, true, [](const test::TSandbox&) {}, true, 0},
      {"too large from the start", true, false, [](const test::TSandbox&) {}, false, 1,
       std::string(3000, 'l')},
  };
  // The walk reads the files it matches, or leaves them to the look of their type.
  for (const bool unread : {false, true})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.What) + (unread ? ", matches left unread" : ", matches read"));
      test::SetFileTimes(Box.WriteFile("c/later/x.tmp", c.Content), kTwoYearsAgo);
      const auto later = LaterType(c.Small, c.Old);
      const TLaterType result = Run(
          *later, [&] { c.Change(Box); }, unread);
      EXPECT_EQ(result.Restricted, c.Restricted);
      EXPECT_EQ(Box.Exists("c/later/x.tmp"), !c.Taken);
      if (c.Taken) {
        EXPECT_EQ(result.Handed, std::vector<std::string>{"C:\\later\\x.tmp"});
        EXPECT_EQ(result.Results, std::vector<int>{0});  // the entry there, not a failure
      } else {
        EXPECT_EQ(result.Handed, std::vector<std::string>{});
      }
      std::filesystem::remove(Box.Path("c/later/x.tmp"));
      Box.WriteFile("c/first/a.tmp", "first");
    }
}

TEST_F(ChangesDuringRun, ATestRunLookingAheadJudgesEachOfManyFilesAsItIsThen) {
  // More files than a test run looks at ahead in one step, in one folder or in many small
  // ones of the same names (a look taken in the wrong folder finds a file of another size):
  // after the walk, some go, some grow past the later type's limit and some are re-saved at a
  // new size.
  struct {
    const char* What;
    int Folders, PerFolder;
  } layouts[] = {{"one folder", 1, 700}, {"many small folders", 90, 8}};
  const auto rel = [](int Folders, int Folder, int File) {
    return "c/later/" + (Folders > 1 ? "s" + std::to_string(Folder) + "/" : std::string()) + "f" +
           std::to_string(File) + ".tmp";
  };
  const auto shown = [](std::string r) {
    std::replace(r.begin(), r.end(), '/', '\\');
    return "C:" + r.substr(1);
  };
  for (const auto& layout : layouts)
    for (const unsigned threads : {1u, 3u}) {
      // One thread: every look as the file is handed on; more: helpers look ahead.
      SCOPED_TRACE(std::string(layout.What) + ", " + std::to_string(threads) + " threads");
      std::vector<std::pair<std::string, int64_t>> expected;
      int32_t expectedRestricted = 0;
      for (int k = 0; k < layout.Folders; ++k)
        for (int i = 0; i < layout.PerFolder; ++i) {
          const int g = k * layout.PerFolder + i;
          Box.WriteFile(rel(layout.Folders, k, i), std::string(size_t((k * 7 + i) % 50 + 1), 'x'));
          if (g % 7 == 0) continue;
          if (g % 5 == 0) {
            ++expectedRestricted;
            continue;
          }
          expected.emplace_back(shown(rel(layout.Folders, k, i)),
                                g % 3 == 0 ? g % 90 + 2 : (k * 7 + i) % 50 + 1);
        }
      std::sort(expected.begin(), expected.end());
      const auto change = [&] {
        for (int k = 0; k < layout.Folders; ++k)
          for (int i = 0; i < layout.PerFolder; ++i) {
            const int g = k * layout.PerFolder + i;
            const std::string r = rel(layout.Folders, k, i);
            if (g % 7 == 0)
              std::filesystem::remove(Box.Path(r));
            else if (g % 5 == 0)
              Box.WriteFile(r, std::string(2000, 'g'));
            else if (g % 3 == 0)
              Resave(Box, r, std::string(size_t(g % 90 + 2), 's'));
          }
      };
      Env.WalkThreads = threads;
      const auto first =
          TJunkFileObj::CreateFromTexts("First", true, 2, "C:\\first", "*.tmp", "", 0);
      const auto later = TJunkFileObj::CreateFull(
          "Later", true, 2, {{"C:\\later", smFolderAndSubfolders}}, {"*.tmp"}, {}, false, 0, 0, 0,
          false, 1, 3, 3, true, 1, 1, 1, suKB);
      auto run = std::make_shared<TRunWalk>();  // a test run: it removes nothing
      run->Walk = std::make_unique<TFolderWalk>(
          Platform, Drives, std::vector<const TJunkFileObj*>{first.get(), later.get()}, "",
          std::vector<std::string>{});
      run->Walk->LeaveMatchesUnread();
      Search(
          *first, run, [&](const std::string&, const TFileIdentity&) { change(); }, nullptr);
      std::vector<std::pair<std::string, int64_t>> handed;
      int32_t restricted = -1;
      bool ended = false;
      StartSearch(
          Env, *later, Stop, "",
          [&](const std::string& Path, int64_t Size, const TFileIdentity&) {
            handed.emplace_back(Path, Size);
          },
          nullptr,
          [&](TJunkDelThread& Sender) {
            restricted = Sender.FilesRestricted;
            ended = true;
          },
          run);
      Dispatcher.ProcessUntil([&] { return ended && TJunkDelThread::RunningWorkers() == 0; });
      std::sort(handed.begin(), handed.end());
      EXPECT_EQ(handed, expected);
      EXPECT_EQ(restricted, expectedRestricted);
      std::filesystem::remove_all(Box.Path("c/later"));
      Box.MakeDir("c/later");
    }
}

TEST_F(ChangesDuringRun, ATestRunLookingAheadHandsOnNothingAfterAStop) {
  // Files of many folders are looked at ahead in steps; a stop asked while one file is handed
  // on ends the search there, with the files looked at after it not handed on.
  for (int k = 0; k < 40; ++k)
    for (int i = 0; i < 10; ++i)
      Box.WriteFile("c/later/s" + std::to_string(k) + "/f" + std::to_string(i) + ".tmp", "x");
  Env.WalkThreads = 3;
  const auto later = TJunkFileObj::CreateFromTexts("Later", true, 2, "C:\\later", "*.tmp", "", 0);
  for (const int stopAt : {1, 37, 300}) {
    SCOPED_TRACE("stop at file " + std::to_string(stopAt));
    Stop.Reset();
    auto run = std::make_shared<TRunWalk>();
    run->Walk = std::make_unique<TFolderWalk>(Platform, Drives,
                                              std::vector<const TJunkFileObj*>{later.get()}, "",
                                              std::vector<std::string>{});
    run->Walk->LeaveMatchesUnread();
    int handed = 0;
    bool ended = false, stopped = false;
    StartSearch(
        Env, *later, Stop, "",
        [&](const std::string&, int64_t, const TFileIdentity&) {
          if (++handed == stopAt) Stop.Set();
        },
        nullptr,
        [&](TJunkDelThread& Sender) {
          stopped = Sender.Stopped;
          ended = true;
        },
        run);
    Dispatcher.ProcessUntil([&] { return ended && TJunkDelThread::RunningWorkers() == 0; });
    EXPECT_TRUE(stopped);
    EXPECT_EQ(handed, stopAt);
  }
}

}  // namespace
}  // namespace tidro
