// The defaults chooser: the built-in junk file types in a list, the description of the one
// clicked, and OK to copy it into the main list. The list's width follows a splitter and is
// kept in the settings file ("ListWidth"), as is the window's placement.
#pragma once

#include <memory>
#include <string>

#include "junktypes/listfile.h"
#include "platform/windows/winapi.h"
#include "util/programfiles.h"
#include "win32/win32window.h"

namespace tidro {
class IPlatform;
class IDialogs;
}  // namespace tidro

namespace tidro::win32 {

class TDefaultForm : public TWin32Window {
 public:
  static constexpr const wchar_t* kClassName = L"TDefaultForm";
  static constexpr const char* kCaption = "Tidro - Default junk file types";

  // RecycleBinUnusable: the answer of the Recycle Bin check; the defaults that would use the
  // Recycle Bin then use the holding folder.
  TDefaultForm(HWND Owner, IPlatform& Platform, IDialogs& Dialogs, const TProgramFiles& Files,
               const std::string& LocalDrivesText, bool RecycleBinUnusable);
  ~TDefaultForm() override;

  // True when the chooser closed with OK.
  bool ShowModal();
  // A copy of the selected row's type (nullptr when none is selected).
  std::unique_ptr<TJunkFileObj> ChosenType() const;

  int ListWidth() const { return ListWidth_; }
  HWND lvDefs = nullptr, reProps = nullptr, btnOK = nullptr, btnCancel = nullptr;

 private:
  LRESULT WindowMessage(UINT Message, WPARAM W, LPARAM L) override;
  void Layout();
  int SelectedRow() const;
  // A click in the list: OK follows the selection, the description the selected type.
  void lvDefsClick();
  bool OnSplitter(int X) const;

  IPlatform& Platform_;
  IDialogs& Dialogs_;
  TProgramFiles Files_;
  std::string LocalDrivesText_;
  TJunkList Types_;
  int ListWidth_ = 200;
  bool Dragging_ = false;
  bool Accepted_ = false;
};

}  // namespace tidro::win32
