#include "runs/folderwalk.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "junktypes/drives.h"
#include "selection/packageprotection.h"
#include "selection/protectionmatcher.h"
#include "selection/restrictions.h"
#include "util/textutil.h"
#include "util/winwildcard.h"

namespace tidro {

namespace {

// The holding folder of the removal methods; never searched at a drive root.
constexpr const char* kHoldingFolderName = "Tidro$$$.$$$";

bool IsDriveRoot(const std::string& Folder) {
  return Folder.size() == 2;
}

bool IsRecycledName(const std::string& Name) {
  return SameText(Name, "RECYCLED") || SameText(Name, "RECYCLER");
}

template <typename T>
void Put(std::string& Out, T Value) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &Value, sizeof(T));
  Out.append(bytes, sizeof(T));
}

template <typename T>
T Take(std::string_view In, size_t& Pos) {
  T value;
  std::memcpy(&value, In.data() + Pos, sizeof(T));
  Pos += sizeof(T);
  return value;
}

void PutText(std::string& Out, std::string_view Text) {
  Put<uint32_t>(Out, uint32_t(Text.size()));
  Out.append(Text);
}

std::string_view TakeText(std::string_view In, size_t& Pos) {
  const uint32_t size = Take<uint32_t>(In, Pos);
  std::string_view text(In.data() + Pos, size);
  Pos += size;
  return text;
}

// The matches a replay hands to its sink at once, at most.
constexpr size_t kReplayRun = 1024;

// Stream records: a run of searched folders without matches, or a searched folder with its
// matches.
constexpr char kFolders = 'F';
constexpr char kMatches = 'M';

}  // namespace

// ---- Exclusions -----------------------------------------------------------------------

TWalkExclusions::TWalkExclusions(IPlatform& Platform, std::string OwnFolder,
                                 std::vector<std::string> DataFolders)
    : OwnFolder_(std::move(OwnFolder)), DataFolders_(std::move(DataFolders)) {
  HomeTrash_ = Platform.HomeTrashFolder();
  if (auto id = Platform.HomeTrashIdentity()) Excluded_.push_back(*id);
  std::vector<const std::string*> folders{&OwnFolder_};
  for (const std::string& folder : DataFolders_)
    folders.push_back(&folder);
  for (const std::string* folder : folders) {
    // A drive root is never excluded: the program may lie at the root of a drive.
    if (folder->empty() || IsDriveRoot(*folder)) continue;
    if (auto host = Platform.ToHostPath(*folder))
      if (auto id = Platform.HostIdentity(*host)) Excluded_.push_back(*id);
  }
}

bool TWalkExclusions::IsExcluded(const std::string& Path, const IFolderListing* Listing) const {
  if (IsDriveRoot(Path)) return false;
  if (SameText(Path, OwnFolder_) || (HomeTrash_ && SameText(Path, *HomeTrash_))) return true;
  for (const std::string& folder : DataFolders_)
    if (!folder.empty() && SameText(Path, folder)) return true;
  if (!Listing) return false;
  const TFileIdentity id = Listing->FolderIdentity();
  return id.Known() && std::any_of(Excluded_.begin(), Excluded_.end(),
                                   [&](const TFileIdentity& E) { return E.SameEntry(id); });
}

bool IsWalkedSubfolder(const std::string& Name, const TFindData& Entry, bool AtDriveRoot) {
  if (!Entry.IsDirectory()) return false;
  // Links and other file systems mounted inside are never entered: the walk stays in the
  // folder it was asked to search, and a link loop cannot make it run forever.
  if (Entry.Attributes & faReparsePoint) return false;
  const bool hiddenSystem = (Entry.Attributes & (faHidden | faSystem)) == (faHidden | faSystem);
  // The trash folders of a Linux volume, reported hidden and system at its top folder.
  if (hiddenSystem && Name.rfind(".Trash", 0) == 0) return false;
  if (AtDriveRoot) {
    if (SameText(Name, kHoldingFolderName)) return false;
    if (hiddenSystem && IsRecycledName(Name)) return false;
  }
  return true;
}

