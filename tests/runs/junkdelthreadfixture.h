// The fixture of the search worker's tests: a sandbox drive C: of the fake backend and one
// search run to its end on this thread's dispatcher.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "junktypes/drives.h"
#include "junktypes/junkfileobj.h"
#include "platform/fake/fakeplatform.h"
#include "runs/junkdelthread.h"
#include "support/sandbox.h"
#include "util/dispatcher.h"
#include "util/stopevent.h"

namespace tidro {

struct TSearchResult {
  bool DoneCalled = false;
  bool Stopped = false;
  int32_t Folders = 0, Matched = 0, Restricted = 0, Protected = 0;
  int64_t Bytes = 0;
  std::vector<std::string> Files;  // in the order reported
};

class JunkDelThreadTest : public ::testing::Test {
 protected:
  JunkDelThreadTest() {
    Box.MakeDir("c");
    Platform.AddDrive('C', TDriveType::Fixed, Box.Path("c"));
  }

  std::unique_ptr<TJunkFileObj> Type(const std::string& folders, const std::string& specs,
                                     const std::string& protections = "", uint32_t mask = 0) {
    return TJunkFileObj::CreateFromTexts("T", true, 0, folders, specs, protections, mask);
  }

  // Runs one search to its end on this thread's dispatcher. `onFile` runs on the worker.
  TSearchResult Run(const TJunkFileObj& type, const std::string& ownFolder = "C:\\Program",
                    std::function<void(const std::string&)> onFile = nullptr) {
    TSearchResult r;
    bool terminated = false;
    TJunkDelThread::StartSearch(
        Env, type, Stop, ownFolder,
        [&](const std::string& path, int64_t, const TFileIdentity&) {
          r.Files.push_back(path);
          if (onFile) onFile(path);
        },
        [&](int32_t f, int32_t m, int64_t b, int32_t rs, int32_t p) {
          r.DoneCalled = true;
          r.Folders = f, r.Matched = m, r.Bytes = b, r.Restricted = rs, r.Protected = p;
        },
        [&](TJunkDelThread& sender) {
          r.Stopped = sender.Stopped;
          if (!r.DoneCalled) r.Folders = sender.FoldersSearched, r.Matched = sender.FilesMatched;
          terminated = true;
        });
    Dispatcher.ProcessUntil([&] { return terminated; });
    Dispatcher.ProcessUntil([] { return TJunkDelThread::RunningWorkers() == 0; });
    return r;
  }

  std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  }

  test::TSandbox Box;
  TFakePlatform Platform;
  TDrives Drives{Platform, false};
  TQueueDispatcher Dispatcher;
  TSearchEnv Env{Platform, Drives, Dispatcher};
  TStopEvent Stop;
};

}  // namespace tidro
