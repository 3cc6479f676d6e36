// File operations of the posix backend on host paths, with Windows-like results. Each acts
// on exactly the path given: a symbolic link in the last component is the link itself.
// Results are errno values, 0 = success.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "platform/posix/beneath.h"
#include "platform/posix/claimjournal.h"

namespace tidro {

// A folder path to create with every missing parent.
int ForceHostDirectories(const std::string& Path);
// Anything exists at the path.
bool HostEntryExists(const std::string& Path);

// What an operation on a found file checks before it acts: the entry must still be the file
// the search found (when its identity is known), no folder, and (with `RefuseInUse`) held by
// no process at that moment (kErrFileInUse).
// With a journal, every claim is noted in it first (`Folder` is the host path of the entry's
// folder, `TargetFolder` that of a move's target folder).
struct TActGuard {
  TFileIdentity Expect;
  bool RefuseInUse = false;
  TClaimJournal* Journal = nullptr;
  std::string Folder;
  std::string TargetFolder;
  // Set by the claim of a file that must not be in use: the claimed file open under a write
  // lease, held until the guard goes (so for the whole operation).
  mutable TFd Lease{};
};

// The operations on the entry `Name` of the open folder `Dir` (a descriptor, O_PATH will
// do): nothing is ever reached through a link, the entry itself included. The entry is
// first renamed to a private name beside it and checked there, so that the entry checked
// is the entry acted on; whatever fails puts it back under its own name.
//
// Removes a file or link. A folder: EISDIR. A file without the owner write bit: EACCES
// (a read-only file is not deleted, as on Windows).
int DeleteEntryAt(int Dir, const std::string& Name, const TActGuard& Guard = {});
// Renames without replacing an existing target (EEXIST), or with `ReplaceExisting` over a file
// (never a folder) in one atomic step. Across file systems a file or link is copied (times
// and mode kept) and then deleted; a folder cannot be moved there (EXDEV).
int MoveEntryAt(int FromDir, const std::string& FromName, int ToDir, const std::string& ToName,
                const TActGuard& Guard = {}, bool ReplaceExisting = false);
// faReadOnly: removes every write bit; otherwise adds the owner write bit. A link keeps
// its (meaningless) mode; its target is never touched.
int SetAttributesAt(int Dir, const std::string& Name, uint32_t Attributes);
bool EntryIsFileAt(int Dir, const std::string& Name);
bool EntryExistsAt(int Dir, const std::string& Name);

// The claim behind the operations above, for the trash: `Claimed` receives the private name
// the entry now has; ReleaseEntryAt gives it its own name back (a numbered form of it where
// another entry has taken the name since; one it cannot rename stays in the journal for the
// next run).
//
// A claim that must refuse a file in use makes the test on the claimed file itself: it takes
// a write lease on it, which the system grants only while no other descriptor or memory map
// of the file is open anywhere (any process, any user), and keeps it in the guard while the
// operation acts. Where the file system grants no write lease (network file systems) or the
// caller may not take one (the file is another user's, without CAP_LEASE), the processes this
// one may look at are asked instead, at that moment. On an overlay file system the lease does
// not see memory maps: they are asked too.
int ClaimEntryAt(int Dir, const std::string& Name, const TActGuard& Guard, std::string& Claimed);
void ReleaseEntryAt(int Dir, const std::string& Claimed, const std::string& Name,
                    const TActGuard& Guard);
// Just before the step that cannot be taken back: 0 while the claim's lease (if any) holds,
// kErrFileInUse once another process has opened the file since (the system breaks the
// lease then).
int LeaseHolds(const TActGuard& Guard);

}  // namespace tidro
