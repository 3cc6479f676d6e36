/*
 * Connects a tree view and its command buttons to a folder tree that holds the real state.
 * Keyboard, mouse and button input changes nodes in Tree_ first; SyncTree then writes the nodes'
 * state back to the items, and UpdateActions refreshes the buttons for the selected node. Items
 * and nodes find one another through the item's lParam one way and Items_ the other. Because
 * syncing opens and closes items itself, Syncing_ and Expanding_ keep the tree view's expand
 * notifications from starting the same work again. The constructor builds the whole window hidden
 * from the caller's data, so SetFolders, ShowModal and GetFolders are called in that order.
 */
#include "win32/newpickform.h"

#include <windowsx.h>

#include <algorithm>
#include <exception>

#include "util/dialogs.h"
#include "win32/formplacement.h"
#include "win32/guitext.h"
#include "win32/legendform.h"
#include "win32/pickimages.h"
#include "win32/treeaccessible.h"

namespace tidro::win32 {

namespace {

constexpr const char* kPlacementName = "NewPickForm";
// Layout passes the margin and heights through Px and the placement call does so for the minimum
// size; CreateForm and SetMinTrackSize get the numbers as they stand.
constexpr int kWidth = 400, kHeight = 400, kMinWidth = 320, kMinHeight = 240, kMargin = 6,
              kButtonHeight = 25, kPathHeight = 21;
// Kept apart from the command identifiers, which start at 201 and arrive through the same
// WM_COMMAND.
constexpr int kTreeId = 100, kPathId = 101;

struct TCommandText {
  int Id;
  const char* Caption;
  const char* Hint;
};

// The buttons and the popup menu both look up their row here by Id and use the result without
// testing for a miss, so an identifier given to either needs a row. The ampersand marks the access
// key in both places.
constexpr TCommandText kCommands[] = {
    {TNewPickForm::idAllSubs, "&ALL subfolders",
     "Search all subfolders that exist now and any created later"},
    {TNewPickForm::idNoSubs, "&NO subfolders",
     "Search no subfolders, whether existing now or created later"},
    {TNewPickForm::idExistSubs, "&Listed subfolders",
     "Search all subfolders that exist now, but not any created later"},
    {TNewPickForm::idFolder, "Select &Folder", "Check to search the folder itself"},
    {TNewPickForm::idLegend, "Le&gend", "Display a legend for the folder icons"},
};

}  // namespace

// Cancel returns before GetFolders, which leaves the caller's list as it was. The picker is a
// local, so its destructor stores the placement on either way out.
bool PickFolders(HWND Owner, IPlatform& Platform, TDrives& Drives, const std::string& IniPath,
                 IDialogs& Dialogs, TFolderList& Folders) {
  TNewPickForm picker(Owner, Platform, Drives, IniPath, Dialogs);
  picker.SetFolders(Folders);
  if (!picker.ShowModal()) return false;
  picker.GetFolders(Folders);
  return true;
}

// The order matters: the controls come before the image lists, accessibility object and subclass
// that attach to them, and the legend comes after Images_, which it is given. Positions are left
// to Layout at the end.
TNewPickForm::TNewPickForm(HWND Owner, IPlatform& Platform, TDrives& Drives,
                           const std::string& IniPath, IDialogs& Dialogs)
    : Platform_(Platform), IniPath_(IniPath), Dialogs_(Dialogs), Tree_(Platform, Drives) {
  // Taking away the two boxes leaves the sizing border in the style, so the user can still resize
  // the picker and WM_SIZE has to lay it out again.
  CreateForm(kClassName, WS_EX_CONTROLPARENT, W(kCaption),
             WS_OVERLAPPEDWINDOW & ~(WS_MINIMIZEBOX | WS_MAXIMIZEBOX), kWidth, kHeight, Owner,
             "The folder picker cannot be created.");
  SetMinTrackSize(kMinWidth, kMinHeight);
  auto child = [&](DWORD ExStyle, const wchar_t* Class, const std::string& Text, DWORD Style,
                   int Id) { return AddControl(ExStyle, Class, W(Text), Style, Id); };
  pnlFullPath = child(WS_EX_STATICEDGE, L"STATIC", "", SS_LEFTNOWORDWRAP | SS_CENTERIMAGE, kPathId);
  // The tree's window text is its accessible name.
  tvDirSel =
      child(WS_EX_CLIENTEDGE, WC_TREEVIEWW, "Folders",
            WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_SHOWSELALWAYS | TVS_DISABLEDRAGDROP,
            kTreeId);
  // A tree view does not take ownership of its image lists, so Images_ has to outlive the window;
  // the destructor resets it after DestroyWindow.
  Images_ = std::make_unique<TPickImages>(Px(16));
  TreeView_SetImageList(tvDirSel, Images_->Images(), TVSIL_NORMAL);
  // These pictures stand in for the TVS_CHECKBOXES style. The control therefore does not tick a
  // box by itself: TreeMessage changes the node and SyncItem then picks the picture.
  TreeView_SetImageList(tvDirSel, Images_->States(), TVSIL_STATE);
  // Screen readers hear each folder's mark as the Qt picker tells it.
  Accessible_ = std::make_unique<TTreeAccessible>(tvDirSel, [this](HTREEITEM Item) {
    // The root gives false as the second fact, in step with SyncItem, which shows no check box for
    // it.
    const TFolderNode* node = NodeOf(Item);
    if (!node) return TTreeAccessible::TFacts{};
    return TTreeAccessible::TFacts{MarkWords(node->Mark()), !node->IsRoot(), node->Checked()};
  });
  // TreeProc gets this object back as its Data argument. The procedure and the number 1 together
  // identify the subclass, so the destructor must pass the same pair to remove it.
  SetWindowSubclass(tvDirSel, TreeProc, 1, reinterpret_cast<DWORD_PTR>(this));
  const auto button = [&](int Id, DWORD Style) {
    const TCommandText* text = std::find_if(std::begin(kCommands), std::end(kCommands),
                                            [Id](const TCommandText& C) { return C.Id == Id; });
    return child(0, L"BUTTON", text->Caption, WS_TABSTOP | Style, Id);
  };
  btnAllSubs = button(idAllSubs, BS_PUSHBUTTON);
  btnNoSubs = button(idNoSubs, BS_PUSHBUTTON);
  btnExistSubs = button(idExistSubs, BS_PUSHBUTTON);
  // BS_CHECKBOX, unlike BS_AUTOCHECKBOX, does not flip on a click; the check shown is the one
  // UpdateActions sets from the node.
  btnFolder = button(idFolder, BS_CHECKBOX);
  btnOK = child(0, L"BUTTON", "&OK", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK);
  btnCancel = child(0, L"BUTTON", "&Cancel", WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL);
  // Created last on purpose of Layout, which takes a null btnLegend to mean that the controls are
  // not complete yet.
  btnLegend = button(idLegend, BS_CHECKBOX | BS_PUSHLIKE);

  // The hints of the commands show over their buttons.
  Tips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0,
                          0, 0, Handle_, nullptr, GetModuleHandleW(nullptr), nullptr);
  for (const TCommandText& command : kCommands) {
    std::wstring hint = W(command.Hint);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // TTF_IDISHWND makes uId a window handle instead of a number, and TTF_SUBCLASS lets the
    // tooltip watch the button's mouse messages itself, so nothing has to relay them.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = Handle_;
    tool.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(Handle_, command.Id));
    tool.lpszText = hint.data();
    SendMessageW(Tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }

