// The fixture of the removal tests on the real backend of the system: a sandbox drive C:,
// the user's folders (and so the trash) below the sandbox, and one clean-up of one type.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "junktypes/drives.h"
#include "platform/platform.h"
#include "runs/junkdelthread.h"
#include "runs/removal.h"
#include "runs/runlog.h"
#include "support/envguard.h"
#include "support/hookplatform.h"
#include "support/sandbox.h"
#include "util/dispatcher.h"
#include "util/stopevent.h"

namespace tidro {

using test::TEnvGuard;
using test::TSandbox;

class HostileRemoval : public ::testing::Test {
 protected:
  HostileRemoval() {
    Box.MakeDir("c");
    Env.Set("HOME", Box.Path("home"));
    Env.Set("XDG_DATA_HOME", Box.Path("home/data"));
    Real = CreateSystemPlatform({{'C', Box.Path("c")}});
    Hook = std::make_unique<test::THookPlatform>(*Real);
    Drives = std::make_unique<TDrives>(*Hook, false);
    SearchEnv = std::make_unique<TSearchEnv>(TSearchEnv{*Hook, *Drives, Dispatcher});
    Removal = std::make_unique<TRemoval>(*Hook, BinInfo, nullptr);
    Log = std::make_unique<TRunLog>(Real->OpenOutFile(Box.Path("log.txt"), false));
    Removal->BeginRun();
    Removal->LogFile = Log.get();
  }

  // Runs a clean-up of one type to its end; `beforeRemoval` runs on the worker for every
  // reported file before the type's method handles it.
  std::vector<std::string> Clean(const std::string& folders, int method,
                                 std::function<void(const std::string&)> beforeRemoval) {
    auto type = TJunkFileObj::CreateFromTexts("T", true, method, folders, "*.tmp", "", 0);
    Removal->CurrentMethod = method;
    std::vector<std::string> reported;
    bool done = false;
    TJunkDelThread::StartSearch(
        *SearchEnv, *type, Stop, "C:\\Program",
        [&](const std::string& path, int64_t size, const TFileIdentity& id) {
          reported.push_back(path);
          if (beforeRemoval) beforeRemoval(path);
          Removal->CleanFileProc(path, size, id);
        },
        nullptr, [&](TJunkDelThread&) { done = true; });
    Dispatcher.ProcessUntil([&] { return done; });
    Dispatcher.ProcessUntil([] { return TJunkDelThread::RunningWorkers() == 0; });
    Removal->CleanFileProc("", 0);
    Log->Close();
    return reported;
  }

  TSandbox Box;
  TEnvGuard Env;
  std::unique_ptr<IPlatform> Real;
  std::unique_ptr<test::THookPlatform> Hook;
  std::unique_ptr<TDrives> Drives;
  TQueueDispatcher Dispatcher;
  std::unique_ptr<TSearchEnv> SearchEnv;
  TStopEvent Stop;
  std::array<TDriveBinInfo, 26> BinInfo{};
  std::unique_ptr<TRemoval> Removal;
  std::unique_ptr<TRunLog> Log;
};

}  // namespace tidro
