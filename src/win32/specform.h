// The entry dialog of one file specification to process ("Tidro - files to process"): the
// box checks the text as it is typed (selection/entrychecks.h) and OK takes only a text the
// search can use. Its position is kept in the settings file under "SpecForm".
#pragma once

#include <string>

#include "platform/windows/winapi.h"
#include "win32/win32window.h"

namespace tidro {
class IDialogs;
class IPlatform;
}  // namespace tidro

namespace tidro::win32 {

class TSpecForm : public TWin32Window {
 public:
  static constexpr const wchar_t* kClassName = L"TSpecForm";
  static constexpr const char* kCaption = "Tidro - files to process";
  enum : int { idSpec = 101, idStat };

  TSpecForm(HWND Owner, IPlatform& Platform, IDialogs& Dialogs, const std::string& IniPath);
  // Stores the position (an error shows through Dialogs).
  ~TSpecForm() override;

  // The text of the box; writing it runs the check.
  std::string Spec() const;
  void SetSpec(const std::string& Value);
  // True when the dialog closed with OK.
  bool ShowModal();

  HWND ebSpec = nullptr, lblStat = nullptr, btnOK = nullptr, btnCancel = nullptr;

 private:
  LRESULT WindowMessage(UINT Message, WPARAM W, LPARAM L) override;
  void ebSpecChange();

  IPlatform& Platform_;
  IDialogs& Dialogs_;
  std::string IniPath_;
  bool Accepted_ = false;
};

}  // namespace tidro::win32
