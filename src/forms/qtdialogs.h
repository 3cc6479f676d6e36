// The dialogs of the desktop program: real message boxes. A box that offers Help keeps
// its Help button from closing it and opens the topic in the program's help window.
#pragma once

#include <string>

#include "util/dialogs.h"

class QWidget;

namespace tidro {

class TQtDialogs : public IDialogs {
 public:
  explicit TQtDialogs(std::string HelpFileName);
  bool AskYesNo(const std::string& Caption, const std::string& Text, TMsgIcon Icon,
                int HelpContext) override;
  void ShowMessage(const std::string& Caption, const std::string& Text, TMsgIcon Icon,
                   int HelpContext) override;
  void ShowException(const std::string& Message) override;

 private:
  // Runs a box with the given standard buttons; returns the button clicked.
  int Run(const std::string& Caption, const std::string& Text, TMsgIcon Icon, int Buttons,
          int DefaultButton, int HelpContext);
  std::string HelpFileName_;
};

// The window that owns a message box shown now: the active modal window, else the active
// window.
QWidget* MessageOwner();

}  // namespace tidro
