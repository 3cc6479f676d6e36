#include "runs/junkdelthread.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <iterator>
#include <list>
#include <mutex>
#include <set>
#include <thread>

#include "junktypes/drives.h"
#include "platform/platform.h"
#include "runs/folderwalk.h"
#include "selection/packageprotection.h"
#include "selection/protectionmatcher.h"
#include "selection/restrictions.h"
#include "util/dispatcher.h"
#include "util/stopevent.h"
#include "util/textutil.h"

namespace tidro {

namespace {

// The worker threads of the process, so that an owner can wait for them at shutdown. A
// thread that has let its owner see the count drop still has its own way out to go: it is
// joined before RunningWorkers says it is gone. A program that ends while one of its
// threads is still on that way dies under Wine (the process ends with SIGSEGV, or hangs
// until the wine server kills it). None of this is ever destroyed: a worker may still be
// leaving the lock when the program is already ending.
struct TWorkerThread {
  std::thread Thread;
  bool Finished = false;  // past its last use of anything but its own thread
};
std::mutex& gLiveMutex = *new std::mutex;
std::list<TWorkerThread>& gWorkerThreads = *new std::list<TWorkerThread>;
int gLiveWorkers = 0;

// Waits for the threads of the workers that have finished to end; never a thread that runs
// a worker still.
void JoinFinishedWorkers() {
  std::list<TWorkerThread> finished;
  {
    std::lock_guard<std::mutex> lock(gLiveMutex);
    for (auto it = gWorkerThreads.begin(); it != gWorkerThreads.end();) {
      const auto next = std::next(it);
      if (it->Finished) finished.splice(finished.end(), gWorkerThreads, it);
      it = next;
    }
  }
  for (auto& worker : finished)
    worker.Thread.join();
}

bool IsDriveRoot(const std::string& Folder) {
  return Folder.size() == 2;
}

// One look at a found file: the held folder and the name to look at, and what the look gave
// (Made is false while nobody has looked).
struct TLook {
  IFolderLookup* Folder = nullptr;
  std::string_view Name;
  bool Made = false;
  std::optional<TFindData> Data;
};

// Helper threads that look at found files ahead of the thread that hands them on, a piece
// at a time, so that the looks of a test run go on beside the rest of its work.
// The thread that hands the files on waits for no batch as a whole: it takes each piece as
// soon as it is looked at, and while the piece it needs next is still being looked at by a
// helper, it looks at the next piece nobody has taken itself, so neither side idles while
// the other has work. One batch at a time.
class TLookAhead {
 public:
  static constexpr size_t kPiece = 32;  // looks a thread takes at once

  TLookAhead(IPlatform& Platform, unsigned Helpers) {
    try {
      for (unsigned i = 0; i < Helpers; ++i)
        Threads_.emplace_back([this, &Platform] {
          Platform.LowerThreadPriority();
          Help();
        });
    } catch (...) {
      Stop();  // no helpers then: each file is looked at as it is handed on
    }
  }
  ~TLookAhead() { Stop(); }
  TLookAhead(const TLookAhead&) = delete;
  TLookAhead& operator=(const TLookAhead&) = delete;

  bool HasHelpers() const { return !Threads_.empty(); }

  // Starts the looks `Looks` (as many as Count); they, and the folders they look into, stay
  // alive and their jobs unchanged until Finish.
  void Start(TLook* Looks, size_t Count) {
    std::lock_guard<std::mutex> lock(Mutex_);
    Looks_ = Looks;
    Count_ = Count;
    Pieces_ = (Count + kPiece - 1) / kPiece;
    Looked_.assign(Pieces_, false);
    Next_ = 0;
    Busy_ = 0;
    Work_.notify_all();
  }
  // Returns once the looks of piece `Piece` (files Piece * kPiece on) of the batch are made;
  // pieces are asked for in their order. A look that could not be made stays unmade: its file
  // is looked at when it is handed on.
  void Await(size_t Piece) {
    std::unique_lock<std::mutex> lock(Mutex_);
    while (!Looked_[Piece]) {
      if (Next_ < Pieces_) {
        // The next piece nobody has taken: the asked one itself when no helper has it yet.
        LookAtPiece(lock);
        continue;
      }
      Done_.wait(lock);
    }
  }
  // Ends the batch: takes back the pieces no thread has taken (their looks stay unmade) and
  // returns once no helper looks into it any more.
  void Finish() {
    std::unique_lock<std::mutex> lock(Mutex_);
    Next_ = Pieces_;
    Done_.wait(lock, [this] { return Busy_ == 0; });
    Looks_ = nullptr;
    Count_ = Pieces_ = 0;
  }

