// The entry dialog of one file specification to process ("Tidro - files to process"): the
// box checks the text as it is typed (selection/entrychecks.h) and OK takes only a text the
// search can use. Its position is kept in the settings file under "SpecForm".
#pragma once

#include <string>

#include "platform/windows/winapi.h"

namespace tidro {
class IDialogs;
class IPlatform;
}  // namespace tidro

namespace tidro::win32 {

class TSpecForm {
 public:
  static constexpr const wchar_t* kClassName = L"TSpecForm";
  static constexpr const char* kCaption = "Tidro - files to process";
  enum : int { idSpec = 101, idStat };

  TSpecForm(HWND Owner, IPlatform& Platform, IDialogs& Dialogs, const std::string& IniPath);
  // Stores the position (an error shows through Dialogs).
  ~TSpecForm();
  TSpecForm(const TSpecForm&) = delete;
  TSpecForm& operator=(const TSpecForm&) = delete;

  // The text of the box; writing it runs the check.
  std::string Spec() const;
  void SetSpec(const std::string& Value);
  // True when the dialog closed with OK.
  bool ShowModal();

  HWND Handle() const { return Handle_; }
  HWND ebSpec = nullptr, lblStat = nullptr, btnOK = nullptr, btnCancel = nullptr;

 private:
  static LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM W, LPARAM L);
  LRESULT Handle(UINT Message, WPARAM W, LPARAM L);
  void ebSpecChange();
  int Px(int Pixels) const;

  HWND Owner_;
  IPlatform& Platform_;
  IDialogs& Dialogs_;
  std::string IniPath_;
  HWND Handle_ = nullptr;
  HFONT Font_ = nullptr;
  UINT Dpi_ = 96;
  bool Done_ = false, Accepted_ = false;
};

}  // namespace tidro::win32
