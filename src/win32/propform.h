// The properties viewer: the description of one junk file type in a resizable tool window,
// with a Done button; its placement is kept in the settings file.
#pragma once

#include <string>

#include "junktypes/junkfileobj.h"
#include "platform/windows/winapi.h"
#include "util/programfiles.h"
#include "win32/win32window.h"

namespace tidro {
class IPlatform;
class IDialogs;
}  // namespace tidro

namespace tidro::win32 {

class TPropForm : public TWin32Window {
 public:
  static constexpr const wchar_t* kClassName = L"TPropForm";
  static constexpr const char* kCaption = "Tidro - junk file type properties";

  TPropForm(HWND Owner, IPlatform& Platform, IDialogs& Dialogs, const TProgramFiles& Files);
  ~TPropForm() override;

  // Fills the rich-text box with the type's description.
  void ShowType(const TJunkFileObj& Type, const std::string& LocalDrivesText);
  // Shows the window modally until Done or its close box ends it.
  void ShowModal();

  HWND btnOK = nullptr, reProps = nullptr;

 private:
  LRESULT WindowMessage(UINT Message, WPARAM W, LPARAM L) override;
  void Layout();

  IPlatform& Platform_;
  IDialogs& Dialogs_;
  TProgramFiles Files_;
};

}  // namespace tidro::win32
