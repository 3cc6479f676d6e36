// Dialogs that answer from a script: each question takes the next answer the test queued
// (an unexpected question fails the test and answers No), and every dialog shown is recorded
// for the test to read.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "util/dialogs.h"

namespace tidro::test {

struct TShownDialog {
  std::string Kind;  // "ask", "message", "exception"
  std::string Caption, Text;
  TMsgIcon Icon = TMsgIcon::None;
  int HelpContext = 0;
};

class TScriptDialogs : public IDialogs {
 public:
  std::vector<TShownDialog> Shown;
  std::deque<bool> Answers;
  // Runs inside each dialog, while the program waits for it.
  std::function<void(const TShownDialog&)> OnShow;

  bool AskYesNo(const std::string& Caption, const std::string& Text, TMsgIcon Icon,
                int HelpContext) override;
  void ShowMessage(const std::string& Caption, const std::string& Text, TMsgIcon Icon,
                   int HelpContext) override;
  void ShowException(const std::string& Message) override;
  int Count(const std::string& Kind) const;

 private:
  void Record(const TShownDialog& Dialog);
};

}  // namespace tidro::test
