// Where the running program keeps its files on this machine: beside itself when it may
// write there, else in the user's own data folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "util/programfiles.h"

namespace tidro {

class IPlatform;

// True when this user may create files in `folder` (a host path): it is a folder, its
// permission bits grant this user write and search access, and the system agrees (a
// read-only mount does not). The permission bits are honoured even for the superuser, so
// that a folder made read-only stays unwritten.
bool HostFolderWritable(const std::string& folder);

// The size of a host file (a link followed); nullopt when it cannot be had.
std::optional<uint64_t> HostFileSize(const std::string& path);

// True when `path` (a link followed) is there and is neither a plain file nor a folder: a
// terminal, a pipe, a socket or another device, which a save by renaming cannot replace.
bool HostIsDeviceOrPipe(const std::string& path);

// Creates `folder` (a host path) and its missing parents, new ones for this user only.
// Returns errno (0 when the folder exists at the end).
int CreateHostFolder(const std::string& folder);

// The files of the program at `programPath` (host path): TProgramFiles::Locate with this
// machine's answers (the program folder's writability, XDG_DATA_HOME and HOME, the help
// files that exist). The per-user folder is created when it is chosen.
TProgramFiles LocateProgramFiles(IPlatform& platform, const std::string& programPath);

// The part of LocateProgramFiles that both systems share, once each has decided whether the
// program is portable and which per-user folder it gets.
TProgramFiles LocateProgramFilesIn(IPlatform& platform, const std::string& programPath,
                                   bool portable, const std::string& userFolder);

// Reads the program's list, recovery copy and settings where they exist, so that one another
// user could replace ends the start of the desktop program at once: throws TUnsafeFileError
// (other failures are left to the places that use the files).
void CheckProgramFiles(IPlatform& platform, const TProgramFiles& files);

}  // namespace tidro
