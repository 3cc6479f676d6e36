// One copy of the program per user: the first copy listens on a local socket in the user's
// own runtime folder; a second copy asks it to restore and raise its main window, then ends.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <string>

class QLocalServer;

namespace tidro {

class TSingleInstance : public QObject {
  Q_OBJECT
 public:
  // Name: the socket's name or full path.
  explicit TSingleInstance(QString Name);
  ~TSingleInstance() override;

  // The socket in `RuntimeFolder`, the folder of the run lock, which is checked to be the
  // user's own: never a name in a shared folder that another user could take first.
  static QString NameIn(const std::string& RuntimeFolder);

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
