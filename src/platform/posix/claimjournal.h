// A run's journal of the entries it has claimed. Every removal first renames its entry to a
// private name beside it (see fileops.h); a run that is killed between that rename and the
// removal itself would leave the file under a name that says nothing of its own. The journal
// says, before each such rename, which folder, which private name, which own name and which
// file; the next run of the same user puts back whatever a run that died left claimed.
//
// One journal per process, in a folder of the user's own, locked (flock) while its process
// lives: a journal nobody holds is one whose run ended without closing it.
//
// A replay acts only on what its journal recorded: an entry is renamed or removed only while
// it is still the file the journal names (device, inode, birth time), and only under the
// names a run makes (private names, trash info files). A copy or an info file is noted twice:
// before it is made, and with its identity the moment it exists, before anything is written
// into it; one that a killed run made but could not note yet is still empty.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/beneath.h"

namespace tidro {

class TClaimJournal {
 public:
  // The folder of the journals (created on first use). Empty: no journal is kept.
  void SetFolder(const std::string& Folder);
  // Before an entry of the host folder `Folder` is renamed from `Name` to `Claimed`. Returns
  // errno; a claim that cannot be noted is not made.
  int NoteClaim(const std::string& Folder, const std::string& Claimed, const std::string& Name,
                const TFileIdentity& Id);
  // Before a copy is made under the private name `Temp` in `Folder`.
  int NoteTemp(const std::string& Folder, const std::string& Temp);
  // The copy `Temp` in `Folder` has just been made, empty yet, as the entry `Id`; once whole
  // it takes the name `To` in the same folder, and then the original, claimed as `Claimed`
  // in `FromFolder`, goes. A replay removes a copy left under its private name; one that
  // has its name already is the moved file, and the original goes instead.
  int NoteTempMade(const std::string& Folder, const std::string& Temp, const std::string& To,
                   const std::string& FromFolder, const std::string& Claimed,
                   const TFileIdentity& Id);
  // Before the trash info file `Info` of the trashed file `File` is made (host paths).
  int NoteTrashInfo(const std::string& Info, const std::string& File);
  // The info file has just been made, empty yet, as the entry `Id`. A replay removes it
  // when its file never reached the trash.
  int NoteTrashInfoMade(const std::string& Info, const std::string& File, const TFileIdentity& Id);
  // The same for several info files in one write: all before any is made (`Made` false), or
  // all once made, each with its identity.
  struct TInfoNote {
    std::string Info, File;
    TFileIdentity Id;
  };
  int NoteTrashInfos(const std::vector<TInfoNote>& Notes, bool Made);
  // An entry could not be given its name back: the journal stays for the next run.
  void KeepForNextRun();
  // The run's removals are over: the journal goes, unless something must be put back.
  void Close();

 private:
  int Append(const std::string& Record);

  std::mutex Mutex_;
  std::string Folder_;
  std::string Path_;
  TFd Fd_;
  bool Keep_ = false;
};

// Puts back what the journals in `Folder` that no running process holds say was claimed,
// removes the copies and info files they name that were left half made, and deletes those
// journals. Only regular files of the user are read (a FIFO never blocks the replay); what
// else is named like a journal is left alone and reported.
TClaimRecovery RecoverClaimJournals(const std::string& Folder);

// The identity of the entry `Name` of the open folder `Dir` (a link itself), or of the
// open file `Dir` itself when `Name` is empty. Returns errno.
int EntryIdentityAt(int Dir, const std::string& Name, TFileIdentity& Id);

// "a.tmp" -> "a.2.tmp"; "readme" -> "readme.2".
std::string NumberedName(const std::string& Name, int N);

// Gives a claimed entry of the open folder `Dir` its own name back, or, where another entry
// has taken that name since, the first free numbered form of it. Returns errno.
int RestoreClaimedAt(int Dir, const std::string& Claimed, const std::string& Name);

}  // namespace tidro
