// Version information in the Windows binary version-info layout: a tree of blocks, each
// {wLength, wValueLength, wType, UTF-16 key, padding to 32 bits, value, padding, children}.
// The root "VS_VERSION_INFO" holds the fixed file info; "StringFileInfo" holds one string
// table per language and code page ("040904b0"); "VarFileInfo\Translation" lists them.
//
// Reading never fails loudly: a block that is damaged anywhere gives "" or false for what
// cannot be reached, and every read is bounds-checked.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace tidro {

// The string entries GetVersionString can read.
enum class VersionEntry : int {
  CompanyName = 0,
  FileDescription = 1,
  FileVersion = 2,
  InternalName = 3,
  LegalCopyright = 4,
  OriginalFilename = 5,
  ProductName = 6,
  ProductVersion = 7,
};
extern const std::array<const char*, 8> VersionEntryNames;

constexpr uint32_t kFixedFileInfoSignature = 0xFEEF04BD;
constexpr uint32_t VS_FF_PRERELEASE = 0x2;

// The fixed file info record (VS_FIXEDFILEINFO), 52 bytes.
struct TFixedFileInfo {
  uint32_t Signature = kFixedFileInfoSignature;
  uint32_t StrucVersion = 0x00010000;
  uint32_t FileVersionMS = 0;
  uint32_t FileVersionLS = 0;
  uint32_t ProductVersionMS = 0;
  uint32_t ProductVersionLS = 0;
  uint32_t FileFlagsMask = 0x3F;
  uint32_t FileFlags = 0;
  uint32_t FileOS = 0x00040004;  // NT, 32-bit Windows
  uint32_t FileType = 1;         // application
  uint32_t FileSubtype = 0;
  uint32_t FileDateMS = 0;
  uint32_t FileDateLS = 0;
};

// A value found by VerQueryValue: the block's type (0 binary, 1 text) and its value bytes.
struct TVersionValue {
  uint16_t Type = 0;
  std::string Bytes;
};

// The value at a path such as "\", "\VarFileInfo\Translation" or
// "\StringFileInfo\040904b0\FileVersion" (keys compared without regard to ASCII case);
// nullopt when the path does not lead to a block.
std::optional<TVersionValue> VerQueryValue(std::string_view Block, std::string_view SubBlock);

// The text of one string entry, through the string table of the preferred translation:
// the first US English (0x0409) entry, else the first English one, else the first; without
// a translation list the table "040904E4". Text up to the first NUL, as UTF-8; "" when
// missing.
std::string GetVersionString(std::string_view Block, VersionEntry Entry);
// The pre-release flag of the fixed file info (the flags mask is not consulted).
bool IsPreRelease(std::string_view Block);
// The fixed file info of the root block; nullopt when absent, short or of a wrong signature.
std::optional<TFixedFileInfo> ReadFixedFileInfo(std::string_view Block);

// The same for the version block embedded in an executable (host path).
std::string GetVersionString(IPlatform& Platform, const std::string& HostFileName,
                             VersionEntry Entry);
bool IsPreRelease(IPlatform& Platform, const std::string& HostFileName);

// ---- Building a block -----------------------------------------------------------------
struct TVersionStringTable {
  uint16_t Language = 0x0409;
  uint16_t CodePage = 0x04B0;
  std::vector<std::pair<std::string, std::string>> Strings;  // UTF-8 key, UTF-8 value
};

struct TVersionBlockSpec {
  std::optional<TFixedFileInfo> Fixed;  // nullopt: the root has no value
  std::vector<TVersionStringTable> StringTables;
  // (language, code page) pairs; nullopt: no VarFileInfo block at all.
  std::optional<std::vector<std::pair<uint16_t, uint16_t>>> Translations;
};

// The binary block. Throws std::length_error when a block would exceed 65535 bytes.
std::string BuildVersionBlock(const TVersionBlockSpec& Spec);

// "1.2.3" -> {1, 2, 3, 0}: up to four dot-separated numbers, missing ones 0; a part that is
// not a number below 65536 counts as 0.
std::array<uint16_t, 4> ParseVersionNumbers(std::string_view Text);
// The fixed file info of a program with the given version numbers and flags.
TFixedFileInfo MakeFixedFileInfo(const std::array<uint16_t, 4>& FileVersion,
                                 const std::array<uint16_t, 4>& ProductVersion, uint32_t FileFlags);

}  // namespace tidro
