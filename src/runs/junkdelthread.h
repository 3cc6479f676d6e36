// The search worker: finds the files of one junk file type on a background thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "junktypes/junkfileobj.h"
#include "platform/platform.h"

namespace tidro {

class IDispatcher;
class IFolderListing;
class TWalkExclusions;
struct TRunWalk;
class TPackageProtection;
class TProtectionMatcher;
class TRestrictionChecker;
class TDrives;
class IStopEvent;
class TJunkDelThread;

// Called on the worker thread for every file that passes all tests, with the identity the
// search found it with: a removal acts only on the entry that still has it.
using TFileProc =
    std::function<void(const std::string& Path, int64_t Size, const TFileIdentity& Identity)>;
// Called on the main thread (the worker waiting) at the end of a search that was not stopped.
using TDoneProc =
    std::function<void(int32_t FoldersSearched, int32_t FilesMatched, int64_t BytesMatched,
                       int32_t FilesRestricted, int32_t FilesProtected)>;
// Called on the main thread (the worker waiting) after every search; the worker is
// destroyed right after it returns. It may start the next search.
using TTerminateProc = std::function<void(TJunkDelThread& Sender)>;

// What a search needs from the program: the platform, the drive list and the road to the
// main thread. Must outlive every search started with it.
struct TSearchEnv {
  IPlatform& Platform;
  TDrives& Drives;
  IDispatcher& Dispatcher;
  // When set, every search adds each folder it examines here as it goes, so that a front end
  // can show progress while the search runs (the counters are only read at its end).
  std::atomic<int64_t>* FolderProgress = nullptr;
  // The folders of the program's own files that do not lie beside the program (the per-user
  // folders: OwnFileFolders), as WalkFolderName gives them; never searched, like the
  // program's own folder.
  std::vector<std::string> DataFolders{};
  // Every search walks its own folders one at a time, folder by folder, and a run walks the
  // disk once per type: the plain walk that the faster one is checked against.
  bool TypeByTypeWalk = false;
  // The threads that read folders for a walk; 0: one per core.
  unsigned WalkThreads = 0;
  // Where a walk puts what it found beyond WalkMemoryBound bytes, until it is done: a
  // scratch file in this host folder (the per-user folder; the run controller sets it when
  // it is ""). "" when nothing sets it: all stays in memory.
  std::string ScratchFolder{};
  size_t WalkMemoryBound = 4 << 20;  // as kWalkMemoryBound
};

// A host folder named as the search walk names folders: its drive path without a final
// backslash ("C:" for a drive root); "" when no drive holds it.
std::string WalkFolderName(IPlatform& Platform, const std::string& HostFolder);

class TJunkDelThread {
 public:
  // Counters, readable in DoneProc and OnTerminate.
  int32_t FoldersSearched = 0;
  int32_t FilesMatched = 0;
  int32_t FilesRestricted = 0;
  int32_t FilesProtected = 0;
  int64_t BytesMatched = 0;
  std::string CurrentPath;
  int64_t CurrentSize = 0;
  bool Stopped = false;
  // Why the search could not hand on all it found ("" when it could).
  std::string Error;

  ~TJunkDelThread();

  // Starts the search of `JunkType` (which must stay alive and unchanged until OnTerminate
  // has run). Without OnTerminate nothing starts. Returns at once. With `RunWalk`, the
  // search takes the type's files from the walk of its run (walking it first when no search
  // of the run has yet). `SearchEnded` (when set) is called on the search's thread once it
  // has handed on its last file, stopped or not; what it throws ends the search as what
  // FileProc throws does.
  static void StartSearch(TSearchEnv& Env, const TJunkFileObj& JunkType, IStopEvent& StopEvent,
                          const std::string& OwnFolder, TFileProc FileProc, TDoneProc DoneProc,
                          TTerminateProc OnTerminate, std::shared_ptr<TRunWalk> RunWalk = nullptr,
                          std::function<void()> SearchEnded = nullptr);

  const TJunkFileObj& JunkType() const { return JunkType_; }

  // Workers of this process that have not yet finished (OnTerminate included). An owner
  // that must outlive its searches keeps running its dispatcher until this is zero. The
  // threads of the workers that have finished are waited for first: at zero no thread of a
  // search is left, and the program may end. (Owner's thread: never a worker's own.)
  static int RunningWorkers();

 private:
  class TReplay;
  TJunkDelThread(TSearchEnv& Env, const TJunkFileObj& JunkType, TFileProc FileProc,
                 TDoneProc DoneProc, TTerminateProc OnTerminate, IStopEvent& StopEvent,
                 std::string OwnFolder, std::shared_ptr<TRunWalk> RunWalk,
                 std::function<void()> SearchEnded);
  void Execute();
  // The files of the type from one walk (the run's, or one of its own).
  void SearchByWalk();
  void WalkFolder(const std::string& Path, int32_t Mode);
  void ScanFolder(const std::string& Path, IFolderListing& Listing);
  bool PollStop();

  TSearchEnv& Env_;
  const TJunkFileObj& JunkType_;
  TFileProc FileProc_;
  TDoneProc DoneProc_;
  TTerminateProc OnTerminate_;
  IStopEvent& StopEvent_;
  std::string OwnFolder_;
  std::unique_ptr<TRestrictionChecker> Restrictions_;
  std::unique_ptr<TProtectionMatcher> Protections_;
  // The package files spared, shared with the run's walk when there is one.
  std::shared_ptr<const TPackageProtection> Packages_;
  std::shared_ptr<TRunWalk> RunWalk_;
  std::function<void()> SearchEnded_;
  std::unique_ptr<TWalkExclusions> Exclusions_;
};

// TJunkFileObj.StartSearch in the record's own words.
inline void StartSearch(TSearchEnv& Env, const TJunkFileObj& JunkType, IStopEvent& StopEvent,
                        const std::string& OwnFolder, TFileProc FileProc, TDoneProc DoneProc,
                        TTerminateProc OnTerminate, std::shared_ptr<TRunWalk> RunWalk = nullptr,
                        std::function<void()> SearchEnded = nullptr) {
  TJunkDelThread::StartSearch(Env, JunkType, StopEvent, OwnFolder, std::move(FileProc),
                              std::move(DoneProc), std::move(OnTerminate), std::move(RunWalk),
                              std::move(SearchEnded));
}

}  // namespace tidro
