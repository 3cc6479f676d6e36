/*
 * Connects the main window's controls to the presenter and the run controller. Button clicks, menu
 * entries and shortcut keys reach Execute as ids; it resolves them to a command, checks that the
 * command is enabled and passes it to Presenter_ or Runs_, which work back on the window through
 * its row, status and caption methods. Rows_ runs parallel to the items of the list view, so both
 * must change together, with Updating_ raised to hold back the check-mark handling. ReadOnly_
 * keeps marks and names fixed during a run, and aAddUpdate refreshes the enabled states.
 */
#include "win32/mainform.h"

#include <windowsx.h>

#include <algorithm>

#include "junktypes/defaults.h"
#include "junktypes/drives.h"
#include "junktypes/listfile.h"
#include "lists/listrows.h"
#include "platform/platform.h"
#include "runs/junkdelthread.h"
#include "runs/recyclebin.h"
#include "runs/runcontroller.h"
#include "util/helptopics.h"
#include "win32/aboutform.h"
#include "win32/defaultform.h"
#include "win32/formplacement.h"
#include "win32/guitext.h"
#include "win32/helpopener.h"
#include "win32/propform.h"
#include "win32/typewiz.h"
#include "win32/windispatcher.h"

namespace tidro::win32 {

namespace {

constexpr const char* kPlacementName = "MainForm";
constexpr UINT kActivated = WM_APP + 10;  // the first activation, handled once it is drawn
constexpr int kDesignWidth = 540, kDesignHeight = 440, kMinWidth = 460, kMinHeight = 350;

// Command ids follow the order of the enum, so Execute gets the command back by subtracting
// idCommandBase.
UINT CommandId(TListCommand Command) {
  return idCommandBase + UINT(Command);
}

bool IsStopCaption(const std::string& Caption) {
  return Caption == kStopCaption;
}

}  // namespace

// ---- Creation --------------------------------------------------------------------------

TMainForm::TMainForm(const TWinContext& Context, const std::vector<std::string>& Args,
                     const TAboutInfo& About)
    : Context_(Context), About_(About), IgnoreSubst_(HasIgnoreSubstSwitch(Args)) {
  // The order of creation matters from here on: the search environment is built from the drives
  // and the dispatcher, the run controller from the environment and the recycle bin check, and the
  // presenter from the last two.
  Drives_ = std::make_unique<TDrives>(Context_.Platform, IgnoreSubst_);
  Dispatcher_ = std::make_unique<TWinDispatcher>();
  Env_.reset(new TSearchEnv{Context_.Platform, *Drives_, *Dispatcher_});
  // The per-user folders (the run lock, the journals; for an installed program the list,
  // the settings and the logs too) are never searched, like the program's own.
  Env_->DataFolders = WalkOwnFileFolders(Context_.Platform, Context_.Files);
  BinCheck_ = std::make_unique<TRecycleBinCheck>(Context_.Platform);
  Runs_ = std::make_unique<TRunController>(*Env_, *this, *BinCheck_, Context_.Files);
  Presenter_ = std::make_unique<TMainPresenter>(*this, Context_.Platform, Context_.Files,
                                                *BinCheck_, *Runs_);
  // Must be set before CreateControls, which takes the text of btnCleanup from CleanupCaption_.
  CleanupCaption_ = kCleanupCaption;
  CleanupHint_ = kCleanupHint;
  CountCaption_ = kCountStartCaption;
  CountHint_ = kCountHint;
  // New item and Edit open the wizard.
  TypeEditor_ = [this](HWND Owner, const TJunkFileObj& Type, bool RecycleBinUnusable) {
    return EditJunkType(Owner, Context_, *Env_, Type, RecycleBinUnusable);
  };

  CreateForm(kClassName, WS_EX_CONTROLPARENT, L"Tidro", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
             kDesignWidth, kDesignHeight, nullptr, "The main window cannot be created.",
             LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1)));
  SetMinTrackSize(kMinWidth, kMinHeight);
  // The fonts come first, because CreateControls hands their handles to the controls.
  CreateFonts();
  CreateControls();

  // The command keys: Ins, Ctrl+X, Ctrl+Enter, Ctrl+Z, Ctrl+Shift+H and Ctrl+Shift+L act in
  // the whole window, F1 opens the help, Esc stops a run; the popup entries' own Ctrl+H and
  // Ctrl+L act while the list has the focus.
  ACCEL window[] = {
      {FVIRTKEY, VK_INSERT, WORD(CommandId(TListCommand::Add))},
      {FVIRTKEY | FCONTROL, 'X', WORD(CommandId(TListCommand::Rem))},
      {FVIRTKEY | FCONTROL, VK_RETURN, WORD(CommandId(TListCommand::Props))},
      {FVIRTKEY | FCONTROL, 'Z', WORD(CommandId(TListCommand::Undo))},
      {FVIRTKEY | FCONTROL | FSHIFT, 'H', WORD(CommandId(TListCommand::Up))},
      {FVIRTKEY | FCONTROL | FSHIFT, 'L', WORD(CommandId(TListCommand::Dn))},
      {FVIRTKEY, VK_F1, WORD(idHelp)},
      {FVIRTKEY, VK_ESCAPE, WORD(idStop)},
  };
  WindowKeys_ = CreateAcceleratorTableW(window, int(std::size(window)));
  ACCEL list[] = {
      {FVIRTKEY | FCONTROL, 'H', WORD(CommandId(TListCommand::Up))},
      {FVIRTKEY | FCONTROL, 'L', WORD(CommandId(TListCommand::Dn))},
      {FVIRTKEY, VK_F2, WORD(idRename)},
  };
  ListKeys_ = CreateAcceleratorTableW(list, int(std::size(list)));

  // The Test mode box shows whether the key exists; a first start shows it unchecked.
  Button_SetCheck(cbTestMode, Presenter_->TestModeStored() ? BST_CHECKED : BST_UNCHECKED);
  LoadFormPlacement();
  Presenter_->LoadList();
  // Runs after the list is loaded, so that the first enabled states already reflect its rows.
  aAddUpdate();
}