bool MayHoldRemovedFiles(const std::string& Path, const std::optional<std::string>& HomeTrash) {
  if (HomeTrash && Path.size() >= HomeTrash->size() &&
      SameText(Path.substr(0, HomeTrash->size()), *HomeTrash) &&
      (Path.size() == HomeTrash->size() || Path[HomeTrash->size()] == '\\'))
    return true;
  size_t start = 0;
  while (start <= Path.size()) {
    size_t end = Path.find('\\', start);
    if (end == std::string::npos) end = Path.size();
    const std::string part = Path.substr(start, end - start);
    if (SameText(part, kHoldingFolderName) || part.rfind(".Trash", 0) == 0) return true;
    start = end + 1;
  }
  return false;
}

// ---- The walk -------------------------------------------------------------------------

// One folder entry of one type, with what the walk found for it.
struct TFolderWalk::TUnit {
  size_t Type = 0;
  std::string Path;
  int32_t Mode = smFolderAndSubfolders;
  bool Walked = false;          // changed under the readers' lock only
  size_t Stream = 0;            // in the walk's store
  uint32_t PendingFolders = 0;  // searched folders without matches not yet in Stream

  void AddFolders(uint32_t Count) { PendingFolders += Count; }
  void AddRecord(TWalkStore& Store, const std::string& Record) {
    FlushFolders(Store);
    Store.Append(Stream, Record);
  }
  void FlushFolders(TWalkStore& Store) {
    if (PendingFolders == 0) return;
    std::string record(1, kFolders);
    Put<uint32_t>(record, PendingFolders);
    Store.Append(Stream, record);
    PendingFolders = 0;
  }
};

// A type's restrictions and protections, prepared once for the walk.
struct TFolderWalk::TTypeScan {
  std::unique_ptr<TRestrictionChecker> Restrictions;
  std::unique_ptr<TProtectionMatcher> Protections;
};

// The file specifications of all types in one set, in type order and within a type in list
// order, so that each name is looked up once.
struct TFolderWalk::TDispatch {
  explicit TDispatch(const std::vector<std::string>& Specs) : Set(Specs) {}
  TWildcardSet Set;
  std::vector<uint32_t> Type, Spec;  // per specification of the set
  std::vector<bool> HasNoExtension;
};

// The find records of one folder read, each entry stat'ed at most once whatever number of
// types match it.
struct TFolderWalk::TStatCache {
  explicit TStatCache(IFolderListing& Listing) : Listing(Listing) {}
  IFolderListing& Listing;
  std::vector<int32_t> Slot;  // per entry: -1 not yet, -2 failed, else index into Data
  std::vector<TFindData> Data;

  const TFindData* Get(size_t Index) {
    if (Slot.empty()) Slot.assign(Listing.Count(), -1);
    if (Slot[Index] == -1) {
      TFindData entry;
      if (Listing.Stat(Index, entry)) {
        Slot[Index] = int32_t(Data.size());
        Data.push_back(std::move(entry));
      } else {
        Slot[Index] = -2;
      }
    }
    return Slot[Index] >= 0 ? &Data[size_t(Slot[Index])] : nullptr;
  }
};

// One folder of a walk: read by any thread, its findings applied by the walking thread in
// the order of a walk by one thread (depth first, each folder before its subfolders).
struct TFolderWalk::TNode {
  enum class TState : uint8_t { Queued, Reading, Read };
  std::string Path;
  // The open folder above, until this one has been read through it.
  std::shared_ptr<IFolderListing> Parent;
  size_t ChildIndex = 0;
  // Its place in the order of the walk: the index of each folder on the way down from the
  // tree's own folder among its parent's subfolders. A folder comes before its subfolders,
  // and those come in the order of the read of their parent.
  std::vector<uint32_t> Place;
  std::vector<TActive> Active;
  TState State = TState::Queued;
  // What the read found, per folder entry searched here: the index of its type's record in
  // Records, or -1 for a folder searched without matches.
  std::vector<std::pair<size_t, int32_t>> Findings;
  std::vector<std::string> Records;
  std::vector<std::unique_ptr<TNode>> Children;
  std::exception_ptr Error;
  // The bytes its findings hold until they are applied.
  size_t Held = 0;
};

namespace {

// Folders taken for reading whose findings are not yet applied: the reads run at most this
// far ahead of the walking thread, which bounds the memory and the folders held open.
constexpr size_t kMaxUnapplied = 128;
// The bytes of findings the reads ahead may hold: whatever the number of threads and the
// share of names that match, what waits to be applied stays this small (the walking thread
// still reads the folder it needs next itself).
constexpr size_t kMaxUnappliedBytes = 1 << 20;
// Readers held back by a full window go on once this many folders have been applied: they
// are woken once for a batch of folders, not once per folder.
constexpr size_t kResumeRoom = 32;
// How often the walking thread asks whether to stop while it waits for a read.
constexpr auto kPollInterval = std::chrono::milliseconds(20);

}  // namespace

