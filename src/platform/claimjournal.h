// A run's journal of the entries it has claimed. Every removal first renames its entry to a
// private name beside it (see fileops.h); a run that is killed between that rename and the
// removal itself would leave the file under a name that says nothing of its own. The journal
// says, before each such rename, which folder, which private name, which own name and which
// file; the next run of the same user puts back whatever a run that died left claimed.
//
// One journal per process, in a folder of the user's own, locked (flock) while its process
// lives: a journal nobody holds is one whose run ended without closing it.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "platform/beneath.h"
#include "platform/platform.h"

namespace tidro {

class TClaimJournal {
 public:
  // The folder of the journals (created on first use). Empty: no journal is kept.
  void SetFolder(const std::string& folder);
  // Before an entry of the host folder `folder` is renamed from `name` to `claimed`. Returns
  // errno; a claim that cannot be noted is not made.
  int NoteClaim(const std::string& folder, const std::string& claimed, const std::string& name,
                const TFileIdentity& id);
  // A copy being made under the private name `temp` in `folder` (removed when found later).
  int NoteTemp(const std::string& folder, const std::string& temp);
  // A trash info file written before its file went to the trash (removed when found later
  // without its file).
  int NoteTrashInfo(const std::string& info, const std::string& file);
  // An entry could not be given its name back: the journal stays for the next run.
  void KeepForNextRun();
  // The run's removals are over: the journal goes, unless something must be put back.
  void Close();

 private:
  int Append(const std::string& record);

  std::mutex Mutex_;
  std::string Folder_;
  std::string Path_;
  TFd Fd_;
  bool Keep_ = false;
};

// Puts back what the journals in `folder` that no running process holds say was claimed,
// removes the copies and info files they name that were left half made, and deletes those
// journals. Returns the number of entries given their names back.
int RecoverClaimJournals(const std::string& folder);

// "a.tmp" -> "a.2.tmp"; "readme" -> "readme.2".
std::string NumberedName(const std::string& name, int n);

// Gives a claimed entry of the open folder `dir` its own name back, or, where another entry
// has taken that name since, the first free numbered form of it. Returns errno.
int RestoreClaimedAt(int dir, const std::string& claimed, const std::string& name);

}  // namespace tidro