  // A placement that cannot be loaded is reported and construction goes on, so bad settings do not
  // keep the picker from opening.
  try {
    LoadFormPlacement(Handle_, Platform_, IniPath_, kPlacementName, true, Px(kMinWidth),
                      Px(kMinHeight));
  } catch (const std::exception& e) {
    Dialogs_.ShowException(e.what());
  }
  Legend_ = std::make_unique<TLegendForm>(Handle_, Platform_, IniPath_, *Images_, Dialogs_);
  // The legend can change its visibility other than through Command, and its button must follow in
  // that case too.
  Legend_->OnVisibility = [this] { UpdateActions(); };
  Layout();
  SyncTree();
  UpdateActions();
}

// TreeProc uses Accessible_ and this object, so the subclass is removed before either goes. The
// placement has to be read while the window exists, and its errors are caught here because an
// exception must not leave a destructor.
TNewPickForm::~TNewPickForm() {
  Legend_.reset();  // stores its own position
  if (Handle_) {
    RemoveWindowSubclass(tvDirSel, TreeProc, 1);
    Accessible_.reset();
    try {
      SaveFormPlacement(Handle_, Platform_, IniPath_, kPlacementName, true);
    } catch (const std::exception& e) {
      Dialogs_.ShowException(e.what());
    }
    DestroyWindow(Handle_);
  }
  Images_.reset();
}

