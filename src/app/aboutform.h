// The about box: the program's title, version and copyright from its own version block.
#pragma once

#include <QDialog>
#include <string>

#include "platform/platform.h"

class QLabel;
class QPushButton;

namespace tidro {

// Read once at program start, before any window opens.
struct TAboutInfo {
  std::string VersionText;    // FileVersion
  std::string CopyrightText;  // LegalCopyright
  bool IsBetaBuild = false;   // the pre-release flag
};
TAboutInfo ReadAboutInfo(IPlatform& Platform, const std::string& ProgramPath);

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
