// The about box: the program's title, version and copyright from its own version block.
#pragma once

#include <QDialog>
#include <string>

#include "platform/platform.h"
#include "program/aboutinfo.h"

class QLabel;
class QPushButton;

namespace tidro {

class TAboutForm : public QDialog {
  Q_OBJECT
 public:
  TAboutForm(QWidget* Owner, const TAboutInfo& Info);
  void reject() override { accept(); }

  QLabel* imgIcon;
  QLabel* lblVersion;
  QLabel* lblCopyright;
  QPushButton* btnAboutOK;
};

// The program's icon (TidroIcon: the picture of the installed icon).
QIcon ProgramIcon();

}  // namespace tidro