void TNewPickForm::SetFolders(const TFolderList& Folders) {
  Tree_.SetFolders(Folders);
  SyncTree();
  UpdateActions();
}

bool TNewPickForm::ShowModal() {
  // Cleared first, so that a run ended by Cancel does not report the OK of an earlier run.
  Accepted_ = false;
  RunModal(tvDirSel);
  // The legend belongs to the picker and closes with it.
  if (Legend_->Visible()) Legend_->Hide();
  // The window is hidden and not destroyed, which keeps its placement readable for the destructor.
  ShowWindow(Handle_, SW_HIDE);
  return Accepted_;
}

// Reads back the pointer that InsertItem stored. A null handle or a failed read gives nullptr, so
// callers need to test just the result.
TFolderNode* TNewPickForm::NodeOf(HTREEITEM Item) const {
  if (!Item) return nullptr;
  TVITEMW item{};
  item.mask = TVIF_PARAM | TVIF_HANDLE;
  item.hItem = Item;
  if (!TreeView_GetItem(tvDirSel, &item)) return nullptr;
  return reinterpret_cast<TFolderNode*>(item.lParam);
}

// A node without an item gives nullptr; SyncTree uses this to tell that the root is still to be
// inserted.
HTREEITEM TNewPickForm::ItemOf(const TFolderNode& Node) const {
  const auto found = Items_.find(&Node);
  return found == Items_.end() ? nullptr : found->second;
}

TFolderNode* TNewPickForm::SelectedNode() const {
  return NodeOf(TreeView_GetSelection(tvDirSel));
}

// Stores the node's address both in the item and as the key in Items_, so a node must not move or
// die while its item exists. TVI_LAST keeps siblings in the order they are inserted. The picture,
// check box and expand button are left to SyncItem.
HTREEITEM TNewPickForm::InsertItem(HTREEITEM Parent, TFolderNode& Node) {
  const std::wstring text = W(Node.Name());
  TVINSERTSTRUCTW insert{};
  insert.hParent = Parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM;
  insert.item.pszText = const_cast<wchar_t*>(text.c_str());
  insert.item.lParam = reinterpret_cast<LPARAM>(&Node);
  HTREEITEM item = TreeView_InsertItem(tvDirSel, &insert);
  Items_[&Node] = item;
  return item;
}

void TNewPickForm::SyncTree() {
  // Opening or closing items below can send expand notifications like those of a user's click.
  // TreeNotify lets them pass while this is set, instead of changing nodes or syncing again.
  Syncing_ = true;
  HTREEITEM root = ItemOf(Tree_.Root());
  if (!root) root = InsertItem(TVI_ROOT, Tree_.Root());
  SyncItem(root, Tree_.Root());
  Syncing_ = false;
  EnableWindow(btnOK, Tree_.OkEnabled());
}

// Updates one item from its node, then its whole loaded subtree by recursion. Parents are handled
// first, since children need their parent's item to be inserted under.
void TNewPickForm::SyncItem(HTREEITEM Item, TFolderNode& Node) {
  TVITEMW item{};
  item.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_CHILDREN;
  item.hItem = Item;
  // The mark itself is the picture's index, so the image list must keep the order of the mark
  // values. Both fields get it because the tree view would otherwise show another picture for the
  // selected item.
  item.iImage = item.iSelectedImage = Node.Mark();
  const int state = Node.IsRoot()    ? TPickImages::kStateNone
                    : Node.Checked() ? TPickImages::kStateTicked
                                     : TPickImages::kStateUnticked;
  // The picture's index sits in bits 12 to 15 of the state, so index 2 becomes 0x2000. The mask
  // limits the write to those bits and leaves the selected and expanded bits alone.
  item.state = INDEXTOSTATEIMAGEMASK(state);
  item.stateMask = TVIS_STATEIMAGEMASK;
  // A folder not read yet shows an expand button on the strength of HasChildren alone. Once
  // loaded, the count decides: with HasChildren true and no children found, the value goes from 1
  // to 0 and the button disappears.
  item.cChildren = Node.HasChildren() && (!Node.Loaded() || Node.ChildCount() > 0) ? 1 : 0;
  TreeView_SetItem(tvDirSel, &item);
  if (Accessible_) Accessible_->Changed(Item);
  // Children are loaded all at once, so an item has none or all of them.
  if (!TreeView_GetChild(tvDirSel, Item))
    for (size_t i = 0; i < Node.ChildCount(); ++i)
      InsertItem(Item, Node.Child(i));
  // This walk includes items inserted just above, so new children get their pictures and buttons
  // in the same pass.
  for (HTREEITEM c = TreeView_GetChild(tvDirSel, Item); c; c = TreeView_GetNextSibling(tvDirSel, c))
    if (TFolderNode* child = NodeOf(c)) SyncItem(c, *child);
  // Leaving only at this point means the children are already in place when the tree view opens
  // the item.
  if (Item == Expanding_) return;  // the tree view is opening it
  const bool expanded = TreeView_GetItemState(tvDirSel, Item, TVIS_EXPANDED) & TVIS_EXPANDED;
  // An open node without children is skipped, as there is nothing to open and each sync would try
  // again. Closing has no such condition.
  if (expanded != Node.Expanded() && (!Node.Expanded() || item.cChildren))
    TreeView_Expand(tvDirSel, Item, Node.Expanded() ? TVE_EXPAND : TVE_COLLAPSE);
}

