// The desktop program's answer to a stop signal (SIGTERM from a shutdown, `systemctl stop` or
// `kill`, SIGHUP, Ctrl-C in the terminal it was started from): the main window is closed as
// the user closes it, so that a run in progress is stopped and finished, its log ends with
// the halted line and the trailer, and the list is written; then the program ends.
#pragma once

#include <QObject>
#include <functional>

#include "platform/stopsignals.h"

class QSocketNotifier;
class QWidget;

namespace tidro {

class TCloseOnStopSignal : public QObject {
  Q_OBJECT
 public:
  // `closed` runs once the window has accepted its close (the program quits there).
  TCloseOnStopSignal(QWidget& Window, std::function<void()> Closed);
  ~TCloseOnStopSignal() override;

 private:
  void SignalCame();
  void TryClose();

  TStopSignals Signals_;
  QSocketNotifier* Notifier_ = nullptr;
  QWidget& Window_;
  std::function<void()> Closed_;
  bool Closing_ = false;
};

}  // namespace tidro
