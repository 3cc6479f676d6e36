#include "win32/propform.h"

#include <richedit.h>

#include <stdexcept>

#include "platform/platform.h"
#include "util/dialogs.h"
#include "win32/formplacement.h"
#include "win32/guitext.h"
#include "win32/modalloop.h"
#include "win32/richtextsink.h"

namespace tidro::win32 {

namespace {

constexpr const char* kPlacementName = "PropForm";
constexpr int kWidth = 420, kHeight = 360, kMinWidth = 320, kMinHeight = 240;

}  // namespace

TPropForm::TPropForm(HWND Owner, IPlatform& Platform, IDialogs& Dialogs, const TProgramFiles& Files)
    : Owner_(Owner), Platform_(Platform), Dialogs_(Dialogs), Files_(Files) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kClassName;
  RegisterClassExW(&wc);
  CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_CONTROLPARENT, kClassName, W(kCaption).c_str(),
                  WS_OVERLAPPEDWINDOW & ~(WS_MINIMIZEBOX | WS_MAXIMIZEBOX), CW_USEDEFAULT,
                  CW_USEDEFAULT, kWidth, kHeight, Owner, nullptr, instance, this);
  if (!Handle_) throw std::runtime_error("The properties window cannot be created.");
  Dpi_ = GetDpiForWindow(Handle_);
  SetWindowPos(Handle_, nullptr, 0, 0, Px(kWidth), Px(kHeight),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Font_ = CreateFontW(-Px(13), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                      DEFAULT_PITCH | FF_SWISS, L"Tahoma");
  btnOK = CreateWindowExW(0, L"BUTTON", L"&Done",
                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 10, 10,
                          Handle_, reinterpret_cast<HMENU>(INT_PTR(IDOK)), instance, nullptr);
  reProps = CreateWindowExW(
      WS_EX_CLIENTEDGE, TRichTextSink::ClassName(), L"",
      WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
      0, 0, 10, 10, Handle_, nullptr, instance, nullptr);
  for (HWND control : {btnOK, reProps})
    SendMessageW(control, WM_SETFONT, WPARAM(Font_), FALSE);
  try {
    LoadFormPlacement(Handle_, Platform_, Files_.IniFileName, kPlacementName, true, Px(kMinWidth),
                      Px(kMinHeight));
  } catch (const std::exception& e) {
    Dialogs_.ShowException(e.what());
  }
  Layout();
}

TPropForm::~TPropForm() {
  if (Handle_) {
    try {
      SaveFormPlacement(Handle_, Platform_, Files_.IniFileName, kPlacementName, true);
    } catch (const std::exception& e) {
      Dialogs_.ShowException(e.what());
    }
    DestroyWindow(Handle_);
  }
  if (Font_) DeleteObject(Font_);
}

int TPropForm::Px(int Pixels) const {
  return MulDiv(Pixels, int(Dpi_), 96);
}

void TPropForm::ShowType(const TJunkFileObj& Type, const std::string& LocalDrivesText) {
  TRichTextSink sink(reProps);
  Describe(Type, sink, LocalDrivesText, Platform_.Locale().DateSeparator);
}

void TPropForm::ShowModal() {
  Done_ = false;
  SetFocus(btnOK);
  TModalLoop::Run(Handle_, Owner_, Done_);
  ShowWindow(Handle_, SW_HIDE);
}

void TPropForm::Layout() {
  if (!reProps) return;
  RECT client;
  GetClientRect(Handle_, &client);
  const int margin = Px(6), top = Px(4) + Px(25) + margin;
  MoveWindow(btnOK, margin, Px(4), Px(75), Px(25), TRUE);
  MoveWindow(reProps, 0, top, client.right, std::max(int(client.bottom) - top, 1), TRUE);
}

LRESULT CALLBACK TPropForm::WindowProc(HWND Window, UINT Message, WPARAM W, LPARAM L) {
  auto* self = reinterpret_cast<TPropForm*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
  if (Message == WM_NCCREATE) {
    self = static_cast<TPropForm*>(reinterpret_cast<CREATESTRUCTW*>(L)->lpCreateParams);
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

LRESULT TPropForm::Handle(UINT Message, WPARAM W, LPARAM L) {
  switch (Message) {
    case WM_COMMAND:
      // Done, Enter and Esc all close the viewer.
      if (LOWORD(W) == IDOK || LOWORD(W) == IDCANCEL) Done_ = true;
      return 0;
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
