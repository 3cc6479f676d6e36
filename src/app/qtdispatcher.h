// The road from a search worker to the main thread in the desktop program: a queued call into
// the Qt event loop. The work handed over travels through this object's own mutex rather
// than inside Qt's call objects, so that ThreadSanitizer, which cannot see into Qt's
// libraries, sees every hand-over.
#pragma once

#include <QObject>
#include <deque>
#include <exception>
#include <mutex>

#include "util/dispatcher.h"

namespace tidro {

class TQtDispatcher : public QObject, public IDispatcher {
  Q_OBJECT
 public:
  // Must be created on the main thread.
  explicit TQtDispatcher(QObject* Parent = nullptr);
  void RunOnMainAndWait(const std::function<void()>& Fn) override;
  void Post(std::function<void()> Fn) override;

 private:
  Q_INVOKABLE void RunPending();
  Q_INVOKABLE void RunPosted();

  std::mutex CallMutex_;  // one waiting call at a time
  std::mutex Mutex_;      // guards what follows
  const std::function<void()>* Pending_ = nullptr;
  std::exception_ptr PendingError_;
  std::deque<std::function<void()>> Posted_;
};

}  // namespace tidro
