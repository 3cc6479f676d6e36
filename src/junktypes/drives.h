// The local fixed drives of the machine and the folders a folder set stands for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "junktypes/junkfileobj.h"

namespace tidro {

class IPlatform;

// Volume serial reported for a drive whose serial cannot be read.
constexpr uint32_t kUnreadableSerial = 0xFFFFFFFFu;

// Lists the local fixed drives, leaving out substitute drives (one folder tree reachable
// under a second letter) unless IgnoreSubst is set, and expands folder sets into the
// folders a search walks.
//
// One object serves the whole program. ListFixedDrives, IsSubstDrive, DosDeviceQueryWorks,
// VolumeSerial and ExpandFolderSet keep no state and may run on any thread; LocalDrivesText
// fills a cache and belongs to the main thread.
class TDrives {
 public:
  TDrives(IPlatform& Platform, bool IgnoreSubst);
  TDrives(const TDrives&) = delete;
  TDrives& operator=(const TDrives&) = delete;

  IPlatform& Platform() const { return Platform_; }
  bool IgnoreSubst() const { return IgnoreSubst_; }

  // One item per listed drive in letter order: the upper-case letter, then Suffix, items
  // joined by Separator ("C:,D:"; "C:\r\nD:\r\n"; "CD").
  std::string ListFixedDrives(const std::string& Suffix, const std::string& Separator) const;
  // True when the drive is a substitute of a folder of another drive.
  bool IsSubstDrive(char Letter) const;
  // True when the DOS device name query answers on this system (asked for drive C:).
  bool DosDeviceQueryWorks() const;
  // Serial number of the volume of a drive root ("C:\"); kUnreadableSerial when it cannot
  // be read.
  uint32_t VolumeSerial(const std::string& Root) const;
  // "Local drives (C:,D:)": made on the first call and kept until the program ends.
  // Main thread only.
  const std::string& LocalDrivesText();
  // The folders a search walks, in order, none ending in a backslash. The all-drives set
  // gives every listed fixed drive as a root ("C:") searched with all subfolders, drives
  // enumerated anew on every call.
  std::vector<FolderEntry> ExpandFolderSet(const TFolderList& Folders) const;

 private:
  IPlatform& Platform_;
  const bool IgnoreSubst_;
  bool LocalDrivesTextMade_ = false;
  std::string LocalDrivesText_;
};

}  // namespace tidro
