// The properties viewer: the description of one junk file type in a resizable tool window,
// with a Done button; its placement is kept in the settings file.
#pragma once

#include <string>

#include "junktypes/junkfileobj.h"
#include "platform/windows/winapi.h"
#include "util/programfiles.h"

namespace tidro {
class IPlatform;
class IDialogs;
}  // namespace tidro

namespace tidro::win32 {

class TPropForm {
 public:
  static constexpr const wchar_t* kClassName = L"TPropForm";
  static constexpr const char* kCaption = "Tidro - junk file type properties";

  TPropForm(HWND Owner, IPlatform& Platform, IDialogs& Dialogs, const TProgramFiles& Files);
  ~TPropForm();
  TPropForm(const TPropForm&) = delete;
  TPropForm& operator=(const TPropForm&) = delete;

  // Fills the rich-text box with the type's description.
  void ShowType(const TJunkFileObj& Type, const std::string& LocalDrivesText);
  // Shows the window modally until Done or its close box ends it.
  void ShowModal();

  HWND Handle() const { return Handle_; }
  HWND btnOK = nullptr, reProps = nullptr;

 private:
  static LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM W, LPARAM L);
  LRESULT Handle(UINT Message, WPARAM W, LPARAM L);
  void Layout();
  int Px(int Pixels) const;

  HWND Owner_;
  IPlatform& Platform_;
  IDialogs& Dialogs_;
  TProgramFiles Files_;
  HWND Handle_ = nullptr;
  HFONT Font_ = nullptr;
  UINT Dpi_ = 96;
  bool Done_ = false;
};

}  // namespace tidro::win32
