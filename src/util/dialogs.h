// Every message box, question and error dialog of the program goes through this interface:
// the GUI shows real boxes, GUI tests answer them from a script, the CLI prints them and
// takes its answers from its options.
#pragma once

#include <string>

namespace tidro {

enum class TMsgIcon { None, Information, Question, Error, Stop };

class IDialogs {
 public:
  virtual ~IDialogs() = default;
  // Yes/No question; HelpContext 0 = no Help button. True on Yes.
  virtual bool AskYesNo(const std::string& Caption, const std::string& Text, TMsgIcon Icon,
                        int HelpContext) = 0;
  // A message with an OK button (and a Help button when HelpContext > 0).
  virtual void ShowMessage(const std::string& Caption, const std::string& Text, TMsgIcon Icon,
                           int HelpContext) = 0;
  // The application's standard error box (caption "Tidro", stop icon, OK).
  virtual void ShowException(const std::string& Message) = 0;
};

}  // namespace tidro
