/*
 * Lets worker threads hand work to the thread that constructed the dispatcher, through a queue
 * guarded by one mutex. A waiting call wraps its function in a posted item and sleeps until that
 * item reports back, so the main thread must be processing the queue or the caller never wakes.
 */
#include "util/dispatcher.h"

#include <chrono>
#include <exception>
#include <thread>

namespace tidro {

TQueueDispatcher::TQueueDispatcher() : MainThread_(std::this_thread::get_id()) {}

bool TQueueDispatcher::OnMainThread() const {
  return std::this_thread::get_id() == MainThread_;
}

void TQueueDispatcher::RunOnMainAndWait(const std::function<void()>& Fn) {
  if (OnMainThread()) {
    Fn();
    return;
  }
  std::mutex doneMutex;
  std::condition_variable doneCond;
  bool done = false;
  std::exception_ptr error;
  // Capturing these locals by reference works because the caller stays in this frame until done is
  // set.
  Post([&] {
    try {
      Fn();
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(doneMutex);
    done = true;
    // Notifying under the lock keeps the waiter from returning and destroying doneCond while it is
    // still in use.
    doneCond.notify_one();
  });
  std::unique_lock<std::mutex> lock(doneMutex);
  doneCond.wait(lock, [&] { return done; });
  if (error) std::rethrow_exception(error);
}

void TQueueDispatcher::Post(std::function<void()> Fn) {
  {
    std::lock_guard<std::mutex> lock(Mutex_);
    Queue_.push_back(std::move(Fn));
  }
  Cond_.notify_all();
}

void TQueueDispatcher::Wake() {
  { std::lock_guard<std::mutex> lock(Mutex_); }
  Cond_.notify_all();
}

void TQueueDispatcher::ProcessPending() {
  for (;;) {
    std::function<void()> item;
    {
      std::lock_guard<std::mutex> lock(Mutex_);
      if (Queue_.empty()) return;
      item = std::move(Queue_.front());
      Queue_.pop_front();
    }
    // Runs with the mutex released, so an item may post more work; this loop then runs that too.
    item();
  }
}

void TQueueDispatcher::ProcessUntil(const std::function<bool()>& Done) {
  while (!Done()) {
    std::function<void()> item;
    {
      std::unique_lock<std::mutex> lock(Mutex_);
      // The 50 ms limit lets Done() be checked again even when no work arrives.
      Cond_.wait_for(lock, std::chrono::milliseconds(50), [&] { return !Queue_.empty(); });
      if (Queue_.empty()) continue;
      item = std::move(Queue_.front());
      Queue_.pop_front();
    }
    item();
  }
}

}  // namespace tidro
