/*
 * Records each dialog before anything else happens, then answers questions from the front of the
 * queue, so a test can check both what was shown and in which order.
 */
#include "support/scriptdialogs.h"

#include <gtest/gtest.h>

namespace tidro::test {

bool TScriptDialogs::AskYesNo(const std::string& Caption, const std::string& Text, TMsgIcon Icon,
                              int HelpContext) {
  // OnShow runs inside Record, before the queue is looked at, so it can still queue the answer to
  // this very question.
  Record({"ask", Caption, Text, Icon, HelpContext});
  if (Answers.empty()) {
    ADD_FAILURE() << "unexpected question: " << Text;
    return false;
  }
  const bool answer = Answers.front();
  Answers.pop_front();
  return answer;
}

void TScriptDialogs::ShowMessage(const std::string& Caption, const std::string& Text, TMsgIcon Icon,
                                 int HelpContext) {
  Record({"message", Caption, Text, Icon, HelpContext});
}

void TScriptDialogs::ShowException(const std::string& Message) {
  Record({"exception", "Tidro", Message, TMsgIcon::Stop, 0});
}

int TScriptDialogs::Count(const std::string& Kind) const {
  int n = 0;
  for (const auto& d : Shown)
    n += d.Kind == Kind;
  return n;
}

void TScriptDialogs::Record(const TShownDialog& Dialog) {
  Shown.push_back(Dialog);
  // Gets the caller's Dialog, not the element in Shown, which would move if the callback led to
  // another dialog.
  if (OnShow) OnShow(Dialog);
}

}  // namespace tidro::test
