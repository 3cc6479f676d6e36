#include "platform/posix/deferredclose.h"

#include <pthread.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace tidro {

namespace {

// Handed over this many at a time: the deleting thread and the closing one meet per batch.
constexpr size_t kBatch = 32;
// At most this many wait to be closed, well below the descriptors a process may open.
constexpr size_t kMostWaiting = 256;

class TDeferredCloser {
 public:
  void Add(TFd Fd) {
    std::unique_lock<std::mutex> lock(Mutex_);
    if (Waiting_ + Batch_.size() >= kMostWaiting) {
      lock.unlock();
      Fd.Reset();
      return;
    }
    Batch_.push_back(Fd.Release());
    if (Batch_.size() >= kBatch) HandOver();
  }
  void Drain() {
    std::unique_lock<std::mutex> lock(Mutex_);
    if (!Batch_.empty()) HandOver();
    Done_.wait(lock, [this] { return Waiting_ == 0; });
  }

  // A fork copies the descriptors that wait but not the closing thread, and may copy a
  // mutex or a condition that thread held: the child starts over with a closer of its own
  // that closes its copies.
  static void BeforeFork();
  static void AfterForkInParent();
  static void AfterForkInChild();

 private:
  // Called with Mutex_ held.
  void HandOver() {
    Waiting_ += Batch_.size();
    Queue_.insert(Queue_.end(), Batch_.begin(), Batch_.end());
    Batch_.clear();
    if (!Started_) {
      Started_ = true;
      // Lives as long as the process: a run's removals may come again.
      std::thread([this] { Work(); }).detach();
    }
    Wake_.notify_one();
  }
  void Work() {
    std::unique_lock<std::mutex> lock(Mutex_);
    for (;;) {
      Wake_.wait(lock, [this] { return !Queue_.empty(); });
      std::vector<int> fds;
      fds.swap(Queue_);
      lock.unlock();
      for (int fd : fds)
        TFd closing(fd);
      lock.lock();
      Waiting_ -= fds.size();
      if (Waiting_ == 0) Done_.notify_all();
    }
  }

  std::mutex Mutex_;
  std::condition_variable Wake_, Done_;
  std::vector<int> Batch_, Queue_;
  size_t Waiting_ = 0;  // handed over and not closed yet
  bool Started_ = false;
};

// Never destroyed: its thread may still run while the process ends.
TDeferredCloser* TheCloser = nullptr;
std::once_flag CloserMade;

TDeferredCloser& Closer() {
  std::call_once(CloserMade, [] {
    TheCloser = new TDeferredCloser;
    pthread_atfork(TDeferredCloser::BeforeFork, TDeferredCloser::AfterForkInParent,
                   TDeferredCloser::AfterForkInChild);
  });
  return *TheCloser;
}

void TDeferredCloser::BeforeFork() {
  TheCloser->Mutex_.lock();
}

void TDeferredCloser::AfterForkInParent() {
  TheCloser->Mutex_.unlock();
}

void TDeferredCloser::AfterForkInChild() {
  // The old closer stays locked and unused (its thread is not in this process).
  TDeferredCloser* old = TheCloser;
  TDeferredCloser* fresh = new TDeferredCloser;
  fresh->Batch_ = old->Queue_;
  fresh->Batch_.insert(fresh->Batch_.end(), old->Batch_.begin(), old->Batch_.end());
  TheCloser = fresh;
}

}  // namespace

void CloseDeletedLater(TFd Fd) {
  if (Fd) Closer().Add(std::move(Fd));
}

void CloseDeletedNow() {
  Closer().Drain();
}

}  // namespace tidro
