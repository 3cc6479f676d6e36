// The defaults chooser: the built-in junk file types, one of which the user copies into
// the list.
#pragma once

#include <QDialog>
#include <memory>
#include <vector>

#include "forms/formutil.h"
#include "junktypes/junkfileobj.h"

class QPushButton;
class QSplitter;
class QTextEdit;
class QTreeWidget;

namespace tidro {

class TDrives;

class TDefaultForm : public QDialog {
  Q_OBJECT
 public:
  // RecycleBinUnusable: the answer of the Recycle Bin check; the defaults that would send
  // files to the Recycle Bin then use the holding folder.
  TDefaultForm(QWidget* Owner, const TAppContext& Context, TDrives& Drives,
               bool RecycleBinUnusable);
  ~TDefaultForm() override;

  // A copy of the selected row's type; nullptr when no row is selected.
  std::unique_ptr<TJunkFileObj> ChosenType() const;
  // The list was clicked at Pos (viewport coordinates).
  void lvDefsClick(const QPoint& Pos);

  QTreeWidget* lvDefs;
  QSplitter* Splitter1;
  QTextEdit* reProps;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

 private:
  int SelectedRow() const;

  TAppContext Context_;
  TDrives& Drives_;
  std::vector<std::unique_ptr<TJunkFileObj>> Defaults_;
  int ListWidth_ = 200;
  bool Shown_ = false;
};

}  // namespace tidro
