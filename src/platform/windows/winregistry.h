// The registry of the Windows backend: the system's own, through the wide registry calls.
// Keys are paths below a root with '\' between their parts, as the core writes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace tidro {

bool WinRegKeyExists(TRegRoot Root, const std::string& Key);
// Throws std::runtime_error with the system's text when the key cannot be made.
void WinRegCreateKey(TRegRoot Root, const std::string& Key);
// The key with everything below it; a missing key is no error.
void WinRegDeleteKey(TRegRoot Root, const std::string& Key);
bool WinRegValueExists(TRegRoot Root, const std::string& Key, const std::string& Name);
// nullopt when the key or the value is missing; throws "Invalid data type for '<name>'"
// when the value is not binary or longer than maxSize.
std::optional<std::string> WinRegReadBinary(TRegRoot Root, const std::string& Key,
                                            const std::string& Name, size_t MaxSize);
// A DWORD value; nullopt when the key or the value is missing or the value is no DWORD.
std::optional<uint32_t> WinRegReadDword(TRegRoot Root, const std::string& Key,
                                        const std::string& Name);
// Throws std::runtime_error with the system's text when the value cannot be written.
void WinRegWriteBinary(TRegRoot Root, const std::string& Key, const std::string& Name,
                       const std::string& Bytes);

}  // namespace tidro
