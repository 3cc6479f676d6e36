// The package database of a Debian system: the files that dpkg installed, from its lists
// (info/*.list, info/*.conffiles) and its diversions, grouped by the folder that holds them.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/platform.h"

namespace tidro {

// The database folder: $TIDRO_PACKAGE_DB when it is set and not empty, else /var/lib/dpkg.
std::string PackageDatabaseRoot();

// Reads the database below `root`. nullptr when it has no info folder that can be read; a
// list that cannot be read is left out, a folder that does not exist (any more) too.
std::shared_ptr<const TPackageFiles> ReadDpkgFiles(const std::string& root);

// The last database read, given again while the database stays as it was: the same folder,
// and every list and the diversions file with the same inode, size and times. Telling that
// takes one read of the info folder and a stat of each list, a small part of reading them.
class TPackageFilesCache {
 public:
  std::shared_ptr<const TPackageFiles> Get(const std::string& root);

 private:
  std::mutex Mutex_;
  std::string State_;  // "" before the first read
  std::shared_ptr<const TPackageFiles> Files_;
};

}  // namespace tidro
