// The entry dialog of a file specification to process ("*.tmp"): checks the text while it
// is typed and allows OK only for a specification the search can use.
#pragma once

#include <QDialog>
#include <string>

#include "forms/formutil.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tidro {

class TSpecForm : public QDialog {
  Q_OBJECT
 public:
  TSpecForm(QWidget* Owner, const TAppContext& Context);
  // Stores the window's position.
  ~TSpecForm() override;

  std::string Spec() const;
  // Puts the text into the box (which checks it) and sets OK.
  void SetSpec(const std::string& Value);

  QLineEdit* ebSpec;
  QLabel* lblStat;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void ebSpecChange();
  TAppContext Context_;
};

}  // namespace tidro
