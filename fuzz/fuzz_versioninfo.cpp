// The version block: every read of a damaged block is bounds-checked and gives "" or false
// for what cannot be reached.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "program/versioninfo.h"

using namespace tidro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view block(reinterpret_cast<const char*>(data), size);
  for (size_t e = 0; e < VersionEntryNames.size(); ++e)
    (void)GetVersionString(block, static_cast<VersionEntry>(e));
  (void)IsPreRelease(block);
  (void)ReadFixedFileInfo(block);
  for (const char* path : {"\\", "\\VarFileInfo\\Translation", "\\StringFileInfo",
                           "\\StringFileInfo\\040904b0\\FileVersion", "", "\\\\", "\\x\\"})
    (void)VerQueryValue(block, path);
  return 0;
}
