#include "app/stopsignalclose.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

namespace tidro {

TCloseOnStopSignal::TCloseOnStopSignal(QWidget& Window, std::function<void()> Closed)
    : Window_(Window), Closed_(std::move(Closed)) {
  if (Signals_.WakeFd() < 0) return;
  Notifier_ = new QSocketNotifier(Signals_.WakeFd(), QSocketNotifier::Read, this);
  connect(Notifier_, &QSocketNotifier::activated, this, &TCloseOnStopSignal::SignalCame);
}

TCloseOnStopSignal::~TCloseOnStopSignal() = default;

void TCloseOnStopSignal::SignalCame() {
  Signals_.Drain();
  if (!Signals_.Asked() || Closing_) return;
  Signals_.Clear();
  // A second Ctrl-C ends the program at once, as in tidro-cli.
  Signals_.LetInterruptKill();
  Closing_ = true;
  TryClose();
}

void TCloseOnStopSignal::TryClose() {
  // A dialog that waits for an answer is answered as Escape answers it (No, Cancel): its
  // loop returns, and the window closes once no dialog is open any more.
  if (QWidget* modal = QApplication::activeModalWidget()) {
    if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->reject();
    else
      modal->close();
    QTimer::singleShot(50, this, &TCloseOnStopSignal::TryClose);
    return;
  }
  Closing_ = false;
  // A close the user began already (its run still being finished) goes on by itself.
  if (Window_.close() && !Window_.isVisible() && Closed_) Closed_();
}

}  // namespace tidro
