/*
 * Runs queued functions on the thread that created the object. Post puts the function in the base
 * class's queue and then posts a message to a message-only window, whose procedure calls
 * ProcessPending. Windows delivers that message on the creating thread, so the place of
 * construction decides where the work runs.
 */
#include "win32/windispatcher.h"

namespace tidro::win32 {

namespace {

constexpr UINT kRunQueued = WM_APP + 1;
constexpr wchar_t kClassName[] = L"TidroDispatcher";

}  // namespace

TWinDispatcher::TWinDispatcher() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kClassName;
  RegisterClassExW(&wc);  // fails harmlessly when the class exists
  Window_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                            nullptr);
  SetWindowLongPtrW(Window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TWinDispatcher::~TWinDispatcher() {
  ProcessPending();
  // DestroyWindow works only on the thread that created the window, so the object has to be
  // destroyed there.
  DestroyWindow(Window_);
}

void TWinDispatcher::Post(std::function<void()> Fn) {
  // Queue first, message second: the other way round, the window could wake before the function is
  // in the queue.
  TQueueDispatcher::Post(std::move(Fn));
  PostMessageW(Window_, kRunQueued, 0, 0);
}

LRESULT CALLBACK TWinDispatcher::WindowProc(HWND Window, UINT Message, WPARAM W, LPARAM L) {
  if (Message == kRunQueued) {
    if (auto* self = reinterpret_cast<TWinDispatcher*>(GetWindowLongPtrW(Window, GWLP_USERDATA)))
      self->ProcessPending();
    return 0;
  }
  return DefWindowProcW(Window, Message, W, L);
}

}  // namespace tidro::win32