 private:
  // Takes the next piece and looks at it without the lock, which it holds again on return.
  void LookAtPiece(std::unique_lock<std::mutex>& Lock) {
    const size_t piece = Next_++;
    ++Busy_;
    Lock.unlock();
    const size_t end = std::min(Count_, (piece + 1) * kPiece);
    for (size_t i = piece * kPiece; i < end; ++i) {
      try {
        Looks_[i].Data = Looks_[i].Folder->Find(std::string(Looks_[i].Name));
        Looks_[i].Made = true;
      } catch (...) {
        Looks_[i].Made = false;
      }
    }
    Lock.lock();
    Looked_[piece] = true;
    --Busy_;
  }
  void Help() {
    std::unique_lock<std::mutex> lock(Mutex_);
    for (;;) {
      Work_.wait(lock, [this] { return Quit_ || (Looks_ && Next_ < Pieces_); });
      if (Quit_) return;
      LookAtPiece(lock);
      Done_.notify_all();  // the handing thread may wait for this piece, Finish for all
    }
  }
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(Mutex_);
      Quit_ = true;
    }
    Work_.notify_all();
    for (auto& t : Threads_)
      t.join();
    Threads_.clear();
  }

  std::vector<std::thread> Threads_;
  std::mutex Mutex_;
  std::condition_variable Work_, Done_;
  TLook* Looks_ = nullptr;
  size_t Count_ = 0, Pieces_ = 0, Next_ = 0, Busy_ = 0;
  std::vector<bool> Looked_;  // per piece of the batch
  bool Quit_ = false;
};

}  // namespace

TJunkDelThread::TJunkDelThread(TSearchEnv& Env, const TJunkFileObj& JunkType, TFileProc FileProc,
                               TDoneProc DoneProc, TTerminateProc OnTerminate,
                               IStopEvent& StopEvent, std::string OwnFolder,
                               std::shared_ptr<TRunWalk> RunWalk, std::function<void()> SearchEnded)
    : Env_(Env),
      JunkType_(JunkType),
      FileProc_(std::move(FileProc)),
      DoneProc_(std::move(DoneProc)),
      OnTerminate_(std::move(OnTerminate)),
      StopEvent_(StopEvent),
      OwnFolder_(std::move(OwnFolder)),
      RunWalk_(std::move(RunWalk)),
      SearchEnded_(std::move(SearchEnded)) {}

TJunkDelThread::~TJunkDelThread() = default;

void TJunkDelThread::StartSearch(TSearchEnv& Env, const TJunkFileObj& JunkType,
                                 IStopEvent& StopEvent, const std::string& OwnFolder,
                                 TFileProc FileProc, TDoneProc DoneProc, TTerminateProc OnTerminate,
                                 std::shared_ptr<TRunWalk> RunWalk,
                                 std::function<void()> SearchEnded) {
  if (!OnTerminate) return;
  auto* worker = new TJunkDelThread(Env, JunkType, std::move(FileProc), std::move(DoneProc),
                                    std::move(OnTerminate), StopEvent, OwnFolder,
                                    std::move(RunWalk), std::move(SearchEnded));
  // The threads of the searches before this one are gone by now, or nearly.
  JoinFinishedWorkers();
  // The thread waits for the lock before it ends: it finds itself in the list.
  std::lock_guard<std::mutex> lock(gLiveMutex);
  const auto entry = gWorkerThreads.emplace(gWorkerThreads.end());
  try {
    entry->Thread = std::thread([worker, entry] {
      worker->Env_.Platform.LowerThreadPriority();
      worker->Execute();
      IDispatcher& dispatcher = worker->Env_.Dispatcher;
      try {
        dispatcher.RunOnMainAndWait([worker] { worker->OnTerminate_(*worker); });
      } catch (...) {
        // The handler reports its own errors; nothing is left to tell here.
      }
      delete worker;
      std::lock_guard<std::mutex> lock(gLiveMutex);
      --gLiveWorkers;
      entry->Finished = true;
      // An owner waiting for its last worker to be gone sleeps in its dispatcher: wake it.
      // Its dispatcher is alive here, as the owner cannot see the count drop before the
      // lock is released.
      dispatcher.Post([] {});
    });
  } catch (...) {
    gWorkerThreads.erase(entry);
    delete worker;
    throw;
  }
  ++gLiveWorkers;
}

