// Moving files back from the holding folders to the places they came from. The holding
// folder at a drive root mirrors the path below that root, so C:\Tidro$$$.$$$\h\a.tmp goes
// back to C:\h\a.tmp. A file never replaces anything at its original place: it stays held
// and is reported. Missing folders on the way back are made again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace tidro {

class TRunLog;

// Which held files to move back: those whose original place is Folder or lies below it, and
// whose name matches one of Specs (the search's own wildcard rules). Empty: no limit.
struct TRestoreFilter {
  std::string Folder;  // drive form, no final backslash (a drive root: "C:")
  std::vector<std::string> Specs;
};

enum class TRestoreOutcome {
  Pending,       // not handled yet
  Restored,      // moved back
  WouldRestore,  // dry run: would be moved back
  Exists,        // something has its name at the original place: it stays held
  Failed,        // could not be moved back (Error says why): it stays held
};

struct TRestoreItem {
  std::string HeldPath;      // drive form, inside the holding folder
  std::string OriginalPath;  // drive form, where it came from
  int64_t Size = 0;
  TFileIdentity Identity;
  TRestoreOutcome Outcome = TRestoreOutcome::Pending;
  int Error = 0;  // errno-style code of a failure (EEXIST for Exists)
};

// The original place of a path inside a holding folder ("" when it is not inside one).
std::string OriginalPathOf(const std::string& HeldPath);

// True when the original place Path is selected by Filter.
bool RestoreFilterSelects(const TRestoreFilter& Filter, const std::string& Path);

// The held files of every drive in the table that the filter selects, ordered by original
// place. Files and links are entries to move (a link is never followed); folders are entered
// unless they are links or other file systems mounted there; devices and sockets are left.
// A holding folder reached through two drive letters is read once.
std::vector<TRestoreItem> FindHeldFiles(IPlatform& Platform, const TRestoreFilter& Filter);

// Moves the held files back one after the other (DryRun: only says what it would do), writing
// each to Log (when given) in the lines of a clean-up log: TAB and the original path for a
// file moved back; "ERR", TAB and the path, then TAB, "* " and the reason for one that
// stayed. Stop is asked before each file; true ends the work there. Returns the number of
// items handled.
size_t RestoreHeldFiles(IPlatform& Platform, std::vector<TRestoreItem>& Items, bool DryRun,
                        TRunLog* Log, const std::function<bool()>& Stop);

struct TRestoreTotals {
  int32_t Restored = 0;  // dry run: would be restored
  int32_t Stayed = 0;    // Exists or Failed
  int64_t BytesRestored = 0;
};
TRestoreTotals RestoreTotalsOf(const std::vector<TRestoreItem>& Items);

// The log lines around the file lines of a restore (the run header comes from the clean-up
// run's own header lines).
std::string RestoreHeaderLine();
std::vector<std::string> RestoreTrailerLines(const TCivilTime& End, const TRestoreTotals& Totals,
                                             const TLocaleInfo& Locale);
// The summary printed at the end.
std::string RestoreSummary(const TRestoreTotals& Totals, bool DryRun, bool Stopped,
                           const TLocaleInfo& Locale);

}  // namespace tidro
