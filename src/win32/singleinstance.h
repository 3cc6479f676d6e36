// One copy of the desktop program per session: the named shared memory "Tidro Shared" holds
// the windows of the running copy (8 bytes: the taskbar window and the main window, each as
// its 32-bit handle value); a later copy restores and activates them and ends.
#pragma once

#include "platform/windows/winapi.h"

#include <cstdint>

namespace tidro::win32 {

class TSingleInstance {
 public:
  static constexpr const wchar_t* kDefaultName = L"Tidro Shared";

  explicit TSingleInstance(const wchar_t* Name = kDefaultName);
  ~TSingleInstance();
  TSingleInstance(const TSingleInstance&) = delete;
  TSingleInstance& operator=(const TSingleInstance&) = delete;

  // True when another copy made the block first: its windows are restored and brought to
  // the front, and this copy should end. Without a block (none can be made) the program
  // runs as the only copy.
  bool SignalRunningCopy();
  // The first copy names its windows once they exist (the main window serves as its own
  // taskbar window).
  void SetWindows(HWND Taskbar, HWND Main);

 private:
  HANDLE Mapping_ = nullptr;
  uint32_t* Block_ = nullptr;
  bool Existed_ = false;
};

}  // namespace tidro::win32