// The threads that read folders beside the walking thread, and the folders waiting to be
// read. The folder that comes first in the order of the walk is read first, so that the
// reads of all threads run just ahead of the walking thread and what they read is applied
// soon: the window of reads ahead holds the folders needed next, not a far part of the tree.
// A thread is woken only when there is work it may take (a read it waits for, new folders,
// room in the window again), never for every folder read.
class TFolderWalk::TReaders {
 public:
  TReaders(TFolderWalk& Walk, unsigned Helpers) : Walk_(Walk) {
    try {
      for (unsigned i = 0; i < Helpers; ++i)
        Threads_.emplace_back([this] { Help(); });
    } catch (const std::system_error&) {
      // Fewer threads read: the walk stays the same.
    }
  }
  ~TReaders() {
    {
      std::lock_guard<std::mutex> lock(Mutex);
      Quit_ = true;
    }
    Work.notify_all();
    for (auto& thread : Threads_)
      thread.join();
  }

  // Lock held: the folder waits to be read.
  void Enqueue(TNode& Node) {
    Queue.insert(&Node);
    WakeHelpers(1);
  }
  // Lock held: the folder entries that begin at the folder join the walk there.
  void Join(TNode& Node) {
    auto found = Walk_.UnitsByPath_.find(Node.Path);
    if (found == Walk_.UnitsByPath_.end()) return;
    for (size_t u : found->second) {
      if (Walk_.Units_[u].Walked) continue;
      Walk_.Units_[u].Walked = true;
      Node.Active.push_back({u, true});
    }
  }
  // Lock held on entry and on return: reads a queued folder on this thread.
  void Read(std::unique_lock<std::mutex>& Lock, TNode& Node) {
    Queue.erase(&Node);
    Node.State = TNode::TState::Reading;
    ++Unapplied;
    ++Reading;
    Lock.unlock();
    try {
      Walk_.ReadFolder(Node);
    } catch (...) {
      Node.Error = std::current_exception();
    }
    // The places of the subfolders are made before the lock is taken again.
    for (size_t i = 0; i < Node.Children.size(); ++i) {
      std::vector<uint32_t>& place = Node.Children[i]->Place;
      place.reserve(Node.Place.size() + 1);
      place = Node.Place;
      place.push_back(uint32_t(i));
    }
    Lock.lock();
    UnappliedBytes += Node.Held;
    // The subfolders follow one another in the queue: each goes in just after the one before.
    auto at = Queue.end();
    for (auto& child : Node.Children) {
      Join(*child);
      at = std::next(at == Queue.end() ? Queue.insert(child.get()).first
                                       : Queue.insert(at, child.get()));
    }
    Node.State = TNode::TState::Read;
    --Reading;
    if (WalkerWaits_ && (WaitFor_ == &Node || (!WaitFor_ && Reading == 0))) Ready.notify_one();
    if (!Node.Children.empty()) WakeHelpers(Node.Children.size());
  }
  // Lock held: the walking thread waits for the read of `Node` (nullptr: for the reads under
  // way to end) at most `Timeout`.
  void WaitFor(std::unique_lock<std::mutex>& Lock, const TNode* Node,
               std::chrono::milliseconds Timeout) {
    WaitFor_ = Node;
    WalkerWaits_ = true;
    Ready.wait_for(Lock, Timeout);
    WalkerWaits_ = false;
  }
  // Lock held: the walking thread takes the findings of a folder read; readers that a full
  // window held back go on once there is room for a batch.
  void Applied(const TNode& Node) {
    --Unapplied;
    UnappliedBytes -= Node.Held;
    if (Full_ && Unapplied + kResumeRoom <= kMaxUnapplied &&
        UnappliedBytes <= kMaxUnappliedBytes - kMaxUnappliedBytes / 8) {
      Full_ = false;
      WakeHelpers(kResumeRoom);
    }
  }
  // Lock held: no thread takes another folder; waits for the reads under way and forgets
  // the folders not yet read.
  void Drain(std::unique_lock<std::mutex>& Lock) {
    while (Reading != 0)
      WaitFor(Lock, nullptr, kPollInterval);
    Queue.clear();
    Unapplied = 0;
    UnappliedBytes = 0;
    Full_ = false;
  }
  // Lock held: another folder may be read ahead of the walking thread.
  bool MayReadAhead() const {
    return !Queue.empty() && Unapplied < kMaxUnapplied && UnappliedBytes < kMaxUnappliedBytes;
  }
  // Lock held: the folder read next, the first in the order of the walk.
  TNode& First() const { return **Queue.begin(); }

