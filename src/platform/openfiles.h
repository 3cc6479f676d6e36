// Which files running programs hold open. Windows refuses to delete or move such a file (a
// sharing violation), and junk file types rely on it: temporary files of running programs,
// lock files, downloads in progress and editors' swap files all match them. Linux lets any
// of them go, so the posix backend reads the open files of every process it may look at
// (all of them as root, the user's own otherwise) and refuses those itself.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace tidro {

class TOpenFiles {
 public:
  // Reads the regular files held open through a descriptor, and the programs' own
  // executables, from /proc (or from `procRoot`, for tests).
  void Read(const char* procRoot = "/proc");
  bool Holds(dev_t device, ino_t inode) const;
  size_t Size() const { return Ids_.size(); }

 private:
  std::vector<std::pair<uint64_t, uint64_t>> Ids_;  // sorted
};

}  // namespace tidro
