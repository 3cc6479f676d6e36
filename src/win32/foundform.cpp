/*
 * Shows the lines of a text file in a modal, owner-drawn list box. LoadFileList turns the file's
 * bytes into Lines_, which holds the text; the box knows just the number of lines and asks
 * WindowMessage to paint a row by its index. Done, Enter, Esc and the close box set Done_, which
 * ends ShowModal. The placement is read in the constructor and written in the destructor.
 */
#include "win32/foundform.h"

#include <algorithm>
#include <exception>

#include "lists/listcommands.h"
#include "platform/platform.h"
#include "util/dialogs.h"
#include "util/textutil.h"
#include "win32/formplacement.h"
#include "win32/guitext.h"

namespace tidro::win32 {

namespace {

constexpr const char* kPlacementName = "FoundForm";
constexpr int kWidth = 480, kHeight = 320, kMinWidth = 300, kMinHeight = 200, kItemHeight = 16,
              kStripHeight = 33;

}  // namespace

TFoundForm::TFoundForm(HWND Owner, IPlatform& Platform, IDialogs& Dialogs,
                       const std::string& IniPath)
    : Platform_(Platform), Dialogs_(Dialogs), IniPath_(IniPath) {
  CreateForm(kClassName, WS_EX_TOOLWINDOW | WS_EX_CONTROLPARENT, L"",
             WS_OVERLAPPEDWINDOW & ~(WS_MINIMIZEBOX | WS_MAXIMIZEBOX), kWidth, kHeight, Owner,
             "The found-file list cannot be created.");
  SetMinTrackSize(kMinWidth, kMinHeight);
  // Done is the default and the cancel button: Enter and Esc both close the list.
  btnDone = AddControl(0, L"BUTTON", L"Done", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK);
  // The lines stay with the window; the list box draws the ones it shows.
  lbFiles = AddControl(
      WS_EX_CLIENTEDGE, L"LISTBOX", L"Files",
      WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | LBS_NODATA | LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT,
      idFiles);
  // A fixed-height box has one height for all rows, so index 0 stands for the whole list.
  SendMessageW(lbFiles, LB_SETITEMHEIGHT, 0, Px(kItemHeight));
  try {
    LoadFormPlacement(Handle_, Platform_, IniPath_, kPlacementName, false, Px(kMinWidth),
                      Px(kMinHeight));
  } catch (const std::exception& e) {
    Dialogs_.ShowException(e.what());
  }
  // The WM_SIZE sent while the window was created found no list box and did nothing, so the
  // controls are placed here.
  Layout();
}

TFoundForm::~TFoundForm() {
  if (Handle_) {
    try {
      // An exception must not leave a destructor, so a failed write is shown instead.
      SaveFormPlacement(Handle_, Platform_, IniPath_, kPlacementName, false);
    } catch (const std::exception& e) {
      Dialogs_.ShowException(e.what());
    }
  }
}

void TFoundForm::LoadFileList(const std::string& FileName, const std::string& TypeName) {
  // The file is read before Lines_ is cleared, so a read that throws leaves the earlier list as it
  // was.
  std::string bytes = Platform_.ReadHostFile(FileName);
  // Bytes that are not valid UTF-8 are taken as Windows-1252: a lone byte E9 becomes "é".
  if (!IsValidUtf8(bytes)) bytes = Cp1252ToUtf8(bytes);
  Lines_.clear();
  for (const std::string& line : SplitLines(bytes))
    Lines_.push_back(W(line));
  // Lines_ must be complete by now, since the box may ask for rows as soon as it has the count.
  SendMessageW(lbFiles, LB_SETCOUNT, WPARAM(Lines_.size()), 0);
  // The longest path can be scrolled into view.
  int widest = 0;
  HDC dc = GetDC(lbFiles);
  HGDIOBJ old = SelectObject(dc, Font_);
  for (const std::wstring& line : Lines_) {
    SIZE size{};
    GetTextExtentPoint32W(dc, line.c_str(), int(line.size()), &size);
    widest = std::max(widest, int(size.cx));
  }
  SelectObject(dc, old);
  ReleaseDC(lbFiles, dc);
  // The extra Px(4) covers the Px(2) indent of the drawn text and the same gap on the right. An
  // extent of 0 turns sideways scrolling off.
  SendMessageW(lbFiles, LB_SETHORIZONTALEXTENT, WPARAM(widest > 0 ? widest + Px(4) : 0), 0);
  SetWindowTextW(Handle_, W(FoundFilesCaption(TypeName)).c_str());
}

std::string TFoundForm::FileAt(int Row) const {
  return Row >= 0 && Row < FileCount() ? U(Lines_[size_t(Row)]) : std::string();
}

int TFoundForm::ScrollExtent() const {
  return int(SendMessageW(lbFiles, LB_GETHORIZONTALEXTENT, 0, 0));
}

void TFoundForm::ShowModal() {
  RunModal(lbFiles);
  // The window is hidden, not destroyed, so the destructor can still read its placement.
  ShowWindow(Handle_, SW_HIDE);
}

void TFoundForm::Layout() {
  if (!lbFiles) return;
  RECT client;
  GetClientRect(Handle_, &client);
  const int strip = Px(kStripHeight);
  MoveWindow(btnDone, Px(4), Px(4), Px(75), strip - Px(8), TRUE);
  MoveWindow(lbFiles, 0, strip, std::max(int(client.right), 1),
             std::max(int(client.bottom) - strip, 1), TRUE);
}

LRESULT TFoundForm::WindowMessage(UINT Message, WPARAM W, LPARAM L) {
  switch (Message) {
    case WM_COMMAND:
      if (LOWORD(W) == IDOK || LOWORD(W) == IDCANCEL) Done_ = true;
      return 0;
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(L);
      item->itemHeight = UINT(Px(kItemHeight));
      return TRUE;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(L);
      if (item->hwndItem != lbFiles) break;
      const bool selected = (item->itemState & ODS_SELECTED) != 0;
      FillRect(item->hDC, &item->rcItem,
               GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
      // An empty box can ask for its focus row with itemID -1, which as an unsigned number exceeds
      // every index and so draws no text.
      if (item->itemID < Lines_.size()) {
        const std::wstring& line = Lines_[item->itemID];
        SetBkMode(item->hDC, TRANSPARENT);
        SetTextColor(item->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        RECT text = item->rcItem;
        text.left += Px(2);
        DrawTextW(item->hDC, line.c_str(), int(line.size()), &text,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      }
      if (item->itemState & ODS_FOCUS) DrawFocusRect(item->hDC, &item->rcItem);
      return TRUE;
    }
    case WM_CLOSE:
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