  std::mutex Mutex;
  std::condition_variable Work;  // helpers wait for a folder to read

 private:
  // Folders in the order of the walk.
  struct TEarlier {
    bool operator()(const TNode* A, const TNode* B) const { return A->Place < B->Place; }
  };

  // Lock held: at most `Count` idle helpers wake, when there is a folder they may read.
  void WakeHelpers(size_t Count) {
    if (Idle_ == 0 || !MayReadAhead()) return;
    if (Count >= Idle_) {
      Work.notify_all();
      return;
    }
    for (size_t i = 0; i < Count; ++i)
      Work.notify_one();
  }
  void Help() {
    Walk_.Platform_.LowerThreadPriority();
    std::unique_lock<std::mutex> lock(Mutex);
    for (;;) {
      while (!Quit_ && (Walk_.Stopping() || !MayReadAhead())) {
        // Folders wait but the window is full: the walking thread wakes this one when it
        // has applied a batch.
        if (!Queue.empty()) Full_ = true;
        ++Idle_;
        Work.wait(lock);
        --Idle_;
      }
      if (Quit_) return;
      Read(lock, First());
    }
  }

  TFolderWalk& Walk_;
  std::set<TNode*, TEarlier> Queue;
  std::condition_variable Ready;  // the walking thread waits for a folder read
  const TNode* WaitFor_ = nullptr;
  bool WalkerWaits_ = false;
  size_t Unapplied = 0;
  size_t UnappliedBytes = 0;  // of the folders read and not applied
  size_t Reading = 0;
  size_t Idle_ = 0;    // helpers waiting for work
  bool Full_ = false;  // a helper waits for room in the window
  std::vector<std::thread> Threads_;
  bool Quit_ = false;
};

TFolderWalk::TFolderWalk(IPlatform& Platform, const TDrives& Drives,
                         std::vector<const TJunkFileObj*> Types, std::string OwnFolder,
                         std::vector<std::string> DataFolders, const std::string& ScratchFolder,
                         size_t MemoryBound)
    : Platform_(Platform),
      Types_(std::move(Types)),
      Store_(ScratchFolder.empty() ? TWalkStore::TMakeScratch()
                                   : [&Platform, ScratchFolder]() {
                                       int error = 0;
                                       return Platform.CreateScratchFile(ScratchFolder, error);
                                     },
             MemoryBound),
      Exclusions_(Platform, std::move(OwnFolder), std::move(DataFolders)),
      Packages_(std::make_shared<TPackageProtection>(Platform, PackageSummaryFile(ScratchFolder))) {
  std::vector<std::string> specs;
  for (const auto* type : Types_)
    for (const std::string& spec : type->DeleteSpecs)
      specs.emplace_back(SearchSpec(spec));
  Dispatch_ = std::make_unique<TDispatch>(specs);
  for (size_t t = 0; t < Types_.size(); ++t) {
    const TJunkFileObj& type = *Types_[t];
    for (size_t s = 0; s < type.DeleteSpecs.size(); ++s) {
      Dispatch_->Type.push_back(uint32_t(t));
      Dispatch_->Spec.push_back(uint32_t(s));
      Dispatch_->HasNoExtension.push_back(HasNoExtension(SearchSpec(type.DeleteSpecs[s])));
    }
    auto scan = std::make_unique<TTypeScan>();
    scan->Restrictions = std::make_unique<TRestrictionChecker>(Platform, type);
    scan->Protections = std::make_unique<TProtectionMatcher>(type.ProtectSpecs);
    Scans_.push_back(std::move(scan));
    for (const auto& entry : Drives.ExpandFolderSet(type.Folders)) {
      TUnit unit;
      unit.Type = t;
      unit.Path = entry.Path;
      unit.Mode = entry.Mode;
      unit.Stream = Store_.Add();
      UnitsByPath_[unit.Path].push_back(Units_.size());
      Units_.push_back(std::move(unit));
    }
  }
}

