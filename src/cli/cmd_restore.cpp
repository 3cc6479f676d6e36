// tidro-cli restore: moves files back from the holding folders to where they came from, all
// of them or those below a folder or matching file specifications. Nothing at the original
// place is ever replaced. Each file moved back is logged in the clean-up log.
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "cli/clicommand.h"
#include "cli/clijson.h"
#include "cli/clilist.h"
#include "platform/platform.h"
#include "platform/stopsignals.h"
#include "runs/restore.h"
#include "runs/runlog.h"
#include "runs/runtexts.h"
#include "selection/entrychecks.h"
#include "util/programfiles.h"
#include "util/textutil.h"

namespace tidro {
namespace {

// Exit codes of restore besides ceOk, ceUsage, ceStopped and ceNothingRun.
constexpr int kRestoreStayed = 1;     // some file stayed in the holding folder
constexpr int kNothingToRestore = 6;  // no held file is selected

// How many files that stayed held standard error lists; the log has them all.
constexpr size_t kStayedShown = 10;

// A folder argument holds a character no file specification may hold, or is "." or "..".
bool IsFolderArgument(const std::string& Arg) {
  return Arg == "." || Arg == ".." || Arg.find_first_of("/\\:") != std::string::npos;
}

// The folder in drive form without a final backslash ("C:" for a root); "" after printing
// why there is none.
std::string FolderArgument(TCliContext& Ctx, const std::string& Arg) {
  std::string drive;
  const bool drivePath = Arg.size() >= 2 && Arg[1] == ':' &&
                         ((Arg[0] >= 'A' && Arg[0] <= 'Z') || (Arg[0] >= 'a' && Arg[0] <= 'z')) &&
                         (Arg.size() == 2 || Arg[2] == '\\');
  if (drivePath) {
    drive = Arg;
    drive[0] = char(drive[0] & ~0x20);
    while (drive.size() > 2 && drive.back() == '\\')
      drive.pop_back();
    if (!(Ctx.Platform.LogicalDrives() & (1u << (drive[0] - 'A')))) {
      Ctx.Err << "tidro-cli: restore: there is no drive " << drive.substr(0, 2) << "\n";
      return "";
    }
    return drive;
  }
  // A host path, made absolute against the working folder; the folder need not exist any
  // more (its files may all be held).
  // The argument is UTF-8 on every system (a plain string would be read in the ANSI code
  // page on Windows).
  const std::u8string absolute =
      std::filesystem::absolute(std::filesystem::path(std::u8string(Arg.begin(), Arg.end())))
          .lexically_normal()
          .u8string();
  std::string host(absolute.begin(), absolute.end());
  while (host.size() > 1 && host.back() == '/')
    host.pop_back();
  const auto found = Ctx.Platform.ToDrivePath(host);
  if (!found) {
    Ctx.Err << "tidro-cli: restore: no drive holds " << EscapeName(host) << "\n";
    return "";
  }
  drive = *found;
  while (drive.size() > 2 && drive.back() == '\\')
    drive.pop_back();
  return drive;
}

const char* OutcomeKey(TRestoreOutcome Outcome) {
  switch (Outcome) {
    case TRestoreOutcome::Restored:
      return "restored";
    case TRestoreOutcome::WouldRestore:
      return "would_restore";
    case TRestoreOutcome::Exists:
      return "exists";
    case TRestoreOutcome::Failed:
      return "failed";
    case TRestoreOutcome::Pending:
      break;
  }
  return "pending";
}

std::string HostShown(IPlatform& Platform, const std::string& DrivePath) {
  const auto host = Platform.ToHostPath(DrivePath);
  return EscapeName(host ? *host : DrivePath);
}

int RunRestore(TCliContext& Ctx) {
  const bool json = Ctx.Flag("json"), dryRun = Ctx.Flag("dry-run");
  std::ostream& out = json ? Ctx.Err : Ctx.Out;  // with --json the document is alone
  IPlatform& platform = Ctx.Platform;

  TRestoreFilter filter;
  bool haveFolder = false;
  for (const auto& arg : Ctx.Args) {
    if (IsFolderArgument(arg)) {
      if (haveFolder) {
        Ctx.Err << "tidro-cli: usage: restore [--dry-run] [--json] [--wait] [FOLDER] [SPEC...]"
                   " (one folder at most)\n";
        return ceUsage;
      }
      haveFolder = true;
      filter.Folder = FolderArgument(Ctx, arg);
      if (filter.Folder.empty()) return ceUsage;
      continue;
    }
    // The folder test above took / \\ and :; the other characters no name may hold are
    // named, since the advice on what is left of the text would mislead.
    const size_t bad = arg.find_first_of(kSpecFilteredChars);
    if (bad != std::string::npos) {
      Ctx.Err << "tidro-cli: restore: " << EscapeName(arg)
              << " is no file specification: a file name cannot hold " << arg[bad] << " (none of "
              << kSpecFilteredChars << ")\n";
      return ceUsage;
    }
    const TEntryCheck check = CheckSpec(arg);
    if (!check.OkEnabled || check.Changed) {
      Ctx.Err << "tidro-cli: restore: " << EscapeName(arg) << " is no file specification"
              << (check.Status.empty() ? "" : ": " + check.Status) << "\n";
      return ceUsage;
    }
    filter.Specs.push_back(arg);
  }

  const TProgramFiles files =
      CliProgramFiles(Ctx, dryRun ? TProgramFilesUse::Read : TProgramFilesUse::Write);
  // Like a clean-up, a restore runs alone: no run of this user moves files meanwhile.
  std::unique_ptr<IHeldLock> lock;
  // Ctrl-C, SIGTERM and SIGHUP stop the restore after the file it is at.
  TStopSignals stopSignals;
  if (!dryRun) {
    const std::string lockName = RunLockFileName(files);
    int error = 0;
    bool told = false;
    lock = platform.TryLockHostFile(lockName, error);
    while (!lock && error == EWOULDBLOCK && Ctx.Flag("wait") && !stopSignals.Asked()) {
      if (!told) Ctx.Err << "tidro-cli: waiting for the other run to finish (Ctrl-C gives up)\n";
      told = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      lock = platform.TryLockHostFile(lockName, error);
    }
    if (!lock) {
      if (error == EWOULDBLOCK) {
        if (stopSignals.Asked()) return ceStopped;
        Ctx.Err << "tidro-cli: " << kRunLockedText << "\n"
                << "tidro-cli: \"restore --wait\" waits for the other run\n";
      } else {
        Ctx.Err << "tidro-cli: cannot open file \"" << EscapeName(lockName)
                << "\": " << platform.SysErrorMessage(error) << "\n";
      }
      return ceNothingRun;
    }
    // Files a killed run left under a private name get their names back first, and the moves
    // of this restore are noted in the same journal, as a clean-up's are.
    for (const TLeftJournal& left : platform.RecoverClaims(ClaimJournalFolder(files)).LeftAlone)
      Ctx.Err << "tidro-cli: " << LeftJournalText(left) << "\n";
  }

  std::vector<TRestoreItem> items = FindHeldFiles(platform, filter);
  TJson doc;
  doc["command"] = "restore";
  doc["dry_run"] = dryRun;
  if (items.empty()) {
    const std::string text = "Nothing to restore: no file in a holding folder is selected.";
    if (json) {
      doc["stopped"] = false;
      doc["log"] = nullptr;
      doc["files"] = TJson::array();
      doc["totals"] = {{"restored", 0}, {"stayed", 0}, {"bytes", 0}};
      doc["summary"] = text;
      PrintJson(Ctx.Out, doc);
    } else {
      out << text << "\n";
    }
    return kNothingToRestore;
  }

  std::unique_ptr<TRunLog> log;
  if (!dryRun) {
    try {
      log = std::make_unique<TRunLog>(platform.OpenOutFile(files.LogFileName, true));
      std::vector<std::string> header = RunHeaderLines(false, platform.Now(), platform.Locale());
      header.push_back(RestoreHeaderLine());
      header.push_back(LogRule('-'));
      log->WriteLines(header);
    } catch (const TUnsafeFileError& e) {
      Ctx.Err << "tidro-cli: " << e.what() << "\n";
      return ceDamagedList;
    } catch (const std::exception& e) {
      if (log) log->Close();
      Ctx.Err << "tidro-cli: Cannot open file \"" << EscapeName(files.LogFileName) << "\". "
              << e.what() << "\n";
      return ceNothingRun;
    }
    platform.BeginRemovals();
  }
  const size_t handled = RestoreHeldFiles(platform, items, dryRun, log.get(),
                                          [&stopSignals] { return stopSignals.Asked(); });
  const bool stopped = handled < items.size();
  items.resize(handled);
  const TRestoreTotals totals = RestoreTotalsOf(items);
  const TLocaleInfo locale = platform.Locale();
  std::string logError;
  if (log) {
    platform.EndRemovals();
    try {
      if (stopped) log->WriteLines({kHaltedLine, ""});
      log->WriteLines(RestoreTrailerLines(platform.Now(), totals, locale));
      log->Close();
    } catch (const std::exception& e) {
      logError = e.what();
    }
  }
  const std::string summary = RestoreSummary(totals, dryRun, stopped, locale);

  if (json) {
    doc["stopped"] = stopped;
    doc["log"] = log ? TJson(EscapeName(files.LogFileName)) : TJson(nullptr);
    TJson list = TJson::array();
    for (const auto& item : items) {
      TJson file;
      AddPathFields(file, platform, item.OriginalPath);
      AddPathFields(file, platform, item.HeldPath, "held_");
      file["size"] = item.Size;
      file["outcome"] = OutcomeKey(item.Outcome);
      if (item.Error != 0) file["reason"] = platform.SysErrorMessage(item.Error);
      list.push_back(std::move(file));
    }
    doc["files"] = std::move(list);
    doc["totals"] = {
        {"restored", totals.Restored}, {"stayed", totals.Stayed}, {"bytes", totals.BytesRestored}};
    doc["summary"] = summary;
    PrintJson(Ctx.Out, doc);
  } else if (dryRun) {
    for (const auto& item : items) {
      if (item.Outcome == TRestoreOutcome::WouldRestore)
        out << "would move back: " << HostShown(platform, item.OriginalPath) << "\n";
      else
        out << "would stay held: " << HostShown(platform, item.OriginalPath) << ": "
            << platform.SysErrorMessage(item.Error) << "\n";
    }
  }
  if (!json) {
    out << summary << "\n";
    if (log) out << "Log: " << EscapeName(files.LogFileName) << "\n";
  }
  out.flush();
  if (!dryRun && totals.Stayed > 0) {
    Ctx.Err << "tidro-cli: " << totals.Stayed << (totals.Stayed == 1 ? " file" : " files")
            << " stayed in the holding folder:\n";
    size_t shown = 0;
    for (const auto& item : items) {
      if (item.Error == 0) continue;
      if (++shown > kStayedShown) break;
      Ctx.Err << "tidro-cli: " << HostShown(platform, item.OriginalPath) << ": "
              << platform.SysErrorMessage(item.Error) << "\n";
    }
    if (size_t(totals.Stayed) > kStayedShown)
      Ctx.Err << "tidro-cli: and " << size_t(totals.Stayed) - kStayedShown
              << " more, listed in the log " << EscapeName(files.LogFileName) << "\n";
  }
  if (!logError.empty()) Ctx.Err << "tidro-cli: " << EscapeControls(logError) << "\n";
  if (stopped) return ceStopped;
  if (totals.Stayed > 0 || !logError.empty()) return kRestoreStayed;
  return ceOk;
}

const TCliCommandRegistrar kRestore{
    {"restore",
     "restore [--dry-run] [--json] [--wait] [FOLDER] [SPEC...]",
     "move files back from the holding folders to where they came from (all, or those below "
     "FOLDER or matching SPEC)",
     RunRestore,
     {{"dry-run", "list what would be moved back and what would stay; move nothing"},
      {"json", "print one JSON document (see the man page)"},
      {"wait", "wait while another clean-up, test run or restore is in progress"}}}};

}  // namespace
}  // namespace tidro
