// The found-file list of the Windows desktop program: the paths of the files a junk file
// type matched, one per line of a text file, in a list box that scrolls sideways to the end
// of the longest path. The wizard's counts page shows its count list here. Its placement is
// kept in the settings file under "FoundForm".
#pragma once

#include <string>
#include <vector>

#include "platform/windows/winapi.h"
#include "win32/win32window.h"

namespace tidro {
class IDialogs;
class IPlatform;
}  // namespace tidro

namespace tidro::win32 {

class TFoundForm : public TWin32Window {
 public:
  static constexpr const wchar_t* kClassName = L"TFoundForm";
  enum : int { idFiles = 101 };

  TFoundForm(HWND Owner, IPlatform& Platform, IDialogs& Dialogs, const std::string& IniPath);
  // Stores the placement (an error shows through Dialogs).
  ~TFoundForm() override;

  // Fills the list from a text file (host path; lines end with CR LF, CR or LF) and titles
  // the window after the type. Throws when the file cannot be read.
  void LoadFileList(const std::string& FileName, const std::string& TypeName);
  void ShowModal();

  int FileCount() const { return int(Lines_.size()); }
  std::string FileAt(int Row) const;
  // The list's horizontal scroll extent in pixels: the widest line.
  int ScrollExtent() const;

  HWND btnDone = nullptr, lbFiles = nullptr;

 private:
  LRESULT WindowMessage(UINT Message, WPARAM W, LPARAM L) override;
  void Layout();

  IPlatform& Platform_;
  IDialogs& Dialogs_;
  std::string IniPath_;
  std::vector<std::wstring> Lines_;
};

}  // namespace tidro::win32
