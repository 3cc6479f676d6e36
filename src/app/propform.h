// The properties viewer: the description of one junk file type.
#pragma once

#include <QDialog>

#include "forms/formutil.h"

class QPushButton;
class QTextEdit;

namespace tidro {

class TDrives;
class TJunkFileObj;

class TPropForm : public QDialog {
  Q_OBJECT
 public:
  TPropForm(QWidget* Owner, const TAppContext& Context, TDrives& Drives);
  ~TPropForm() override;

  void ShowType(const TJunkFileObj& Type);
  // Esc closes with OK too: Done is the cancel button.
  void reject() override { accept(); }

  QPushButton* btnOK;
  QTextEdit* reProps;

 private:
  TAppContext Context_;
  TDrives& Drives_;
};

}  // namespace tidro
