// The entry dialog of a protection: either a file specification ("keep.*") or the full path
// of one file ("C:\data\keep.dat"), chosen by two radio buttons. The status line and OK
// always follow the selected mode.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <string>

#include "forms/formutil.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tidro {

class TNameForm : public QDialog {
  Q_OBJECT
 public:
  // Reads the browse dialog's starting folder from the settings file.
  TNameForm(QWidget* Owner, const TAppContext& Context);
  // Stores the window's position and the browse dialog's starting folder.
  ~TNameForm() override;

  std::string Protection() const;
  // A text holding a colon selects the full-path mode, any other the file specification mode.
  void SetProtection(const std::string& Value);

  // The browse dialog's starting folder (a host folder ending in "/").
  const QString& InitialDir() const { return InitialDir_; }
  // Opens the file chooser; a chosen file is put into the full-path box in drive form.
  void btnBrowseClick();
  // The file chooser: returns the chosen host path, or an empty text when cancelled.
  // Tests replace it; the program uses the standard file-open dialog.
  std::function<QString(QWidget* Parent, const QString& Title, const QString& Folder)> ChooseFile;

  QRadioButton* rbSpec;
  QLineEdit* ebSpec;
  QRadioButton* rbName;
  QLineEdit* ebName;
  QPushButton* btnBrowse;
  QLabel* lblStat;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

 private:
  void ebSpecChange();
  void ebNameChange();
  void ModeChanged();

  TAppContext Context_;
  QString InitialDir_;
};

}  // namespace tidro
