#include "win32/foundform.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "lists/listcommands.h"
#include "platform/platform.h"
#include "util/dialogs.h"
#include "util/textutil.h"
#include "win32/formplacement.h"
#include "win32/guitext.h"
#include "win32/modalloop.h"

namespace tidro::win32 {

namespace {

constexpr const char* kPlacementName = "FoundForm";
constexpr int kWidth = 480, kHeight = 320, kMinWidth = 300, kMinHeight = 200, kItemHeight = 16,
              kStripHeight = 33;

}  // namespace

TFoundForm::TFoundForm(HWND Owner, IPlatform& Platform, IDialogs& Dialogs,
                       const std::string& IniPath)
    : Owner_(Owner), Platform_(Platform), Dialogs_(Dialogs), IniPath_(IniPath) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kClassName;
  RegisterClassExW(&wc);
  CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_CONTROLPARENT, kClassName, L"",
                  WS_OVERLAPPEDWINDOW & ~(WS_MINIMIZEBOX | WS_MAXIMIZEBOX), CW_USEDEFAULT,
                  CW_USEDEFAULT, kWidth, kHeight, Owner, nullptr, instance, this);
  if (!Handle_) throw std::runtime_error("The found-file list cannot be created.");
  Dpi_ = GetDpiForWindow(Handle_);
  SetWindowPos(Handle_, nullptr, 0, 0, Px(kWidth), Px(kHeight),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Font_ = CreateFontW(-Px(13), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                      DEFAULT_PITCH | FF_SWISS, L"Tahoma");
  // Done is the default and the cancel button: Enter and Esc both close the list.
  btnDone = CreateWindowExW(0, L"BUTTON", L"Done",
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 10, 10,
                            Handle_, reinterpret_cast<HMENU>(INT_PTR(IDOK)), instance, nullptr);
  // The lines stay with the window; the list box draws the ones it shows.
  lbFiles = CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"Files",
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL |
                                LBS_NODATA | LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT,
                            0, 0, 10, 10, Handle_, reinterpret_cast<HMENU>(INT_PTR(idFiles)),
                            instance, nullptr);
  for (HWND control : {btnDone, lbFiles})
    SendMessageW(control, WM_SETFONT, WPARAM(Font_), FALSE);
  SendMessageW(lbFiles, LB_SETITEMHEIGHT, 0, Px(kItemHeight));
  try {
    LoadFormPlacement(Handle_, Platform_, IniPath_, kPlacementName, false, Px(kMinWidth),
                      Px(kMinHeight));
  } catch (const std::exception& e) {
    Dialogs_.ShowException(e.what());
  }
  Layout();
}

TFoundForm::~TFoundForm() {
  if (Handle_) {
    try {
      SaveFormPlacement(Handle_, Platform_, IniPath_, kPlacementName, false);
    } catch (const std::exception& e) {
      Dialogs_.ShowException(e.what());
    }
    DestroyWindow(Handle_);
  }
  if (Font_) DeleteObject(Font_);
}

int TFoundForm::Px(int Pixels) const {
  return MulDiv(Pixels, int(Dpi_), 96);
}

void TFoundForm::LoadFileList(const std::string& FileName, const std::string& TypeName) {
  std::string bytes = Platform_.ReadHostFile(FileName);
  if (!IsValidUtf8(bytes)) bytes = Cp1252ToUtf8(bytes);
  Lines_.clear();
  for (const std::string& line : SplitLines(bytes))
    Lines_.push_back(W(line));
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
  Done_ = false;
  SetFocus(lbFiles);
  TModalLoop::Run(Handle_, Owner_, Done_);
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

LRESULT CALLBACK TFoundForm::WindowProc(HWND Window, UINT Message, WPARAM W, LPARAM L) {
  auto* self = reinterpret_cast<TFoundForm*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
  if (Message == WM_NCCREATE) {
    self = static_cast<TFoundForm*>(reinterpret_cast<CREATESTRUCTW*>(L)->lpCreateParams);
    SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->Handle_ = Window;
  }
  if (!self) return DefWindowProcW(Window, Message, W, L);
  if (Message == WM_NCDESTROY) {
    SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
    self->Handle_ = nullptr;
    return DefWindowProcW(Window, Message, W, L);
  }
  return self->Handle(Message, W, L);
}

LRESULT TFoundForm::Handle(UINT Message, WPARAM W, LPARAM L) {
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
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(L);
      info->ptMinTrackSize = POINT{Px(kMinWidth), Px(kMinHeight)};
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(Handle_, Message, W, L);
}

}  // namespace tidro::win32
