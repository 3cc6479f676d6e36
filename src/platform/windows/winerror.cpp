#include "platform/windows/winerror.h"

#include "platform/windows/winapi.h"

#include <cerrno>
#include <cstring>
#include <iterator>

#include "platform/platform.h"
#include "platform/syserror.h"
#include "platform/windows/wintext.h"

namespace tidro {

namespace {

struct TErrorPair {
  DWORD Win32;
  int Errno;
};

// Where several Win32 errors map onto one errno value, the first stands for it in messages.
constexpr TErrorPair kErrors[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},
    {ERROR_PATH_NOT_FOUND, ENOENT},
    {ERROR_INVALID_DRIVE, ENOENT},
    {ERROR_BAD_NETPATH, ENOENT},
    {ERROR_BAD_NET_NAME, ENOENT},
    {ERROR_NO_MORE_FILES, ENOENT},
    {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_CURRENT_DIRECTORY, EACCES},
    {ERROR_WRITE_PROTECT, EROFS},
    {ERROR_PRIVILEGE_NOT_HELD, EPERM},
    {ERROR_INVALID_HANDLE, EBADF},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_OUTOFMEMORY, ENOMEM},
    {ERROR_INVALID_NAME, EINVAL},
    {ERROR_INVALID_PARAMETER, EINVAL},
    {ERROR_BAD_PATHNAME, EINVAL},
    {ERROR_DIRECTORY, ENOTDIR},
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
    {ERROR_BUFFER_OVERFLOW, ENAMETOOLONG},
    {ERROR_FILE_EXISTS, EEXIST},
    {ERROR_ALREADY_EXISTS, EEXIST},
    {ERROR_DIR_NOT_EMPTY, ENOTEMPTY},
    {ERROR_NOT_SAME_DEVICE, EXDEV},
    {ERROR_DISK_FULL, ENOSPC},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {ERROR_NOT_READY, EAGAIN},
    {ERROR_BUSY, EBUSY},
    {ERROR_NOT_SUPPORTED, ENOSYS},
    {ERROR_CALL_NOT_IMPLEMENTED, ENOSYS},
    {ERROR_CANT_RESOLVE_FILENAME, ELOOP},
    {ERROR_CANCELLED, ECANCELED},
    {ERROR_TOO_MANY_OPEN_FILES, EMFILE},
    // A failed read or write reads as a device error, not as one of its particular kinds.
    {ERROR_IO_DEVICE, EIO},
    {ERROR_CRC, EIO},
    {ERROR_READ_FAULT, EIO},
    {ERROR_WRITE_FAULT, EIO},
    {ERROR_GEN_FAILURE, EIO},
};

std::string Trimmed(std::string Text) {
  while (!Text.empty() &&
         (Text.back() == ' ' || Text.back() == '.' || Text.back() == '\r' || Text.back() == '\n'))
    Text.pop_back();
  return Text;
}

}  // namespace

int ErrnoFromWin32(uint32_t Code) {
  if (Code == 0) return 0;
  // A program that holds the file open without sharing it.
  if (Code == ERROR_SHARING_VIOLATION || Code == ERROR_LOCK_VIOLATION) return kErrFileInUse;
  for (const auto& pair : kErrors)
    if (pair.Win32 == Code) return pair.Errno;
  return EIO;
}

int LastErrno() {
  return ErrnoFromWin32(GetLastError());
}

uint32_t Win32FromErrno(int Code) {
  if (Code == kErrFileInUse) return ERROR_SHARING_VIOLATION;
  for (const auto& pair : kErrors)
    if (pair.Errno == Code) return pair.Win32;
  return 0;
}

std::string Win32Text(uint32_t Code) {
  wchar_t* buffer = nullptr;
  const DWORD size = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, Code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPWSTR>(&buffer),
      0, nullptr);
  if (size == 0 || !buffer) return {};
  std::string text = Utf8ForDisplay(std::wstring(buffer, size));
  LocalFree(buffer);
  return Trimmed(text);
}

// The Windows form of the program's error texts: the system's own message for the Win32
// error an errno value stands for, the C library's where none does.
std::string SysErrorText(int Code) {
  // A file in use has a Win32 error of its own: the system's message for it comes first.
  if (Code != kErrFileInUse)
    if (const char* own = ProgramErrorText(Code)) return own;
  if (const uint32_t win32 = Win32FromErrno(Code)) {
    std::string text = Win32Text(win32);
    if (!text.empty()) return text;
  }
  if (const char* own = ProgramErrorText(Code)) return own;
  return Trimmed(std::strerror(Code));
}

}  // namespace tidro
