#include "win32/aboutform.h"

#include <stdexcept>

#include "lists/listcommands.h"
#include "win32/guitext.h"
#include "win32/modalloop.h"

namespace tidro::win32 {

namespace {

constexpr const char* kTitle = "Tidro";
constexpr const char* kAboutText = "Finds and removes junk files on the local fixed disks.";
constexpr int kWidth = 380, kHeight = 150;

}  // namespace

TAboutForm::TAboutForm(HWND Owner, const TAboutInfo& Info)
    : Owner_(Owner), Beta_(Info.IsBetaBuild) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kClassName;
  RegisterClassExW(&wc);
  const std::wstring caption = W(std::string("About ") + kTitle);
  CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, kClassName, caption.c_str(),
                  WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, kWidth, kHeight, Owner, nullptr,
                  instance, this);
  if (!Handle_) throw std::runtime_error("The about box cannot be created.");
  Dpi_ = GetDpiForWindow(Handle_);
  // Fixed size, centred on the screen's work area.
  RECT area{0, 0, 1024, 768};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  RECT frame{0, 0, Px(kWidth), Px(kHeight)};
  AdjustWindowRectEx(&frame, DWORD(GetWindowLongW(Handle_, GWL_STYLE)), FALSE,
                     DWORD(GetWindowLongW(Handle_, GWL_EXSTYLE)));
  const int w = frame.right - frame.left, h = frame.bottom - frame.top;
  SetWindowPos(Handle_, nullptr, area.left + (area.right - area.left - w) / 2,
               area.top + (area.bottom - area.top - h) / 2, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  Font_ = CreateFontW(-Px(13), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                      DEFAULT_PITCH | FF_SWISS, L"Tahoma");
  auto child = [&](const wchar_t* Class, const std::string& Text, DWORD Style, int Id, int X, int Y,
                   int Cx, int Cy) {
    HWND c = CreateWindowExW(0, Class, W(Text).c_str(), WS_CHILD | WS_VISIBLE | Style, Px(X), Px(Y),
                             Px(Cx), Px(Cy), Handle_, reinterpret_cast<HMENU>(INT_PTR(Id)),
                             instance, nullptr);
    SendMessageW(c, WM_SETFONT, WPARAM(Font_), FALSE);
    return c;
  };
  // The icon, centred in its 48 x 48 area.
  imgIcon = child(L"STATIC", "", SS_ICON | SS_CENTERIMAGE | SS_REALSIZECONTROL, 0, 12, 12, 48, 48);
  Icon_ = HICON(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, Px(32), Px(32), 0));
  SendMessageW(imgIcon, STM_SETICON, WPARAM(Icon_ ? Icon_ : LoadIconW(nullptr, IDI_APPLICATION)),
               0);
  lblVersion = child(L"STATIC", AboutVersionLine(kTitle, Info.VersionText, Info.IsBetaBuild),
                     SS_LEFT | SS_NOPREFIX, 0, 72, 14, 290, 18);
  lblCopyright = child(L"STATIC", AboutCopyrightLine(Info.CopyrightText), SS_LEFT | SS_NOPREFIX, 0,
                       72, 36, 290, 18);
  lblAbout = child(L"STATIC", kAboutText, SS_LEFT | SS_NOPREFIX, 0, 72, 58, 290, 34);
  btnAboutOK = child(L"BUTTON", "&OK", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, kWidth - 87,
                     kHeight - 37, 75, 25);
}

TAboutForm::~TAboutForm() {
  if (Handle_) DestroyWindow(Handle_);
  if (Font_) DeleteObject(Font_);
  if (Icon_) DestroyIcon(Icon_);
}

int TAboutForm::Px(int Pixels) const {
  return MulDiv(Pixels, int(Dpi_), 96);
}

void TAboutForm::ShowModal() {
  Done_ = false;
  SetFocus(btnAboutOK);
  TModalLoop::Run(Handle_, Owner_, Done_);
  ShowWindow(Handle_, SW_HIDE);
}

LRESULT CALLBACK TAboutForm::WindowProc(HWND Window, UINT Message, WPARAM W, LPARAM L) {
  auto* self = reinterpret_cast<TAboutForm*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
  if (Message == WM_NCCREATE) {
    self = static_cast<TAboutForm*>(reinterpret_cast<CREATESTRUCTW*>(L)->lpCreateParams);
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

LRESULT TAboutForm::Handle(UINT Message, WPARAM W, LPARAM L) {
  switch (Message) {
    case WM_COMMAND:
      // OK is the default and the cancel button.
      if (LOWORD(W) == IDOK || LOWORD(W) == IDCANCEL) Done_ = true;
      return 0;
    case WM_CLOSE:
      Done_ = true;
      return 0;
    case WM_CTLCOLORSTATIC:
      if (reinterpret_cast<HWND>(L) == lblVersion) {
        const auto dc = reinterpret_cast<HDC>(W);
        SetTextColor(dc, VersionColour());
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(Handle_, Message, W, L);
}

}  // namespace tidro::win32
