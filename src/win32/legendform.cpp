/*
 * Builds a tool window whose size follows its contents: the constructor measures the legend texts,
 * fills the tree, then fits the tree, the button and the frame around them. OK, Esc and the close
 * box lead to Hide, so OnVisibility hears of it and the window stays alive for the next Show.
 * Placed_ tells Show whether it still has to find a position beside the owner.
 */
#include "win32/legendform.h"

#include <commctrl.h>

#include <algorithm>
#include <exception>

#include "junktypes/foldertree.h"
#include "program/inifile.h"
#include "program/placement.h"
#include "util/dialogs.h"
#include "win32/formplacement.h"
#include "win32/guitext.h"
#include "win32/pickimages.h"

namespace tidro::win32 {

namespace {

constexpr const char* kPlacementName = "LegendForm";
constexpr int kMargin = 6, kButtonWidth = 75, kButtonHeight = 25, kRowHeight = 19;

}  // namespace

TLegendForm::TLegendForm(HWND Owner, IPlatform& Platform, const std::string& IniPath,
                         const TPickImages& Images, IDialogs& Dialogs)
    : Platform_(Platform), IniPath_(IniPath), Dialogs_(Dialogs) {
  // The size of 100 by 100 is provisional; SetWindowPos below replaces it once the texts have been
  // measured.
  CreateForm(kClassName, WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_CONTROLPARENT, W(kCaption),
             WS_POPUP | WS_CAPTION | WS_SYSMENU, 100, 100, Owner, "The legend cannot be created.");
  tvLegend = AddControl(WS_EX_CLIENTEDGE, WC_TREEVIEWW, L"Folder icons",
                        TVS_NOSCROLL | TVS_NOHSCROLL, 100);
  TreeView_SetImageList(tvLegend, Images.Images(), TVSIL_NORMAL);
  TreeView_SetItemHeight(tvLegend, Px(kRowHeight));
  int rows = 0, widest = 0;
  HDC dc = GetDC(tvLegend);
  // The texts must be measured in the form's font, not in the default font of the device context.
  const HGDIOBJ oldFont = SelectObject(dc, Font_);
  for (const TLegendEntry& entry : LegendEntries()) {
    SIZE extent{};
    const std::wstring wide = W(entry.Text);
    GetTextExtentPoint32W(dc, wide.c_str(), int(wide.size()), &extent);
    widest = std::max(widest, int(extent.cx));
  }
  SelectObject(dc, oldFont);
  ReleaseDC(tvLegend, dc);
  for (const TLegendEntry& entry : LegendEntries()) {
    const std::wstring text = W(entry.Text);
    TVINSERTSTRUCTW insert{};
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.pszText = const_cast<wchar_t*>(text.c_str());
    // Both indexes are set so that the row keeps its picture whether or not it is selected.
    insert.item.iImage = insert.item.iSelectedImage = entry.Image;
    TreeView_InsertItem(tvLegend, &insert);
    ++rows;
  }
  btnOK = AddControl(0, L"BUTTON", L"&OK", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK);

  // The tree shows every row whole without scrolling: picture, gaps and the widest text.
  const int treeWidth = widest + Px(16 + 24), treeHeight = rows * Px(kRowHeight) + Px(6);
  const int margin = Px(kMargin);
  MoveWindow(tvLegend, margin, margin, treeWidth, treeHeight, FALSE);
  MoveWindow(btnOK, margin + treeWidth - Px(kButtonWidth), 2 * margin + treeHeight,
             Px(kButtonWidth), Px(kButtonHeight), FALSE);
  // The three margins lie above the tree, between tree and button, and below the button. With 5
  // rows and unscaled values the tree is 5 * 19 + 6 = 101 high and the client area 101 + 18 + 25 =
  // 144.
  RECT frame{0, 0, treeWidth + 2 * margin, treeHeight + 3 * margin + Px(kButtonHeight)};
  // Turns the client size into the outer window size at this window's DPI. The styles have to
  // match those given to CreateForm, or the frame is reckoned wrongly.
  AdjustWindowRectExForDpi(&frame, WS_POPUP | WS_CAPTION | WS_SYSMENU, FALSE,
                           WS_EX_TOOLWINDOW | WS_EX_TOPMOST, Dpi_);
  SetWindowPos(Handle_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  try {
    // The final size has to be set before this, because a window without a stored placement is
    // centred.
    LoadFormPlacement(Handle_, Platform_, IniPath_, kPlacementName, false, 0, 0);
    // Tells a stored position from the centred default, which Show replaces. If reading fails,
    // Placed_ stays false and Show places the window beside its owner.
    Placed_ = HasStoredPlacement(TIniFile(Platform_, IniPath_), kPlacementName);
  } catch (const std::exception& e) {
    Dialogs_.ShowException(e.what());
  }
}

TLegendForm::~TLegendForm() {
  if (Handle_) {
    try {
      SaveFormPlacement(Handle_, Platform_, IniPath_, kPlacementName, false);
    } catch (const std::exception& e) {
      Dialogs_.ShowException(e.what());
    }
  }
}

void TLegendForm::Show() {
  if (!Placed_ && Owner_) {
    // Set at once, so that later calls leave the window where the user moved it.
    Placed_ = true;
    RECT owner, own;
    GetWindowRect(Owner_, &owner);
    GetWindowRect(Handle_, &own);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    // The work area of the owner's monitor leaves out the taskbar.
    GetMonitorInfoW(MonitorFromWindow(Owner_, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    const TPoint at = BesidePosition({work.left, work.top, work.right, work.bottom},
                                     {owner.left, owner.top, owner.right, owner.bottom},
                                     own.right - own.left, own.bottom - own.top);
    SetWindowPos(Handle_, nullptr, at.X, at.Y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ShowWindow(Handle_, SW_SHOWNOACTIVATE);
  if (OnVisibility) OnVisibility();
}

void TLegendForm::Hide() {
  ShowWindow(Handle_, SW_HIDE);
  if (OnVisibility) OnVisibility();
}

bool TLegendForm::Visible() const {
  return Handle_ && IsWindowVisible(Handle_);
}

LRESULT TLegendForm::WindowMessage(UINT Message, WPARAM W, LPARAM L) {
  switch (Message) {
    case WM_COMMAND:
      if (LOWORD(W) == IDOK || LOWORD(W) == IDCANCEL) Hide();
      return 0;
    case WM_CLOSE:
      Hide();
      return 0;
    case WM_NOTIFY: {
      // A legend has nothing to select or to fold.
      auto* header = reinterpret_cast<NMHDR*>(L);
      // TRUE refuses the change that the tree is about to make.
      if (header->hwndFrom == tvLegend &&
          (header->code == TVN_SELCHANGINGW || header->code == TVN_ITEMEXPANDINGW))
        return TRUE;
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(Handle_, Message, W, L);
}

}  // namespace tidro::win32
