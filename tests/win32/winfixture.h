// A Win32 main window over a sandbox, driven through its messages: fake platform with drive
// C in a temporary folder, the program's files in the sandbox, and dialogs that answer from
// a script.
#pragma once

#include <gtest/gtest.h>

#include "platform/windows/winapi.h"

#include <commctrl.h>
#include <windowsx.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "junktypes/listfile.h"
#include "platform/fake/fakeplatform.h"
#include "support/sandbox.h"
#include "support/scriptdialogs.h"
#include "util/dialogs.h"
#include "win32/mainform.h"

namespace tidro::test {

class TWinMainFormTest : public testing::Test {
 protected:
  TWinMainFormTest();
  ~TWinMainFormTest() override;

  // A new main window over the sandbox (the previous one is destroyed first), shown and
  // activated as the program shows it.
  win32::TMainForm& StartForm(const std::vector<std::string>& Args = {});
  void DestroyForm();
  win32::TMainForm& Form() { return *Form_; }

  void WriteList(const std::string& HostPath, std::vector<std::unique_ptr<TJunkFileObj>> Types);
  static std::unique_ptr<TJunkFileObj> MakeType(const std::string& Name, bool Enabled, int Method,
                                                const std::string& Folder = "",
                                                const std::string& Specs = "*.tmp");
  // The rows as the list view shows them (LVM_GETITEMTEXT, LVM_GETITEMSTATE).
  std::vector<std::string> Captions();
  std::vector<bool> Marks();
  std::vector<bool> EnabledFlags();
  int Selected();
  // What the user does, as messages to the controls.
  void SelectByMessage(int Row);
  void ToggleByMessage(int Row);
  void Command(UINT Id);
  void Click(HWND Button);
  // The entries of the popup menu: caption and enabled state by command identifier.
  struct TEntry {
    std::string Caption;
    bool Enabled = false;
    bool Separator = false;
  };
  std::vector<TEntry> PopupEntries();
  // The window's message queue, then the idle update, as the program's loop does.
  void Pump();
  // Pumps until Done() is true (fails after a generous limit).
  void WaitUntil(const std::function<bool()>& Done);
  void DisableRecycleBin();
  // With TIDRO_SCREENSHOT_DIR set, the window is saved there as NAME.bmp.
  void Screenshot(HWND Window, const std::string& Name);

  TSandbox Box;
  TFakePlatform Platform;
  TScriptDialogs Dialogs;
  TProgramFiles Files;

 private:
  std::unique_ptr<win32::TMainForm> Form_;
};

}  // namespace tidro::test