std::string WalkFolderName(IPlatform& Platform, const std::string& HostFolder) {
  std::string folder = Platform.ToDrivePath(HostFolder).value_or("");
  while (folder.size() > 2 && folder.back() == '\\')
    folder.pop_back();
  return folder;
}

int TJunkDelThread::RunningWorkers() {
  // The count first, the joins after: a worker lowers the count and marks itself finished
  // under one lock, so every worker the count no longer holds is joined here. (Joining
  // first let a worker finish in between, and a count of 0 went out with its thread still
  // ending.)
  int live = 0;
  {
    std::lock_guard<std::mutex> lock(gLiveMutex);
    live = gLiveWorkers;
  }
  JoinFinishedWorkers();
  return live;
}

bool TJunkDelThread::PollStop() {
  if (StopEvent_.Poll()) Stopped = true;
  return Stopped;
}

void TJunkDelThread::Execute() {
  FilesMatched = FilesRestricted = FilesProtected = FoldersSearched = 0;
  BytesMatched = 0;
  try {
    Restrictions_ = std::make_unique<TRestrictionChecker>(Env_.Platform, JunkType_);
    Protections_ = std::make_unique<TProtectionMatcher>(JunkType_.ProtectSpecs);
    Packages_ = RunWalk_ && RunWalk_->Walk
                    ? RunWalk_->Walk->Packages()
                    : std::make_shared<TPackageProtection>(Env_.Platform,
                                                           PackageSummaryFile(Env_.ScratchFolder));
    // A type of a run that the run's walk does not serve (its folders may hold what the
    // removals before it put there) finds its files as it removes them, as does every type
    // of a run that walks one type at a time.
    const bool ownTurn =
        RunWalk_ ? !(RunWalk_->Walk && RunWalk_->Walk->IndexOf(&JunkType_)) : Env_.TypeByTypeWalk;
    if (ownTurn) {
      Exclusions_ = std::make_unique<TWalkExclusions>(Env_.Platform, OwnFolder_, Env_.DataFolders);
      const auto folders = Env_.Drives.ExpandFolderSet(JunkType_.Folders);
      // A read of the package database that a match needs ends at a stop as well.
      const bool ownPackages = !(RunWalk_ && RunWalk_->Walk);
      if (ownPackages) Packages_->SetStopping([this] { return PollStop(); });
      for (const auto& entry : folders) {
        if (PollStop()) break;
        WalkFolder(entry.Path, entry.Mode);
      }
      if (ownPackages) Packages_->SetStopping(nullptr);
    } else {
      SearchByWalk();
    }
    if (SearchEnded_) SearchEnded_();
    if (!Stopped && DoneProc_) {
      Env_.Dispatcher.RunOnMainAndWait([this] {
        DoneProc_(FoldersSearched, FilesMatched, BytesMatched, FilesRestricted, FilesProtected);
      });
    }
  } catch (...) {
    // An error out of a callback ends this type's search; the owner goes on from OnTerminate.
  }
}

// Counts and hands on the files of the type as its walk found them.
class TJunkDelThread::TReplay : public IWalkSink {
 public:
  TReplay(TJunkDelThread& Owner, TRunWalk* Run) : Owner_(Owner), Run_(Run) {}

  void FolderSearched() override { ++Owner_.FoldersSearched; }

  bool Match(const TWalkMatch& Found) override { return Flush() && Hand(Found, nullptr, nullptr); }

