#include "win32/specform.h"

#include <exception>
#include <stdexcept>

#include "selection/entrychecks.h"
#include "util/dialogs.h"
#include "win32/formplacement.h"
#include "win32/guitext.h"
#include "win32/keyfilter.h"
#include "win32/modalloop.h"

namespace tidro::win32 {

namespace {

constexpr const char* kPlacementName = "SpecForm";
constexpr int kWidth = 300, kHeight = 130;

}  // namespace

TSpecForm::TSpecForm(HWND Owner, IPlatform& Platform, IDialogs& Dialogs, const std::string& IniPath)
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
  CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME, kClassName,
                  W(kCaption).c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT,
                  CW_USEDEFAULT, kWidth, kHeight, Owner, nullptr, instance, this);
  if (!Handle_) throw std::runtime_error("The file specification dialog cannot be created.");
  Dpi_ = GetDpiForWindow(Handle_);
  RECT frame{0, 0, Px(kWidth), Px(kHeight)};
  AdjustWindowRectEx(&frame, WS_POPUP | WS_CAPTION | WS_SYSMENU, FALSE,
                     WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME);
  SetWindowPos(Handle_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Font_ = CreateFontW(-Px(13), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                      DEFAULT_PITCH | FF_SWISS, L"Tahoma");
  const auto child = [&](DWORD ExStyle, const wchar_t* Class, const char* Text, DWORD Style, int Id,
                         int X, int Y, int Width, int Height) {
    HWND c = CreateWindowExW(ExStyle, Class, W(Text).c_str(), WS_CHILD | WS_VISIBLE | Style, Px(X),
                             Px(Y), Px(Width), Px(Height), Handle_,
                             reinterpret_cast<HMENU>(INT_PTR(Id)), instance, nullptr);
    SendMessageW(c, WM_SETFONT, WPARAM(Font_), FALSE);
    return c;
  };
  // The box's window text is its accessible name until the user types.
  ebSpec = child(WS_EX_CLIENTEDGE, L"EDIT", "", WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL, idSpec, 12,
                 12, 276, 22);
  lblStat = child(0, L"STATIC", "", SS_CENTER | SS_NOPREFIX, idStat, 12, 42, 276, 18);
  btnOK = child(0, L"BUTTON", "OK", WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, IDOK, 64, 92, 80, 25);
  btnCancel = child(0, L"BUTTON", "Cancel", WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, IDCANCEL, 156,
                    92, 80, 25);
  EnableWindow(btnOK, FALSE);
  FilterTypedKeys(ebSpec, SpecKeyFiltered);
  try {
    LoadFormPlacement(Handle_, Platform_, IniPath_, kPlacementName, false, 0, 0);
  } catch (const std::exception& e) {
    Dialogs_.ShowException(e.what());
  }
}

TSpecForm::~TSpecForm() {
  if (!Handle_) return;
  try {
    SaveFormPlacement(Handle_, Platform_, IniPath_, kPlacementName, false);
  } catch (const std::exception& e) {
    Dialogs_.ShowException(e.what());
  }
  DestroyWindow(Handle_);
  if (Font_) DeleteObject(Font_);
}

int TSpecForm::Px(int Pixels) const {
  return MulDiv(Pixels, int(Dpi_), 96);
}

std::string TSpecForm::Spec() const {
  return WindowText(ebSpec);
}

void TSpecForm::SetSpec(const std::string& Value) {
  if (WindowText(ebSpec) != Value) {
    SetWindowTextW(ebSpec, W(Value).c_str());  // runs the check
    return;
  }
  // The same text (an empty box for a new entry): the status line stays as it is, empty at
  // first; OK follows the OK rule.
  EnableWindow(btnOK, CheckSpec(Value).OkEnabled);
}

bool TSpecForm::ShowModal() {
  Done_ = Accepted_ = false;
  SetFocus(ebSpec);
  TModalLoop::Run(Handle_, Owner_, Done_);
  ShowWindow(Handle_, SW_HIDE);
  return Accepted_;
}

void TSpecForm::ebSpecChange() {
  const TEntryCheck check = CheckSpec(WindowText(ebSpec));
  if (check.Changed) {
    PutCleanedText(ebSpec, check.Text);  // runs this check again on the clean text
    return;
  }
  SetWindowTextW(lblStat, W(check.Status).c_str());
  EnableWindow(btnOK, check.OkEnabled);
}

LRESULT CALLBACK TSpecForm::WindowProc(HWND Window, UINT Message, WPARAM W, LPARAM L) {
  auto* self = reinterpret_cast<TSpecForm*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
  if (Message == WM_NCCREATE) {
    self = static_cast<TSpecForm*>(reinterpret_cast<CREATESTRUCTW*>(L)->lpCreateParams);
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

LRESULT TSpecForm::Handle(UINT Message, WPARAM W, LPARAM L) {
  switch (Message) {
    case WM_COMMAND:
      switch (LOWORD(W)) {
        case idSpec:
          if (HIWORD(W) == EN_CHANGE) ebSpecChange();
          return 0;
        case IDOK:
          if (IsWindowEnabled(btnOK)) Accepted_ = Done_ = true;
          return 0;
        case IDCANCEL:
          Done_ = true;
          return 0;
        default:
          return 0;
      }
    case WM_CLOSE:
      Done_ = true;
      return 0;
    default:
      break;
  }
  return DefWindowProcW(Handle_, Message, W, L);
}

}  // namespace tidro::win32
