/*
 * Reads and writes registry values and creates and deletes keys, with UTF-8 names turned into
 * UTF-16 for the wide API. The read functions open their key through TRegKey and treat one that
 * can't be opened as absent. The functions that change the registry work from the root directly
 * and report system errors through Fail as exceptions. No state is shared between calls: each
 * opens and closes its own handle.
 */
#include "platform/windows/winregistry.h"

#include "platform/windows/winapi.h"

#include <stdexcept>

#include "platform/windows/winerror.h"
#include "platform/windows/wintext.h"

namespace tidro {

namespace {

HKEY RootKey(TRegRoot Root) {
  return Root == TRegRoot::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

// For names that must convert: text that is not UTF-8 throws here, before the registry call it was
// meant for.
std::wstring Wide(const std::string& Text) {
  auto wide = WideFromUtf8(Text);
  if (!wide) throw std::runtime_error("Invalid registry name '" + Text + "'");
  return *wide;
}

// An open key, closed with the object.
class TRegKey {
 public:
  // A failed open does not throw; a key path that is not UTF-8 is recorded as ERROR_INVALID_NAME,
  // so callers see it as a key that is not open.
  TRegKey(TRegRoot Root, const std::string& Key, REGSAM Access) {
    const auto wide = WideFromUtf8(Key);
    Error_ = wide ? RegOpenKeyExW(RootKey(Root), wide->c_str(), 0, Access, &Key_)
                  : LONG(ERROR_INVALID_NAME);
  }
  ~TRegKey() {
    // Error_ decides ownership: only a successful open left a handle to close. A copy would close
    // it twice, hence the deleted copies.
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

[[noreturn]] void Fail(LONG Error) {
  throw std::runtime_error(Win32Text(DWORD(Error)));
}

}  // namespace

bool WinRegKeyExists(TRegRoot Root, const std::string& Key) {
  // False for any failed open, so a key that exists but denies read access also counts as missing.
  return TRegKey(Root, Key, KEY_READ).Open();
}

void WinRegCreateKey(TRegRoot Root, const std::string& Key) {
  HKEY handle = nullptr;
  const LONG error = RegCreateKeyExW(RootKey(Root), Wide(Key).c_str(), 0, nullptr, 0, KEY_WRITE,
                                     nullptr, &handle, nullptr);
  if (error != ERROR_SUCCESS) Fail(error);
  RegCloseKey(handle);
}

void WinRegDeleteKey(TRegRoot Root, const std::string& Key) {
  const LONG error = RegDeleteTreeW(RootKey(Root), Wide(Key).c_str());
  // A missing key counts as deleted. The result of the call below is ignored, as the tree call may
  // have removed the key itself.
  if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND) Fail(error);
  RegDeleteKeyW(RootKey(Root), Wide(Key).c_str());
}

bool WinRegValueExists(TRegRoot Root, const std::string& Key, const std::string& Name) {
  TRegKey handle(Root, Key, KEY_READ);
  return handle.Open() && RegQueryValueExW(handle.Get(), Wide(Name).c_str(), nullptr, nullptr,
                                           nullptr, nullptr) == ERROR_SUCCESS;
}

std::optional<std::string> WinRegReadBinary(TRegRoot Root, const std::string& Key,
                                            const std::string& Name, size_t MaxSize) {
  TRegKey handle(Root, Key, KEY_READ);
  if (!handle.Open()) return std::nullopt;
  const std::wstring wideName = Wide(Name);
  DWORD type = 0, size = 0;
  // The first call asks only for type and size, so a value over MaxSize is rejected before memory
  // is allocated for it.
  if (RegQueryValueExW(handle.Get(), wideName.c_str(), nullptr, &type, nullptr, &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  if (type != REG_BINARY || size > MaxSize)
    throw std::runtime_error("Invalid data type for '" + Name + "'");
  std::string bytes(size, '\0');
  // The value may change between the two calls: one that has grown fails here and gives nullopt, a
  // new type throws, and a shorter one is trimmed by the resize. An empty value gives an empty
  // string, not nullopt.
  if (RegQueryValueExW(handle.Get(), wideName.c_str(), nullptr, &type,
                       reinterpret_cast<BYTE*>(bytes.data()), &size) != ERROR_SUCCESS)
    return std::nullopt;
  if (type != REG_BINARY) throw std::runtime_error("Invalid data type for '" + Name + "'");
  bytes.resize(size);
  return bytes;
}

std::optional<uint32_t> WinRegReadDword(TRegRoot Root, const std::string& Key,
                                        const std::string& Name) {
  TRegKey handle(Root, Key, KEY_READ);
  if (!handle.Open()) return std::nullopt;
  // Unlike Wide, this does not throw: an invalid name reads as a missing value.
  const auto wideName = WideFromUtf8(Name);
  DWORD type = 0, value = 0, size = sizeof value;
  // A value over 4 bytes fails the query; the size check also rejects a REG_DWORD stored with
  // fewer, say 2.
  if (!wideName ||
      RegQueryValueExW(handle.Get(), wideName->c_str(), nullptr, &type,
                       reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof value)
    return std::nullopt;
  return uint32_t(value);
}

void WinRegWriteBinary(TRegRoot Root, const std::string& Key, const std::string& Name,
                       const std::string& Bytes) {
  // The key is made when it is missing, as the program's own store does.
  HKEY handle = nullptr;
  LONG error = RegCreateKeyExW(RootKey(Root), Wide(Key).c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                               nullptr, &handle, nullptr);
  if (error != ERROR_SUCCESS) Fail(error);
  error = RegSetValueExW(handle, Wide(Name).c_str(), 0, REG_BINARY,
                         reinterpret_cast<const BYTE*>(Bytes.data()), DWORD(Bytes.size()));
  // Closed before the error is checked, because Fail throws and no object owns this handle.
  RegCloseKey(handle);
  if (error != ERROR_SUCCESS) Fail(error);
}

}  // namespace tidro
