// The found-file list: the paths of the files one junk file type matched, one per line.
#pragma once

#include <QDialog>
#include <string>

#include "forms/formutil.h"

class QListView;
class QPushButton;
class QTimer;

namespace tidro {

class TFoundListModel;

class TFoundForm : public QDialog {
  Q_OBJECT
 public:
  TFoundForm(QWidget* Owner, const TAppContext& Context);
  ~TFoundForm() override;

  // Fills the list from a text file (host path; lines end with CR LF, CR or LF) and titles
  // the window after the type. Throws when the file cannot be read. The first lines are
  // there on return; the rest fill in between events while the window is shown.
  void LoadFileList(const std::string& FileName, const std::string& TypeName);

  // The rows filled so far, one row's path, and whether every line of the file is a row.
  int FileCount() const;
  QString FileAt(int Row) const;
  bool Filled() const;
  // Fills the remaining rows now.
  void FinishFilling();

  // Esc closes with OK too: Done is the cancel button.
  void reject() override { accept(); }

  QListView* lbFiles;
  QPushButton* btnDone;

 private:
  void FillSlice();

  TAppContext Context_;
  TFoundListModel* Model_;
  QTimer* FillTimer_;
};

}  // namespace tidro
