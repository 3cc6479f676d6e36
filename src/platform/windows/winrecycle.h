// The Recycle Bin of the Windows backend: the shell's own, through SHFileOperationW.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace tidro {

// True when the shell keeps a Recycle Bin for a drive of this type (a GetDriveTypeW value):
// fixed drives only. From a removable, network, CD or RAM drive the shell deletes a file for
// good, without asking, and still reports success.
bool RecycleBinTakesDriveType(unsigned DriveType);

// The Recycle Bin settings of one volume as Windows 10 and later keep them for the user,
// under HKEY_CURRENT_USER\<kVolumeBinKey>\{volume GUID}; a value that is missing or no
// DWORD is nullopt (and both are when the volume has no key).
struct TVolumeBinSettings {
  std::optional<uint32_t> NukeOnDelete;  // not 0: files are deleted at once
  std::optional<uint32_t> MaxCapacity;   // the bin's maximum size in MB
  // The policy "Do not move deleted files to the Recycle Bin" (NoRecycleFiles under
  // <kExplorerPolicyKey>, of the user or the machine), which holds for every volume.
  bool PolicyDeletesAtOnce = false;
};
inline constexpr const char* kVolumeBinKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\BitBucket\\Volume";
inline constexpr const char* kExplorerPolicyKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";

// Whether the Recycle Bin of a volume with these settings keeps a file of `Size` bytes: 0,
// else why the shell would delete it for good while reporting success:
// kErrBinDeletesAtOnce (set to delete at once, or to hold nothing: 0 MB) or
// kErrFileLargerThanBin (the file is larger than the bin's maximum size).
int VolumeBinRefusal(const TVolumeBinSettings& Settings, uint64_t Size);

// Moves the files (host paths, with the identity the search found) to the Recycle Bin in one
// call of the shell, each checked first (a file, still the one found, not held open by a
// program, named so that the shell reads the path as written, else kErrNameEndsInDotOrSpace,
// on a drive with a Recycle Bin, else kErrNoRecycleBin, that the volume's Recycle Bin keeps,
// else what VolumeBinRefusal says); one result per item: 0 moved, ENOENT gone
// before, else why it stayed. When the shell refuses the batch, each file is tried on its
// own, so one file cannot keep the others.
std::vector<int> RecycleWinFiles(const std::vector<TTrashItem>& Items);

}  // namespace tidro
