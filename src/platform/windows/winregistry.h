// The registry of the Windows backend: the system's own, through the wide registry calls.
// Keys are paths below a root with '\' between their parts, as the core writes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace tidro {

bool WinRegKeyExists(TRegRoot root, const std::string& key);
// Throws std::runtime_error with the system's text when the key cannot be made.
void WinRegCreateKey(TRegRoot root, const std::string& key);
// The key with everything below it; a missing key is no error.
void WinRegDeleteKey(TRegRoot root, const std::string& key);
bool WinRegValueExists(TRegRoot root, const std::string& key, const std::string& name);
// nullopt when the key or the value is missing; throws "Invalid data type for '<name>'"
// when the value is not binary or longer than maxSize.
std::optional<std::string> WinRegReadBinary(TRegRoot root, const std::string& key,
                                            const std::string& name, size_t maxSize);
// A DWORD value; nullopt when the key or the value is missing or the value is no DWORD.
std::optional<uint32_t> WinRegReadDword(TRegRoot root, const std::string& key,
                                        const std::string& name);
// Throws std::runtime_error with the system's text when the value cannot be written.
void WinRegWriteBinary(TRegRoot root, const std::string& key, const std::string& name,
                       const std::string& bytes);

}  // namespace tidro
