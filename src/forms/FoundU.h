// The found-file list: the paths of the files one junk file type matched, one per line.
#pragma once

#include <QDialog>
#include <string>

#include "forms/formutil.h"

class QListWidget;
class QPushButton;

namespace tidro {

class TFoundForm : public QDialog {
  Q_OBJECT
 public:
  TFoundForm(QWidget* Owner, const TAppContext& Context);
  ~TFoundForm() override;

  // Fills the list from a text file (host path; lines end with CR LF, CR or LF) and titles
  // the window after the type. Throws when the file cannot be read.
  void LoadFileList(const std::string& FileName, const std::string& TypeName);

  // Esc closes with OK too: Done is the cancel button.
  void reject() override { accept(); }

  QListWidget* lbFiles;
  QPushButton* btnDone;

 private:
  TAppContext Context_;
};

}  // namespace tidro
