// Files of installed packages are never junk: a found file that the system's package
// database lists is spared as a protection by its full path would spare it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace tidro {

// The summary of the package names that searches keep in the folder of the run lock
// (RunFolder, a host path; "" for none, and then no summary is kept).
std::string PackageSummaryFile(const std::string& RunFolder);

// The package files of one search, read from the platform at the first question that needs
// them (a search whose matches are all restricted or protected reads nothing, and neither
// does one whose names the summary of an earlier read shows to be no package file's). Safe
// to use from several threads at once.
class TPackageProtection {
 public:
  explicit TPackageProtection(IPlatform& Platform, std::string SummaryFile = "")
      : Platform_(Platform), SummaryFile_(std::move(SummaryFile)) {}

  // True when the file Name in the folder with identity Folder (as its read gave it) is a
  // file of an installed package. Names are compared byte for byte. While the search is
  // stopping, a file that needs the database to tell is spared without reading it to the end.
  bool Covers(const TFileIdentity& Folder, std::string_view Name) const;
  // The same for a folder in walk form (drive path, no final backslash), looked up by its
  // identity.
  bool Covers(const std::string& Folder, std::string_view Name) const;
  // The package files read (nullptr when there are none, or the read was stopped); reads
  // them if not yet done.
  const TPackageFiles* Files() const;
  // What tells the search to stop, asked now and then on the thread that reads (or waits for
  // the read); nullptr for none. It must stay valid until it is changed again.
  void SetStopping(std::function<bool()> Stopping) const;

 private:
  // One load (the names, or the files) done once for all threads: the first that needs it
  // does it, the others wait, all of them asking Stopping_ as they go.
  struct TOnce {
    bool Running = false;
    std::atomic<bool> Done{false};
  };
  // Runs Load(Stopping) unless done; false when the search is stopping (also when Load
  // says so by its false: then a later call tries again).
  bool RunOnce(TOnce& Once, const std::function<bool(const std::function<bool()>&)>& Load) const;
  // The files, or with `Stopped` set, none because the search is stopping.
  const TPackageFiles* Files(bool& Stopped) const;
  // False when the name is no package file's by the names alone.
  bool MayBeListed(std::string_view Name) const;

  IPlatform& Platform_;
  const std::string SummaryFile_;
  mutable std::mutex Mutex_;
  mutable std::condition_variable Loaded_;
  mutable std::function<bool()> Stopping_;
  mutable TOnce FilesOnce_, NamesOnce_;
  mutable std::shared_ptr<const TPackageFiles> Files_;
  mutable std::shared_ptr<const TPackageNames> Names_;
};

}  // namespace tidro
