// The legend of the folder picker's pictures: a small always-on-top tool window that the
// picker creates hidden, shows and hides with its Legend command, and destroys with itself.
// Its position (not its size) is kept in the settings file under "LegendForm".
#pragma once

#include <functional>
#include <string>

#include "platform/windows/winapi.h"
#include "win32/win32window.h"

namespace tidro {
class IDialogs;
class IPlatform;
}  // namespace tidro

namespace tidro::win32 {

class TPickImages;

class TLegendForm : public TWin32Window {
 public:
  static constexpr const wchar_t* kClassName = L"TLegendForm";
  static constexpr const char* kCaption = "Tidro - Folder Icons Legend";

  TLegendForm(HWND Owner, IPlatform& Platform, const std::string& IniPath,
              const TPickImages& Images, IDialogs& Dialogs);
  // Stores the position; an error of the settings file shows through Dialogs.
  ~TLegendForm() override;

  // Shows the legend without taking the focus from the picker: the first time (no position
  // stored) beside the owner, later where the user left it.
  void Show();
  void Hide();
  bool Visible() const;
  // Called whenever the legend is shown or hidden.
  std::function<void()> OnVisibility;

  HWND tvLegend = nullptr, btnOK = nullptr;

 private:
  LRESULT WindowMessage(UINT Message, WPARAM W, LPARAM L) override;

  IPlatform& Platform_;
  std::string IniPath_;
  IDialogs& Dialogs_;
  bool Placed_ = false;  // a position was stored or the legend has been placed
};

}  // namespace tidro::win32
