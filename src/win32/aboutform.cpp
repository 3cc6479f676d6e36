/*
 * Builds a small fixed-size dialog with an icon, three lines of text and an OK button. The
 * constructor creates the window and all its controls, so ShowModal only has to run the modal loop
 * and hide the window afterwards. WindowMessage reports OK, Cancel and closing through Done_, and
 * supplies the colours when the version line is about to paint. The loaded icon belongs to the
 * form from the constructor to the destructor.
 */
#include "win32/aboutform.h"

#include <string>

#include "lists/listcommands.h"
#include "win32/guitext.h"

namespace tidro::win32 {

namespace {

constexpr const char* kTitle = "Tidro";
constexpr const char* kAboutText = "Finds and removes junk files on the local fixed disks.";
constexpr int kWidth = 380, kHeight = 150;

}  // namespace

TAboutForm::TAboutForm(HWND Owner, const TAboutInfo& Info) : Beta_(Info.IsBetaBuild) {
  CreateForm(kClassName, WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT,
             W(std::string("About ") + kTitle), WS_POPUP | WS_CAPTION | WS_SYSMENU, kWidth, kHeight,
             Owner, "The about box cannot be created.");
  // Fixed size, centred on the screen's work area.
  RECT area{0, 0, 1024, 768};
  // If this call fails, the preset rectangle stays in place and the centring still has a usable
  // size.
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  // kWidth and kHeight describe the client area. The caption and borders are added around it here,
  // so that controls laid out up to 380 x 150 are not cut off.
  RECT frame{0, 0, Px(kWidth), Px(kHeight)};
  AdjustWindowRectEx(&frame, DWORD(GetWindowLongW(Handle_, GWL_STYLE)), FALSE,
                     DWORD(GetWindowLongW(Handle_, GWL_EXSTYLE)));
  const int w = frame.right - frame.left, h = frame.bottom - frame.top;
  SetWindowPos(Handle_, nullptr, area.left + (area.right - area.left - w) / 2,
               area.top + (area.bottom - area.top - h) / 2, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  auto child = [&](const wchar_t* Class, const std::string& Text, DWORD Style, int Id, int X, int Y,
                   int Cx, int Cy) {
    HWND c = AddControl(0, Class, W(Text), Style, Id);
    MoveWindow(c, Px(X), Px(Y), Px(Cx), Px(Cy), FALSE);
    return c;
  };
  // The icon, centred in its 48 x 48 area.
  imgIcon = child(L"STATIC", "", SS_ICON | SS_CENTERIMAGE | SS_REALSIZECONTROL, 0, 12, 12, 48, 48);
  // Loaded without LR_SHARED, so the form owns this icon and must destroy it itself.
  Icon_ = HICON(
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, Px(32), Px(32), 0));
  // The stock icon is shared by the system. It is passed on without being stored in Icon_, which
  // keeps the destructor from destroying it.
  SendMessageW(imgIcon, STM_SETICON, WPARAM(Icon_ ? Icon_ : LoadIconW(nullptr, IDI_APPLICATION)),
               0);
  lblVersion = child(L"STATIC", AboutVersionLine(kTitle, Info.VersionText, Info.IsBetaBuild),
                     SS_LEFT | SS_NOPREFIX, 0, 72, 14, 290, 18);
  lblCopyright = child(L"STATIC", AboutCopyrightLine(Info.CopyrightText), SS_LEFT | SS_NOPREFIX, 0,
                       72, 36, 290, 18);
  lblAbout = child(L"STATIC", kAboutText, SS_LEFT | SS_NOPREFIX, 0, 72, 58, 290, 34);
  // Leaves 12 units free at the right and the bottom: 293 + 75 = 368 of 380, and 113 + 25 = 138 of
  // 150.
  btnAboutOK = child(L"BUTTON", "&OK", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, kWidth - 87,
                     kHeight - 37, 75, 25);
}

TAboutForm::~TAboutForm() {
  // The icon outlives the control that shows it.
  if (Handle_) DestroyWindow(Handle_);
  if (Icon_) DestroyIcon(Icon_);
}

void TAboutForm::ShowModal() {
  RunModal(btnAboutOK);
  ShowWindow(Handle_, SW_HIDE);
}

LRESULT TAboutForm::WindowMessage(UINT Message, WPARAM W, LPARAM L) {
  switch (Message) {
    case WM_COMMAND:
      // OK is the default and the cancel button.
      if (LOWORD(W) == IDOK || LOWORD(W) == IDCANCEL) Done_ = true;
      return 0;
    case WM_CLOSE:
      Done_ = true;
      return 0;
    case WM_CTLCOLORSTATIC:
      // Both colours are needed: the background colour fills behind the letters, the returned
      // brush the rest of the control. The brush belongs to the system, so nobody has to delete
      // it.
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
