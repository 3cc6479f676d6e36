// How the search worker reaches the main thread of the Windows desktop program: work is
// queued and a message to a message-only window runs it on the main thread, in the main
// loop or in any modal loop (a message box, a menu) the main thread is in.
#pragma once

#include "platform/windows/winapi.h"

#include <functional>

#include "util/dispatcher.h"

namespace tidro::win32 {

// The core's queue; what wakes the main thread for it is a window message.
class TWinDispatcher : public TQueueDispatcher {
 public:
  TWinDispatcher();  // on the main thread
  ~TWinDispatcher() override;
  TWinDispatcher(const TWinDispatcher&) = delete;
  TWinDispatcher& operator=(const TWinDispatcher&) = delete;

  void Post(std::function<void()> Fn) override;

 private:
  static LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM W, LPARAM L);
  HWND Window_ = nullptr;
};

}  // namespace tidro::win32