TMainForm::~TMainForm() {
  // The window has to go while this object is still whole: WM_DESTROY then reaches this class's
  // WindowMessage, and FormDestroy can still use Runs_ and Presenter_. From a base class
  // destructor the virtual call would no longer arrive here.
  if (Handle_) DestroyWindow(Handle_);
  if (WindowKeys_) DestroyAcceleratorTable(WindowKeys_);
  if (ListKeys_) DestroyAcceleratorTable(ListKeys_);
  for (HFONT font : {LabelFont_, BoldFont_})
    if (font) DeleteObject(font);
}

// Runs at creation and again when the DPI changes, so Dpi_ must be up to date before the call. The
// old fonts are deleted here; the caller then has to send the new handles to the controls.
void TMainForm::CreateFonts() {
  for (HFONT* font : {&Font_, &LabelFont_, &BoldFont_}) {
    if (*font) DeleteObject(*font);
    *font = nullptr;
  }
  Font_ = MakeFont(13);
  LabelFont_ = MakeFont(16);
  BoldFont_ = MakeFont(13, FW_BOLD);
}

void TMainForm::CreateControls() {
  auto child = [&](const wchar_t* Class, const std::string& Text, DWORD Style, int Id,
                   DWORD ExStyle = 0) { return AddControl(ExStyle, Class, W(Text), Style, Id); };
  // The label comes first, so that it names the list for screen readers.
  lblTypes = child(L"STATIC", kTypesLabel, SS_LEFT | SS_NOPREFIX, idLblTypes);
  SendMessageW(lblTypes, WM_SETFONT, WPARAM(LabelFont_), FALSE);
  lvJunk = child(WC_LISTVIEWW, kTypesLabel,
                 WS_TABSTOP | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
                     LVS_EDITLABELS,
                 idLvJunk, WS_EX_CLIENTEDGE);
  ListView_SetExtendedListViewStyle(lvJunk,
                                    LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
  LVCOLUMNW column{};
  column.mask = LVCF_WIDTH;
  // This width is provisional; Layout fits the column to the list.
  column.cx = Px(200);
  ListView_InsertColumn(lvJunk, 0, &column);
  btnCleanup = child(L"BUTTON", CleanupCaption_, WS_TABSTOP | BS_PUSHBUTTON, idBtnCleanup);
  SendMessageW(btnCleanup, WM_SETFONT, WPARAM(BoldFont_), FALSE);
  cbTestMode = child(L"BUTTON", kTestModeCaption, WS_TABSTOP | BS_AUTOCHECKBOX, idCbTestMode);
  btnAbout = child(L"BUTTON", ListCommandText(TListCommand::About).Caption,
                   WS_TABSTOP | BS_PUSHBUTTON, idBtnAbout);
  btnExit = child(L"BUTTON", ListCommandText(TListCommand::Exit).Caption,
                  WS_TABSTOP | BS_PUSHBUTTON, idBtnExit);
  StatusBar1 = child(STATUSCLASSNAMEW, "", SBARS_SIZEGRIP, idStatusBar1);
  Layout();
}

void TMainForm::Layout() {
  // WM_SIZE arrives before the controls exist. The status bar is created last, so once it is
  // there, the others are too.
  if (!StatusBar1) return;
  RECT client;
  GetClientRect(Handle_, &client);
  const int width = client.right, height = client.bottom;
  // On WM_SIZE the status bar moves itself to the bottom edge and sets its own height, so the
  // height is read afterwards.
  SendMessageW(StatusBar1, WM_SIZE, 0, 0);
  RECT bar;
  GetWindowRect(StatusBar1, &bar);
  const int barHeight = bar.bottom - bar.top;
  // Panel 0 holds the file counts of a run, panel 1 the rest of the width.
  int parts[2] = {Px(80), -1};
  SendMessageW(StatusBar1, SB_SETPARTS, 2, LPARAM(parts));

  const int margin = Px(8), buttonHeight = Px(25), buttonWidth = Px(75);
  // With a client height of 400, a bar of 22 and unscaled margins, the buttons start at 400 - 22 -
  // 8 - 25 = 345, which leaves the list 345 - 8 - 30 = 307.
  const int buttonsTop = height - barHeight - margin - buttonHeight;
  // The six controls move in one step, which avoids flicker. DeferWindowPos may return a different
  // handle, so pos is replaced after each call. Sizes are kept at 1 or more, because a very small
  // window would make some of them negative.
  HDWP pos = BeginDeferWindowPos(6);
  auto place = [&pos](HWND W, int X, int Y, int Cx, int Cy) {
    pos = DeferWindowPos(pos, W, nullptr, X, Y, std::max(Cx, 1), std::max(Cy, 1),
                         SWP_NOZORDER | SWP_NOACTIVATE);
  };
  place(lblTypes, margin, Px(6), width - 2 * margin, Px(20));
  const int listTop = Px(30);
  place(lvJunk, margin, listTop, width - 2 * margin, buttonsTop - margin - listTop);
  place(btnCleanup, margin, buttonsTop, Px(96), buttonHeight);
  place(cbTestMode, margin + Px(96) + margin, buttonsTop + Px(4), Px(110), Px(17));
  place(btnExit, width - margin - buttonWidth, buttonsTop, buttonWidth, buttonHeight);
  place(btnAbout, width - margin - 2 * buttonWidth - Px(6), buttonsTop, buttonWidth, buttonHeight);
  EndDeferWindowPos(pos);
  // The single column fills the list's width.
  ListView_SetColumnWidth(lvJunk, 0, LVSCW_AUTOSIZE_USEHEADER);
}

void TMainForm::SetTypeEditor(TTypeEditor Editor) {
  TypeEditor_ = std::move(Editor);
  // Add and Edit are enabled just while there is a type editor, so the states are refreshed after
  // a change.
  aAddUpdate();
}

// ---- Messages ----------------------------------------------------------------------------

LRESULT TMainForm::MessageFailed(const std::exception& Error) {
  // A handler that failed is reported and its message counts as handled, so the program goes on.
  Context_.Dialogs.ShowException(Error.what());
  return 0;
}

LRESULT TMainForm::WindowMessage(UINT Message, WPARAM W, LPARAM L) {
  switch (Message) {
    case WM_COMMAND: {
      const HWND control = reinterpret_cast<HWND>(L);
      // A control passes its handle in L; menus and accelerators pass 0 and are dealt with below
      // by their id.
      if (control && HIWORD(W) == BN_CLICKED) {
        if (control == btnCleanup) Execute(CommandId(TListCommand::Cleanup));
        if (control == btnAbout) Execute(CommandId(TListCommand::About));
        if (control == btnExit) Execute(CommandId(TListCommand::Exit));
        return 0;
      }
      if (!control && LOWORD(W) >= idCommandBase) Execute(LOWORD(W));
      return 0;
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(L);
      if (header->hwndFrom == lvJunk) return LvJunkNotify(header);
      break;
    }
    case WM_CONTEXTMENU:
      if (reinterpret_cast<HWND>(W) == lvJunk) {
        // The macros keep the sign: on a monitor to the left of the main one, X is negative.
        POINT at{GET_X_LPARAM(L), GET_Y_LPARAM(L)};
        if (L == -1) {
          // From the keyboard: beside the selected row, or the list's corner.
          RECT r{};
          const int row = SelectedRow();
          if (row < 0 || !ListView_GetItemRect(lvJunk, row, &r, LVIR_LABEL))
            GetClientRect(lvJunk, &r);
          at = POINT{r.left + Px(4), r.bottom};
          ClientToScreen(lvJunk, &at);
        }
        ShowPopupMenu(at);
        return 0;
      }
      break;
    case WM_INITMENUPOPUP:
      // Other popups pass through here too; just the method submenu has an entry whose state is
      // set on opening.
      if (reinterpret_cast<HMENU>(W) == MethodMenu_) mnuMethodAllPopup(MethodMenu_);
      return 0;
    case WM_MENUSELECT: {
      // For an entry that opens a submenu the low word is a position, not an id, so no hint can be
      // looked up.
      const UINT flags = HIWORD(W);
      if (flags == 0xFFFF && L == 0)
        HintToStatusBar("");  // the menu closed
      else
        HintToStatusBar((flags & MF_POPUP) ? std::string() : MenuHint(LOWORD(W)));
      return 0;
    }
    case WM_SETCURSOR:
      // The pointer over a control shows its hint; over nothing, none.
      if (short(LOWORD(L)) != HTERROR) HintToStatusBar(HintOf(reinterpret_cast<HWND>(W)));
      // TRUE keeps the control under the pointer from setting its own cursor. Outside the client
      // area the sizing cursors of the frame stay.
      if (BusyCursors_ > 0 && LOWORD(L) == HTCLIENT) {
        SetCursor(LoadCursorW(nullptr, IDC_APPSTARTING));
        return TRUE;
      }
      break;
    case WM_SIZE:
      Layout();
      return 0;
    case WM_DPICHANGED: {
      // Dpi_ is set first because the fonts and Px depend on it.
      Dpi_ = HIWORD(W);
      CreateFonts();
      for (HWND control : {lvJunk, cbTestMode, btnAbout, btnExit, StatusBar1})
        SendMessageW(control, WM_SETFONT, WPARAM(Font_), TRUE);
      SendMessageW(lblTypes, WM_SETFONT, WPARAM(LabelFont_), TRUE);
      SendMessageW(btnCleanup, WM_SETFONT, WPARAM(BoldFont_), TRUE);
      const RECT* r = reinterpret_cast<RECT*>(L);
      // Windows suggests a rectangle that keeps the window's apparent size on the new monitor.
      SetWindowPos(Handle_, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      // Needed even if the window keeps its size, since the distances that Px returns have
      // changed.
      Layout();
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(W) != WA_INACTIVE) {
        // The flag lets kActivated be posted once; later activations just give the focus back to
        // the list.
        if (!Activated_) {
          Activated_ = true;
          PostMessageW(Handle_, kActivated, 0, 0);
        }
        SetFocus(lvJunk);
        // DefWindowProcW would move the focus from the list to the main window itself.
        return 0;
      }
      break;
    case kActivated:
      FormActivate();
      return 0;
    case WM_HELP:
      // A message box's Help button names its topic; F1 elsewhere names none.
      OpenHelp(Context_.Platform, Context_.Dialogs, Context_.Files.HelpFileName, HelpContextOf(L));
      return TRUE;
    case WM_CLOSE:
      // If FormClose refuses, the window simply stays open.
      if (FormClose()) DestroyWindow(Handle_);
      return 0;
    case WM_DESTROY:
      // The child windows still exist while their parent handles WM_DESTROY, so FormDestroy can
      // read the Test mode box.
      FormDestroy();
      if (QuitOnDestroy) PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(Handle_, Message, W, L);
}

bool TMainForm::PreTranslate(MSG& Message) {
  // Messages for other top-level windows, such as the forms opened from here, are left to their
  // own handling.
  if (!Handle_ || !(Message.hwnd == Handle_ || IsChild(Handle_, Message.hwnd))) return false;
  const HWND focus = GetFocus();
  // The in-place editor of a row keeps its own keys (Ctrl+X, Ctrl+Z, Enter, Esc).
  if (focus && focus == ListView_GetEditControl(lvJunk)) return false;
  if (focus == lvJunk && TranslateAcceleratorW(Handle_, ListKeys_, &Message)) return true;
  // Both accelerator tables are tried before IsDialogMessageW, which would otherwise use up Esc
  // for itself.
  if (TranslateAcceleratorW(Handle_, WindowKeys_, &Message)) return true;
  return IsDialogMessageW(Handle_, &Message);
}

LRESULT TMainForm::LvJunkNotify(NMHDR* Header) {
  switch (Header->code) {
    // Answering TRUE refuses the change. An old state image of 0 belongs to an item that is just
    // being inserted and must get its first mark; with Updating_ or SettingMark_ raised, the
    // change comes from the program and passes.
    case LVN_ITEMCHANGING: {
      auto* nm = reinterpret_cast<NMLISTVIEW*>(Header);
      // While a run reads the marks, a click does not change them.
      if (ReadOnly_ && Updating_ == 0 && SettingMark_ == 0 && (nm->uChanged & LVIF_STATE) &&
          ((nm->uNewState ^ nm->uOldState) & LVIS_STATEIMAGEMASK) && nm->iItem >= 0 &&
          (nm->uOldState & LVIS_STATEIMAGEMASK) != 0)
        return TRUE;
      return FALSE;
    }
    case LVN_ITEMCHANGED: {
      auto* nm = reinterpret_cast<NMLISTVIEW*>(Header);
      if (!(nm->uChanged & LVIF_STATE) || nm->iItem < 0) {
        return 0;
      }
      // The XOR leaves the bits that differ. An empty box has state image 1 (0x1000), a ticked one
      // 2 (0x2000), so a click leaves 0x3000, which lies within the state image mask.
      if (Updating_ == 0 && ((nm->uNewState ^ nm->uOldState) & LVIS_STATEIMAGEMASK) &&
          nm->iItem < RowCount()) {
        TRow& row = Rows_[size_t(nm->iItem)];
        const bool checked = RowChecked(nm->iItem);
        // KnownCheck is the mark the presenter was last told, so a notification that leaves the
        // mark as it was does not reach the presenter.
        if (checked != row.KnownCheck) {
          row.KnownCheck = checked;
          Presenter_->CheckMarkChanged(nm->iItem);
        }
      }
      // Both losing and gaining the selection come here, also while Updating_ is raised;
      // lvJunkChange has a guard of its own.
      if ((nm->uNewState ^ nm->uOldState) & LVIS_SELECTED) lvJunkChange();
      return 0;
    }
    case LVN_BEGINLABELEDIT: {
      if (ReadOnly_) return TRUE;  // no renaming while a run reads the list
      if (HWND editor = ListView_GetEditControl(lvJunk))
        SetWindowTextW(editor,
                       W(RowCaption(reinterpret_cast<NMLVDISPINFOW*>(Header)->item.iItem)).c_str());
      return FALSE;
    }
    case LVN_ENDLABELEDIT: {
      auto* info = reinterpret_cast<NMLVDISPINFOW*>(Header);
      TJunkFileObj* type = RowType(info->item.iItem);
      if (!info->item.pszText || !type) return FALSE;  // the edit was cancelled
      // TRUE makes the list view keep the typed text, FALSE brings the old caption back.
      return Presenter_->RenameRow(info->item.iItem, U(info->item.pszText)) ? TRUE : FALSE;
    }
    case NM_CLICK: {
      // A click on a row's check box also selects the row.
      auto* nm = reinterpret_cast<NMITEMACTIVATE*>(Header);
      LVHITTESTINFO hit{};
      hit.pt = nm->ptAction;
      const int row = ListView_HitTest(lvJunk, &hit);
      if (row >= 0 && (hit.flags & LVHT_ONITEMSTATEICON)) SelectRow(row);
      return 0;
    }
    default:
      break;
  }
  return 0;
}

// ---- Loading and saving ----------------------------------------------------------------

void TMainForm::LoadFormPlacement() {
  try {
    // The qualifier is needed: without it the name would mean this member function.
    win32::LoadFormPlacement(Handle_, Context_.Platform, Context_.Files.IniFileName, kPlacementName,
                             true, Px(kMinWidth), Px(kMinHeight));
  } catch (const std::exception& e) {
    Context_.Dialogs.ShowException(e.what());
  }
}

void TMainForm::SaveFormPlacement() {
  // Lets the exception through when the file cannot be written; FormDestroy catches it.
  win32::SaveFormPlacement(Handle_, Context_.Platform, Context_.Files.IniFileName, kPlacementName,
                           true);
}

// ---- Activation, closing, destruction --------------------------------------------------

void TMainForm::FormActivate() {
  if (!IsWindowVisible(Handle_)) ShowWindow(Handle_, SW_SHOWNORMAL);
  // Paints the window now, so that it is complete on the screen before the presenter does its
  // work.
  UpdateWindow(Handle_);
  Presenter_->Activated();
  aAddUpdate();
}

bool TMainForm::FormClose() {
  // Guards against a second WM_CLOSE that arrives while Presenter_->Close is still running. After
  // a refusal the flag is cleared so that the user can try again; after consent it stays set.
  if (Closing_) return false;
  Closing_ = true;
  if (!Presenter_->Close()) {
    Closing_ = false;
    return false;
  }
  return true;
}

void TMainForm::FormDestroy() {
  // The runs are shut down before the settings are stored.
  if (Runs_) Runs_->Shutdown();
  // Each call lowers the count by one, so the loop ends with no busy request left.
  while (BusyCursors_ > 0)
    SetBusyCursor(false);
  // If the test mode is not stored, the placement is not stored either.
  if (!Presenter_->StoreTestMode(TestModeChecked())) return;
  try {
    SaveFormPlacement();
  } catch (const std::exception& e) {
    Context_.Dialogs.ShowException(e.what());
  }
}

// ---- Rows ------------------------------------------------------------------------------

int TMainForm::AddRow(const std::string& Caption, bool Checked) {
  const int row = RowCount();
  // Rows_ grows before the item is inserted, so that a notification raised by the insertion finds
  // its row. The type stays null until SetRowType supplies it.
  Rows_.push_back(TRow{nullptr, Checked});
  ++Updating_;
  const std::wstring text = W(Caption);
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = row;
  item.pszText = const_cast<wchar_t*>(text.c_str());
  ListView_InsertItem(lvJunk, &item);
  // Set in a separate step, because a list view with check boxes gives a new item the empty box by
  // itself.
  ListView_SetCheckState(lvJunk, row, BOOL(Checked));
  --Updating_;
  ListView_SetColumnWidth(lvJunk, 0, LVSCW_AUTOSIZE_USEHEADER);
  return row;
}

void TMainForm::SetRowType(int Row, std::unique_ptr<TJunkFileObj> Type) {
  // The row takes ownership. With an index outside the list, the type is destroyed together with
  // the parameter.
  if (Row >= 0 && Row < RowCount()) Rows_[size_t(Row)].Type = std::move(Type);
}

void TMainForm::SetRowCaption(int Row, const std::string& Caption) {
  const std::wstring text = W(Caption);
  ++Updating_;
  ListView_SetItemText(lvJunk, Row, 0, const_cast<wchar_t*>(text.c_str()));
  --Updating_;
}

// Removes a row and hands its type to the caller, or null for an index outside the list. Deleting
// the selected item raises a selection change while the control and Rows_ differ by one row, so
// InLvJunkChange_ keeps the presenter out until both agree again.
std::unique_ptr<TJunkFileObj> TMainForm::TakeRow(int Row) {
  if (Row < 0 || Row >= RowCount()) return nullptr;
  auto type = std::move(Rows_[size_t(Row)].Type);
  ++Updating_;
  InLvJunkChange_ = true;
  ListView_DeleteItem(lvJunk, Row);
  Rows_.erase(Rows_.begin() + Row);
  InLvJunkChange_ = false;
  --Updating_;
  return type;
}

int TMainForm::RowCount() {
  return int(Rows_.size());
}

// Reads the caption whatever its length, by doubling the buffer until the text surely fits. A
// count of size - 1 may mean that the text was cut: exactly 1023 characters in the first buffer of
// 1024 are read again with 2048.
std::string TMainForm::RowCaption(int Row) {
  if (Row < 0 || Row >= RowCount()) return {};
  std::wstring text(1024, L'\0');
  for (;;) {
    LVITEMW item{};
    item.iSubItem = 0;
    item.pszText = text.data();
    item.cchTextMax = int(text.size());
    const int n = int(SendMessageW(lvJunk, LVM_GETITEMTEXTW, WPARAM(Row), LPARAM(&item)));
    if (n < int(text.size()) - 1) {
      text.resize(size_t(n));
      return U(text);
    }
    text.resize(text.size() * 2);
  }
}

bool TMainForm::RowChecked(int Row) {
  return Row >= 0 && Row < RowCount() && ListView_GetCheckState(lvJunk, Row) != 0;
}

void TMainForm::SetRowChecked(int Row, bool Checked) {
  if (Row < 0 || Row >= RowCount() || RowChecked(Row) == Checked) return;
  // A mark set by the program is set also while the list is read-only; the check-mark
  // handling runs for it as for a click.
  ++SettingMark_;
  // State image 2 is the ticked box and 1 the empty one.
  ListView_SetItemState(lvJunk, Row, INDEXTOSTATEIMAGEMASK(Checked ? 2 : 1), LVIS_STATEIMAGEMASK);
  --SettingMark_;
}

TJunkFileObj* TMainForm::RowType(int Row) {
  // The row keeps ownership. The pointer outlives a swap of rows, but not SetRowType or the end of
  // a type taken with TakeRow.
  return Row >= 0 && Row < RowCount() ? Rows_[size_t(Row)].Type.get() : nullptr;
}

int TMainForm::SelectedRow() {
  // Gives -1 when no row is selected.
  return ListView_GetNextItem(lvJunk, -1, LVNI_SELECTED);
}

void TMainForm::SelectRow(int Row) {
  if (Row >= 0 && Row < RowCount()) {
    ListView_SetItemState(lvJunk, Row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(lvJunk, Row, FALSE);
  } else {
    // Item -1 addresses all items, so an index outside the list clears the selection.
    ListView_SetItemState(lvJunk, -1, 0, LVIS_SELECTED);
  }
}

void TMainForm::lvJunkChange() {
  if (InLvJunkChange_) return;
  // The presenter says whether the change affects the commands, which spares needless refreshes.
  if (Presenter_->SelectionChanged()) aAddUpdate();
}

void TMainForm::SetListReadOnly(bool ReadOnly) {
  ReadOnly_ = ReadOnly;
  // A name editor that is already open is cancelled, as LVN_BEGINLABELEDIT can refuse just the new
  // ones.
  if (ReadOnly) ListView_CancelEditLabel(lvJunk);
}

void TMainForm::SwapRows(int A, int B) {
  // Both rows need a type; an index outside the list also counts as having none.
  if (!RowType(A) || !RowType(B)) return;
  // Caption, check mark and type travel together.
  const std::wstring a = W(RowCaption(A)), b = W(RowCaption(B));
  // Captions and marks of both rows are read before the first write, which would overwrite one of
  // them.
  const bool markA = RowChecked(A), markB = RowChecked(B);
  ++Updating_;
  ListView_SetItemText(lvJunk, A, 0, const_cast<wchar_t*>(b.c_str()));
  ListView_SetItemText(lvJunk, B, 0, const_cast<wchar_t*>(a.c_str()));
  ListView_SetCheckState(lvJunk, A, BOOL(markB));
  ListView_SetCheckState(lvJunk, B, BOOL(markA));
  --Updating_;
  // KnownCheck moves along with the mark, so the swap does not look like a click later. The
  // selection stays at its index; moving it is left to the caller.
  std::swap(Rows_[size_t(A)], Rows_[size_t(B)]);
}

// ---- Command enabling and hints -------------------------------------------------------------

int TMainForm::RunState() const {
  return Presenter_ ? Presenter_->RunState() : rsIdle;
}

int TMainForm::CurrentTypeIndex() const {
  return Presenter_ ? Presenter_->CurrentTypeIndex() : -1;
}

void TMainForm::aAddUpdate() {
  // Callbacks such as SetCommand can come while there is no window yet.
  if (!Presenter_ || !Handle_) return;
  TCommandStates c = Presenter_->CommandStates();
  // Windows this program does not have yet keep their commands off.
  c.Add = c.Add && TypeEditor_ != nullptr;
  c.Edit = c.Edit && TypeEditor_ != nullptr;
  // CommandOn answers from this copy, so it is as fresh as the last call of this method.
  Enabled_ = c;
  auto enable = [](HWND Control, bool On) {
    // Runs around every command, so a control is touched just when its state really differs.
    if (bool(IsWindowEnabled(Control)) != On) EnableWindow(Control, On);
  };
  enable(btnCleanup, c.Cleanup);
  enable(cbTestMode, c.TestMode);
  enable(btnAbout, c.About);
  enable(btnExit, c.Exit);
}

std::string TMainForm::CommandCaption(TListCommand Command) const {
  // The texts of Cleanup and Count change with a run and are kept by SetCommand; the other
  // commands have fixed ones.
  if (Command == TListCommand::Cleanup) return CleanupCaption_;
  if (Command == TListCommand::Count) return CountCaption_;
  return ListCommandText(Command).Caption;
}

std::string TMainForm::CommandHint(TListCommand Command) const {
  if (Command == TListCommand::Cleanup) return CleanupHint_;
  if (Command == TListCommand::Count) return CountHint_;
  return ListCommandText(Command).Hint;
}

std::string TMainForm::HintOf(HWND Control) const {
  if (!Control) return {};
  if (Control == btnCleanup) return CleanupHint_;
  if (Control == cbTestMode) return kTestModeHint;
  if (Control == btnAbout) return CommandHint(TListCommand::About);
  if (Control == btnExit) return CommandHint(TListCommand::Exit);
  return {};
}

std::string TMainForm::MenuHint(UINT Id) const {
  const auto& entries = PopupEntryTexts();
  // Popup ids count positions, separators included: idPopupBase + 3 is the fourth entry. Method
  // ids are built from the entry's tag instead.
  if (Id >= idPopupBase && Id < idPopupBase + entries.size()) {
    const TPopupEntryText& entry = entries[Id - idPopupBase];
    return entry.Separator ? std::string() : CommandHint(entry.Command);
  }
  for (const TMethodEntryText& entry : MethodEntryTexts())
    if (Id == idMethodBase + UINT(entry.Tag)) return entry.Hint;
  return {};
}

bool TMainForm::CommandOn(TListCommand Command) const {
  const TCommandStates& c = Enabled_;
  switch (Command) {
    case TListCommand::Cleanup:
      return c.Cleanup;
    case TListCommand::About:
      return c.About;
    case TListCommand::Exit:
      return c.Exit;
    case TListCommand::Add:
      return c.Add;
    case TListCommand::Rem:
      return c.Rem;
    case TListCommand::Props:
      return c.Props;
    case TListCommand::Edit:
      return c.Edit;
    case TListCommand::Defaults:
      return c.Defaults;
    case TListCommand::Undo:
      return c.Undo;
    case TListCommand::Count:
      return c.Count;
    case TListCommand::Up:
      return c.Up;
    case TListCommand::Dn:
      return c.Dn;
    case TListCommand::CheckAll:
      return c.CheckAll;
    case TListCommand::ClearAll:
      return c.ClearAll;
  }
  return false;
}

HMENU TMainForm::BuildPopupMenu() {
  // The entries below are greyed from Enabled_, which must therefore be fresh.
  aAddUpdate();
  HMENU menu = CreatePopupMenu();
  const auto& entries = PopupEntryTexts();
  for (size_t i = 0; i < entries.size(); ++i) {
    const TPopupEntryText& entry = entries[i];
    if (entry.Separator) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    // The entry keeps its own caption; its enabled state is its command's.
    AppendMenuW(menu, MF_STRING | (CommandOn(entry.Command) ? MF_ENABLED : MF_GRAYED),
                idPopupBase + i, W(entry.Caption).c_str());
  }
  HMENU methods = CreatePopupMenu();
  for (const TMethodEntryText& entry : MethodEntryTexts())
    AppendMenuW(methods, MF_STRING, idMethodBase + UINT(entry.Tag), W(entry.Caption).c_str());
  AppendMenuW(menu, MF_POPUP | (Enabled_.MethodAll ? MF_ENABLED : MF_GRAYED),
              reinterpret_cast<UINT_PTR>(methods), W(kMethodAllCaption).c_str());
  // Remembered so that WM_INITMENUPOPUP can recognise the submenu. It belongs to the returned
  // menu, which the caller destroys and the submenu with it.
  MethodMenu_ = methods;
  return menu;
}

void TMainForm::mnuMethodAllPopup(HMENU Submenu) {
  // The entry with tag 0 needs a usable recycle bin. The presenter is asked on each opening,
  // because the answer may change.
  EnableMenuItem(Submenu, idMethodBase + 0,
                 MF_BYCOMMAND | (Presenter_->RecycleBinUnusable() ? MF_GRAYED : MF_ENABLED));
}

void TMainForm::ShowPopupMenu(POINT ScreenPoint) {
  HMENU menu = BuildPopupMenu();
  // Returns once the menu has closed. The chosen entry arrives in WindowMessage as a WM_COMMAND
  // with its popup or method id.
  TrackPopupMenuEx(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, ScreenPoint.x,
                   ScreenPoint.y, Handle_, nullptr);
  MethodMenu_ = nullptr;
  DestroyMenu(menu);
}

void TMainForm::HintToStatusBar(const std::string& Hint) {
  // During a clean-up run the status bar belongs to the run.
  if (RunState() == rsCleaning || !StatusBar1) return;
  // WM_SETCURSOR comes with nearly every mouse move, so an unchanged hint is not written again.
  if (StatusText(1) != Hint) SetStatusText(1, Hint);
}

// ---- Commands --------------------------------------------------------------------------

void TMainForm::Execute(UINT Id) {
  if (!Handle_) return;
  // A shortcut key can come at a moment when the states are out of date, so they are refreshed
  // before they are tested.
  aAddUpdate();
  const auto& entries = PopupEntryTexts();
  if (Id >= idPopupBase && Id < idPopupBase + entries.size()) {
    if (entries[Id - idPopupBase].Separator) return;
    // The popup id is replaced by the id of its command and goes on to the command branch below.
    Id = CommandId(entries[Id - idPopupBase].Command);
  }
  if (Id >= idMethodBase && Id < idMethodBase + MethodEntryTexts().size()) {
    // The range test above takes the tags to run from 0 without gaps, so the difference is the
    // tag.
    if (Enabled_.MethodAll) mnuMethodExecute(int(Id - idMethodBase));
  } else if (Id == idStop) {
    // The command that started the run also stops it; when nothing runs, Esc has no effect.
    if (RunState() == rsCleaning) aCleanupExecute();
    if (RunState() == rsCounting) aCountExecute();
  } else if (Id == idRename) {
    // F2 edits the selected row's name in place.
    const int row = SelectedRow();
    if (row >= 0 && !ReadOnly_) ListView_EditLabel(lvJunk, row);
  } else if (Id == idHelp) {
    // The main window has no topic of its own: the help opens at its start.
    OpenHelp(Context_.Platform, Context_.Dialogs, Context_.Files.HelpFileName, kHelpContents);
  } else if (Id >= idCommandBase && Id <= CommandId(TListCommand::ClearAll)) {
    const auto command = TListCommand(Id - idCommandBase);
    // A disabled button or menu entry cannot be clicked, but its shortcut key still arrives, so
    // the state is tested here.
    if (!CommandOn(command)) return;
    switch (command) {
      case TListCommand::Cleanup:
        aCleanupExecute();
        break;
      case TListCommand::About:
        aAboutExecute();
        break;
      case TListCommand::Exit:
        // Posted rather than sent, so that this method finishes before the window can be
        // destroyed.
        PostMessageW(Handle_, WM_CLOSE, 0, 0);
        break;
      case TListCommand::Add:
        aAddExecute();
        break;
      case TListCommand::Rem:
        aRemExecute();
        break;
      case TListCommand::Props:
        aPropsExecute();
        break;
      case TListCommand::Edit:
        aEditExecute();
        break;
      case TListCommand::Defaults:
        aDefaultsExecute();
        break;
      case TListCommand::Undo:
        aUndoExecute();
        break;
      case TListCommand::Count:
        aCountExecute();
        break;
      case TListCommand::Up:
        aUpExecute();
        break;
      case TListCommand::Dn:
        aDnExecute();
        break;
      case TListCommand::CheckAll:
        aCheckAllExecute(1);
        break;
      case TListCommand::ClearAll:
        aCheckAllExecute(0);
        break;
    }
  }
  // The command may have changed the rows, the selection or the run, so the states are refreshed
  // again.
  aAddUpdate();
}

void TMainForm::aCleanupExecute() {
  Runs_->aCleanupExecute();
}

void TMainForm::aCountExecute() {
  Runs_->aCountExecute();
}

void TMainForm::aAboutExecute() {
  TAboutForm form(Handle_, About_);
  form.ShowModal();
}

TTypeEdit TMainForm::TypeEdit() {
  // An empty function tells the presenter that there is no editor; otherwise the main window is
  // bound in as the owner.
  if (!TypeEditor_) return {};
  return [this](const TJunkFileObj& Type, bool RecycleBinUnusable) {
    return TypeEditor_(Handle_, Type, RecycleBinUnusable);
  };
}

void TMainForm::aAddExecute() {
  Presenter_->aAddExecute(TypeEdit());
}

void TMainForm::aEditExecute() {
  Presenter_->aEditExecute(TypeEdit());
}

void TMainForm::aRemExecute() {
  Presenter_->aRemExecute();
}

void TMainForm::aUndoExecute() {
  Presenter_->aUndoExecute();
}

void TMainForm::aPropsExecute() {
  Presenter_->aPropsExecute([this](const TJunkFileObj& Type) {
    TPropForm form(Handle_, Context_.Platform, Context_.Dialogs, Context_.Files);
    form.ShowType(Type, Drives_->LocalDrivesText());
    form.ShowModal();
  });
}

void TMainForm::aDefaultsExecute() {
  Presenter_->aDefaultsExecute([this](bool RecycleBinUnusable) -> std::unique_ptr<TJunkFileObj> {
    TDefaultForm form(Handle_, Context_.Platform, Context_.Dialogs, Context_.Files,
                      Drives_->LocalDrivesText(), RecycleBinUnusable);
    // Null stands for a cancelled choice; otherwise the presenter receives the chosen type and
    // owns it.
    if (!form.ShowModal()) return nullptr;
    return form.ChosenType();
  });
}

void TMainForm::aUpExecute() {
  Presenter_->aUpExecute();
}

void TMainForm::aDnExecute() {
  Presenter_->aDnExecute();
}

void TMainForm::aCheckAllExecute(int Tag) {
  Presenter_->aCheckAllExecute(Tag);
}

void TMainForm::mnuMethodExecute(int Tag) {
  Presenter_->mnuMethodExecute(Tag);
}

// ---- Run host ----------------------------------------------------------------------------

bool TMainForm::TestModeChecked() {
  return Button_GetCheck(cbTestMode) == BST_CHECKED;
}

void TMainForm::SetStatusText(int Panel, const std::string& Text) {
  // Two tabs align the text of panel 0 to the right.
  const std::wstring text = (Panel == 0 ? L"\t\t" : L"") + W(Text);
  // Whatever is not panel 0 goes to panel 1.
  SendMessageW(StatusBar1, SB_SETTEXTW, WPARAM(Panel == 0 ? 0 : 1), LPARAM(text.c_str()));
}

std::string TMainForm::StatusText(int Panel) const {
  // The low word is the length, the high word the drawing style. The length includes the leading
  // tabs, which are stripped below, so the caller gets back the text that SetStatusText was given.
  const int length = LOWORD(SendMessageW(StatusBar1, SB_GETTEXTLENGTHW, WPARAM(Panel), 0));
  std::wstring text(size_t(length) + 1, L'\0');
  SendMessageW(StatusBar1, SB_GETTEXTW, WPARAM(Panel), LPARAM(text.data()));
  text.resize(size_t(length));
  while (!text.empty() && text.front() == L'\t')
    text.erase(text.begin());
  return U(text);
}

void TMainForm::SetBusyCursor(bool Busy) {
  // Requests nest: after two calls with true, the first false still leaves the busy cursor on. A
  // surplus false is ignored.
  if (Busy) {
    ++BusyCursors_;
  } else if (BusyCursors_ > 0) {
    --BusyCursors_;
  }
  POINT at;
  GetCursorPos(&at);
  // Windows asks for a cursor when the mouse moves, so a pointer resting over this window is
  // changed at once.
  if (Handle_ && WindowFromPoint(at) &&
      (WindowFromPoint(at) == Handle_ || IsChild(Handle_, WindowFromPoint(at))))
    SetCursor(LoadCursorW(nullptr, BusyCursors_ > 0 ? IDC_APPSTARTING : IDC_ARROW));
}

void TMainForm::SetCommand(TRunCommand Command, const std::string& Caption,
                           const std::string& Hint) {
  // A running command is stopped with Esc (or Alt+S, which its button underlines).
  const std::string caption = IsStopCaption(Caption) ? "&Stop" : Caption;
  // Cleanup has a button whose text must follow; Count has none, so its texts are just stored.
  if (Command == TRunCommand::Cleanup) {
    CleanupCaption_ = caption;
    CleanupHint_ = Hint;
    SetWindowTextW(btnCleanup, W(caption).c_str());
  } else {
    CountCaption_ = caption;
    CountHint_ = Hint;
  }
  aAddUpdate();
}

void TMainForm::OpenLog(const std::string& HostPath) {
  // The result is 0 on success and otherwise a system error code.
  const int error = Context_.Platform.ShellOpen(HostPath);
  if (error != 0)
    Context_.Dialogs.ShowException("Cannot open \"" + HostPath + "\". " +
                                   Context_.Platform.SysErrorMessage(error));
}

// Keeps the window responsive while a worker runs: it handles the waiting messages, asks Busy
// again after each one and sleeps when the queue is empty. Handlers can run inside this loop, so
// commands and WM_CLOSE may arrive before it returns.
void TMainForm::ProcessEventsWhile(const std::function<bool()>& Busy) {
  bool quit = false;
  int quitCode = 0;
  while (Busy()) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        // The program ends once the worker is done.
        quit = true;
        quitCode = int(message.wParam);
        continue;
      }
      if (!PreTranslate(message)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      if (!Busy()) break;
    }
    // Wakes up for new input or after 20 milliseconds, so the end of the work is noticed soon even
    // if no message announces it.
    if (Busy()) MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  // PM_REMOVE has taken WM_QUIT out of the queue. It is posted again with its exit code, or the
  // loop in wWinMain would not end.
  if (quit) PostQuitMessage(quitCode);
}

}  // namespace tidro::win32