// BuildPopupMenu and Command ask the same ActionStates, so a button, its menu entry and the
// command's effect agree.
void TNewPickForm::UpdateActions() {
  const TPickActionStates s = TFolderTree::ActionStates(SelectedNode());
  EnableWindow(btnFolder, s.FolderEnabled);
  Button_SetCheck(btnFolder, s.FolderChecked ? BST_CHECKED : BST_UNCHECKED);
  EnableWindow(btnAllSubs, s.AllSubsEnabled);
  EnableWindow(btnNoSubs, s.NoSubsEnabled);
  EnableWindow(btnExistSubs, s.ExistSubsEnabled);
  // Legend_ is null until late in the constructor and again once the destructor has reset it; the
  // test lets a selection notification at such a time pass.
  Button_SetCheck(btnLegend, Legend_ && Legend_->Visible() ? BST_CHECKED : BST_UNCHECKED);
}

void TNewPickForm::Command(int Id) {
  // Handled before the node is looked up, because the legend works without a selection.
  if (Id == idLegend) {
    if (Legend_->Visible())
      Legend_->Hide();
    else
      Legend_->Show();
    UpdateActions();
    return;
  }
  TFolderNode* node = SelectedNode();
  // The states are asked again here, so a command that is disabled for this node changes nothing,
  // however its message came.
  const TPickActionStates s = TFolderTree::ActionStates(node);
  if (!node) return;
  switch (Id) {
    case idAllSubs:
      if (s.AllSubsEnabled) Tree_.SetSubfolderMark(*node, fmAllSubs);
      break;
    case idNoSubs:
      if (s.NoSubsEnabled) Tree_.SetSubfolderMark(*node, fmNoSubs);
      break;
    case idExistSubs:
      if (s.ExistSubsEnabled) Tree_.ListedSubfolders(*node);
      break;
    case idFolder:
      if (s.FolderEnabled) Tree_.ToggleFolder(*node, TToggleHow::Toggle);
      break;
    default:
      return;
  }
  // The whole tree is synced, not just this item, so changes Tree_ made to other nodes show as
  // well.
  SyncTree();
  UpdateActions();
}

// Shared by the space bar and a click on a check box. The root has no check box and is left alone.
void TNewPickForm::ToggleSelected() {
  if (TFolderNode* node = SelectedNode(); node && !node->IsRoot()) {
    Tree_.ToggleFolder(*node, TToggleHow::Toggle);
    SyncTree();
    UpdateActions();
  }
}

HMENU TNewPickForm::BuildPopupMenu() const {
  const TPickActionStates s = TFolderTree::ActionStates(SelectedNode());
  HMENU menu = CreatePopupMenu();
  const auto add = [&](int Id, bool Enabled, bool Checked) {
    const TCommandText& text = *std::find_if(std::begin(kCommands), std::end(kCommands),
                                             [Id](const TCommandText& C) { return C.Id == Id; });
    AppendMenuW(menu, MF_STRING | (Enabled ? MF_ENABLED : MF_GRAYED) | (Checked ? MF_CHECKED : 0),
                UINT_PTR(Id), W(text.Caption).c_str());
  };
  add(idFolder, s.FolderEnabled, s.FolderChecked);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  add(idAllSubs, s.AllSubsEnabled, false);
  add(idNoSubs, s.NoSubsEnabled, false);
  add(idExistSubs, s.ExistSubsEnabled, false);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  add(idLegend, true, Legend_->Visible());
  return menu;
}

