// One copy of the program per user: the first copy listens on a per-user local socket; a
// second copy asks it to restore and raise its main window, then ends.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;

namespace tidro {

class TSingleInstance : public QObject {
  Q_OBJECT
 public:
  // Name: the socket's name or full path.
  explicit TSingleInstance(QString Name);
  ~TSingleInstance() override;

  // The socket of this user: in $XDG_RUNTIME_DIR when it is a folder, else a name that
  // holds the user's name (Qt puts it in the temporary folder).
  static QString DefaultName();

  // True when another copy answered and was asked to come to the front.
  bool SignalRunningCopy();
  // Starts listening; Raise runs on the main thread whenever a later copy starts. False
  // when the socket cannot be made (the program then runs without the single-copy guard).
  bool Listen(std::function<void()> Raise);

 private:
  QString Name_;
  QLocalServer* Server_ = nullptr;
  std::function<void()> Raise_;
};

}  // namespace tidro
