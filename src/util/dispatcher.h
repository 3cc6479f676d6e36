// How a worker thread reaches the main thread. The GUI implements it with a blocking
// queued call into its event loop; the CLI and the tests use TQueueDispatcher, whose queue
// their main thread runs.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tidro {

class IDispatcher {
 public:
  virtual ~IDispatcher() = default;
  // Runs `Fn` on the main thread and waits until it has returned. An exception thrown by
  // `Fn` is rethrown in the caller. Called from the main thread itself, it runs `Fn` at once.
  virtual void RunOnMainAndWait(const std::function<void()>& Fn) = 0;
  // Queues `Fn` to run on the main thread later; returns at once.
  virtual void Post(std::function<void()> Fn) = 0;
};

// A queue that the main thread drains with ProcessOne/ProcessUntil.
class TQueueDispatcher : public IDispatcher {
 public:
  TQueueDispatcher();
  void RunOnMainAndWait(const std::function<void()>& Fn) override;
  void Post(std::function<void()> Fn) override;
  // Main thread: runs queued work until `Done()` is true (checked after each item and
  // whenever the queue wakes it).
  void ProcessUntil(const std::function<bool()>& Done);
  // Main thread: runs whatever is queued now, without waiting.
  void ProcessPending();
  // Wakes ProcessUntil so that it re-checks its condition.
  void Wake();

 private:
  bool OnMainThread() const;
  std::thread::id MainThread_;
  std::mutex Mutex_;
  std::condition_variable Cond_;
  std::deque<std::function<void()>> Queue_;
};

}  // namespace tidro
