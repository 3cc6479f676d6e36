// The package database of a Debian system: the files that dpkg installed, from its lists
// (info/*.list, info/*.conffiles) and its diversions, grouped by the folder that holds them;
// and the summary of its names that a run keeps for the next one.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace tidro {

// The database folder: $TIDRO_PACKAGE_DB when it is set and not empty, else /var/lib/dpkg.
std::string PackageDatabaseRoot();

// Reads the database below `Root`. nullptr when it has no info folder that can be read, or
// when `Stopping` (asked now and then) said yes; a list that cannot be read is left out, a
// folder that does not exist (any more) too. `AllNames` (when given) receives the name of
// every path listed, also of those whose folder is missing now: a file by any other name is
// no package's, wherever it lies.
std::shared_ptr<const TPackageFiles> ReadDpkgFiles(const std::string& Root,
                                                   const std::function<bool()>& Stopping = {},
                                                   TPackageNames* AllNames = nullptr);

// What the database looks like without reading its lists: the root, then per list and for
// the diversions file its name, inode, size and times. "" when it has no info folder (or
// `Stopping` said yes). Telling it takes one read of the info folder and a stat of each list,
// a small part of reading them.
std::string DpkgDatabaseState(const std::string& Root, const std::function<bool()>& Stopping = {});

// The summary file's bytes: the database's state and the names read from it in that state.
std::string EncodePackageSummary(const std::string& State, const TPackageNames& Names);
// The names of a summary whose state is `State`; nullptr when the bytes are not a whole
// summary or tell another state.
std::shared_ptr<const TPackageNames> DecodePackageSummary(std::string_view Bytes,
                                                          const std::string& State);

// The last database read, given again while the database stays as it was: the same folder,
// and every list and the diversions file with the same inode, size and times.
class TPackageFilesCache {
 public:
  // The files; a read (not one given again) also leaves its summary in How.SummaryFile.
  std::shared_ptr<const TPackageFiles> Get(const std::string& Root, const TPackageRead& How);
  // The names of the database as it is now: from the last read while it still tells it, else
  // from How.SummaryFile when that is this user's own and tells it; nullptr otherwise.
  std::shared_ptr<const TPackageNames> Names(const std::string& Root, const TPackageRead& How);

 private:
  std::mutex Mutex_;
  std::string State_;  // "" before the first read
  std::shared_ptr<const TPackageFiles> Files_;
  std::shared_ptr<const TPackageNames> Names_;  // of Files_, when that read took them
  // The summary file and the state it is known to tell (written or read here): not written
  // again.
  std::string SummaryTold_;
  // The state that Names found, taken by the next Get as the state before its read (a search
  // that needs the files asks for both, one after the other).
  std::string Pending_;
  std::chrono::steady_clock::time_point PendingSince_;
};

}  // namespace tidro
