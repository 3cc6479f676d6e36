// The entry dialog of one protection ("Tidro - files to protect"): a file specification or
// the full path of one file, each in its own box chosen by a radio button; the selected
// box's text is checked as it is typed (selection/entrychecks.h) and OK takes only a text
// the search can use. Browse picks a file with the system's file-open dialog. Its position
// and the browse dialog's starting folder are kept in the settings file under "NameForm".
#pragma once

#include <functional>
#include <string>

#include "platform/windows/winapi.h"
#include "win32/win32window.h"

namespace tidro {
class IDialogs;
class IPlatform;
struct TProgramFiles;
}  // namespace tidro

namespace tidro::win32 {

class TNameForm : public TWin32Window {
 public:
  static constexpr const wchar_t* kClassName = L"TNameForm";
  static constexpr const char* kCaption = "Tidro - files to protect";
  enum : int { idRbSpec = 101, idSpec, idRbName, idName, idBrowse, idStat };

  TNameForm(HWND Owner, IPlatform& Platform, IDialogs& Dialogs, const TProgramFiles& Files);
  // Stores the position and the browse folder (an error shows through Dialogs).
  ~TNameForm() override;

  // The text of the selected mode's box; writing it picks the mode by the text.
  std::string Protection() const;
  void SetProtection(const std::string& Value);
  // True when the dialog closed with OK.
  bool ShowModal();

  // Asks for an existing file (Owner, title, starting folder with a final backslash); the
  // chosen path, or "" when the user cancels. The system's file-open dialog by default;
  // tests replace it.
  std::function<std::string(HWND, const std::string&, const std::string&)> ChooseFile;
  const std::string& InitialDir() const { return InitialDir_; }

  HWND rbSpec = nullptr, ebSpec = nullptr, rbName = nullptr, ebName = nullptr, btnBrowse = nullptr,
       lblStat = nullptr, btnOK = nullptr, btnCancel = nullptr;

  void btnBrowseClick();

 private:
  LRESULT WindowMessage(UINT Message, WPARAM W, LPARAM L) override;
  void ebSpecChange();
  void ebNameChange();
  // Checks one mode's radio button, then re-runs that mode's check.
  void SelectMode(bool FullPath);
  bool FullPathMode() const;

  IPlatform& Platform_;
  IDialogs& Dialogs_;
  std::string IniPath_;
  std::string InitialDir_;
  bool Accepted_ = false;
};

}  // namespace tidro::win32
