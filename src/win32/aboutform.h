// The about box: the program's icon, its version line (red for a pre-release) and its
// copyright line from the version resource, and an OK button; a fixed-size dialog centred
// on the screen that stores no placement.
#pragma once

#include <string>

#include "platform/windows/winapi.h"
#include "program/aboutinfo.h"
#include "win32/win32window.h"

namespace tidro::win32 {

// The lines of the about box, as the core reads them.
using tidro::TAboutInfo;

class TAboutForm : public TWin32Window {
 public:
  static constexpr const wchar_t* kClassName = L"TAboutForm";

  TAboutForm(HWND Owner, const TAboutInfo& Info);
  ~TAboutForm() override;

  void ShowModal();

  // The colour the version line is drawn in.
  COLORREF VersionColour() const { return Beta_ ? RGB(255, 0, 0) : GetSysColor(COLOR_BTNTEXT); }
  HWND imgIcon = nullptr, lblVersion = nullptr, lblCopyright = nullptr, lblAbout = nullptr,
       btnAboutOK = nullptr;

 private:
  LRESULT WindowMessage(UINT Message, WPARAM W, LPARAM L) override;

  HICON Icon_ = nullptr;
  bool Beta_ = false;
};

}  // namespace tidro::win32
