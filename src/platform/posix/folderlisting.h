// The directory search of the posix backend: one read of a folder, and find records made
// from the file system's own data (the link itself, never its target).
#pragma once

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace tidro {

// One read of the host folder; nullptr when it does not exist, is no folder or cannot be
// read. `AtDriveRoot` marks the folder as a drive root; the trash folders of a drive root or
// of a file system's top folder are reported hidden and system. Names holding a backslash, "." and
// ".." are left out.
std::unique_ptr<IFolderListing> ListHostFolder(const std::string& HostFolder, bool AtDriveRoot);
// The same over a folder already open for reading; takes the descriptor over (closed on
// failure too).
std::unique_ptr<IFolderListing> ListOpenFolder(int Fd, bool AtDriveRoot);

// The find record of exactly the host path (a link is reported itself); `Name` is the long
// name to report. nullopt when it does not exist or cannot be read.
std::optional<TFindData> FindHostEntry(const std::string& HostPath, const std::string& Name,
                                       bool ParentIsDriveRoot);

// The find record of the entry `Name` of the open folder `Dir` (a link is reported itself).
std::optional<TFindData> FindEntryAt(int Dir, const std::string& Name, bool ParentIsDriveRoot);

// Looks into the open folder `Fd` (O_PATH will do; taken over, and a negative one finds
// nothing): each look is one query for the entry relative to the folder. `AtDriveRoot`
// marks the folder as a drive root, as for FindEntryAt.
std::unique_ptr<IFolderLookup> LookupInOpenFolder(int Fd, bool AtDriveRoot);

// The identity of an entry from its statx data (asked with STATX_BTIME where it matters).
TFileIdentity IdentityOf(const struct statx& Sx);

// 100-ns ticks since 1 January 1601 UTC of a time since 1970; 0 from the year 1 to 1601, and
// kNoFileTime before the year 1.
uint64_t UnixToFileTime(int64_t Seconds, uint32_t Nanoseconds);

// True for the trash folder names of a drive root: ".Trash" and ".Trash-<uid>".
bool IsTrashFolderName(const std::string& Name);

}  // namespace tidro
