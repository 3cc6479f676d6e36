// The program's own help window: the help file beside the program (HTML with one anchor
// per help context, util/helptopics.h) in a browser window.
#pragma once

#include <QWidget>
#include <string>

class QTextBrowser;
class QPushButton;

namespace tidro {

class THelpForm : public QWidget {
  Q_OBJECT
 public:
  THelpForm();
  // Shows the topic of a help context (the top of the file for 0).
  void ShowTopic(const std::string& HelpFileName, int HelpContext);
  QTextBrowser* Browser() const { return Browser_; }

  // The one help window of the program, made on first use.
  static THelpForm& Instance();
  // Opens the help window at a topic. It is application-modal, so that it can be read and
  // closed while the message box that offered Help stays open behind it.
  static void ShowHelp(const std::string& HelpFileName, int HelpContext);
  // The open help window, or nullptr.
  static THelpForm* Current();
  // Closes and frees the help window when the program ends.
  static void DestroyInstance();

 private:
  QTextBrowser* Browser_;
  QPushButton* btnClose_;
  std::string LoadedFile_;
};

}  // namespace tidro