  // A test run gathers the files of a few hundred matches, over as many folders as they
  // come from, and looks at them ahead of handing them on, on helper threads; a clean-up
  // looks at each file just as it hands it to its removal.
  bool FolderMatches(const TWalkMatch* Matches, size_t Count) override {
    if (!Run_ || Run_->Removes || !LookAhead()) return IWalkSink::FolderMatches(Matches, Count);
    for (size_t i = 0; i < Count; ++i) {
      const TWalkMatch& found = Matches[i];
      if (Folders_.empty() || Folders_.back() != found.Folder) {
        if (Folders_.size() == kFoldersAhead && !Flush()) return false;
        Folders_.emplace_back(found.Folder);
      }
      Gathered_.push_back(found);
      Names_.emplace_back(found.Name);
      FolderOf_.push_back(Folders_.size() - 1);
      if (Gathered_.size() == kLookAheadRun && !Flush()) return false;
    }
    return true;
  }

  // Hands on the files gathered and not yet handed on; false when the search is to end.
  bool Flush() {
    if (Gathered_.empty()) return true;
    // What was gathered is cleared however the hand-on ends, its helpers out of it first.
    struct TClear {
      TReplay& Replay;
      bool Started = false;
      ~TClear() {
        if (Started) Replay.LookAhead_->Finish();
        // The last folder stays held: the next files may be more of it.
        if (Replay.Held_.size() == Replay.Folders_.size() && !Replay.Held_.empty()) {
          Replay.Lookup_ = std::move(Replay.Held_.back());
          Replay.LookupFolder_.swap(Replay.Folders_.back());
        }
        Replay.Gathered_.clear();
        Replay.Names_.clear();
        Replay.FolderOf_.clear();
        Replay.Folders_.clear();
        Replay.Held_.clear();
      }
    } clear{*this};
    // The gathered copies now stay where they are: the matches point into them.
    for (const std::string& folder : Folders_)
      Held_.push_back(Held_.empty() && Lookup_ && folder == LookupFolder_
                          ? std::move(Lookup_)
                          : Owner_.Env_.Platform.HoldFolderForLookups(folder));
    const size_t n = Gathered_.size();
    Looks_.assign(n, TLook{});
    for (size_t i = 0; i < n; ++i) {
      Gathered_[i].Folder = Folders_[FolderOf_[i]];
      Gathered_[i].Name = Names_[i];
      Looks_[i].Folder = Held_[FolderOf_[i]].get();
      Looks_[i].Name = Names_[i];
    }
    LookAhead_->Start(Looks_.data(), n);
    clear.Started = true;
    for (size_t i = 0; i < n; ++i) {
      if (i % TLookAhead::kPiece == 0) LookAhead_->Await(i / TLookAhead::kPiece);
      if (!Hand(Gathered_[i], &Looks_[i], Looks_[i].Folder)) return false;
    }
    return true;
  }