TFolderWalk::~TFolderWalk() = default;

std::optional<size_t> TFolderWalk::IndexOf(const TJunkFileObj* Type) const {
  for (size_t t = 0; t < Types_.size(); ++t)
    if (Types_[t] == Type) return t;
  return std::nullopt;
}

bool TFolderWalk::Run(const std::function<bool()>& PollStop, std::atomic<int64_t>* Progress,
                      unsigned Threads) {
  PollStop_ = PollStop;
  Progress_ = Progress;
  Stop_ = false;
  Walker_ = std::this_thread::get_id();
  // A read of the package database that a match needs ends at a stop as well.
  Packages_->SetStopping([this] { return Stopping(); });
  if (Threads == 0) Threads = std::max(1u, Platform_.WalkThreads());
  // Shorter folders first: a folder entry below another is reached by that one's walk and
  // read there, once for both.
  std::vector<size_t> order(Units_.size());
  for (size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t A, size_t B) {
    return Units_[A].Path.size() < Units_[B].Path.size();
  });
  {
    TReaders readers(*this, Threads - 1);
    for (size_t u : order) {
      // Between two trees no other thread touches the units.
      if (Units_[u].Walked) continue;
      if (Stopping() || !WalkTree(Units_[u].Path, readers)) {
        Stop_ = true;
        break;
      }
    }
  }
  Packages_->SetStopping(nullptr);
  for (auto& unit : Units_)
    unit.FlushFolders(Store_);
  Done_ = !Stop_;
  return Done_;
}

bool TFolderWalk::Stopping() {
  if (Stop_.load(std::memory_order_relaxed)) return true;
  if (std::this_thread::get_id() != Walker_ || !PollStop_()) return false;
  Stop_ = true;
  return true;
}

bool TFolderWalk::WalkTree(const std::string& Path, TReaders& Readers) {
  auto root = std::make_unique<TNode>();
  root->Path = Path;
  std::unique_lock<std::mutex> lock(Readers.Mutex);
  Readers.Join(*root);
  if (root->Active.empty()) return true;
  Readers.Enqueue(*root);
  // Whatever way the walk of the tree ends, no thread reads in it once it is gone.
  const auto stopAndDrain = [&] {
    Stop_ = true;
    if (!lock.owns_lock()) lock.lock();
    Readers.Work.notify_all();
    Readers.Drain(lock);
  };
  const auto pollStop = [&] {
    lock.unlock();
    const bool stop = Stopping();
    lock.lock();
    return stop;
  };
  try {
    // The folders above `next`, each with the index of its subfolder being applied.
    std::vector<std::pair<TNode*, size_t>> above;
    for (TNode* next = root.get(); next;) {
      while (next->State != TNode::TState::Read) {
        if (next->State == TNode::TState::Queued) {
          Readers.Read(lock, *next);
        } else if (Readers.MayReadAhead()) {
          // Another thread reads it: this one reads ahead meanwhile.
          Readers.Read(lock, Readers.First());
        } else {
          Readers.WaitFor(lock, next, kPollInterval);
          if (next->State != TNode::TState::Read && pollStop()) {
            stopAndDrain();
            return false;
          }
        }
      }
      if (next->Error) std::rethrow_exception(next->Error);
      Readers.Applied(*next);
      if (pollStop()) {
        stopAndDrain();
        return false;
      }
      lock.unlock();
      Apply(*next);
      lock.lock();
      if (!next->Children.empty()) {
        above.emplace_back(next, 0);
        next = next->Children.front().get();
        continue;
      }
      next = nullptr;
      while (!above.empty()) {
        auto& [folder, child] = above.back();
        if (++child < folder->Children.size()) {
          next = folder->Children[child].get();
          break;
        }
        folder->Children.clear();
        above.pop_back();
      }
    }
  } catch (...) {
    stopAndDrain();
    throw;
  }
  return true;
}

