#include "platform/windows/winregistry.h"

#include "platform/windows/winapi.h"

#include <stdexcept>

#include "platform/windows/winerror.h"
#include "platform/windows/wintext.h"

namespace tidro {

namespace {

HKEY RootKey(TRegRoot root) {
  return root == TRegRoot::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

std::wstring Wide(const std::string& text) {
  auto wide = WideFromUtf8(text);
  if (!wide) throw std::runtime_error("Invalid registry name '" + text + "'");
  return *wide;
}

// An open key, closed with the object.
class TRegKey {
 public:
  TRegKey(TRegRoot root, const std::string& key, REGSAM access) {
    const auto wide = WideFromUtf8(key);
    Error_ = wide ? RegOpenKeyExW(RootKey(root), wide->c_str(), 0, access, &Key_)
                  : LONG(ERROR_INVALID_NAME);
  }
  ~TRegKey() {
    if (Error_ == ERROR_SUCCESS) RegCloseKey(Key_);
  }
  TRegKey(const TRegKey&) = delete;
  TRegKey& operator=(const TRegKey&) = delete;
  bool Open() const { return Error_ == ERROR_SUCCESS; }
  HKEY Get() const { return Key_; }

 private:
  HKEY Key_ = nullptr;
  LONG Error_ = ERROR_SUCCESS;
};

[[noreturn]] void Fail(LONG error) {
  throw std::runtime_error(Win32Text(DWORD(error)));
}

}  // namespace

bool WinRegKeyExists(TRegRoot root, const std::string& key) {
  return TRegKey(root, key, KEY_READ).Open();
}

void WinRegCreateKey(TRegRoot root, const std::string& key) {
  HKEY handle = nullptr;
  const LONG error = RegCreateKeyExW(RootKey(root), Wide(key).c_str(), 0, nullptr, 0, KEY_WRITE,
                                     nullptr, &handle, nullptr);
  if (error != ERROR_SUCCESS) Fail(error);
  RegCloseKey(handle);
}

void WinRegDeleteKey(TRegRoot root, const std::string& key) {
  const LONG error = RegDeleteTreeW(RootKey(root), Wide(key).c_str());
  if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND) Fail(error);
  RegDeleteKeyW(RootKey(root), Wide(key).c_str());
}

bool WinRegValueExists(TRegRoot root, const std::string& key, const std::string& name) {
  TRegKey handle(root, key, KEY_READ);
  return handle.Open() && RegQueryValueExW(handle.Get(), Wide(name).c_str(), nullptr, nullptr,
                                           nullptr, nullptr) == ERROR_SUCCESS;
}

std::optional<std::string> WinRegReadBinary(TRegRoot root, const std::string& key,
                                            const std::string& name, size_t maxSize) {
  TRegKey handle(root, key, KEY_READ);
  if (!handle.Open()) return std::nullopt;
  const std::wstring wideName = Wide(name);
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(handle.Get(), wideName.c_str(), nullptr, &type, nullptr, &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  if (type != REG_BINARY || size > maxSize)
    throw std::runtime_error("Invalid data type for '" + name + "'");
  std::string bytes(size, '\0');
  if (RegQueryValueExW(handle.Get(), wideName.c_str(), nullptr, &type,
                       reinterpret_cast<BYTE*>(bytes.data()), &size) != ERROR_SUCCESS)
    return std::nullopt;
  if (type != REG_BINARY) throw std::runtime_error("Invalid data type for '" + name + "'");
  bytes.resize(size);
  return bytes;
}

std::optional<uint32_t> WinRegReadDword(TRegRoot root, const std::string& key,
                                        const std::string& name) {
  TRegKey handle(root, key, KEY_READ);
  if (!handle.Open()) return std::nullopt;
  const auto wideName = WideFromUtf8(name);
  DWORD type = 0, value = 0, size = sizeof value;
  if (!wideName ||
      RegQueryValueExW(handle.Get(), wideName->c_str(), nullptr, &type,
                       reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof value)
    return std::nullopt;
  return uint32_t(value);
}

void WinRegWriteBinary(TRegRoot root, const std::string& key, const std::string& name,
                       const std::string& bytes) {
  // The key is made when it is missing, as the program's own store does.
  HKEY handle = nullptr;
  LONG error = RegCreateKeyExW(RootKey(root), Wide(key).c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                               nullptr, &handle, nullptr);
  if (error != ERROR_SUCCESS) Fail(error);
  error = RegSetValueExW(handle, Wide(name).c_str(), 0, REG_BINARY,
                         reinterpret_cast<const BYTE*>(bytes.data()), DWORD(bytes.size()));
  RegCloseKey(handle);
  if (error != ERROR_SUCCESS) Fail(error);
}

}  // namespace tidro
