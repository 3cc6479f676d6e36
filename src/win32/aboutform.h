// The about box: the program's icon, its version line (red for a pre-release) and its
// copyright line from the version resource, and an OK button; a fixed-size dialog centred
// on the screen that stores no placement.
#pragma once

#include <string>

#include "platform/windows/winapi.h"
#include "win32/aboutinfo.h"

namespace tidro::win32 {

class TAboutForm {
 public:
  static constexpr const wchar_t* kClassName = L"TAboutForm";

  TAboutForm(HWND Owner, const TAboutInfo& Info);
  ~TAboutForm();
  TAboutForm(const TAboutForm&) = delete;
  TAboutForm& operator=(const TAboutForm&) = delete;

  void ShowModal();

  HWND Handle() const { return Handle_; }
  // The colour the version line is drawn in.
  COLORREF VersionColour() const { return Beta_ ? RGB(255, 0, 0) : GetSysColor(COLOR_BTNTEXT); }
  HWND imgIcon = nullptr, lblVersion = nullptr, lblCopyright = nullptr, lblAbout = nullptr,
       btnAboutOK = nullptr;

 private:
  static LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM W, LPARAM L);
  LRESULT Handle(UINT Message, WPARAM W, LPARAM L);
  int Px(int Pixels) const;

  HWND Owner_;
  HWND Handle_ = nullptr;
  HFONT Font_ = nullptr;
  HICON Icon_ = nullptr;
  UINT Dpi_ = 96;
  bool Beta_ = false;
  bool Done_ = false;
};

}  // namespace tidro::win32