void TFolderWalk::ReadFolder(TNode& Node) {
  std::shared_ptr<IFolderListing> parent = std::move(Node.Parent);
  if (Exclusions_.IsExcluded(Node.Path, nullptr)) return;
  // A subfolder is opened through its open parent: one open, and never through a link.
  std::shared_ptr<IFolderListing> listing = parent && parent->OpensSubfolders()
                                                ? parent->ListSubfolder(Node.ChildIndex)
                                                : Platform_.ListFolder(Node.Path);
  parent.reset();
  if (Exclusions_.IsExcluded(Node.Path, listing.get())) return;
  if (Progress_) Progress_->fetch_add(1, std::memory_order_relaxed);

  std::optional<TStatCache> stats;
  if (listing) stats.emplace(*listing);
  // The types searched here: every name is looked up once for all of them.
  std::vector<uint8_t> typeWanted(Types_.size());
  bool anyType = false;
  for (const TActive& a : Node.Active) {
    if (a.AtRoot && Units_[a.Unit].Mode == smSubfoldersOnly) continue;
    typeWanted[Units_[a.Unit].Type] = 1;
    anyType = true;
  }
  std::vector<std::vector<std::pair<uint32_t, uint32_t>>> hits(Types_.size());
  if (listing && anyType) Dispatch(*listing, typeWanted, hits);
  // Each type's matches are found once, whatever number of its entries search here.
  std::map<size_t, int32_t> records;
  bool descend = false;
  for (const TActive& a : Node.Active) {
    const TUnit& unit = Units_[a.Unit];
    if (!a.AtRoot || unit.Mode != smFolderOnly) descend = true;
    if (a.AtRoot && unit.Mode == smSubfoldersOnly) continue;
    if (!listing) {
      Node.Findings.emplace_back(a.Unit, -1);
      continue;
    }
    auto found = records.find(unit.Type);
    if (found == records.end()) {
      std::string record;
      uint32_t count = 0;
      Scan(Node.Path, *stats, unit.Type, hits[unit.Type], record, count);
      int32_t index = -1;
      if (count > 0) {
        index = int32_t(Node.Records.size());
        Node.Records.push_back(std::move(record));
      }
      found = records.emplace(unit.Type, index).first;
    }
    Node.Findings.emplace_back(a.Unit, found->second);
  }
  for (const std::string& record : Node.Records)
    Node.Held += record.capacity();
  if (!descend || !listing || Stopping()) return;

  std::vector<TActive> below;
  for (const TActive& a : Node.Active)
    if (!a.AtRoot || Units_[a.Unit].Mode != smFolderOnly) below.push_back({a.Unit, false});
  const bool atRoot = IsDriveRoot(Node.Path);
  for (size_t i = 0; i < listing->Count(); ++i) {
    if (i % 256 == 0 && Stopping()) return;
    if (!listing->MayBeDirectory(i)) continue;
    const std::string& name = listing->Name(i);
    const TFindData* entry = stats->Get(i);
    if (!entry || !IsWalkedSubfolder(name, *entry, atRoot)) continue;
    auto child = std::make_unique<TNode>();
    child->Path = Node.Path + "\\" + name;
    child->Parent = listing;
    child->ChildIndex = i;
    child->Active = below;
    Node.Children.push_back(std::move(child));
  }
}

void TFolderWalk::Apply(TNode& Node) {
  for (const auto& [unit, record] : Node.Findings) {
    if (record < 0)
      Units_[unit].AddFolders(1);
    else
      Units_[unit].AddRecord(Store_, Node.Records[size_t(record)]);
  }
  Node.Findings.clear();
  Node.Records.clear();
}

void TFolderWalk::Dispatch(const IFolderListing& Listing, const std::vector<uint8_t>& TypeWanted,
                           std::vector<std::vector<std::pair<uint32_t, uint32_t>>>& Hits) {
  const TDispatch& d = *Dispatch_;
  std::vector<uint8_t> wanted(d.Set.Size());
  for (size_t k = 0; k < wanted.size(); ++k)
    wanted[k] = TypeWanted[d.Type[k]];
  std::vector<uint32_t> found;
  for (size_t i = 0; i < Listing.Count(); ++i) {
    if (i % 256 == 0 && Stopping()) return;
    const std::string& name = Listing.Name(i);
    d.Set.Match(name, wanted.data(), found);
    // A name counts for a type under the first specification it matches (the no-extension
    // rule included); the set gives them in type order, and in list order within a type.
    uint32_t lastType = UINT32_MAX;
    int noExtension = -1;  // not yet asked
    for (uint32_t k : found) {
      if (d.Type[k] == lastType) continue;
      if (d.HasNoExtension[k]) {
        if (noExtension < 0) noExtension = HasNoExtension(name) ? 1 : 0;
        if (!noExtension) continue;
      }
      lastType = d.Type[k];
      Hits[lastType].emplace_back(d.Spec[k], uint32_t(i));
    }
  }
}