void TNewPickForm::ShowPopup(POINT Screen) {
  UpdateActions();
  HMENU menu = BuildPopupMenu();
  // Without TPM_RETURNCMD the choice reaches Handle_ as a WM_COMMAND message, and the entries
  // carry the buttons' identifiers, so it ends in Command like a button press.
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, Screen.x, Screen.y, 0, Handle_, nullptr);
  DestroyMenu(menu);
}

void TNewPickForm::Layout() {
  // WM_SIZE can arrive while the controls are still being created.
  if (!btnLegend) return;
  RECT client;
  GetClientRect(Handle_, &client);
  const int m = Px(kMargin), bh = Px(kButtonHeight), w = client.right, h = client.bottom;
  MoveWindow(pnlFullPath, m, m, std::max(w - 2 * m, 1), Px(kPathHeight), TRUE);
  // Two rows of buttons: the subfolder commands left, OK, Cancel and Legend right.
  const int row2 = h - m - bh, row1 = row2 - Px(4) - bh;
  // Unscaled and with a client height of 400, row2 is 369, row1 is 340 and treeTop is 33, which
  // leaves the tree a height of 340 - 6 - 33 = 301. The lower limit of 1 keeps sizes positive in a
  // very small window.
  const int treeTop = 2 * m + Px(kPathHeight);
  MoveWindow(tvDirSel, m, treeTop, std::max(w - 2 * m, 1), std::max(row1 - m - treeTop, 1), TRUE);
  const int left = Px(130), right = Px(80);
  MoveWindow(btnAllSubs, m, row1, left, bh, TRUE);
  MoveWindow(btnNoSubs, m, row2, left, bh, TRUE);
  MoveWindow(btnExistSubs, 2 * m + left, row1, left, bh, TRUE);
  MoveWindow(btnFolder, 2 * m + left, row2, left, bh, TRUE);
  MoveWindow(btnOK, w - m - right, row1 - bh - Px(4), right, bh, TRUE);
  MoveWindow(btnCancel, w - m - right, row1, right, bh, TRUE);
  MoveWindow(btnLegend, w - m - right, row2, right, bh, TRUE);
}

LRESULT CALLBACK TNewPickForm::TreeProc(HWND Window, UINT Message, WPARAM W, LPARAM L, UINT_PTR,
                                        DWORD_PTR Data) {
  auto* self = reinterpret_cast<TNewPickForm*>(Data);
  LRESULT object = 0;
  if (Message == WM_GETOBJECT && self->Accessible_ && self->Accessible_->Answer(W, L, object))
    return object;
  if (self->TreeMessage(Message, W, L)) return 0;
  return DefSubclassProc(Window, Message, W, L);
}

// The parameter W hides the text conversion function W in this body.
bool TNewPickForm::TreeMessage(UINT Message, WPARAM W, LPARAM L) {
  switch (Message) {
    case WM_KEYDOWN:
      // The expand-everything key would read whole drives.
      if (W == VK_MULTIPLY) return true;
      if (W == VK_SPACE) {
        ToggleSelected();
        return true;
      }
      return false;
    case WM_CHAR:
      // Swallowing the key press does not stop the character message made from it, which the tree
      // view would take as type-to-find input.
      return W == L' ' || W == L'*';
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // A press on a check box selects its node and toggles it; a double click toggles
      // twice and never opens or closes the node.
      TVHITTESTINFO hit{};
      hit.pt = POINT{GET_X_LPARAM(L), GET_Y_LPARAM(L)};
      TreeView_HitTest(tvDirSel, &hit);
      if (!hit.hItem || !(hit.flags & TVHT_ONITEMSTATEICON)) return false;
      // The tree view does not see this click, so focus and selection are set by hand. The
      // selection must come first because ToggleSelected acts on the selected node.
      SetFocus(tvDirSel);
      TreeView_SelectItem(tvDirSel, hit.hItem);
      ToggleSelected();
      return true;
    }
    case WM_RBUTTONDOWN: {
      // The popup menu acts on the node under the pointer, or on nothing.
      TVHITTESTINFO hit{};
      hit.pt = POINT{GET_X_LPARAM(L), GET_Y_LPARAM(L)};
      TreeView_HitTest(tvDirSel, &hit);
      SetFocus(tvDirSel);
      // TVHT_ONITEM covers the picture, label and check box. A press in the indent or right of the
      // label clears the selection, and Command then changes no folder.
      TreeView_SelectItem(tvDirSel, (hit.flags & TVHT_ONITEM) ? hit.hItem : nullptr);
      POINT screen = hit.pt;
      ClientToScreen(tvDirSel, &screen);
      ShowPopup(screen);
      return true;
    }
    case WM_CONTEXTMENU:
      // Coordinates of -1, -1 mean the keyboard asked. Without a selection the rectangle stays
      // zero and the menu opens at the tree's top left corner.
      if (GET_X_LPARAM(L) == -1 && GET_Y_LPARAM(L) == -1) {
        // The menu key: at the selected item.
        RECT r{};
        if (HTREEITEM selected = TreeView_GetSelection(tvDirSel))
          TreeView_GetItemRect(tvDirSel, selected, &r, TRUE);
        POINT screen{r.left, r.bottom};
        ClientToScreen(tvDirSel, &screen);
        ShowPopup(screen);
      }
      return true;
    default:
      return false;
  }
}

