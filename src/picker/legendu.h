// The legend of the folder picker's icons: a small always-on-top tool window that the picker
// creates hidden, shows and hides with its Legend command, and destroys with itself.
#pragma once

#include <QDialog>
#include <string>

class QPushButton;
class QTreeWidget;

namespace tidro {

class IPlatform;
class TPickImages;

class TLegendForm : public QDialog {
  Q_OBJECT

 public:
  // Restores the window's position (not its size) from the settings file at IniPath.
  TLegendForm(IPlatform& Platform, const std::string& IniPath, const TPickImages& Images,
              QWidget* Parent);
  // Stores the window's position.
  ~TLegendForm() override;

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
};

}  // namespace tidro
