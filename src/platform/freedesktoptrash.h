// The desktop's trash (the freedesktop.org Trash layout), where the posix backend's Recycle
// Bin puts files: a file on the home's file system goes to the home trash
// ($XDG_DATA_HOME/Trash, by default ~/.local/share/Trash); a file elsewhere to the trash at
// the top folder of its own file system ($topdir/.Trash/$uid when .Trash is a real folder
// with the sticky bit and $uid in it is a private folder of the user, else $topdir/.Trash-$uid,
// made with mode 0700). Each file gets
// info/NAME.trashinfo, created exclusively before the file is moved to files/NAME:
//
//   [Trash Info]
//   Path=/home/x/a%20b.tmp
//   DeletionDate=2026-06-20T14:03:59
//
// A file is only ever renamed into the trash, never copied across file systems.
#pragma once

#include <string>
#include <vector>

#include "platform/fileops.h"

namespace tidro {

// Moves the entry `name` of the open folder `dir` (whose host path is `hostPath`) into its
// trash; the entry itself goes, a link included, never what it points to. `driveRoot` is
// where the search for the file system's top folder starts when the path is too long to be
// looked up by name ("" = nowhere). The entry must pass `guard`'s checks. A failed move
// leaves no info file behind and the entry where it was. Returns errno.
int TrashEntryAt(int dir, const std::string& name, const std::string& hostPath,
                 const std::string& driveRoot, const TActGuard& guard);

// Percent-encoding of a path for the Path key ('/' and unreserved characters stay).
// Host path of the home trash: $XDG_DATA_HOME/Trash, else ~/.local/share/Trash.
std::string HomeTrash();
std::string TrashPathEncode(const std::string& path);
// The reverse; a '%' that does not start a valid escape stays as it is.
std::string TrashPathDecode(const std::string& encoded);

}  // namespace tidro
