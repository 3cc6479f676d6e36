#include "runs/folderwalk.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "junktypes/drives.h"
#include "platform/winwildcard.h"
#include "selection/pmatchu.h"
#include "selection/restrictions.h"
#include "util/textutil.h"

namespace tidro {

namespace {

// The holding folder of the removal methods; never searched at a drive root.
constexpr const char* kHoldingFolderName = "Tidro$$$.$$$";

bool IsDriveRoot(const std::string& folder) {
  return folder.size() == 2;
}

bool IsRecycledName(const std::string& name) {
  return SameText(name, "RECYCLED") || SameText(name, "RECYCLER");
}

template <typename T>
void Put(std::string& out, T value) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  out.append(bytes, sizeof(T));
}

template <typename T>
T Take(const std::string& in, size_t& pos) {
  T value;
  std::memcpy(&value, in.data() + pos, sizeof(T));
  pos += sizeof(T);
  return value;
}

void PutText(std::string& out, std::string_view text) {
  Put<uint32_t>(out, uint32_t(text.size()));
  out.append(text);
}

std::string_view TakeText(const std::string& in, size_t& pos) {
  const uint32_t size = Take<uint32_t>(in, pos);
  std::string_view text(in.data() + pos, size);
  pos += size;
  return text;
}

// Stream records: a run of searched folders without matches, or a searched folder with its
// matches.
constexpr char kFolders = 'F';
constexpr char kMatches = 'M';

}  // namespace

// ---- Exclusions -----------------------------------------------------------------------

TWalkExclusions::TWalkExclusions(IPlatform& Platform, std::string OwnFolder, std::string DataFolder)
    : OwnFolder_(std::move(OwnFolder)), DataFolder_(std::move(DataFolder)) {
  HomeTrash_ = Platform.HomeTrashFolder();
  if (auto id = Platform.HomeTrashIdentity()) Excluded_.push_back(*id);
  for (const std::string* folder : {&OwnFolder_, &DataFolder_}) {
    // A drive root is never excluded: the program may lie at the root of a drive.
    if (folder->empty() || IsDriveRoot(*folder)) continue;
    if (auto host = Platform.ToHostPath(*folder))
      if (auto id = Platform.HostIdentity(*host)) Excluded_.push_back(*id);
  }
}

bool TWalkExclusions::IsExcluded(const std::string& Path, const IFolderListing* Listing) const {
  if (IsDriveRoot(Path)) return false;
  if (SameText(Path, OwnFolder_) || (HomeTrash_ && SameText(Path, *HomeTrash_))) return true;
  if (!DataFolder_.empty() && SameText(Path, DataFolder_)) return true;
  if (!Listing) return false;
  const TFileIdentity id = Listing->FolderIdentity();
  return id.Known() && std::any_of(Excluded_.begin(), Excluded_.end(),
                                   [&](const TFileIdentity& e) { return e.SameEntry(id); });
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
  bool Walked = false;
  std::string Stream;
  uint32_t PendingFolders = 0;  // searched folders without matches not yet in Stream

  void AddFolders(uint32_t Count) { PendingFolders += Count; }
  void AddRecord(const std::string& Record) {
    FlushFolders();
    Stream += Record;
  }
  void FlushFolders() {
    if (PendingFolders == 0) return;
    Stream += kFolders;
    Put<uint32_t>(Stream, PendingFolders);
    PendingFolders = 0;
  }
};

