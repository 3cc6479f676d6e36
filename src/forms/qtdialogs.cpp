/*
 * Turns the program's questions, messages and errors into modal message boxes. All three public
 * calls go through Run, which builds the box, waits until it is closed and returns the standard
 * button clicked. A positive help context adds a Help button that opens the help window while Run
 * is still waiting.
 */
#include "forms/qtdialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>

#include "forms/formutil.h"
#include "forms/helpform.h"

namespace tidro {

namespace {

// Error and Stop look the same. None, and a value outside the enumeration, give a box without an
// icon.
QMessageBox::Icon BoxIcon(TMsgIcon Icon) {
  switch (Icon) {
    case TMsgIcon::Information:
      return QMessageBox::Information;
    case TMsgIcon::Question:
      return QMessageBox::Question;
    case TMsgIcon::Error:
    case TMsgIcon::Stop:
      return QMessageBox::Critical;
    case TMsgIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

// The modal window comes first, so a message raised while the modal help window is open belongs to
// that window and not to one it blocks. The result is null when the program has no active window,
// and the box then has no owner.
QWidget* MessageOwner() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

TQtDialogs::TQtDialogs(std::string HelpFileName) : HelpFileName_(std::move(HelpFileName)) {}

int TQtDialogs::Run(const std::string& Caption, const std::string& Text, TMsgIcon Icon, int Buttons,
                    int DefaultButton, int HelpContext) {
  // Buttons holds QMessageBox::StandardButton values joined with "|".
  QMessageBox box(BoxIcon(Icon), Q(Caption), MessageText(Text),
                  QMessageBox::StandardButtons(Buttons), MessageOwner());
  box.setObjectName(QStringLiteral("MessageBox"));
  // Messages quote names and paths: a tag in one is shown, never rendered.
  box.setTextFormat(Qt::PlainText);
  box.setFont(FormFont());
  box.setDefaultButton(QMessageBox::StandardButton(DefaultButton));
  if (HelpContext > 0) {
    QPushButton* help = box.addButton(QMessageBox::Help);
    help->setObjectName(QStringLiteral("btnHelp"));
    // Help shows the topic and leaves the question open, as a help button does.
    if (auto* buttonBox = box.findChild<QDialogButtonBox*>())
      QObject::disconnect(help, SIGNAL(clicked(bool)), buttonBox, nullptr);
    const std::string helpFile = HelpFileName_;
    // ShowHelp returns as soon as the window is shown, and exec() below goes on waiting for the
    // answer.
    QObject::connect(help, &QPushButton::clicked, &box,
                     [helpFile, HelpContext] { THelpForm::ShowHelp(helpFile, HelpContext); });
  }
  box.exec();
  // Without a clicked button this is NoButton, which AskYesNo takes as a no.
  return box.standardButton(box.clickedButton());
}

bool TQtDialogs::AskYesNo(const std::string& Caption, const std::string& Text, TMsgIcon Icon,
                          int HelpContext) {
  // Yes is the default button, so Enter confirms; any result other than Yes counts as false.
  return Run(Caption, Text, Icon, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes,
             HelpContext) == QMessageBox::Yes;
}

void TQtDialogs::ShowMessage(const std::string& Caption, const std::string& Text, TMsgIcon Icon,
                             int HelpContext) {
  Run(Caption, Text, Icon, QMessageBox::Ok, QMessageBox::Ok, HelpContext);
}

void TQtDialogs::ShowException(const std::string& Message) {
  // Help context 0 leaves the Help button out.
  Run("Tidro", Message, TMsgIcon::Stop, QMessageBox::Ok, QMessageBox::Ok, 0);
}

}  // namespace tidro
