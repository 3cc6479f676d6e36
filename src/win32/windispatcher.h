// How the search worker reaches the main thread of the Windows desktop program: work is
// queued and a message to a message-only window runs it on the main thread, in the main
// loop or in any modal loop (a message box, a menu) the main thread is in.
#pragma once

#include "platform/windows/winapi.h"

#include <deque>
#include <functional>
#include <mutex>

#include "util/dispatcher.h"

namespace tidro::win32 {

class TWinDispatcher : public IDispatcher {
 public:
  TWinDispatcher();  // on the main thread
  ~TWinDispatcher() override;
  TWinDispatcher(const TWinDispatcher&) = delete;
  TWinDispatcher& operator=(const TWinDispatcher&) = delete;

  void RunOnMainAndWait(const std::function<void()>& fn) override;
  void Post(std::function<void()> fn) override;
  // Main thread: runs what is queued now.
  void RunPending();

 private:
  static LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM W, LPARAM L);
  HWND Window_ = nullptr;
  DWORD MainThread_;
  std::mutex Mutex_;
  std::deque<std::function<void()>> Queue_;
};

}  // namespace tidro::win32
