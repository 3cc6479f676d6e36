// The Recycle Bin of the Windows backend: the shell's own, through SHFileOperationW.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace tidro {

// True when the shell keeps a Recycle Bin for a drive of this type (a GetDriveTypeW value):
// fixed drives only. From a removable, network, CD or RAM drive the shell deletes a file for
// good, without asking, and still reports success.
bool RecycleBinTakesDriveType(unsigned driveType);

// Moves the files (host paths, with the identity the search found) to the Recycle Bin in one
// call of the shell, each checked first (a file, still the one found, not held open by a
// program, on a drive with a Recycle Bin, else kErrNoRecycleBin); one result per item: 0
// moved, ENOENT gone before, else why it stayed. When the
// shell refuses the batch, each file is tried on its own, so one file cannot keep the others.
std::vector<int> RecycleWinFiles(const std::vector<TTrashItem>& items);

}  // namespace tidro
