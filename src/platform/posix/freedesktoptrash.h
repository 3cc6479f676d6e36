// The desktop's trash (the freedesktop.org Trash layout), where the posix backend's Recycle
// Bin puts files: a file on the home's file system goes to the home trash
// ($XDG_DATA_HOME/Trash, by default ~/.local/share/Trash); a file elsewhere to the trash at
// the top folder of its own file system ($topdir/.Trash/$uid when .Trash is a real folder
// with the sticky bit and $uid in it is a private folder of the user, else $topdir/.Trash-$uid,
// made with mode 0700). Each file gets info/NAME.trashinfo, created exclusively before the
// file is moved to files/NAME:
//
//   [Trash Info]
//   Path=/home/x/a%20b.tmp        (home trash: the full path)
//   Path=photos/a%20b.tmp         (trash of a top folder: the path below that folder)
//   DeletionDate=2026-06-20T14:03:59
//
// The trash folders are opened one at a time, never through a link, and checked on the open
// descriptors; every file is then moved and every info file made relative to those
// descriptors, so that a folder swapped for a link or for another user's folder meanwhile
// can never lead a file elsewhere. A file is only ever renamed into the trash, never copied
// across file systems; a file on a RAM or system file system (which the desktop's trash does
// not list) is refused, unless the home trash is on that same file system.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/posix/fileops.h"

namespace tidro {

// One batch of files going to the trash: the trash folders are opened and checked once per
// batch (a later batch opens and checks them again).
class TTrashBatch {
 public:
  TTrashBatch();
  ~TTrashBatch();
  TTrashBatch(const TTrashBatch&) = delete;
  TTrashBatch& operator=(const TTrashBatch&) = delete;

  // Moves the entry `Name` of the open folder `Dir` (whose host path is `HostPath`) into its
  // trash; the entry itself goes, a link included, never what it points to. The entry must
  // pass `Guard`'s checks. A failed move leaves no info file behind and the entry where it
  // was. Returns 0, ENOENT when the entry is gone, a failure of the trash itself as
  // TrashFault(errno) or kErrTrashUnsafe, kErrNoRecycleBin for a file system the trash does
  // not serve, else the errno of what refused the entry.
  int Trash(int Dir, const std::string& Name, const std::string& HostPath, const TActGuard& Guard);

  // One file for TrashAll: the entry `Name` of the open folder `Dir`, which must stay open
  // until TrashAll returns; `Result` receives what Trash would return for it.
  struct TFile {
    int Dir = -1;
    std::string Name;
    std::string HostPath;
    TActGuard Guard;
    int Result = 0;
  };
  // Moves the files into their trash as Trash does each, in order, but makes the info files
  // of a group of them together: noted in the journal at once, made, noted again, written,
  // and written out to the disk together before any file of the group is moved. Each file is still
  // claimed, re-judged and checked for use one at a time, at the moment it is moved.
  void TrashAll(std::vector<TFile>& Files);

 private:
  struct TImpl;
  void TrashGroup(TFile* Begin, TFile* End);
  std::unique_ptr<TImpl> Impl_;
};

// Host path of the home trash: $XDG_DATA_HOME/Trash, else ~/.local/share/Trash.
std::string HomeTrash();
// Percent-encoding of a path for the Path key ('/' and unreserved characters stay).
std::string TrashPathEncode(const std::string& Path);
// The reverse; a '%' that does not start a valid escape stays as it is.
std::string TrashPathDecode(const std::string& Encoded);

}  // namespace tidro
