// A named manual-reset event, process-local: the stop signal of a search.
#pragma once

#include <atomic>
#include <string>

namespace tidro {

class TStopEvent {
 public:
  explicit TStopEvent(std::string name = "Tidro Stop Event") : Name_(std::move(name)) {}
  TStopEvent(const TStopEvent&) = delete;
  TStopEvent& operator=(const TStopEvent&) = delete;

  void Set() { Signalled_.store(true, std::memory_order_release); }
  void Reset() { Signalled_.store(false, std::memory_order_release); }
  // A wait with a zero time-out.
  bool IsSet() const { return Signalled_.load(std::memory_order_acquire); }
  const std::string& Name() const { return Name_; }

 private:
  std::string Name_;
  std::atomic<bool> Signalled_{false};
};

}  // namespace tidro
