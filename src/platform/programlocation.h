// Where the running program keeps its files on this machine: beside itself when it may
// write there, else in the user's own data, configuration, state and runtime folders; and
// the one move of the files an earlier version kept in the data folder to their places.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "util/programfiles.h"

namespace tidro {

class IPlatform;

// True when this user may create files in `Folder` (a host path): it is a folder, its
// permission bits grant this user write and search access, and the system agrees (a
// read-only mount does not). The permission bits are honoured even for the superuser, so
// that a folder made read-only stays unwritten.
bool HostFolderWritable(const std::string& Folder);

// The size of a host file (a link followed); nullopt when it cannot be had.
std::optional<uint64_t> HostFileSize(const std::string& Path);

// True when `Path` (a link followed) is there and is neither a plain file nor a folder: a
// terminal, a pipe, a socket or another device, which a save by renaming cannot replace.
bool HostIsDeviceOrPipe(const std::string& Path);

// Creates `Folder` (a host path) and its missing parents, new ones for this user only.
// Returns errno (0 when the folder exists at the end).
int CreateHostFolder(const std::string& Folder);

// Moves the entry `From` (a file, a link, or a folder of files such as the journal folder)
// to `To` (host paths, in folders that exist) without replacing anything: in one rename on
// one file system, else by a whole copy that takes the new name in one step before the old
// entry goes. Both folders and the entry must pass the own-file rule (ownfile.h), else
// TUnsafeFileError is thrown and nothing moves; a link is moved as the link. Returns 0 when
// moved, EEXIST when `To` is there already (a folder takes what it can of the old one's
// entries; what remains stays where it was), else errno (the old entry is still there).
int MoveOwnEntry(const std::string& From, const std::string& To);

// The files of the program at `ProgramPath` (host path): TProgramFiles::Locate with this
// machine's answers (the program folder's writability, the user's folders, the help files
// that exist). `Use` Write makes the per-user folders chosen and moves there, once, the files
// an earlier version kept in the data folder; Read makes nothing and names a file by its
// earlier place where only that one exists.
TProgramFiles LocateProgramFiles(IPlatform& Platform, const std::string& ProgramPath,
                                 TProgramFilesUse Use = TProgramFilesUse::Write);

// The part of LocateProgramFiles that both systems share, once each has decided whether the
// program is portable and which per-user folders it gets. Each file moved, or left in the
// old place because a file of the same name is in the new one, gets a line on standard
// error (once per process).
TProgramFiles LocateProgramFilesIn(IPlatform& Platform, const std::string& ProgramPath,
                                   bool Portable, const TUserPlaces& Places,
                                   TProgramFilesUse Use = TProgramFilesUse::Write);

// Reads the program's list, recovery copy and settings where they exist, so that one another
// user could replace ends the start of the desktop program at once: throws TUnsafeFileError
// (other failures are left to the places that use the files).
void CheckProgramFiles(IPlatform& Platform, const TProgramFiles& Files);

}  // namespace tidro
