#include "win32/singleinstance.h"

namespace tidro::win32 {

namespace {

HWND FromValue(uint32_t Value) {
  // Window handles are 32-bit values on 64-bit Windows too, sign-extended.
  return reinterpret_cast<HWND>(static_cast<intptr_t>(static_cast<int32_t>(Value)));
}

void Restore(HWND Window) {
  if (!Window || !IsWindow(Window)) return;
  if (IsIconic(Window)) ShowWindow(Window, SW_RESTORE);
  SetForegroundWindow(Window);
}

}  // namespace

TSingleInstance::TSingleInstance(const wchar_t* Name) {
  Mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8, Name);
  if (!Mapping_) return;
  Existed_ = GetLastError() == ERROR_ALREADY_EXISTS;
  Block_ = static_cast<uint32_t*>(MapViewOfFile(Mapping_, FILE_MAP_ALL_ACCESS, 0, 0, 8));
}

TSingleInstance::~TSingleInstance() {
  if (Block_) {
    if (!Existed_) Block_[0] = Block_[1] = 0;
    UnmapViewOfFile(Block_);
  }
  if (Mapping_) CloseHandle(Mapping_);
}

bool TSingleInstance::SignalRunningCopy() {
  if (!Existed_ || !Block_) return false;
  // A copy still starting has no windows yet: it is left to come up by itself.
  Restore(FromValue(Block_[0]));
  Restore(FromValue(Block_[1]));
  return true;
}

void TSingleInstance::SetWindows(HWND Taskbar, HWND Main) {
  if (!Block_ || Existed_) return;
  Block_[0] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Taskbar));
  Block_[1] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Main));
}

}  // namespace tidro::win32
