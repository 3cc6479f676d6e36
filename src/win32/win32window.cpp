/*
 * Ties a C++ object to one native window through the window's user data slot, so that a single
 * static procedure can pass messages to the object's virtual WindowMessage. CreateForm comes
 * first, since scaling, fonts and child controls depend on the handle, DPI and font it sets. The
 * link is cut from either side: by the destructor, or by WM_NCDESTROY when the window goes first.
 */
#include "win32/win32window.h"

#include <stdexcept>

#include "win32/modalloop.h"

namespace tidro::win32 {

TWin32Window::~TWin32Window() {
  if (Handle_) {
    // With the link cut, WM_NCDESTROY no longer reaches the object, so Handle_ is cleared by hand
    // below.
    SetWindowLongPtrW(Handle_, GWLP_USERDATA, 0);
    DestroyWindow(Handle_);
    Handle_ = nullptr;
  }
  if (Font_) DeleteObject(Font_);
}

void TWin32Window::CreateForm(const wchar_t* ClassName, DWORD ExStyle, const std::wstring& Caption,
                              DWORD Style, int Width, int Height, HWND Owner, const char* Failure,
                              HICON Icon) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hIcon = Icon;
  wc.hIconSm = Icon;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = ClassName;
  RegisterClassExW(&wc);
  Owner_ = Owner;
  // The result is ignored because WindowProc stores Handle_ during WM_NCCREATE. WindowMessage
  // already runs inside this call, while Dpi_ is still 96 and Font_ null.
  CreateWindowExW(ExStyle, ClassName, Caption.c_str(), Style, CW_USEDEFAULT, CW_USEDEFAULT, Width,
                  Height, Owner, nullptr, instance, this);
  if (!Handle_) throw std::runtime_error(Failure);
  Dpi_ = GetDpiForWindow(Handle_);
  // The DPI is known only once the window exists, so the size is scaled afterwards: 400 design
  // pixels become 600 at 144 DPI.
  SetWindowPos(Handle_, nullptr, 0, 0, Px(Width), Px(Height),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Font_ = MakeFont(13);
}

int TWin32Window::Px(int Pixels) const {
  return MulDiv(Pixels, int(Dpi_), 96);
}

HFONT TWin32Window::MakeFont(int Pixels, int Weight) const {
  // A negative height asks for character height rather than cell height, which would include
  // internal leading.
  return CreateFontW(-Px(Pixels), 0, 0, 0, Weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                     DEFAULT_PITCH | FF_SWISS, L"Tahoma");
}

HWND TWin32Window::AddControl(DWORD ExStyle, const wchar_t* Class, const std::wstring& Text,
                              DWORD Style, int Id) {
  HWND control = CreateWindowExW(ExStyle, Class, Text.c_str(), WS_CHILD | WS_VISIBLE | Style, 0, 0,
                                 10, 10, Handle_, reinterpret_cast<HMENU>(INT_PTR(Id)),
                                 GetModuleHandleW(nullptr), nullptr);
  SendMessageW(control, WM_SETFONT, WPARAM(Font_), FALSE);
  return control;
}

HWND TWin32Window::AddControl(DWORD ExStyle, const wchar_t* Class, const std::wstring& Text,
                              DWORD Style, int Id, int X, int Y, int Width, int Height) {
  HWND control = AddControl(ExStyle, Class, Text, Style, Id);
  MoveWindow(control, Px(X), Px(Y), Px(Width), Px(Height), FALSE);
  return control;
}

void TWin32Window::SetClientSize(int Width, int Height) {
  RECT frame{0, 0, Px(Width), Px(Height)};
  // The adjusted left and top can be negative, so the outer size is the difference of the edges.
  AdjustWindowRectExForDpi(&frame, DWORD(GetWindowLongW(Handle_, GWL_STYLE)), FALSE,
                           DWORD(GetWindowLongW(Handle_, GWL_EXSTYLE)), Dpi_);
  SetWindowPos(Handle_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWin32Window::RunModal(HWND Focus) {
  // Cleared so the same form can run again; a Done_ set before this call is lost.
  Done_ = false;
  SetFocus(Focus);
  TModalLoop::Run(Handle_, Owner_, Done_);
}

LRESULT TWin32Window::MessageFailed(const std::exception&) {
  // Rethrows the exception WindowProc is handling, so this works only when called from within a
  // catch block.
  throw;
}

LRESULT CALLBACK TWin32Window::WindowProc(HWND Window, UINT Message, WPARAM W, LPARAM L) {
  auto* self = reinterpret_cast<TWin32Window*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
  if (Message == WM_NCCREATE) {
    self = static_cast<TWin32Window*>(reinterpret_cast<CREATESTRUCTW*>(L)->lpCreateParams);
    SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->Handle_ = Window;
  }
  // Some messages, such as the first WM_GETMINMAXINFO, arrive before WM_NCCREATE has stored the
  // object.
  if (!self) return DefWindowProcW(Window, Message, W, L);
  if (Message == WM_NCDESTROY) {
    SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
    self->Handle_ = nullptr;
    return DefWindowProcW(Window, Message, W, L);
  }
  // A minimum width of 0 means no limit, and the message then goes to WindowMessage.
  if (Message == WM_GETMINMAXINFO && self->MinWidth_ > 0) {
    reinterpret_cast<MINMAXINFO*>(L)->ptMinTrackSize =
        POINT{self->Px(self->MinWidth_), self->Px(self->MinHeight_)};
    return 0;
  }
  try {
    return self->WindowMessage(Message, W, L);
  } catch (const std::exception& e) {
    return self->MessageFailed(e);
  }
}

}  // namespace tidro::win32
