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
    Packages_ = RunWalk_ && RunWalk_->Walk ? RunWalk_->Walk->Packages()
                                           : std::make_shared<TPackageProtection>(Env_.Platform);
    // A type of a run that the run's walk does not serve (its folders may hold what the
    // removals before it put there) finds its files as it removes them, as does every type
    // of a run that walks one type at a time.
    const bool ownTurn =
        RunWalk_ ? !(RunWalk_->Walk && RunWalk_->Walk->IndexOf(&JunkType_)) : Env_.TypeByTypeWalk;
    if (ownTurn) {
      Exclusions_ = std::make_unique<TWalkExclusions>(Env_.Platform, OwnFolder_, Env_.DataFolder);
      const auto folders = Env_.Drives.ExpandFolderSet(JunkType_.Folders);
      for (const auto& entry : folders) {
        if (PollStop()) break;
        WalkFolder(entry.Path, entry.Mode);
      }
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

  bool Match(const TWalkMatch& Found) override {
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
      const auto now = o.Env_.Platform.FindFile(Path_);
      if (!now || (now->Attributes & (faDirectory | faDevice))) return true;
      const bool touched =
          Run_->Removes && (!id.Known() || Run_->Touched.count({id.Device, id.Inode}) > 0);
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
        else if (o.Packages_->Covers(std::string(Found.Folder), Found.Name))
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
      if (Run_ && Run_->Removes && id.Known()) Run_->Touched.insert({id.Device, id.Inode});
      // The removal takes the file only as its type judged it.
      if (Run_ && id.Known()) {
        id.Size = size;
        id.WriteTime = writeTime;
      }
      o.FileProc_(o.CurrentPath, o.CurrentSize, id);
    }
    return !o.Stopped;
  }

 private:
  TJunkDelThread& Owner_;
  TRunWalk* Run_;
  std::string Path_;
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
                                        Env_.DataFolder, Env_.ScratchFolder, Env_.WalkMemoryBound);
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
