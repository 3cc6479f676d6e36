// One walk of the folders of several junk file types: each folder is read once for every
// type whose folder set includes it, and each type's findings are kept in the order that a
// walk of that type alone would report them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "junktypes/junkfileobj.h"
#include "platform/platform.h"
#include "runs/touchedfiles.h"
#include "runs/walkstore.h"

namespace tidro {

class TDrives;
class TPackageProtection;
class TProtectionMatcher;
class TRestrictionChecker;

// Folders that no search enters: the program's own folder, the per-user folders and the home
// trash, by path and by identity (whatever road leads to them).
class TWalkExclusions {
 public:
  // OwnFolder and DataFolders in walk form ("" for none); read when constructed.
  TWalkExclusions(IPlatform& Platform, std::string OwnFolder, std::vector<std::string> DataFolders);
  // True for a folder that is never searched; `Listing` (when read) gives its identity.
  bool IsExcluded(const std::string& Path, const IFolderListing* Listing) const;

 private:
  std::string OwnFolder_;
  std::vector<std::string> DataFolders_;
  std::optional<std::string> HomeTrash_;
  std::vector<TFileIdentity> Excluded_;
};

// True for a subfolder that a walk descends into, given its find record: never a link or
// another file system mounted inside, a trash folder, nor at a drive root the holding folder
// or the hidden system Recycle Bin folder.
bool IsWalkedSubfolder(const std::string& Name, const TFindData& Entry, bool AtDriveRoot);

// How a matched file came out of the restrictions and protections.
enum class TMatchOutcome : uint8_t { Passed = 0, Restricted = 1, Protected = 2 };

// A matched file as the walk found it.
struct TWalkMatch {
  std::string_view Folder;  // walk form, no final backslash
  std::string_view Name;
  TMatchOutcome Outcome = TMatchOutcome::Passed;
  int64_t Size = 0;
  uint64_t LastWriteTime = 0;  // as the find record gives it
  TFileIdentity Identity;
};

// Receives one type's findings in its own walk order.
class IWalkSink {
 public:
  virtual ~IWalkSink() = default;
  // A folder the type searched (its matches, if any, follow).
  virtual void FolderSearched() = 0;
  // False ends the replay.
  virtual bool Match(const TWalkMatch& Match) = 0;
  // Matches of one searched folder (after its FolderSearched), a run of them at once in their
  // order (a folder with many comes in several runs); false ends the replay. By default each
  // goes to Match.
  virtual bool FolderMatches(const TWalkMatch* Matches, size_t Count) {
    for (size_t i = 0; i < Count; ++i)
      if (!Match(Matches[i])) return false;
    return true;
  }
};

// The findings a walk keeps in memory before it puts them in its scratch file: small beside
// the table of listed files that a test run over millions of files needs.
inline constexpr size_t kWalkMemoryBound = 4 << 20;

class TFolderWalk {
 public:
  // The types in the order they will be replayed; each must stay alive and unchanged while
  // the walk exists.
  // What the walk found waits in memory up to `MemoryBound` bytes, beyond it in a scratch
  // file in the host folder `ScratchFolder` ("": in memory).
  TFolderWalk(IPlatform& Platform, const TDrives& Drives, std::vector<const TJunkFileObj*> Types,
              std::string OwnFolder, std::vector<std::string> DataFolders,
              const std::string& ScratchFolder = "", size_t MemoryBound = kWalkMemoryBound);
  ~TFolderWalk();
  TFolderWalk(const TFolderWalk&) = delete;
  TFolderWalk& operator=(const TFolderWalk&) = delete;

  // Reads the folders with `Threads` threads (the calling one included; 0: as many as the
  // platform gives a walk, see IPlatform::WalkThreads).
  // Whatever their number, each type's findings come out in the order of a walk by one
  // thread. PollStop is asked on the calling thread only, before each folder and at least
  // every few milliseconds while it waits; a stop ends the reads of every thread.
  // `Progress` (when set) grows by one for every folder read. False when stopped.
  bool Run(const std::function<bool()>& PollStop, std::atomic<int64_t>* Progress,
           unsigned Threads = 0);
  bool Done() const { return Done_; }
  // Every match is looked at afresh before it is handed on (a run's walk, see TRunWalk):
  // the walk then reads no file it matches by name (a folder or what may be one excepted),
  // and its findings say only where the files are. Called before Run.
  void LeaveMatchesUnread() { MatchesUnread_ = true; }
  bool MatchesUnread() const { return MatchesUnread_; }
  // The index of Type among the walk's types; nullopt when it takes no part.
  std::optional<size_t> IndexOf(const TJunkFileObj* Type) const;
  // Replays type `Index`'s findings; false when the sink ended it. Throws
  // TScratchReadError when the scratch file does not give them back.
  bool Replay(size_t Index, IWalkSink& Sink) const;
  // The package files the walk spares, read once for the run that shares the walk.
  const std::shared_ptr<const TPackageProtection>& Packages() const { return Packages_; }

 private:
  struct TUnit;
  struct TTypeScan;
  struct TActive {
    size_t Unit;
    bool AtRoot;  // this folder is the unit's own folder entry
  };
  struct TStatCache;
  struct TNode;
  class TReaders;
  // Walks the tree of one folder entry; false when stopped.
  bool WalkTree(const std::string& Path, TReaders& Readers);
  void ReadFolder(TNode& Node);
  void Apply(TNode& Node);
  // Each name of the folder tried once against the specifications of the types wanted here.
  struct TDispatch;
  void Dispatch(const IFolderListing& Listing, const std::vector<uint8_t>& TypeWanted,
                std::vector<std::vector<std::pair<uint32_t, uint32_t>>>& Hits);
  void Scan(const std::string& Path, TStatCache& Stats, size_t TypeIndex,
            std::vector<std::pair<uint32_t, uint32_t>>& Hits, std::string& Record, uint32_t& Count);
  // True once the walk is stopped; on the walking thread it asks PollStop too.
  bool Stopping();

  IPlatform& Platform_;
  std::vector<const TJunkFileObj*> Types_;
  std::vector<std::unique_ptr<TTypeScan>> Scans_;
  std::unique_ptr<TDispatch> Dispatch_;
  std::vector<TUnit> Units_;
  TWalkStore Store_;
  // The folder entries by path, in list order.
  std::map<std::string, std::vector<size_t>> UnitsByPath_;
  TWalkExclusions Exclusions_;
  std::shared_ptr<const TPackageProtection> Packages_;
  std::function<bool()> PollStop_;
  std::atomic<int64_t>* Progress_ = nullptr;
  std::atomic<bool> Stop_{false};
  std::thread::id Walker_;
  bool Done_ = false;
  bool MatchesUnread_ = false;
};

// The walk shared by the types of one clean-up or test run. The types are processed one
// after the other from what the walk found, and every file is looked at afresh just before
// its type hands it on: one that is gone is not seen, one that grew, was written to or was
// replaced by a new file of its name is judged as it is then (a file that an earlier type of
// a clean-up run removed is not seen again, one that stayed is tried again).
struct TRunWalk {
  std::unique_ptr<TFolderWalk> Walk;
  bool Removes = false;  // a clean-up run (a test run removes nothing)
  // Entries handed to a removal so far (device, inode); written by one search at a time.
  TTouchedFiles Touched;
};

// True when a folder entry may hold files that the removals of the same run put there (the
// holding folder, a trash folder): such a type is walked at its own turn, after the removals
// of the types before it.
bool MayHoldRemovedFiles(const std::string& Path, const std::optional<std::string>& HomeTrash);

}  // namespace tidro
