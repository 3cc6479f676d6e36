#include "runs/junkdelthread.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <set>
#include <thread>

#include "junktypes/drives.h"
#include "platform/platform.h"
#include "selection/pmatchu.h"
#include "selection/restrictions.h"
#include "util/dispatcher.h"
#include "util/stopevent.h"
#include "util/textutil.h"

namespace tidro {

namespace {

// The holding folder of the removal methods; never searched at a drive root.
constexpr const char* kHoldingFolderName = "Tidro$$$.$$$";

// Live worker threads of the process, so that an owner can wait for them at shutdown.
std::mutex gLiveMutex;
std::condition_variable gLiveCond;
int gLiveWorkers = 0;

bool IsRecycledName(const std::string& name) {
  return SameText(name, "RECYCLED") || SameText(name, "RECYCLER");
}

// The trash folders of a Linux volume, which the platform reports hidden and system at the
// top folder of every file system.
bool IsTrashName(const std::string& name) {
  return name.rfind(".Trash", 0) == 0;
}

bool IsDriveRoot(const std::string& folder) {
  return folder.size() == 2;
}

}  // namespace

TJunkDelThread::TJunkDelThread(TSearchEnv& Env, const TJunkFileObj& JunkType, TFileProc FileProc,
                               TDoneProc DoneProc, TTerminateProc OnTerminate,
                               TStopEvent& StopEvent, std::string OwnFolder)
    : Env_(Env),
      JunkType_(JunkType),
      FileProc_(std::move(FileProc)),
      DoneProc_(std::move(DoneProc)),
      OnTerminate_(std::move(OnTerminate)),
      StopEvent_(StopEvent),
      OwnFolder_(std::move(OwnFolder)) {}

TJunkDelThread::~TJunkDelThread() = default;

void TJunkDelThread::StartSearch(TSearchEnv& Env, const TJunkFileObj& JunkType,
                                 TStopEvent& StopEvent, const std::string& OwnFolder,
                                 TFileProc FileProc, TDoneProc DoneProc,
                                 TTerminateProc OnTerminate) {
  if (!OnTerminate) return;
  auto* worker = new TJunkDelThread(Env, JunkType, std::move(FileProc), std::move(DoneProc),
                                    std::move(OnTerminate), StopEvent, OwnFolder);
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
  if (StopEvent_.IsSet()) Stopped = true;
  return Stopped;
}

void TJunkDelThread::Execute() {
  FilesMatched = FilesRestricted = FilesProtected = FoldersSearched = 0;
  BytesMatched = 0;
  try {
    Restrictions_ = std::make_unique<TRestrictionChecker>(Env_.Platform, JunkType_);
    Protections_ = std::make_unique<TProtectionMatcher>(JunkType_.ProtectSpecs);
    HomeTrash_ = Env_.Platform.HomeTrashFolder();
    Excluded_.clear();
    if (auto id = Env_.Platform.HomeTrashIdentity()) Excluded_.push_back(*id);
    for (const std::string* folder : {&OwnFolder_, &Env_.DataFolder}) {
      // A drive root is never excluded: the program may lie at the root of a drive.
      if (folder->empty() || IsDriveRoot(*folder)) continue;
      if (auto host = Env_.Platform.ToHostPath(*folder))
        if (auto id = Env_.Platform.HostIdentity(*host)) Excluded_.push_back(*id);
    }
    const auto folders = Env_.Drives.ExpandFolderSet(JunkType_.Folders);
    for (const auto& entry : folders) {
      if (PollStop()) break;
      WalkFolder(entry.Path, entry.Mode);
    }
    if (!Stopped && DoneProc_) {
      Env_.Dispatcher.RunOnMainAndWait([this] {
        DoneProc_(FoldersSearched, FilesMatched, BytesMatched, FilesRestricted, FilesProtected);
      });
    }
  } catch (...) {
    // An error out of a callback ends this type's search; the owner goes on from OnTerminate.
  }
}

bool TJunkDelThread::IsExcluded(const std::string& Path, const IFolderListing* Listing) const {
  if (IsDriveRoot(Path)) return false;
  if (SameText(Path, OwnFolder_) || (HomeTrash_ && SameText(Path, *HomeTrash_))) return true;
  if (!Env_.DataFolder.empty() && SameText(Path, Env_.DataFolder)) return true;
  if (!Listing) return false;
  const TFileIdentity id = Listing->FolderIdentity();
  return id.Known() && std::any_of(Excluded_.begin(), Excluded_.end(),
                                   [&](const TFileIdentity& e) { return e.SameEntry(id); });
}

void TJunkDelThread::WalkFolder(const std::string& Path, int32_t Mode) {
  if (IsExcluded(Path, nullptr)) return;
  // One read of the folder serves its file specifications and its subfolders.
  auto listing = Env_.Platform.ListFolder(Path);
  if (IsExcluded(Path, listing.get())) return;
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
    if (!listing->Stat(i, entry) || !entry.IsDirectory()) continue;
    // Links and other file systems mounted inside are never entered: the walk stays in the
    // folder it was asked to search, and a link loop cannot make it run forever.
    if (entry.Attributes & faReparsePoint) continue;
    const bool hiddenSystem = (entry.Attributes & (faHidden | faSystem)) == (faHidden | faSystem);
    if (hiddenSystem && IsTrashName(name)) continue;
    if (atRoot) {
      if (SameText(name, kHoldingFolderName)) continue;
      if (hiddenSystem && IsRecycledName(name)) continue;
    }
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
      if (!Protections_->Empty() && Protections_->IsProtected(Env_.Platform, Path, name)) {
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
