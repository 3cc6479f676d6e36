#include "app/qtdispatcher.h"

#include <QThread>
#include <exception>

namespace tidro {

TQtDispatcher::TQtDispatcher(QObject* Parent) : QObject(Parent) {}

void TQtDispatcher::RunOnMainAndWait(const std::function<void()>& fn) {
  if (QThread::currentThread() == thread()) {
    fn();
    return;
  }
  std::exception_ptr error;
  QMetaObject::invokeMethod(
      this,
      [&fn, &error] {
        try {
          fn();
        } catch (...) {
          error = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (error) std::rethrow_exception(error);
}

void TQtDispatcher::Post(std::function<void()> fn) {
  QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

}  // namespace tidro