// A type's file specifications, restrictions and protections, prepared once for the walk.
struct TFolderWalk::TTypeScan {
  std::vector<TWildcardMatcher> Specs;
  std::vector<bool> SpecHasNoExtension;
  std::unique_ptr<TRestrictionChecker> Restrictions;
  std::unique_ptr<TProtectionMatcher> Protections;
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

TFolderWalk::TFolderWalk(IPlatform& Platform, const TDrives& Drives,
                         std::vector<const TJunkFileObj*> Types, std::string OwnFolder,
                         std::string DataFolder)
    : Platform_(Platform),
      Types_(std::move(Types)),
      Exclusions_(Platform, std::move(OwnFolder), std::move(DataFolder)) {
  for (size_t t = 0; t < Types_.size(); ++t) {
    const TJunkFileObj& type = *Types_[t];
    auto scan = std::make_unique<TTypeScan>();
    for (const std::string& spec : type.DeleteSpecs) {
      scan->Specs.emplace_back(spec);
      scan->SpecHasNoExtension.push_back(HasNoExtension(spec));
    }
    scan->Restrictions = std::make_unique<TRestrictionChecker>(Platform, type);
    scan->Protections = std::make_unique<TProtectionMatcher>(type.ProtectSpecs);
    Scans_.push_back(std::move(scan));
    for (const auto& entry : Drives.ExpandFolderSet(type.Folders)) {
      TUnit unit;
      unit.Type = t;
      unit.Path = entry.Path;
      unit.Mode = entry.Mode;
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

bool TFolderWalk::Run(const std::function<bool()>& PollStop, std::atomic<int64_t>* Progress) {
  PollStop_ = PollStop;
  Progress_ = Progress;
  // Shorter folders first: a folder entry below another is reached by that one's walk and
  // read there, once for both.
  std::vector<size_t> order(Units_.size());
  for (size_t i = 0; i < order.size(); ++i)
    order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return Units_[a].Path.size() < Units_[b].Path.size();
  });
  for (size_t u : order) {
    if (Units_[u].Walked) continue;
    if (PollStop_()) {
      Stopped_ = true;
      break;
    }
    Visit(Units_[u].Path, nullptr, 0, {});
    if (Stopped_) break;
  }
  for (auto& unit : Units_)
    unit.FlushFolders();
  Done_ = !Stopped_;
  return Done_;
}

void TFolderWalk::Visit(const std::string& Path, IFolderListing* Parent, size_t ChildIndex,
                        std::vector<TActive> Active) {
  // The folder entries that begin here join the walk.
  for (size_t u = 0; u < Units_.size(); ++u) {
    if (Units_[u].Walked || Units_[u].Path != Path) continue;
    Units_[u].Walked = true;
    Active.push_back({u, true});
  }
  if (Active.empty()) return;
  if (Exclusions_.IsExcluded(Path, nullptr)) return;
  // A subfolder is opened through its open parent: one open, and never through a link.
  std::unique_ptr<IFolderListing> listing = Parent && Parent->OpensSubfolders()
                                                ? Parent->ListSubfolder(ChildIndex)
                                                : Platform_.ListFolder(Path);
  if (Exclusions_.IsExcluded(Path, listing.get())) return;
  if (Progress_) Progress_->fetch_add(1, std::memory_order_relaxed);

  std::optional<TStatCache> stats;
  if (listing) stats.emplace(*listing);
  // Each type's matches are found once, whatever number of its entries search here.
  std::map<size_t, std::pair<std::string, uint32_t>> records;
  bool descend = false;
  for (const TActive& a : Active) {
    TUnit& unit = Units_[a.Unit];
    if (!a.AtRoot || unit.Mode != smFolderOnly) descend = true;
    if (a.AtRoot && unit.Mode == smSubfoldersOnly) continue;
    if (!listing) {
      unit.AddFolders(1);
      continue;
    }
    auto found = records.find(unit.Type);
    if (found == records.end()) {
      found = records.emplace(unit.Type, std::pair<std::string, uint32_t>{}).first;
      Scan(Path, *stats, unit.Type, found->second.first, found->second.second);
    }
    if (found->second.second == 0)
      unit.AddFolders(1);
    else
      unit.AddRecord(found->second.first);
  }
  if (!descend || !listing || Stopped_) return;

  std::vector<TActive> below;
  for (const TActive& a : Active)
    if (!a.AtRoot || Units_[a.Unit].Mode != smFolderOnly) below.push_back({a.Unit, false});
  const bool atRoot = IsDriveRoot(Path);
  for (size_t i = 0; i < listing->Count(); ++i) {
    if (PollStop_()) {
      Stopped_ = true;
      return;
    }
    if (!listing->MayBeDirectory(i)) continue;
    const std::string& name = listing->Name(i);
    const TFindData* entry = stats->Get(i);
    if (!entry || !IsWalkedSubfolder(name, *entry, atRoot)) continue;
    Visit(Path + "\\" + name, listing.get(), i, below);
    if (Stopped_) return;
  }
}

void TFolderWalk::Scan(const std::string& Path, TStatCache& Stats, size_t TypeIndex,
                       std::string& Record, uint32_t& Count) {
  IFolderListing& Listing = Stats.Listing;
  const TTypeScan& scan = *Scans_[TypeIndex];
  Count = 0;
  if (scan.Specs.empty()) return;
  // A name is reported under the first specification it matches (the no-extension rule
  // included), in the order of the folder read: specification by specification.
  std::vector<std::pair<uint32_t, uint32_t>> hits;  // (specification, entry)
  for (size_t i = 0; i < Listing.Count(); ++i) {
    if (PollStop_()) {
      Stopped_ = true;
      break;
    }
    const std::string& name = Listing.Name(i);
    for (size_t s = 0; s < scan.Specs.size(); ++s) {
      if (!scan.Specs[s].Match(name)) continue;
      if (scan.SpecHasNoExtension[s] && !HasNoExtension(name)) continue;
      hits.emplace_back(uint32_t(s), uint32_t(i));
      break;
    }
  }
  std::stable_sort(hits.begin(), hits.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& hit : hits) {
    const std::string& name = Listing.Name(hit.second);
    const TFindData* found = Stats.Get(hit.second);
    if (!found || (found->Attributes & (faDirectory | faDevice))) continue;
    const TFindData& entry = *found;
    TMatchOutcome outcome = TMatchOutcome::Passed;
    if (!scan.Restrictions->Passes(entry))
      outcome = TMatchOutcome::Restricted;
    else if (!scan.Protections->Empty() && scan.Protections->IsProtected(Platform_, Path, name))
      outcome = TMatchOutcome::Protected;
    if (Count == 0) {
      Record.clear();
      Record += kMatches;
      PutText(Record, Path);
      Put<uint32_t>(Record, 0);  // the count, filled in below
    }
    ++Count;
    Put<uint8_t>(Record, uint8_t(outcome));
    Put<int64_t>(Record, int64_t(entry.Size()));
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
  for (const TUnit& unit : Units_) {
    if (unit.Type != Index) continue;
    const std::string& in = unit.Stream;
    size_t pos = 0;
    while (pos < in.size()) {
      const char kind = in[pos++];
      if (kind == kFolders) {
        for (uint32_t n = Take<uint32_t>(in, pos); n > 0; --n)
          Sink.FolderSearched();
        continue;
      }
      TWalkMatch match;
      match.Folder = TakeText(in, pos);
      const uint32_t count = Take<uint32_t>(in, pos);
      Sink.FolderSearched();
      for (uint32_t k = 0; k < count; ++k) {
        match.Outcome = TMatchOutcome(Take<uint8_t>(in, pos));
        match.Size = Take<int64_t>(in, pos);
        match.Identity.Device = Take<uint64_t>(in, pos);
        match.Identity.Inode = Take<uint64_t>(in, pos);
        match.Identity.Kind = Take<uint32_t>(in, pos);
        match.Identity.Created = Take<uint64_t>(in, pos);
        match.Name = TakeText(in, pos);
        if (!Sink.Match(match)) return false;
      }
    }
  }
  return true;
}

}  // namespace tidro