// For TVN_ITEMEXPANDINGW, TRUE forbids the change and FALSE lets the tree view carry it out.
LRESULT TNewPickForm::TreeNotify(NMHDR* Header) {
  switch (Header->code) {
    case TVN_ITEMEXPANDINGW: {
      if (Syncing_) return FALSE;
      auto* info = reinterpret_cast<NMTREEVIEWW*>(Header);
      TFolderNode* node = NodeOf(info->itemNew.hItem);
      if (!node) return FALSE;
      if (info->action & TVE_COLLAPSE) {
        // The root stays open.
        if (!Tree_.Collapse(*node)) return TRUE;
        // The node is closed by now, so SyncItem closes the item under Syncing_, and the collapse
        // that FALSE permits finds it closed already.
        SyncTree();
        return FALSE;
      }
      if (info->action & TVE_EXPAND) {
        Tree_.Expand(*node);
        // Set just for this sync, so that SyncItem fills the item but leaves opening it to the
        // tree view.
        Expanding_ = info->itemNew.hItem;
        SyncTree();
        Expanding_ = nullptr;
        // A folder that turned out to have no subfolders stays closed.
        return node->Expanded() ? FALSE : TRUE;
      }
      return FALSE;
    }
    case TVN_GETINFOTIPW: {
      // The pointer over a folder says its mark in words.
      auto* tip = reinterpret_cast<NMTVGETINFOTIPW*>(Header);
      if (const TFolderNode* node = NodeOf(tip->hItem); node && tip->cchTextMax > 0) {
        const std::wstring words = W(MarkWords(node->Mark()));
        lstrcpynW(tip->pszText, words.c_str(), tip->cchTextMax);
      }
      return 0;
    }
    case TVN_ITEMEXPANDEDW:
      // A collapse the tree view did without asking (the root's) is undone.
      if (!Syncing_) SyncTree();
      return 0;
    case TVN_SELCHANGEDW: {
      const TFolderNode* node = SelectedNode();
      // The temporary string lives until the whole call ends, so its c_str() stays valid. No
      // selection empties the path.
      SetWindowTextW(pnlFullPath, node ? W(" " + TFolderTree::NodePath(*node)).c_str() : L"");
      UpdateActions();
      if (Accessible_) Accessible_->Focused(reinterpret_cast<NMTREEVIEWW*>(Header)->itemNew.hItem);
      return 0;
    }
    default:
      return 0;
  }
}

LRESULT TNewPickForm::WindowMessage(UINT Message, WPARAM W, LPARAM L) {
  switch (Message) {
    case WM_COMMAND:
      switch (LOWORD(W)) {
        case IDOK:
          // IDOK need not come from a click on the button, so the tree is asked again. A refused
          // OK leaves the picker open.
          if (Tree_.OkEnabled()) Accepted_ = Done_ = true;
          return 0;
        case IDCANCEL:
          Done_ = true;
          return 0;
        default:
          Command(LOWORD(W));
          return 0;
      }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(L);
      if (header->hwndFrom == tvDirSel) return TreeNotify(header);
      return 0;
    }
    case WM_CLOSE:
      // Returning 0 keeps DefWindowProcW from destroying the window, which is still needed after
      // the modal run.
      Done_ = true;
      return 0;
    case WM_SIZE:
      Layout();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(Handle_, Message, W, L);
}

}  // namespace tidro::win32
