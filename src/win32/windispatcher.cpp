#include "win32/windispatcher.h"

#include <condition_variable>
#include <exception>

namespace tidro::win32 {

namespace {

constexpr UINT kRunQueued = WM_APP + 1;
constexpr wchar_t kClassName[] = L"TidroDispatcher";

}  // namespace

TWinDispatcher::TWinDispatcher() : MainThread_(GetCurrentThreadId()) {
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
  RunPending();
  DestroyWindow(Window_);
}

void TWinDispatcher::Post(std::function<void()> fn) {
  {
    std::lock_guard lock(Mutex_);
    Queue_.push_back(std::move(fn));
  }
  PostMessageW(Window_, kRunQueued, 0, 0);
}

void TWinDispatcher::RunOnMainAndWait(const std::function<void()>& fn) {
  if (GetCurrentThreadId() == MainThread_) {
    fn();
    return;
  }
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::exception_ptr error;
  Post([&] {
    try {
      fn();
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard lock(m);
    done = true;
    cv.notify_one();
  });
  std::unique_lock lock(m);
  cv.wait(lock, [&] { return done; });
  if (error) std::rethrow_exception(error);
}

void TWinDispatcher::RunPending() {
  for (;;) {
    std::function<void()> fn;
    {
      std::lock_guard lock(Mutex_);
      if (Queue_.empty()) return;
      fn = std::move(Queue_.front());
      Queue_.pop_front();
    }
    fn();
  }
}

LRESULT CALLBACK TWinDispatcher::WindowProc(HWND Window, UINT Message, WPARAM W, LPARAM L) {
  if (Message == kRunQueued) {
    if (auto* self = reinterpret_cast<TWinDispatcher*>(GetWindowLongPtrW(Window, GWLP_USERDATA)))
      self->RunPending();
    return 0;
  }
  return DefWindowProcW(Window, Message, W, L);
}

}  // namespace tidro::win32
