// Which files running programs hold. Windows refuses to delete or move a file that a program
// holds open (a sharing violation), and junk file types rely on it: temporary files of running
// programs, lock files, downloads in progress and editors' swap files all match them. Linux
// lets any of them go, so the posix backend refuses them itself: with a write lease on the
// file where it can take one (fileops.cpp), else by asking the processes themselves here.
#pragma once

#include <cstdint>

namespace tidro {

// What of a process is looked at.
enum class TProcessHold { All, MapsOnly };

// True when a process that this one may look at (every one as root, the user's own
// otherwise) holds the file: open through a descriptor, mapped into its memory, or running
// it as its program. Read afresh from /proc (or `ProcRoot`, for tests) at every call; with
// MapsOnly only the memory maps are read.
bool ProcessHoldsFile(uint64_t Device, uint64_t Inode, TProcessHold What = TProcessHold::All,
                      const char* ProcRoot = "/proc");

}  // namespace tidro
