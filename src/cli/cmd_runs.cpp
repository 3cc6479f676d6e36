// tidro-cli count, test and clean: the count run of one type and the clean-up run (or its
// test mode) over the enabled types, on the same run controller as the main window, so the
// logs are the same.
#include <atomic>
#include <chrono>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "cli/clicommand.h"
#include "cli/clijson.h"
#include "cli/clilist.h"
#include "cli/clirunhost.h"
#include "junktypes/drives.h"
#include "lists/listedit.h"
#include "platform/platform.h"
#include "platform/stopsignals.h"
#include "platform/terminal.h"
#include "runs/runcontroller.h"
#include "runs/runtexts.h"
#include "util/programfiles.h"
#include "util/textutil.h"

namespace tidro {
namespace {

enum class TRunKind { Count, Test, Clean };

// The names of the rows that were checked before the run and are not now: the Recycle Bin
// check took them out of this run.
std::string SkippedTypes(const TJunkList& Rows, const std::vector<bool>& EnabledBefore) {
  std::string names;
  for (size_t i = 0; i < Rows.size(); ++i)
    if (EnabledBefore[i] && !Rows[i]->Enabled)
      names += (names.empty() ? "\"" : ", \"") + EscapeName(Rows[i]->Name) + "\"";
  return names;
}

const char* OutcomeKey(TFileOutcome Outcome) {
  switch (Outcome) {
    case TFileOutcome::Removed:
      return "removed";
    case TFileOutcome::Listed:
      return "listed";
    case TFileOutcome::Dupe:
      return "dupe";
    case TFileOutcome::Failed:
      return "failed";
  }
  return "unknown";
}

// The file lines of a run, each with the row of its type, as the log took them.
struct TRunRecords {
  std::mutex Mutex;
  std::vector<std::pair<int, TFileRecord>> Records;
};

// A path for a person to act on: the host path, escaped as names are; the drive form when
// no drive holds it.
std::string HostShown(IPlatform& Platform, const std::string& DrivePath) {
  const auto host = Platform.ToHostPath(DrivePath);
  return EscapeName(host ? *host : DrivePath);
}

TJson RunJson(IPlatform& Platform, TRunKind Kind, const TJunkList& Rows,
              const TRunController& Controller, const TRunRecords& Records,
              const std::string& Skipped) {
  const TRunOutcome& outcome = Controller.LastOutcome;
  TJson doc;
  doc["command"] = Kind == TRunKind::Test ? "test" : "clean";
  doc["started"] = outcome.Started;
  doc["stopped"] = outcome.Stopped;
  doc["locked"] = outcome.Locked;
  doc["error"] = outcome.Error.empty() ? TJson(nullptr) : TJson(CliText(outcome.Error));
  doc["log"] =
      outcome.LogFileName.empty() ? TJson(nullptr) : TJson(EscapeName(outcome.LogFileName));
  TJson types = TJson::array();
  for (int row : outcome.TypeRows) {
    TJson type = JunkRowJson(*Rows[size_t(row)], size_t(row) + 1);
    TJson files = TJson::array();
    int64_t count = 0, bytes = 0, failed = 0, dupes = 0;
    for (const auto& [recordRow, record] : Records.Records) {
      if (recordRow != row) continue;
      TJson file;
      AddPathFields(file, Platform, record.Path);
      file["size"] = record.Size;
      file["outcome"] = OutcomeKey(record.Outcome);
      if (record.Outcome == TFileOutcome::Failed) {
        file["reason"] = record.Reason;
        ++failed;
      } else if (record.Outcome == TFileOutcome::Dupe) {
        ++dupes;
      } else {
        ++count;
        bytes += record.Size;
      }
      files.push_back(std::move(file));
    }
    type["counters"] = {{"files", count}, {"bytes", bytes}, {"failed", failed}, {"dupes", dupes}};
    type["files"] = std::move(files);
    types.push_back(std::move(type));
  }
  doc["types"] = std::move(types);
  const TRemoval& r = Controller.Removal;
  doc["totals"] = {{"types_processed", outcome.Started ? Controller.TypesProcessed : 0},
                   {"files", outcome.Started ? r.FilesRemoved : 0},
                   {"files_recoverable", outcome.Started ? r.FilesRecoverable : 0},
                   {"files_failed", outcome.Started ? r.FilesFailed : 0},
                   {"bytes", outcome.Started ? r.BytesRemoved : 0}};
  if (Kind == TRunKind::Test) doc["recycle_bin_too_small"] = outcome.BinTooSmall;
  doc["skipped_types"] = Skipped.empty() ? TJson(nullptr) : TJson(Skipped);
  doc["summary"] = outcome.Summary.empty() ? TJson(nullptr) : TJson(CliText(outcome.Summary));
  return doc;
}

TJson CountJson(const TJunkList& Rows, size_t Row, const TRunOutcome& Outcome) {
  TJson doc;
  doc["command"] = "count";
  doc["type"] = JunkRowJson(*Rows[Row - 1], Row);
  doc["started"] = Outcome.Started;
  doc["stopped"] = Outcome.Stopped;
  doc["error"] = Outcome.Error.empty() ? TJson(nullptr) : TJson(CliText(Outcome.Error));
  const bool done = Outcome.Started && !Outcome.Stopped && Outcome.Error.empty();
  if (done) {
    doc["folders_searched"] = Outcome.Count.FoldersSearched;
    doc["files_matched"] = Outcome.Count.FilesMatched;
    doc["bytes_matched"] = Outcome.Count.BytesMatched;
    doc["files_restricted"] = Outcome.Count.FilesRestricted;
    doc["files_protected"] = Outcome.Count.FilesProtected;
    doc["files_processed"] =
        Outcome.Count.FilesMatched - Outcome.Count.FilesRestricted - Outcome.Count.FilesProtected;
  }
  doc["summary"] = Outcome.Summary.empty() ? TJson(nullptr) : TJson(CliText(Outcome.Summary));
  return doc;
}

int RunWithController(TCliContext& CliCtx, TRunKind Kind) {
  const bool count = Kind == TRunKind::Count;
  const char* name = count ? "count" : Kind == TRunKind::Test ? "test" : "clean";
  const bool json = CliCtx.Flag("json"), null = CliCtx.Flag("null");
  // With --json or --null, standard output holds only the document or the paths; every other
  // text goes to standard error.
  TCliContext quiet{CliCtx.Platform, CliCtx.Args, CliCtx.ListFile, CliCtx.Yes,
                    CliCtx.Flags,    CliCtx.Err,  CliCtx.Err};
  TCliContext& ctx = json || null ? quiet : CliCtx;
  const bool useDefaults = ctx.Flag("defaults"), wait = ctx.Flag("wait");
  if ((count ? ctx.Args.size() != 1 : !ctx.Args.empty()) || (json && null)) {
    ctx.Err << "tidro-cli: usage: "
            << (count ? "count [--json] [--defaults] [--ignoresubst] N"
                      : std::string(name) +
                            (Kind == TRunKind::Test ? " [--json|--null]" : " [--json]") +
                            " [--type=N]... [--defaults] [--wait] [--ignoresubst]")
            << "\n";
    return ceUsage;
  }
  std::vector<std::string> onlyTypes;
  for (const auto& [option, value] : CliCtx.Options)
    if (option == "type") onlyTypes.push_back(value);
  TJunkList rows;
  // A clean-up removes files: only the user's list, or the built-in types when asked for.
  const TDefaultsUse defaultsUse = useDefaults               ? TDefaultsUse::Instead
                                   : Kind == TRunKind::Clean ? TDefaultsUse::Never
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
  // --type runs the named rows, checked or not, and only them, for this run: the rows'
  // check marks in memory say what runs, and the list is never written by a run.
  if (!onlyTypes.empty()) {
    std::vector<bool> chosen(rows.size(), false);
    for (const auto& text : onlyTypes) {
      const size_t n = ParseRowNumber(text);
      if (n == 0 || n > rows.size()) {
        ctx.Err << "tidro-cli: " << name << ": no junk file type " << EscapeName(text)
                << " (the list has " << rows.size() << ")\n";
        return ceUsage;
      }
      chosen[n - 1] = true;
    }
    for (size_t i = 0; i < rows.size(); ++i)
      rows[i]->Enabled = chosen[i];
  }
  std::vector<bool> enabledBefore;
  for (const auto& t : rows)
    enabledBefore.push_back(t->Enabled);

  TDrives drives(ctx.Platform, ctx.Flag("ignoresubst"));
  TQueueDispatcher dispatcher;
  std::atomic<int64_t> foldersSearched{0};
  TSearchEnv env{ctx.Platform, drives, dispatcher, &foldersSearched};
  TRecycleBinCheck binCheck(ctx.Platform);
  // A count writes nothing of the program's: it makes no folder and moves no file.
  const TProgramFiles files =
      CliProgramFiles(ctx, count ? TProgramFilesUse::Read : TProgramFilesUse::Write);
  // The per-user folders (the run lock, the journals; for an installed program the list,
  // the settings and the logs too) are never searched, like the program's own.
  env.DataFolders = WalkOwnFileFolders(ctx.Platform, files);
  TCliRunHost host(rows, dispatcher, ctx.Out, ctx.Err, ctx.Yes, Kind == TRunKind::Test,
                   StdErrIsTerminal());
  TRunController controller(env, host, binCheck, files);
  TRunRecords records;
  IPlatform& platform = ctx.Platform;
  controller.FileRecorded = [&, keep = json || null](int Row, const TFileRecord& Record) {
    if (Record.Outcome == TFileOutcome::Failed)
      host.FileFailed(HostShown(platform, Record.Path), Record.Reason);
    if (!keep) return;
    std::lock_guard<std::mutex> lock(records.Mutex);
    records.Records.emplace_back(Row, Record);
  };
  if (!count && !controller.AnyRowChecked()) {
    ctx.Err << "tidro-cli: no junk file type is enabled\n";
    return ceNothingRun;
  }

  // Ctrl-C, SIGTERM and SIGHUP are the Stop command; a second Ctrl-C ends the program the
  // hard way. The handlers stay until the program has said how the run ended.
  TStopSignals stopSignals;
  bool told = false;  // lives as long as the controller may call the wait below
  if (wait) {
    controller.RunLockWait = [&] {
      if (!told) ctx.Err << "tidro-cli: waiting for the other run to finish (Ctrl-C gives up)\n";
      told = true;
      ctx.Err.flush();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      return !stopSignals.Asked();
    };
  }
  if (count) {
    host.Selected = int(row - 1);
    host.StartCountProgress(rows[row - 1]->Name);
    controller.aCountExecute();
  } else {
    controller.aCleanupExecute();
  }
  auto running = [&] {
    return controller.RunState != rsIdle || TJunkDelThread::RunningWorkers() > 0;
  };
  bool stopped = false;
  while (running()) {
    dispatcher.ProcessUntil([&] {
      host.SetFoldersSearched(foldersSearched.load(std::memory_order_relaxed));
      return (stopSignals.Asked() && !stopped) || !running();
    });
    if (stopSignals.Asked() && !stopped) {
      stopped = true;
      stopSignals.LetInterruptKill();
      if (controller.RunState == rsCounting)
        controller.aCountExecute();
      else if (controller.RunState == rsCleaning)
        controller.aCleanupExecute();
    }
  }
  host.ClearProgress();

  const TRunOutcome& outcome = controller.LastOutcome;
  if (count) {
    if (json) PrintJson(CliCtx.Out, CountJson(rows, row, outcome));
    return outcome.Stopped ? ceStopped : outcome.Started ? ceOk : ceNothingRun;
  }

  // The command line changes the list only through its list commands: types the Recycle Bin
  // check took out are skipped for this run only.
  const std::string skipped = SkippedTypes(rows, enabledBefore);
  if (!skipped.empty() && outcome.Started)
    ctx.Err << "tidro-cli: skipped in this run (the list is unchanged): " << skipped << "\n";
  if (json) {
    PrintJson(CliCtx.Out,
              RunJson(platform, Kind, rows, controller, records, outcome.Started ? skipped : ""));
  } else if (null) {
    // The exact bytes of each file's host path, once each, for xargs -0.
    for (const auto& [recordRow, record] : records.Records) {
      if (record.Outcome != TFileOutcome::Listed) continue;
      if (const auto host = platform.ToHostPath(record.Path)) CliCtx.Out << *host << '\0';
    }
  }
  // The message named the file, its owner and the rule already.
  if (outcome.UnsafeFile) return ceDamagedList;
  if (outcome.Locked) {
    if (stopSignals.Asked()) return ceStopped;
    // Only another run is worth waiting for; a lock that cannot be opened was named above.
    if (!wait && outcome.Error == kRunLockedText)
      ctx.Err << "tidro-cli: \"" << name << " --wait\" waits for the other run\n";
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
const TCliFlag kJsonFlag{"json", "print one JSON document (see the man page)"};
const TCliFlag kTypeFlag{"type", "run junk file type N only (repeatable); the list is unchanged",
                         "N"};
const TCliFlag kNullFlag{"null", "print the host paths of the files, each ended by a NUL byte"};

const TCliCommandRegistrar kCount{
    {"count",
     "count [--json] [--defaults] [--ignoresubst] N",
     "count the files of junk file type N and print the summary (Ctrl-C stops)",
     [](TCliContext& Ctx) { return RunWithController(Ctx, TRunKind::Count); },
     {kJsonFlag, kDefaultsFlag, kIgnoreSubstFlag}}};
const TCliCommandRegistrar kTest{
    {"test",
     "test [--json|--null] [--type=N]... [--defaults] [--wait] [--ignoresubst]",
     "test run over the enabled types (or those of --type): nothing is removed; writes the "
     "test log",
     [](TCliContext& Ctx) { return RunWithController(Ctx, TRunKind::Test); },
     {kJsonFlag, kNullFlag, kTypeFlag, kDefaultsFlag, kWaitFlag, kIgnoreSubstFlag}}};
const TCliCommandRegistrar kClean{
    {"clean",
     "clean [--json] [--type=N]... [--defaults] [--wait] [--ignoresubst]",
     "clean up the files of the enabled types (or those of --type) by their methods; appends "
     "to the log",
     [](TCliContext& Ctx) { return RunWithController(Ctx, TRunKind::Clean); },
     {kJsonFlag, kTypeFlag, kDefaultsFlag, kWaitFlag, kIgnoreSubstFlag}}};

}  // namespace
}  // namespace tidro