 private:
  // Hands on one file; `Look` (when made) is the look already taken at it in the held folder
  // `Held` (nullptr: the file's folder is held when it is looked at).
  bool Hand(const TWalkMatch& Found, const TLook* Look, IFolderLookup* Held) {
    TJunkDelThread& o = Owner_;
    if (o.PollStop()) return false;
    Path_.assign(Found.Folder);
    Path_ += '\\';
    Path_.append(Found.Name);
    TMatchOutcome outcome = Found.Outcome;
    int64_t size = Found.Size;
    TFileIdentity id = Found.Identity;
    uint64_t writeTime = Found.LastWriteTime;
    if (Run_) {
      // The type judges the file as it is at the moment it is handed on, not as the walk at
      // the start of the run saw it: a file that is gone is not found, one that grew, was
      // written to or was replaced by a new file of the name (an editor's save) faces the
      // restrictions and protections again, and the removal then expects the entry that is
      // there now. A file that an earlier type handed to its removal is judged afresh too:
      // only what is still there counts, as it is now.
      IFolderLookup& folder = Held ? *Held : Lookup(Found.Folder);
      std::optional<TFindData> own;
      if (!Look || !Look->Made) own = folder.Find(std::string(Found.Name));
      const std::optional<TFindData>& now = Look && Look->Made ? Look->Data : own;
      if (!now || (now->Attributes & (faDirectory | faDevice))) return true;
      const bool touched =
          Run_->Removes && (!id.Known() || Run_->Touched.Contains(id.Device, id.Inode));
      const bool changed = !now->Identity.Matches(id) || int64_t(now->Size()) != size ||
                           now->LastWriteTime != Found.LastWriteTime;
      if (touched || changed) {
        size = int64_t(now->Size());
        id = now->Identity;
        writeTime = now->LastWriteTime;
        if (!o.Restrictions_->Passes(*now))
          outcome = TMatchOutcome::Restricted;
        else if (!o.Protections_->Empty() &&
                 o.Protections_->IsProtected(std::string(Found.Folder), std::string(Found.Name),
                                             now->AlternateName))
          outcome = TMatchOutcome::Protected;
        else if (const TFileIdentity folderId = folder.FolderIdentity();
                 folderId.Known() ? o.Packages_->Covers(folderId, Found.Name)
                                  : o.Packages_->Covers(std::string(Found.Folder), Found.Name))
          outcome = TMatchOutcome::Protected;
        else
          outcome = TMatchOutcome::Passed;
      }
    }
    ++o.FilesMatched;
    if (outcome == TMatchOutcome::Restricted) {
      ++o.FilesRestricted;
      return true;
    }
    if (outcome == TMatchOutcome::Protected) {
      ++o.FilesProtected;
      return true;
    }
    o.CurrentSize = size;
    o.BytesMatched += size;
    if (o.FileProc_) {
      o.CurrentPath = Path_;
      if (Run_ && Run_->Removes && id.Known()) Run_->Touched.Insert(id.Device, id.Inode);
      // The removal takes the file only as its type judged it.
      if (Run_ && id.Known()) {
        id.Size = size;
        id.WriteTime = writeTime;
      }
      o.FileProc_(o.CurrentPath, o.CurrentSize, id);
    }
    return !o.Stopped;
  }

  // The helpers of a test run's looks, one fewer than the threads of its walk; nullptr when
  // the walk has one thread.
  TLookAhead* LookAhead() {
    if (!LookAheadAsked_) {
      LookAheadAsked_ = true;
      IPlatform& platform = Owner_.Env_.Platform;
      const unsigned threads =
          Owner_.Env_.WalkThreads ? Owner_.Env_.WalkThreads : std::max(1u, platform.WalkThreads());
      if (threads > 1) {
        LookAhead_ = std::make_unique<TLookAhead>(platform, threads - 1);
        if (!LookAhead_->HasHelpers()) LookAhead_.reset();
      }
    }
    return LookAhead_.get();
  }

  // The folder of the file, held for the files after it in the same folder: the walk hands
  // them on folder by folder, so the way to a folder is found once, not once per file. The
  // looks ahead take it over for the next files of the same folder, and leave their last one.
  IFolderLookup& Lookup(std::string_view Folder) {
    if (!Lookup_ || Folder != LookupFolder_) {
      Lookup_.reset();  // one folder held at a time
      LookupFolder_.assign(Folder);
      Lookup_ = Owner_.Env_.Platform.HoldFolderForLookups(LookupFolder_);
    }
    return *Lookup_;
  }

  TJunkDelThread& Owner_;
  TRunWalk* Run_;
  std::string Path_;
  std::string LookupFolder_;
  std::unique_ptr<IFolderLookup> Lookup_;
  static constexpr size_t kLookAheadRun = 256;  // files looked at ahead, at most
  static constexpr size_t kFoldersAhead = 32;   // folders held for them, at most
  bool LookAheadAsked_ = false;
  // The files gathered for the next looks ahead: the matches, their own copies of the names,
  // the folder of each (an index into Folders_, the folders in their order), the folders
  // held while they are looked at, and the looks.
  std::vector<TWalkMatch> Gathered_;
  std::vector<std::string> Names_;
  std::vector<size_t> FolderOf_;
  std::vector<std::string> Folders_;
  std::vector<std::unique_ptr<IFolderLookup>> Held_;
  std::vector<TLook> Looks_;
  // Last: its helpers are gone before what they look into.
  std::unique_ptr<TLookAhead> LookAhead_;
};

