// The checkable folder tree behind the folder picker: the local fixed drives and the folders
// the user has opened, each with a check (are the folder's own files searched) and a
// subfolder mark (which of its subfolders are searched), kept consistent with each other,
// and the conversion between the tree and a folder set.
//
// The tree reads the disk only as far as the user opens it: a folder's subfolders are listed
// when it is expanded, and the test for subfolders stops at the first one it finds. Marks
// spread over loaded folders only; a folder loaded later takes its parent's mark.
//
// Only directories are shown: symbolic links (files in the directory search's records) are
// never shown, so the tree cannot lead a search through a link, and folders whose names
// begin with a period are left out. Mount points inside a drive are real folders and shown.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "junktypes/junkfileobj.h"

namespace tidro {

class IPlatform;
class TDrives;

// Subfolder marks; each is also the index of its picture in the picker's image list.
enum TSubfolderMark : int {
  fmAllSubs = 0,      // all subfolders, those that exist now and any created later
  fmNoSubs = 1,       // no subfolders
  fmListedSubs = 2,   // the loaded subfolders, each by its own marks
  fmSomeSubs = 3,     // some subfolders, not all
  fmNoSubfolders = 4  // the folder has no subfolders
};

// Further pictures of the image list: the check boxes, and the picture of mark 0 again for
// use where index 0 cannot be shown (a state icon).
constexpr int kImageTicked = 5;
constexpr int kImageUnticked = 6;
constexpr int kImageAllSubsState = 7;
constexpr int kImageCount = 8;

enum class TToggleHow { Toggle, Tick, Untick };

// A subfolder mark in words, as the legend and assistive technology say it; marks outside
// 0 to 3 read as "no subfolders".
const char* MarkWords(int Mark);

// One row of the picture legend: the picture's index in the image list and its meaning.
struct TLegendEntry {
  int Image;
  const char* Text;
};
// The legend's rows in their order. Mark 0 is shown through its copy at index 7, since the
// legend's tree cannot show index 0 as a picture of its own.
std::span<const TLegendEntry> LegendEntries();

// One node: the root "Local Drives", a drive ("C:") or a folder. Read through the getters;
// every change goes through TFolderTree.
class TFolderNode {
 public:
  const std::string& Name() const { return Name_; }
  int Mark() const { return Mark_; }
  // The folder's own files are searched (always false for the root, which has no check).
  bool Checked() const { return Checked_; }
  // The node shows an expand button: it has subfolders, loaded or not.
  bool HasChildren() const { return HasChildren_; }
  // Its subfolders have been listed.
  bool Loaded() const { return Loaded_; }
  bool Expanded() const { return Expanded_; }
  bool IsRoot() const { return Parent_ == nullptr; }
  TFolderNode* Parent() const { return Parent_; }
  size_t ChildCount() const { return Children_.size(); }
  TFolderNode& Child(size_t Index) const { return *Children_[Index]; }
  // Index among its parent's children (0 for the root).
  size_t Index() const;

 private:
  friend class TFolderTree;
  std::string Name_;
  int Mark_ = fmAllSubs;
  bool Checked_ = false;
  bool HasChildren_ = false;
  bool Loaded_ = false;
  bool Expanded_ = false;
  TFolderNode* Parent_ = nullptr;
  std::vector<std::unique_ptr<TFolderNode>> Children_;
};

// What the picker's commands may do for the selected node.
struct TPickActionStates {
  bool FolderEnabled = false;  // Select Folder
  bool FolderChecked = false;
  bool AllSubsEnabled = false;
  bool NoSubsEnabled = false;
  bool ExistSubsEnabled = false;
  bool operator==(const TPickActionStates&) const = default;
};

class TFolderTree {
 public:
  // The starting state: the root "Local Drives" expanded with mark 0 and one ticked drive
  // with mark 0 per listed fixed drive, which stands for the set of all local fixed drives.
  TFolderTree(IPlatform& Platform, TDrives& Drives);
  TFolderTree(const TFolderTree&) = delete;
  TFolderTree& operator=(const TFolderTree&) = delete;

  TFolderNode& Root() { return Root_; }
  const TFolderNode& Root() const { return Root_; }
  // The drives as the all-drives entry shows them, "C:,D:".
  const std::string& DriveListText() const { return DriveListText_; }

  // The node's texts below the root, each followed by a backslash ("C:\Windows\Temp\",
  // "C:\"); empty for the root.
  static std::string NodePath(const TFolderNode& Node);
  // The node reached by a node path as NodePath gives it, among loaded nodes; nullptr when
  // there is none.
  TFolderNode* FindNode(std::string_view Path);

  // True when the folder (no final backslash: "C:", "C:\Windows") holds a directory whose
  // name does not begin with a period; stops at the first one.
  bool HasSubfolders(const std::string& Path);
  // True when every child has the check V and a mark that agrees with it (ticked: 0, 2 or
  // 4; unticked: 1 or 4); true for a node without children.
  static bool ChildrenUniform(const TFolderNode& Node, bool V);

  // Lists the node's subfolders the first time (when it has children), then shows them.
  // A node that turns out to have none loses its expand button and stays collapsed.
  void Expand(TFolderNode& Node);
  // False for the root, which cannot be collapsed.
  bool Collapse(TFolderNode& Node);

  void ToggleFolder(TFolderNode& Node, TToggleHow How);
  // Mark 0 to 4; other values are ignored. The node's own check stays as it is.
  void SetSubfolderMark(TFolderNode& Node, int Mark);
  // The "Listed subfolders" command: the subfolders that exist now, each searched whole.
  void ListedSubfolders(TFolderNode& Node);

  // Loads a folder set: the all-drives set keeps the starting state; otherwise every entry
  // is looked up (names compared exactly) and its mode applied, opening folders on the
  // way. Entries that match no folder select nothing.
  void SetFolders(const TFolderList& Folders);
  // The folder set the tree expresses; Folders is emptied first.
  void GetFolders(TFolderList& Folders) const;
  // OK is allowed while some folder is selected: the root's mark is not 1 and the set is
  // not empty (a leaf given "Listed subfolders" without its own check selects nothing
  // although its ancestors leave mark 1, and an empty set would stand for every drive).
  bool OkEnabled() const;

  // Enabled and checked states of the commands for the selected node (nullptr: none).
  static TPickActionStates ActionStates(const TFolderNode* Selected);

 private:
  void Load(TFolderNode& Node);
  void MarkDescendants(TFolderNode& Node, bool On);
  void PropagateUp(TFolderNode& Node, bool On, bool Off);
  void CollectFolders(const TFolderNode& Node, bool IsRoot, TFolderList& Folders) const;
  void MatchFolder(TFolderNode& Node, std::string_view Path, int Mode);
  void ResetLoaded(TFolderNode& Node);
  TFolderNode& AddChild(TFolderNode& Parent, const std::string& Name);

  IPlatform& Platform_;
  std::string DriveListText_;
  TFolderNode Root_;
};

}  // namespace tidro
