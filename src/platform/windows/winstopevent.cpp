#include "platform/windows/winstopevent.h"

#include "platform/windows/winapi.h"

#include <atomic>
#include <string>

#include "platform/windows/winfiles.h"
#include "platform/windows/wintext.h"

namespace tidro {

namespace {

class TWinStopEvent : public IStopEvent {
 public:
  TWinStopEvent(TWinHandle Handle, std::string Name)
      : Handle_(std::move(Handle)), Name_(std::move(Name)) {}

  void Set() override {
    Own_.store(true, std::memory_order_release);
    SetEvent(Handle_.Get());
  }
  void Reset() override {
    Own_.store(false, std::memory_order_release);
    ResetEvent(Handle_.Get());
  }
  bool IsSet() const override {
    return Own_.load(std::memory_order_acquire) ||
           WaitForSingleObject(Handle_.Get(), 0) == WAIT_OBJECT_0;
  }
  bool Poll() const override {
    if (Own_.load(std::memory_order_acquire)) return true;
    // Signalled by name from outside: seen within kStopPollsPerWait polls.
    if (Polls_.fetch_add(1, std::memory_order_relaxed) % kStopPollsPerWait != 0) return false;
    return WaitForSingleObject(Handle_.Get(), 0) == WAIT_OBJECT_0;
  }
  const std::string& Name() const override { return Name_; }

 private:
  TWinHandle Handle_;
  std::string Name_;
  std::atomic<bool> Own_{false};  // set by this process's own Stop
  mutable std::atomic<unsigned> Polls_{0};
};

}  // namespace

std::unique_ptr<IStopEvent> CreateWinStopEvent() {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring name = L"Local\\Tidro Stop Event " + std::to_wstring(GetCurrentProcessId()) +
                              L"." + std::to_wstring(counter.fetch_add(1) + 1);
    HANDLE handle = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
    if (!handle) break;
    // A name that is taken already (by a program that guessed it) could be signalled by it,
    // or be signalled now: the next one is taken.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
      CloseHandle(handle);
      continue;
    }
    return std::make_unique<TWinStopEvent>(TWinHandle(handle), Utf8ForDisplay(name));
  }
  return std::make_unique<TStopEvent>();
}

}  // namespace tidro
