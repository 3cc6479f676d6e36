/*
 * Keeps a tree of drives and folders and converts between it and a folder set. Construction makes
 * the drive nodes, and Expand reads deeper levels through Load as they are opened. A new mark runs
 * down the loaded children by MarkDescendants, and a new mark or check runs up the ancestors by
 * PropagateUp. GetFolders and OkEnabled both read the result through CollectFolders, which relies
 * on each node's mark to sum up what lies below it, so code that writes Mark_ or Checked_ must
 * restore that agreement.
 */
#include "junktypes/foldertree.h"

#include <algorithm>

#include "junktypes/drives.h"
#include "platform/platform.h"
#include "util/textutil.h"

namespace tidro {

const char* MarkWords(int Mark) {
  switch (Mark) {
    case fmAllSubs:
      return "Search all subfolders that exist at clean-up time";
    case fmNoSubs:
      return "Search no subfolders";
    case fmListedSubs:
      return "Search all subfolders that exist now";
    case fmSomeSubs:
      return "Search some subfolders, not all";
    default:
      return "Folder has no subfolders";
  }
}

std::span<const TLegendEntry> LegendEntries() {
  // Static storage keeps the returned span valid after the call.
  static constexpr TLegendEntry kEntries[] = {
      {fmListedSubs, "Search all subfolders that exist now"},
      {kImageAllSubsState, "Search all subfolders that exist at clean-up time"},
      {fmNoSubs, "Search no subfolders"},
      {fmSomeSubs, "Search some subfolders, not all"},
      {fmNoSubfolders, "Folder has no subfolders"},
  };
  return kEntries;
}

namespace {

bool IsDotName(const std::string& Name) {
  return !Name.empty() && Name[0] == '.';
}

// True when entry `Index` of the listing is a directory (the link itself counts, so a
// symbolic link to a folder is no directory). The directory read answers most entries;
// only possible directories are stat'ed.
bool IsShownFolder(IFolderListing& Listing, size_t Index) {
  if (IsDotName(Listing.Name(Index)) || !Listing.MayBeDirectory(Index)) return false;
  TFindData Data;
  // An entry whose Stat fails counts as no folder.
  return Listing.Stat(Index, Data) && Data.IsDirectory();
}

// A mark that agrees with a check of V.
bool MarkAgrees(int Mark, bool V) {
  // fmSomeSubs agrees with neither value of V. fmNoSubfolders agrees with both, so a node with
  // that mark is judged by its check alone.
  if (V) return Mark == fmAllSubs || Mark == fmListedSubs || Mark == fmNoSubfolders;
  return Mark == fmNoSubs || Mark == fmNoSubfolders;
}

}  // namespace

size_t TFolderNode::Index() const {
  if (!Parent_) return 0;
  const auto& Siblings = Parent_->Children_;
  for (size_t i = 0; i < Siblings.size(); ++i)
    if (Siblings[i].get() == this) return i;
  return 0;
}

TFolderTree::TFolderTree(IPlatform& Platform, TDrives& Drives) : Platform_(Platform) {
  Root_.Name_ = "Local Drives";
  DriveListText_ = Drives.ListFixedDrives(":", ",");
  // With an empty suffix and separator the list is bare letters ("CD"), so each character is one
  // drive.
  for (char Letter : Drives.ListFixedDrives("", "")) {
    const std::string Name = std::string(1, Letter) + ":";
    TFolderNode& Drive = AddChild(Root_, Name);
    Drive.HasChildren_ = HasSubfolders(Name);
    // A drive gets mark 0 even when no subfolder was found, unlike the folders in Load, which then
    // get fmNoSubfolders.
    Drive.Mark_ = fmAllSubs;
    Drive.Checked_ = true;
  }
  Root_.HasChildren_ = !Root_.Children_.empty();
  // Keeps Expand from calling Load on the root, whose node path is empty and names no folder.
  Root_.Loaded_ = true;
  Root_.Expanded_ = true;
  Root_.Mark_ = fmAllSubs;
}

// Nodes live on the heap, so the returned reference and the children's Parent_ pointers stay valid
// when the list grows or Load sorts it.
TFolderNode& TFolderTree::AddChild(TFolderNode& Parent, const std::string& Name) {
  auto Child = std::make_unique<TFolderNode>();
  Child->Name_ = Name;
  Child->Parent_ = &Parent;
  Parent.Children_.push_back(std::move(Child));
  return *Parent.Children_.back();
}

std::string TFolderTree::NodePath(const TFolderNode& Node) {
  std::vector<const TFolderNode*> Chain;
  for (const TFolderNode* N = &Node; N && !N->IsRoot(); N = N->Parent())
    Chain.push_back(N);
  std::string Path;
  for (auto It = Chain.rbegin(); It != Chain.rend(); ++It) {
    Path += (*It)->Name();
    Path += '\\';
  }
  return Path;
}

// A final backslash leaves an empty rest and ends the walk: "C:\" gives the node "C:", and an
// empty path gives the root.
TFolderNode* TFolderTree::FindNode(std::string_view Path) {
  TFolderNode* Node = &Root_;
  while (!Path.empty()) {
    const size_t Slash = Path.find('\\');
    const std::string_view Name = Path.substr(0, Slash);
    TFolderNode* Next = nullptr;
    for (auto& C : Node->Children_)
      if (C->Name_ == Name) Next = C.get();
    if (!Next) return nullptr;
    Node = Next;
    Path = Slash == std::string_view::npos ? std::string_view() : Path.substr(Slash + 1);
  }
  return Node;
}

bool TFolderTree::HasSubfolders(const std::string& Path) {
  auto Listing = Platform_.ListFolder(Path + "\\");
  if (!Listing) return false;
  for (size_t i = 0; i < Listing->Count(); ++i)
    if (IsShownFolder(*Listing, i)) return true;
  return false;
}

bool TFolderTree::ChildrenUniform(const TFolderNode& Node, bool V) {
  return std::all_of(Node.Children_.begin(), Node.Children_.end(),
                     [V](const auto& C) { return C->Checked_ == V && MarkAgrees(C->Mark_, V); });
}

void TFolderTree::Load(TFolderNode& Node) {
  const std::string P = NodePath(Node);
  // Set before the disk is read, so a folder that cannot be listed is not tried again; it ends up
  // below as one without subfolders.
  Node.Loaded_ = true;
  if (auto Listing = Platform_.ListFolder(P)) {
    for (size_t i = 0; i < Listing->Count(); ++i) {
      if (!IsShownFolder(*Listing, i)) continue;
      TFolderNode& Child = AddChild(Node, Listing->Name(i));
      // P already ends in a backslash, so this path has none at its end, as HasSubfolders needs.
      Child.HasChildren_ = HasSubfolders(P + Child.Name_);
      Child.Mark_ = Child.HasChildren_ ? Node.Mark_ : fmNoSubfolders;
      // Under mark 0 the new children start ticked, which keeps the parent's "all subfolders"
      // true; under any other mark they start unticked.
      Child.Checked_ = Node.Mark_ == fmAllSubs;
    }
  }
  if (Node.Children_.empty()) {
    Node.HasChildren_ = false;
    return;
  }
  // Names that differ only in case keep a fixed order.
  std::sort(Node.Children_.begin(), Node.Children_.end(), [](const auto& A, const auto& B) {
    const int C = CompareText(A->Name_, B->Name_);
    return C != 0 ? C < 0 : A->Name_ < B->Name_;
  });
}

void TFolderTree::Expand(TFolderNode& Node) {
  if (Node.HasChildren_ && !Node.Loaded_) Load(Node);
  // Read after Load, which clears HasChildren_ when it finds nothing to show.
  Node.Expanded_ = Node.HasChildren_;
}

bool TFolderTree::Collapse(TFolderNode& Node) {
  if (Node.IsRoot()) return false;
  Node.Expanded_ = false;
  return true;
}

void TFolderTree::ToggleFolder(TFolderNode& Node, TToggleHow How) {
  if (Node.IsRoot()) return;
  const bool Check = How == TToggleHow::Toggle ? !Node.Checked_ : How == TToggleHow::Tick;
  Node.Checked_ = Check;
  PropagateUp(Node, Check, !Check);
}

void TFolderTree::SetSubfolderMark(TFolderNode& Node, int Mark) {
  if (Mark < fmAllSubs || Mark > fmNoSubfolders) return;
  Node.Mark_ = Mark;
  // Marks 2 and 4 act like mark 0 on the relatives: children are ticked and searched whole. Mark 3
  // clears the children, yet passes neither On nor Off upwards, so ancestors with mark 0, 1 or 2
  // become fmSomeSubs.
  const int M = (Mark == fmListedSubs || Mark == fmNoSubfolders) ? fmAllSubs : Mark;
  MarkDescendants(Node, M == fmAllSubs);
  PropagateUp(Node, M == fmAllSubs, M == fmNoSubs);
}

void TFolderTree::MarkDescendants(TFolderNode& Node, bool On) {
  for (auto& C : Node.Children_) {
    C->Mark_ = !C->HasChildren_ ? fmNoSubfolders : On ? fmAllSubs : fmNoSubs;
    C->Checked_ = On;
    MarkDescendants(*C, On);
  }
}

// Works from the parent to the root, because each ancestor is judged by its children's marks,
// which must already be updated. On and Off tell whether the change was wholly towards selected or
// unselected; both are false for a partial mark.
void TFolderTree::PropagateUp(TFolderNode& Node, bool On, bool Off) {
  for (TFolderNode* A = Node.Parent_; A; A = A->Parent_) {
    switch (A->Mark_) {
      case fmAllSubs:
      case fmListedSubs:
        if (!On) A->Mark_ = ChildrenUniform(*A, false) ? fmNoSubs : fmSomeSubs;
        break;
      case fmNoSubs:
        if (!Off) A->Mark_ = ChildrenUniform(*A, true) ? fmListedSubs : fmSomeSubs;
        break;
      case fmSomeSubs:
        // Ticking everything again leads to fmListedSubs, not back to fmAllSubs. With C: at mark 0
        // and children Temp and Windows, unticking Temp gives C: mark 3, and ticking it again
        // gives mark 2, so folders created later are not included.
        if (Off && ChildrenUniform(*A, false))
          A->Mark_ = fmNoSubs;
        else if (On && ChildrenUniform(*A, true))
          A->Mark_ = fmListedSubs;
        break;
      default:  // no subfolders: nothing to say
        break;
    }
  }
}

void TFolderTree::ListedSubfolders(TFolderNode& Node) {
  // Must come first: the subfolders have to be loaded to be marked, and loading may show that
  // there are none.
  Expand(Node);
  if (!Node.HasChildren_) {
    SetSubfolderMark(Node, fmNoSubfolders);
    return;
  }
  SetSubfolderMark(Node, fmListedSubs);
  // An ancestor that takes every subfolder would never reach the listed ones.
  for (TFolderNode* A = Node.Parent_; A; A = A->Parent_)
    if (A->Mark_ == fmAllSubs) A->Mark_ = fmListedSubs;
}

// Unloaded folders need no visit, since Load hands them the cleared mark of their parent.
void TFolderTree::ResetLoaded(TFolderNode& Node) {
  Node.Mark_ = fmNoSubs;
  Node.Checked_ = false;
  for (auto& C : Node.Children_)
    ResetLoaded(*C);
}

void TFolderTree::SetFolders(const TFolderList& Folders) {
  if (IsAllDrivesSet(Folders)) return;
  ResetLoaded(Root_);
  // Entries are applied in order, so a later one that selects all subfolders overwrites what
  // earlier ones set below it. If C: and D: are the only drives and both are given whole, the root
  // ends at fmListedSubs and GetFolders returns two entries, not the all-drives one.
  for (const FolderEntry& Entry : Folders)
    MatchFolder(Root_, Entry.Path, Entry.Mode);
}

void TFolderTree::MatchFolder(TFolderNode& Node, std::string_view Path, int Mode) {
  // Indexes, not iterators: expanding a child adds to that child's list only, but the
  // loop must not depend on it.
  for (size_t i = 0; i < Node.Children_.size(); ++i) {
    TFolderNode& C = *Node.Children_[i];
    const std::string& Name = C.Name_;
    if (Path.size() < Name.size() || Path.compare(0, Name.size(), Name) != 0) continue;
    // The name must end where the path's component ends, or the folder "Temp" would match the path
    // "Temp2".
    if (Path.size() > Name.size() && Path[Name.size()] != '\\') continue;
    const std::string_view Rest =
        Path.size() > Name.size() ? Path.substr(Name.size() + 1) : std::string_view();
    if (!Rest.empty()) {
      // Loads the next level, without which the recursion would find no children to compare.
      Expand(C);
      MatchFolder(C, Rest, Mode);
      continue;
    }
    switch (Mode) {
      case smFolderAndSubfolders:
        SetSubfolderMark(C, fmAllSubs);
        ToggleFolder(C, TToggleHow::Tick);
        break;
      case smFolderOnly:
        ToggleFolder(C, TToggleHow::Tick);
        break;
      // The folder's own check is left alone, so after the reset it stays clear unless another
      // entry ticks it.
      case smSubfoldersOnly:
        SetSubfolderMark(C, fmAllSubs);
        break;
      default:
        break;
    }
  }
}

void TFolderTree::GetFolders(TFolderList& Folders) const {
  Folders.clear();
  CollectFolders(Root_, true, Folders);
}

void TFolderTree::CollectFolders(const TFolderNode& Node, bool IsRoot, TFolderList& Folders) const {
  switch (Node.Mark_) {
    case fmAllSubs:
      if (IsRoot)
        Folders.push_back({"Local drives (" + DriveListText_ + ")", smFolderAndSubfolders});
      else
        Folders.push_back(
            {NodePath(Node), Node.Checked_ ? smFolderAndSubfolders : smSubfoldersOnly});
      // Children are not visited: one entry covers them, including those never loaded.
      return;
    case fmListedSubs:
    case fmSomeSubs:
      // The folder's own files need an entry of their own here, as the children's entries do not
      // cover them. The root is never ticked and so adds none.
      if (Node.Checked_) Folders.push_back({NodePath(Node), smFolderOnly});
      for (const auto& C : Node.Children_)
        CollectFolders(*C, false, Folders);
      return;
    default:  // no subfolders, or none wanted
      if (Node.Checked_) Folders.push_back({NodePath(Node), smFolderOnly});
      return;
  }
}

bool TFolderTree::OkEnabled() const {
  if (Root_.Mark_ == fmNoSubs) return false;
  TFolderList Folders;
  CollectFolders(Root_, true, Folders);
  return !Folders.empty();
}

TPickActionStates TFolderTree::ActionStates(const TFolderNode* Selected) {
  TPickActionStates S;
  if (!Selected) return S;
  if (Selected->IsRoot()) {
    S.AllSubsEnabled = S.NoSubsEnabled = S.ExistSubsEnabled = true;
    return S;
  }
  S.FolderEnabled = true;
  S.FolderChecked = Selected->Checked_;
  // A folder without subfolders may still be given mark 0, which also takes in ones created later,
  // unless its parent's mark 0 covers that already. Parent_ is not null here because the root has
  // returned above.
  S.AllSubsEnabled = Selected->HasChildren_ || Selected->Parent_->Mark_ != fmAllSubs;
  S.NoSubsEnabled = Selected->HasChildren_;
  S.ExistSubsEnabled = true;
  return S;
}

}  // namespace tidro
