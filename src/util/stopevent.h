// The stop signal of a search: a manual-reset event, unsignalled when it is made. Its owner
// signals it (the Stop command) and resets it before each further type; the worker polls it.
// The platform makes the one a window searches with (IPlatform::CreateStopEvent).
#pragma once

#include <atomic>
#include <string>

namespace tidro {

class IStopEvent {
 public:
  virtual ~IStopEvent() = default;
  virtual void Set() = 0;
  virtual void Reset() = 0;
  // A wait with a zero time-out.
  virtual bool IsSet() const = 0;
  // The worker's poll, many times a second: IsSet, except that a signal from outside this
  // process may be seen some polls late, where asking the system each time would cost.
  virtual bool Poll() const { return IsSet(); }
  // The name the system knows the event by.
  virtual const std::string& Name() const = 0;
};

// An event that only this process sees: a flag.
class TStopEvent : public IStopEvent {
 public:
  explicit TStopEvent(std::string Name = "Tidro Stop Event") : Name_(std::move(Name)) {}
  TStopEvent(const TStopEvent&) = delete;
  TStopEvent& operator=(const TStopEvent&) = delete;

  void Set() override { Signalled_.store(true, std::memory_order_release); }
  void Reset() override { Signalled_.store(false, std::memory_order_release); }
  bool IsSet() const override { return Signalled_.load(std::memory_order_acquire); }
  const std::string& Name() const override { return Name_; }

 private:
  std::string Name_;
  std::atomic<bool> Signalled_{false};
};

}  // namespace tidro
