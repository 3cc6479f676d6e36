/*
 * Runs functions on the thread this object belongs to, either while the caller waits or later from
 * a queue. A waiting call from another thread passes a pointer through Pending_ and gets an
 * exception back through PendingError_.
 */
#include "app/qtdispatcher.h"

#include <QThread>

namespace tidro {

TQtDispatcher::TQtDispatcher(QObject* Parent) : QObject(Parent) {}

void TQtDispatcher::RunOnMainAndWait(const std::function<void()>& Fn) {
  // A blocking queued call to the current thread would deadlock, so Fn runs directly.
  if (QThread::currentThread() == thread()) {
    Fn();
    return;
  }
  // Held until the error is collected, so a second waiting thread cannot replace Pending_
  // meanwhile.
  std::lock_guard<std::mutex> call(CallMutex_);
  {
    std::lock_guard<std::mutex> lock(Mutex_);
    Pending_ = &Fn;
    PendingError_ = nullptr;
  }
  // Called by name: Qt makes and frees its call object itself.
  QMetaObject::invokeMethod(this, "RunPending", Qt::BlockingQueuedConnection);
  std::exception_ptr error;
  {
    std::lock_guard<std::mutex> lock(Mutex_);
    Pending_ = nullptr;
    error = PendingError_;
    PendingError_ = nullptr;
  }
  if (error) std::rethrow_exception(error);
}

void TQtDispatcher::RunPending() {
  const std::function<void()>* fn;
  {
    std::lock_guard<std::mutex> lock(Mutex_);
    fn = Pending_;
  }
  if (!fn) return;
  std::exception_ptr error;
  try {
    (*fn)();
  } catch (...) {
    error = std::current_exception();
  }
  std::lock_guard<std::mutex> lock(Mutex_);
  PendingError_ = error;
}

void TQtDispatcher::Post(std::function<void()> Fn) {
  {
    std::lock_guard<std::mutex> lock(Mutex_);
    Posted_.push_back(std::move(Fn));
  }
  // One queued call per posted function keeps them in order with the waiting calls.
  QMetaObject::invokeMethod(this, "RunPosted", Qt::QueuedConnection);
}

void TQtDispatcher::RunPosted() {
  std::function<void()> fn;
  {
    std::lock_guard<std::mutex> lock(Mutex_);
    if (Posted_.empty()) return;
    fn = std::move(Posted_.front());
    Posted_.pop_front();
  }
  // Runs with Mutex_ released, so fn may itself call Post.
  fn();
}

}  // namespace tidro
