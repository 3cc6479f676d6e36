// tidro-cli count, test and clean: the count run of one type and the clean-up run (or its
// test mode) over the enabled types, on the same run controller as the main window, so the
// logs are the same.
#include <atomic>
#include <chrono>
#include <csignal>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "cli/clicommand.h"
#include "cli/clilist.h"
#include "cli/clirunhost.h"
#include "junktypes/drives.h"
#include "platform/platform.h"
#include "platform/terminal.h"
#include "runs/runcontroller.h"
#include "util/programfiles.h"
#include "util/textutil.h"

namespace tidro {
namespace {

volatile std::sig_atomic_t gInterrupted = 0;

extern "C" void OnInterrupt(int) {
  gInterrupted = 1;
}

enum class TRunKind { Count, Test, Clean };

size_t ParseRowNumber(const std::string& text) {
  if (text.empty() || text.size() > 9) return 0;
  size_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + size_t(c - '0');
  }
  return n;
}

// The names of the rows that were checked before the run and are not now: the Recycle Bin
// check took them out of this run.
std::string SkippedTypes(const TJunkList& rows, const std::vector<bool>& enabledBefore) {
  std::string names;
  for (size_t i = 0; i < rows.size(); ++i)
    if (enabledBefore[i] && !rows[i]->Enabled)
      names += (names.empty() ? "\"" : ", \"") + EscapeName(rows[i]->Name) + "\"";
  return names;
}

int RunWithController(TCliContext& ctx, TRunKind kind) {
  const bool count = kind == TRunKind::Count;
  const char* name = count ? "count" : kind == TRunKind::Test ? "test" : "clean";
  const bool useDefaults = ctx.Flag("defaults"), wait = ctx.Flag("wait");
  if (count ? ctx.Args.size() != 1 : !ctx.Args.empty()) {
    ctx.Err << "tidro-cli: usage: "
            << (count ? "count [--defaults] [--ignoresubst] N"
                      : std::string(name) + " [--defaults] [--wait] [--ignoresubst]")
            << "\n";
    return ceUsage;
  }
  TJunkList rows;
  // A clean-up removes files: only the user's list, or the built-in types when asked for.
  const TDefaultsUse defaultsUse = useDefaults               ? TDefaultsUse::Instead
                                   : kind == TRunKind::Clean ? TDefaultsUse::Never
                                                             : TDefaultsUse::StandIn;
  if (int rc = LoadCliList(ctx, rows, defaultsUse)) return rc;
  size_t row = 0;
  if (count) {
    row = ParseRowNumber(ctx.Args[0]);
    if (row == 0 || row > rows.size()) {
      ctx.Err << "tidro-cli: count: no junk file type " << EscapeName(ctx.Args[0])
              << " (the list has " << rows.size() << ")\n";
      return ceUsage;
    }
  }
  std::vector<bool> enabledBefore;
  for (const auto& t : rows)
    enabledBefore.push_back(t->Enabled);

  TDrives drives(ctx.Platform, ctx.Flag("ignoresubst"));
  TQueueDispatcher dispatcher;
  std::atomic<int64_t> foldersSearched{0};
  TSearchEnv env{ctx.Platform, drives, dispatcher, &foldersSearched};
  TRecycleBinCheck binCheck(ctx.Platform);
  const TProgramFiles files = CliProgramFiles(ctx);
  // The per-user folder of an installed program is never searched, like the program's own.
  env.DataFolder = WalkFolderName(ctx.Platform, files.DataFolder);
  TCliRunHost host(rows, dispatcher, ctx.Out, ctx.Err, ctx.Yes, kind == TRunKind::Test,
                   StdErrIsTerminal());
  TRunController controller(env, host, binCheck, files);
  controller.FileFailed = [&host](const std::string& Path, const std::string& Reason) {
    host.FileFailed(Path, Reason);
  };
  if (!count && !controller.AnyRowChecked()) {
    ctx.Err << "tidro-cli: no junk file type is enabled\n";
    return ceNothingRun;
  }

  // Ctrl-C is the Stop command; a second one ends the program the hard way.
  gInterrupted = 0;
  const auto oldHandler = std::signal(SIGINT, OnInterrupt);
  bool told = false;  // lives as long as the controller may call the wait below
  if (wait) {
    controller.RunLockWait = [&] {
      if (!told) ctx.Err << "tidro-cli: waiting for the other run to finish (Ctrl-C gives up)\n";
      told = true;
      ctx.Err.flush();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      return gInterrupted == 0;
    };
  }
  if (count) {
    host.Selected = int(row - 1);
    controller.aCountExecute();
  } else {
    controller.aCleanupExecute();
  }
  auto running = [&] {
    return controller.RunState != rsIdle || TJunkDelThread::RunningWorkers() > 0;
  };
  while (running()) {
    dispatcher.ProcessUntil([&] {
      host.SetFoldersSearched(foldersSearched.load(std::memory_order_relaxed));
      return gInterrupted != 0 || !running();
    });
    if (gInterrupted) {
      gInterrupted = 0;
      std::signal(SIGINT, SIG_DFL);
      if (controller.RunState == rsCounting)
        controller.aCountExecute();
      else if (controller.RunState == rsCleaning)
        controller.aCleanupExecute();
    }
  }
  std::signal(SIGINT, oldHandler == SIG_ERR ? SIG_DFL : oldHandler);
  host.ClearProgress();

  const TRunOutcome& outcome = controller.LastOutcome;
  if (count) return outcome.Stopped ? ceStopped : outcome.Started ? ceOk : ceNothingRun;

  // The command line changes the list only through its list commands: types the Recycle Bin
  // check took out are skipped for this run only.
  const std::string skipped = SkippedTypes(rows, enabledBefore);
  if (!skipped.empty() && outcome.Started)
    ctx.Err << "tidro-cli: skipped in this run (the list is unchanged): " << skipped << "\n";
  if (outcome.Locked) {
    if (gInterrupted) return ceStopped;
    if (!wait) ctx.Err << "tidro-cli: \"" << name << " --wait\" waits for the other run\n";
    return ceNothingRun;
  }
  // Refused at the Recycle Bin question, Recycle Bin settings or log unusable: nothing ran.
  if (!outcome.Started) return ceNothingRun;
  ctx.Out << "Log: " << EscapeName(outcome.LogFileName) << "\n";
  ctx.Out.flush();
  host.PrintFailures(outcome.LogFileName);
  if (outcome.Stopped) return ceStopped;
  if (controller.Removal.FilesFailed > 0 || !outcome.Error.empty()) return ceFilesFailed;
  return ceOk;
}

const TCliFlag kDefaultsFlag{"defaults", "run by the built-in junk file types instead of the list"};
const TCliFlag kWaitFlag{"wait", "wait while another clean-up or test run is in progress"};
const TCliFlag kIgnoreSubstFlag{"ignoresubst",
                                "treat no drive as a substitute; search every fixed drive"};

const TCliCommandRegistrar kCount{
    {"count",
     "count [--defaults] [--ignoresubst] N",
     "count the files of junk file type N and print the summary (Ctrl-C stops)",
     [](TCliContext& ctx) { return RunWithController(ctx, TRunKind::Count); },
     {kDefaultsFlag, kIgnoreSubstFlag}}};
const TCliCommandRegistrar kTest{
    {"test",
     "test [--defaults] [--wait] [--ignoresubst]",
     "test run over the enabled types: nothing is removed; writes the test log",
     [](TCliContext& ctx) { return RunWithController(ctx, TRunKind::Test); },
     {kDefaultsFlag, kWaitFlag, kIgnoreSubstFlag}}};
const TCliCommandRegistrar kClean{
    {"clean",
     "clean [--defaults] [--wait] [--ignoresubst]",
     "clean up the files of the enabled types by their methods; appends to the log",
     [](TCliContext& ctx) { return RunWithController(ctx, TRunKind::Clean); },
     {kDefaultsFlag, kWaitFlag, kIgnoreSubstFlag}}};

}  // namespace
}  // namespace tidro
