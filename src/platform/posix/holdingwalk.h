// The folders of the holding folder, made and checked one at a time on open descriptors, and
// the folders on a held file's way back. A holding folder must be the running user's (or
// root's) and writable by nobody else, and so must every folder in it: a folder another user
// made could let him read, replace or plant the files held there. The folders a hold makes
// are never wider than the folders they mirror, so a held file stays readable by exactly
// those who could read it where it was. No link is ever followed.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

#include "platform/posix/beneath.h"

namespace tidro {

// Opens (with `Create`, making what is missing) the folder `HeldRel` ("Tidro$$$.$$$/a/b")
// below the open drive root `Root`, checking the holding folder and each folder below it.
// A folder made here mirrors the folder of the same place below the root ("a", "a/b"): its
// mode is that folder's less the umask and less write for group and others; the holding
// folder itself is made 0700. Returns errno, or kErrHoldingNotOwned for a folder that is
// not the user's or root's or that others can write.
int OpenHoldingFolder(int Root, const std::string& HeldRel, bool Create, TFd& Out);

// Opens the folder `Rel` below `Root` as the way back to it, making what is missing unless
// `DryRun`; a dry run only checks that the missing folders could be made. A link or a file
// in the way fails (ELOOP, ENOTDIR or EEXIST). `Made` tells whether a folder was missing
// (with `DryRun`, `Out` then stays closed).
int OpenWayBack(int Root, const std::string& RootHost, const std::string& Rel, bool DryRun,
                TFd& Out, bool& Made);

// Whether the running user may move back a held entry owned by `Owner` into a folder with
// the record `Folder` (null: a folder the restore makes): her own files or root's; as root
// also the files of the folder's owner, anyone's in a sticky folder all may write and in a
// folder it makes. Otherwise another user's file would be planted in her folder.
bool MayMoveBack(uid_t Owner, const struct stat* Folder);

}  // namespace tidro
