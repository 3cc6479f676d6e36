#include "win32/modalloop.h"

namespace tidro::win32 {

std::function<void(HWND)> TModalLoop::OnShown;

void TModalLoop::Run(HWND Window, HWND Owner, bool& Done) {
  const bool ownerWasEnabled = Owner && IsWindowEnabled(Owner);
  if (ownerWasEnabled) EnableWindow(Owner, FALSE);
  ShowWindow(Window, SW_SHOW);
  SetForegroundWindow(Window);
  if (OnShown) {
    // The hook runs once: a window it opens has a hook of its own to set.
    auto hook = std::move(OnShown);
    OnShown = nullptr;
    hook(Window);
  }
  MSG message;
  while (!Done && IsWindow(Window)) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      PostQuitMessage(int(message.wParam));  // the program ends after this window
      break;
    }
    if (got == -1) break;
    if (!IsDialogMessageW(Window, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  // The owner comes back before the window goes, so that it gets the activation.
  if (ownerWasEnabled) EnableWindow(Owner, TRUE);
  if (Owner) SetActiveWindow(Owner);
}

}  // namespace tidro::win32