void TFolderWalk::Scan(const std::string& Path, TStatCache& Stats, size_t TypeIndex,
                       std::vector<std::pair<uint32_t, uint32_t>>& Hits, std::string& Record,
                       uint32_t& Count) {
  const TTypeScan& scan = *Scans_[TypeIndex];
  const TFindData Unread{};
  Count = 0;
  // The matches are reported in the order of the folder read specification by
  // specification: (specification, entry).
  std::stable_sort(Hits.begin(), Hits.end(),
                   [](const auto& A, const auto& B) { return A.first < B.first; });
  IFolderListing& Listing = Stats.Listing;
  for (const auto& hit : Hits) {
    const std::string& name = Listing.Name(hit.second);
    // A file that its type looks at again gets no look here: its record says where it is,
    // and nothing of what it was (an unknown identity is judged afresh).
    const TFindData* found = &Unread;
    if (!MatchesUnread_ || Listing.MayBeDirectory(hit.second)) {
      found = Stats.Get(hit.second);
      if (!found || (found->Attributes & (faDirectory | faDevice))) continue;
    }
    const TFindData& entry = *found;
    TMatchOutcome outcome = TMatchOutcome::Passed;
    if (found == &Unread) {
      // judged when it is handed on
    } else if (!scan.Restrictions->Passes(entry)) {
      outcome = TMatchOutcome::Restricted;
    } else if ((!scan.Protections->Empty() &&
                scan.Protections->IsProtected(Path, name, entry.AlternateName)) ||
               Packages_->Covers(Listing.FolderIdentity(), name)) {
      outcome = TMatchOutcome::Protected;
    }
    if (Count == 0) {
      Record.clear();
      Record += kMatches;
      PutText(Record, Path);
      Put<uint32_t>(Record, 0);  // the count, filled in below
    }
    ++Count;
    Put<uint8_t>(Record, uint8_t(outcome));
    Put<int64_t>(Record, int64_t(entry.Size()));
    Put<uint64_t>(Record, entry.LastWriteTime);
    Put<uint64_t>(Record, entry.Identity.Device);
    Put<uint64_t>(Record, entry.Identity.Inode);
    Put<uint32_t>(Record, entry.Identity.Kind);
    Put<uint64_t>(Record, entry.Identity.Created);
    PutText(Record, name);
  }
  if (Count > 0) {
    const size_t countAt = 1 + sizeof(uint32_t) + Path.size();
    std::memcpy(Record.data() + countAt, &Count, sizeof Count);
  }
}

bool TFolderWalk::Replay(size_t Index, IWalkSink& Sink) const {
  std::vector<TWalkMatch> matches;
  for (const TUnit& unit : Units_) {
    if (unit.Type != Index) continue;
    const bool whole = Store_.Read(unit.Stream, [&Sink, &matches](std::string_view In) {
      size_t pos = 0;
      while (pos < In.size()) {
        const char kind = In[pos++];
        if (kind == kFolders) {
          for (uint32_t n = Take<uint32_t>(In, pos); n > 0; --n)
            Sink.FolderSearched();
          continue;
        }
        const std::string_view folder = TakeText(In, pos);
        uint32_t left = Take<uint32_t>(In, pos);
        Sink.FolderSearched();
        while (left > 0) {
          matches.resize(std::min<size_t>(left, kReplayRun));
          left -= uint32_t(matches.size());
          for (TWalkMatch& match : matches) {
            match.Folder = folder;
            match.Outcome = TMatchOutcome(Take<uint8_t>(In, pos));
            match.Size = Take<int64_t>(In, pos);
            match.LastWriteTime = Take<uint64_t>(In, pos);
            match.Identity.Device = Take<uint64_t>(In, pos);
            match.Identity.Inode = Take<uint64_t>(In, pos);
            match.Identity.Kind = Take<uint32_t>(In, pos);
            match.Identity.Created = Take<uint64_t>(In, pos);
            match.Name = TakeText(In, pos);
          }
          if (!Sink.FolderMatches(matches.data(), matches.size())) return false;
        }
      }
      return true;
    });
    if (!whole) return false;
  }
  return true;
}

}  // namespace tidro
