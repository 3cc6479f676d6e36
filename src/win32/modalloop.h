// Shows a window of the program modally: its owner is disabled while it is open, and the
// caller waits in a message loop of its own until the window ends the loop.
#pragma once

#include <functional>

#include "platform/windows/winapi.h"

namespace tidro::win32 {

class TModalLoop {
 public:
  // Runs while Window is open; returns once End() was called (or the window is gone).
  static void Run(HWND Window, HWND Owner, bool& Done);
  // Called with each modal window once it is shown and before the loop waits; the tests
  // work the window from here.
  static std::function<void(HWND)> OnShown;
};

}  // namespace tidro::win32
