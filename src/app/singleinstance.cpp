/*
 * Asks a running copy over a local socket to come to the front, or makes this copy the one that
 * listens there. SignalRunningCopy has to run first and return false, because Listen removes the
 * socket of that name when its own first attempt fails.
 */
#include "app/singleinstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

namespace tidro {

namespace {
constexpr char kRaiseRequest[] = "raise\n";
constexpr int kWaitMs = 2000;
}  // namespace

TSingleInstance::TSingleInstance(QString Name) : Name_(std::move(Name)) {}

TSingleInstance::~TSingleInstance() {
  if (Server_) Server_->close();
}

QString TSingleInstance::NameIn(const std::string& RuntimeFolder) {
  return QDir(QString::fromStdString(RuntimeFolder)).filePath(QStringLiteral("tidro-instance"));
}

bool TSingleInstance::SignalRunningCopy() {
  QLocalSocket socket;
  socket.connectToServer(Name_);
  if (!socket.waitForConnected(kWaitMs)) return false;
  socket.write(kRaiseRequest);
  socket.waitForBytesWritten(kWaitMs);
  socket.disconnectFromServer();
  // The disconnect may have finished already, and waiting on an unconnected socket only fails with
  // a warning.
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kWaitMs);
  return true;
}

bool TSingleInstance::Listen(std::function<void()> Raise) {
  Raise_ = std::move(Raise);
  Server_ = new QLocalServer(this);
  Server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!Server_->listen(Name_)) {
    // A socket left behind by a copy that ended without closing it: nobody answered
    // SignalRunningCopy, so it is stale.
    QLocalServer::removeServer(Name_);
    if (!Server_->listen(Name_)) return false;
  }
  connect(Server_, &QLocalServer::newConnection, this, [this] {
    // One newConnection signal may stand for several clients, so the queue is emptied until it
    // returns null.
    while (QLocalSocket* socket = Server_->nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (socket->readAll().contains("raise") && Raise_) Raise_();
      });
    }
  });
  return true;
}

}  // namespace tidro
