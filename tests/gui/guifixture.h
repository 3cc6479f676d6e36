// A main window over a sandbox: fake platform with drive C in a temporary folder, the
// program's files in the sandbox, the registry in the sandbox, and dialogs that answer
// from a script.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/mainform.h"
#include "junktypes/listfile.h"
#include "platform/fake/fakeplatform.h"
#include "support/sandbox.h"
#include "support/scriptdialogs.h"
#include "util/dialogs.h"

namespace tidro::test {

class TMainFormTest : public testing::Test {
 protected:
  TMainFormTest();
  ~TMainFormTest() override;

  // A new main window over the sandbox (the previous one is destroyed first).
  TMainForm& StartForm(const std::vector<std::string>& Args = {});
  void DestroyForm();
  TMainForm& Form() { return *Form_; }
  TAppContext Context() { return TAppContext{Platform, Dialogs, Files}; }

  // Writes a list file (or recovery copy) holding the types.
  void WriteList(const std::string& HostPath, std::vector<std::unique_ptr<TJunkFileObj>> Types);
  static std::unique_ptr<TJunkFileObj> MakeType(const std::string& Name, bool Enabled, int Method,
                                                const std::string& Folder = "",
                                                const std::string& Specs = "*.tmp");
  std::vector<std::string> Captions();
  std::vector<bool> Marks();
  std::vector<bool> EnabledFlags();
  // Makes the Recycle Bin unusable (switched on for all drives, zero percent).
  void DisableRecycleBin();
  QAction* Action(const char* Name);
  // Handles events until Done() is true (fails after a generous limit).
  void WaitUntil(const std::function<bool()>& Done);

  TSandbox Box;
  TFakePlatform Platform;
  TScriptDialogs Dialogs;
  TProgramFiles Files;

 private:
  std::unique_ptr<TMainForm> Form_;
};

// Runs Act on the next modal window to open (for a modal window a command shows).
void WhenModal(const std::function<void(QWidget*)>& Act);

}  // namespace tidro::test