void TJunkDelThread::SearchByWalk() {
  TFolderWalk* walk = nullptr;
  std::optional<size_t> index;
  if (RunWalk_) {
    index = RunWalk_->Walk->IndexOf(&JunkType_);
    walk = RunWalk_->Walk.get();
  }
  std::unique_ptr<TFolderWalk> own;
  if (!walk) {
    own = std::make_unique<TFolderWalk>(Env_.Platform, Env_.Drives,
                                        std::vector<const TJunkFileObj*>{&JunkType_}, OwnFolder_,
                                        Env_.DataFolders, Env_.ScratchFolder, Env_.WalkMemoryBound);
    walk = own.get();
    index = 0;
    Packages_ = own->Packages();
  }
  if (!walk->Done() &&
      !walk->Run([this] { return PollStop(); }, Env_.FolderProgress, Env_.WalkThreads)) {
    Stopped = true;
    return;
  }
  TReplay replay(*this, own ? nullptr : RunWalk_.get());
  // A file judged again may need the package database read: that read ends at a stop too.
  // The types of a run search one after another, so the walk's protection is this one's.
  struct TStopGuard {
    const TPackageProtection& Packages;
    ~TStopGuard() { Packages.SetStopping(nullptr); }
  } guard{*Packages_};
  Packages_->SetStopping([this] { return PollStop(); });
  try {
    walk->Replay(*index, replay);
    replay.Flush();  // the files gathered last
  } catch (const TScratchReadError& e) {
    // What the walk found is not all there: the search ends as if stopped, and says why. The
    // files read before the failure go on as they would have.
    replay.Flush();
    Error = "The search cannot read back what it found: " + Env_.Platform.SysErrorMessage(e.Code);
    Stopped = true;
  }
}

void TJunkDelThread::WalkFolder(const std::string& Path, int32_t Mode) {
  if (Exclusions_->IsExcluded(Path, nullptr)) return;
  // One read of the folder serves its file specifications and its subfolders.
  auto listing = Env_.Platform.ListFolder(Path);
  if (Exclusions_->IsExcluded(Path, listing.get())) return;
  if (Mode != smSubfoldersOnly) {
    if (listing) ScanFolder(Path, *listing);
    ++FoldersSearched;
    if (Env_.FolderProgress) Env_.FolderProgress->fetch_add(1, std::memory_order_relaxed);
  }
  if (Mode == smFolderOnly || !listing || Stopped) return;
  const bool atRoot = IsDriveRoot(Path);
  TFindData entry;
  for (size_t i = 0; i < listing->Count(); ++i) {
    if (PollStop()) return;
    if (!listing->MayBeDirectory(i)) continue;
    const std::string& name = listing->Name(i);
    if (name == "." || name == "..") continue;
    if (!listing->Stat(i, entry) || !IsWalkedSubfolder(name, entry, atRoot)) continue;
    WalkFolder(Path + "\\" + name, smFolderAndSubfolders);
    if (Stopped) return;
  }
}

void TJunkDelThread::ScanFolder(const std::string& Path, IFolderListing& Listing) {
  // A name matched by several file specifications is processed once. One read of a folder
  // reports each entry once, so names are compared exactly: A.tmp and a.tmp are two files.
  std::set<std::string> seen;
  TFindData entry;
  for (const std::string& spec : JunkType_.DeleteSpecs) {
    for (size_t i = 0; i < Listing.Count(); ++i) {
      if (PollStop()) break;
      const std::string& name = Listing.Name(i);
      if (!SpecSelectsName(spec, name)) continue;
      if (!Listing.Stat(i, entry) || (entry.Attributes & (faDirectory | faDevice))) continue;
      if (!seen.insert(name).second) continue;
      ++FilesMatched;
      if (!Restrictions_->Passes(entry)) {
        ++FilesRestricted;
        continue;
      }
      if ((!Protections_->Empty() && Protections_->IsProtected(Env_.Platform, Path, name)) ||
          Packages_->Covers(Listing.FolderIdentity(), name)) {
        ++FilesProtected;
        continue;
      }
      CurrentSize = static_cast<int64_t>(entry.Size());
      BytesMatched += CurrentSize;
      if (FileProc_) {
        CurrentPath = Path + "\\" + name;
        FileProc_(CurrentPath, CurrentSize, entry.Identity);
      }
    }
  }
}

}  // namespace tidro
