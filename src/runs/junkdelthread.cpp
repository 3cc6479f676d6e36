#include "runs/junkdelthread.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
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

// Live worker threads of the process, so that an owner can wait for them at shutdown. The
// lock and the condition are never destroyed: a worker that has just let its owner see the
// count drop is still leaving the lock when the program may already be ending, and a lock
// destroyed at exit under it (the Windows build's threads free theirs) ends the program with
// a crash.
std::mutex& gLiveMutex = *new std::mutex;
std::condition_variable& gLiveCond = *new std::condition_variable;
int gLiveWorkers = 0;

bool IsDriveRoot(const std::string& folder) {
  return folder.size() == 2;
}

// What one look at a found file gave; Made is false while nobody has looked.
struct TLook {
  bool Made = false;
  std::optional<TFindData> Data;
};

// Helper threads that look at found files of one folder ahead of the thread that hands them
// on, a few at a time, so that the looks of a test run go on beside the rest of its work.
// One batch at a time; Finish makes the looks that no helper has taken yet.
class TLookAhead {
 public:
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

  // Starts the looks at the files `Matches` of `Folder` into `Looks` (as many); all stay
  // alive and unchanged until Finish.
  void Start(IFolderLookup& Folder, const TWalkMatch* Matches, TLook* Looks, size_t Count) {
    std::lock_guard<std::mutex> lock(Mutex_);
    Folder_ = &Folder;
    Matches_ = Matches;
    Looks_ = Looks;
    Count_ = Count;
    Next_ = 0;
    Busy_ = 0;
    Work_.notify_all();
  }
  // Returns once every look of the batch is made or taken back (a look a helper could not
  // make stays unmade: its file is looked at when it is handed on).
  void Finish() {
    std::unique_lock<std::mutex> lock(Mutex_);
    while (Next_ < Count_) {
      const size_t first = Next_;
      const size_t end = Next_ = std::min(Count_, first + kPiece);
      ++Busy_;
      lock.unlock();
      LookAt(first, end);
      lock.lock();
      --Busy_;
    }
    Done_.wait(lock, [this] { return Busy_ == 0; });
    Folder_ = nullptr;
    Count_ = 0;
  }

 private:
  static constexpr size_t kPiece = 32;  // looks a thread takes at once

  // Called without the lock, on a piece no other thread looks at.
  void LookAt(size_t first, size_t end) {
    for (size_t i = first; i < end; ++i) {
      try {
        Looks_[i].Data = Folder_->Find(std::string(Matches_[i].Name));
        Looks_[i].Made = true;
      } catch (...) {
        Looks_[i].Made = false;
      }
    }
  }
  void Help() {
    std::unique_lock<std::mutex> lock(Mutex_);
    for (;;) {
      Work_.wait(lock, [this] { return Quit_ || (Folder_ && Next_ < Count_); });
      if (Quit_) return;
      const size_t first = Next_;
      const size_t end = Next_ = std::min(Count_, first + kPiece);
      ++Busy_;
      lock.unlock();
      LookAt(first, end);
      lock.lock();
      if (--Busy_ == 0 && Next_ >= Count_) Done_.notify_all();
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
  IFolderLookup* Folder_ = nullptr;
  const TWalkMatch* Matches_ = nullptr;
  TLook* Looks_ = nullptr;
  size_t Count_ = 0, Next_ = 0, Busy_ = 0;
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
  {
    std::lock_guard<std::mutex> lock(gLiveMutex);
    ++gLiveWorkers;
  }
  try {
    std::thread([worker] {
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
      gLiveCond.notify_all();
      // An owner waiting for its last worker to be gone sleeps in its dispatcher: wake it.
      // Its dispatcher is alive here, as the owner cannot see the count drop before the
      // lock is released.
      dispatcher.Post([] {});
    }).detach();
  } catch (...) {
    delete worker;
    std::lock_guard<std::mutex> lock(gLiveMutex);
    --gLiveWorkers;
    throw;
  }
}

std::string WalkFolderName(IPlatform& Platform, const std::string& HostFolder) {
  std::string folder = Platform.ToDrivePath(HostFolder).value_or("");
  while (folder.size() > 2 && folder.back() == '\\')
    folder.pop_back();
  return folder;
}

int TJunkDelThread::RunningWorkers() {
  std::lock_guard<std::mutex> lock(gLiveMutex);
  return gLiveWorkers;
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

  bool Match(const TWalkMatch& Found) override { return Hand(Found, nullptr); }

  // A test run looks at the files of a folder a few hundred ahead of handing them on, on
  // helper threads; a clean-up looks at each file just as it hands it to its removal.
  bool FolderMatches(const TWalkMatch* Matches, size_t Count) override {
    if (!Run_ || Run_->Removes || Count < kLookAheadRun || !LookAhead())
      return IWalkSink::FolderMatches(Matches, Count);
    IFolderLookup& folder = Lookup(Matches[0].Folder);
    // Each step hands on what the step before looked at while the helpers look at the next.
    size_t at = 0, cur = 0;
    size_t n = std::min(kLookAheadRun, Count);
    Looks_[cur].assign(n, TLook{});
    LookAhead_->Start(folder, Matches, Looks_[cur].data(), n);
    LookAhead_->Finish();
    while (n > 0) {
      const size_t nextAt = at + n;
      const size_t next = std::min(kLookAheadRun, Count - nextAt);
      if (next > 0) {
        Looks_[1 - cur].assign(next, TLook{});
        LookAhead_->Start(folder, Matches + nextAt, Looks_[1 - cur].data(), next);
      }
      bool go = true;
      try {
        for (size_t i = 0; i < n && go; ++i)
          go = Hand(Matches[at + i], &Looks_[cur][i]);
      } catch (...) {
        if (next > 0) LookAhead_->Finish();
        throw;
      }
      if (next > 0) LookAhead_->Finish();
      if (!go) return false;
      at = nextAt;
      n = next;
      cur = 1 - cur;
    }
    return true;
  }

 private:
  // Hands on one file; `Look` (when made) is the look already taken at it.
  bool Hand(const TWalkMatch& Found, const TLook* Look) {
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
      IFolderLookup& folder = Lookup(Found.Folder);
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
  // them on folder by folder, so the way to a folder is found once, not once per file.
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
  bool LookAheadAsked_ = false;
  std::vector<TLook> Looks_[2];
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
  } catch (const TScratchReadError& e) {
    // What the walk found is not all there: the search ends as if stopped, and says why.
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
