// The program's own files (its list, recovery copy, settings, logs, locks, journals and the
// folders that hold them) are used only when no other user can replace them: the file and
// its folder belong to the running user or to root, no one else may write the file, and
// others may write the folder only when it is sticky. Every open of such a file in the posix
// backend goes through here, and the rule is judged on the open descriptors.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <string>

#include "platform/posix/beneath.h"

namespace tidro {

// What makes `File` (null: not made yet) in `Folder` unsafe for the user `Uid`, "" when
// nothing does; a folder's problem comes first. `GroupIsPrivate` tells whether a group holds
// nobody but that user: a file or folder such a group may write is as safe as one only she
// may write (a private group with the umask 002).
struct TOwnFileProblem {
  bool InFolder = false;  // the folder is found wanting, not the file
  uid_t Owner = 0;        // the owner of what is found wanting
  mode_t Mode = 0;        // and its mode
  std::string Reason;     // "" when both may be used
};
TOwnFileProblem JudgeOwnFile(const struct stat& Folder, const struct stat* File, uid_t Uid,
                             const std::function<bool(gid_t)>& GroupIsPrivate);

// True when the group has no member but the user `Uid` (its primary group named after her).
bool GroupIsPrivateTo(gid_t Gid, uid_t Uid);

// The folder of own files (of `ForFile`, for the message), opened (links in its path
// followed) and judged. An invalid TFd with errno set when it cannot be opened; throws
// TUnsafeFileError when it fails the rule.
TFd OpenOwnFolder(const std::string& Folder, const std::string& ForFile = "");

// The folder a save of `Path` writes in and the name there: a link in the file's place is
// followed only when it belongs to this user or root (its folder judged as well), so a link
// she made to a file of her own still works. Returns errno (0: `Name` may be missing); throws
// TUnsafeFileError as OpenOwnFolder, or for a link another user made.
int ResolveOwnFile(const std::string& Path, TFd& Folder, std::string& FolderPath,
                   std::string& Name);

// Opens an own file with the flags of open(2) (O_CREAT makes it with `Mode`). Never follows
// a link another user controls, never blocks on a pipe, and empties the file for O_TRUNC
// only once it has been judged. Returns the descriptor, or -1 with errno; throws
// TUnsafeFileError when the file or its folder fails the rule.
int OpenOwnFile(const std::string& Path, int Flags, mode_t Mode = 0600);

// Throws TUnsafeFileError for a file found wanting: `Path` names it in the message.
void ThrowUnsafeFile(const std::string& Path, const TOwnFileProblem& Problem,
                     const std::string& FolderPath);

}  // namespace tidro
