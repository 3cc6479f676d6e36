// The legend of the folder picker's icons: a small always-on-top tool window that the picker
// creates hidden, shows and hides with its Legend command, and destroys with itself.
#pragma once

#include <QDialog>
#include <string>

class QPushButton;
class QTreeWidget;

namespace tidro {

class IDialogs;
class IPlatform;
class TPickImages;

class TLegendForm : public QDialog {
  Q_OBJECT

 public:
  // Restores the window's position (not its size) from the settings file at IniPath.
  TLegendForm(IPlatform& Platform, const std::string& IniPath, const TPickImages& Images,
              IDialogs& Dialogs, QWidget* Parent);
  // Stores the window's position; Dialogs shows an error of the settings file.
  ~TLegendForm() override;

  // The first time the legend is shown (no position stored yet) it goes beside Owner, to
  // its right where the screen allows; later it opens where the user left it.
  void PlaceFirstTimeBeside(const QWidget& Owner);

  QTreeWidget* tvLegend = nullptr;
  QPushButton* btnOK = nullptr;

 signals:
  // The window was shown or hidden.
  void VisibilityChanged(bool Visible);

 protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

 private:
  IPlatform& Platform_;
  std::string IniPath_;
  IDialogs& Dialogs_;
  bool Placed_ = false;  // a position was stored or the legend has been placed
};

}  // namespace tidro
