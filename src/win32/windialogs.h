// The message boxes of the Windows desktop program: questions, notices and the standard
// error box, owned by the program's active window; Help opens the help file at the box's
// topic.
#pragma once

#include "platform/windows/winapi.h"

#include <functional>
#include <string>

#include "util/dialogs.h"

namespace tidro::win32 {

class TWinDialogs : public IDialogs {
 public:
  explicit TWinDialogs(std::string HelpFileName) : HelpFileName_(std::move(HelpFileName)) {}
  // The window that owns the boxes (the main window once it exists).
  HWND Owner = nullptr;
  // Opens the help at a context: a box's Help button comes here, whichever window owns the
  // box. Unset, the Help button sends WM_HELP to the owner.
  std::function<void(int Context)> OnHelp;

  bool AskYesNo(const std::string& Caption, const std::string& Text, TMsgIcon Icon,
                int HelpContext) override;
  void ShowMessage(const std::string& Caption, const std::string& Text, TMsgIcon Icon,
                   int HelpContext) override;
  void ShowException(const std::string& Message) override;

  const std::string& HelpFileName() const { return HelpFileName_; }

 private:
  int Show(const std::string& Caption, const std::string& Text, UINT Flags, TMsgIcon Icon,
           int HelpContext);
  std::string HelpFileName_;
};

}  // namespace tidro::win32
