// The folder picker: a checkable tree of the local fixed drives and their folders that edits
// the folder set of a junk file type. The tree, its marks and the commands' states are the
// core's folder tree; this window turns tree view messages into its calls and its nodes into
// tree items. A folder's subfolders are listed when it is first expanded.
//
// The window's placement, size included, is kept in the settings file under "NewPickForm";
// the legend's position under "LegendForm".
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "junktypes/foldertree.h"
#include "platform/windows/winapi.h"
#include "win32/win32window.h"

#include <commctrl.h>

namespace tidro {
class IDialogs;
class IPlatform;
class TDrives;
}  // namespace tidro

namespace tidro::win32 {

class TLegendForm;
class TPickImages;
class TTreeAccessible;

// Opens the picker over Owner with Folders loaded (an empty list stands for all local
// drives); on OK, Folders is replaced by the set the tree expresses and true is returned.
// IniPath is the host path of the settings file.
bool PickFolders(HWND Owner, IPlatform& Platform, TDrives& Drives, const std::string& IniPath,
                 IDialogs& Dialogs, TFolderList& Folders);

class TNewPickForm : public TWin32Window {
 public:
  static constexpr const wchar_t* kClassName = L"TNewPickForm";
  static constexpr const char* kCaption = "Tidro - Choose folders to search";
  // Command identifiers of the buttons and of the popup menu's entries.
  enum : int {
    idAllSubs = 201,
    idNoSubs,
    idExistSubs,
    idFolder,
    idLegend,
  };

  TNewPickForm(HWND Owner, IPlatform& Platform, TDrives& Drives, const std::string& IniPath,
               IDialogs& Dialogs);
  // Stores the placement (an error shows through Dialogs); the legend goes with the picker.
  ~TNewPickForm() override;

  // Loads a folder set (before the window is shown).
  void SetFolders(const TFolderList& Folders);
  void GetFolders(TFolderList& Folders) const { Tree_.GetFolders(Folders); }
  // True when the picker closed with OK.
  bool ShowModal();

  TFolderTree& Tree() { return Tree_; }
  TLegendForm& Legend() { return *Legend_; }
  // The tree's MSAA object: each item's mark in words as its description, its tick as its
  // checked state.
  TTreeAccessible& Accessible() { return *Accessible_; }
  // The node of a tree item (nullptr for none), and the item of a loaded node.
  TFolderNode* NodeOf(HTREEITEM Item) const;
  HTREEITEM ItemOf(const TFolderNode& Node) const;
  TFolderNode* SelectedNode() const;
  // Recomputes the commands' enabled and checked states from the selected node.
  void UpdateActions();
  // The popup menu of the tree for the selected node (the caller destroys it).
  HMENU BuildPopupMenu() const;

  HWND pnlFullPath = nullptr, tvDirSel = nullptr, btnAllSubs = nullptr, btnNoSubs = nullptr,
       btnExistSubs = nullptr, btnFolder = nullptr, btnOK = nullptr, btnCancel = nullptr,
       btnLegend = nullptr;

 private:
  static LRESULT CALLBACK TreeProc(HWND Window, UINT Message, WPARAM W, LPARAM L, UINT_PTR Id,
                                   DWORD_PTR Data);
  LRESULT WindowMessage(UINT Message, WPARAM W, LPARAM L) override;
  LRESULT TreeNotify(NMHDR* Header);
  // Returns true when the tree's own handling of the message is to be skipped.
  bool TreeMessage(UINT Message, WPARAM W, LPARAM L);
  void Layout();
  // Brings the items in line with the nodes: pictures, check boxes, expand buttons, new
  // children and expanded states; then OK.
  void SyncTree();
  void SyncItem(HTREEITEM Item, TFolderNode& Node);
  HTREEITEM InsertItem(HTREEITEM Parent, TFolderNode& Node);
  void Command(int Id);
  void ToggleSelected();
  void ShowPopup(POINT Screen);

  IPlatform& Platform_;
  std::string IniPath_;
  IDialogs& Dialogs_;
  TFolderTree Tree_;
  std::unique_ptr<TPickImages> Images_;
  std::unique_ptr<TLegendForm> Legend_;
  std::unique_ptr<TTreeAccessible> Accessible_;
  std::unordered_map<const TFolderNode*, HTREEITEM> Items_;
  HWND Tips_ = nullptr;
  HTREEITEM Expanding_ = nullptr;  // the item whose expansion the tree view is doing
  bool Syncing_ = false;
  bool Accepted_ = false;
};

}  // namespace tidro::win32
