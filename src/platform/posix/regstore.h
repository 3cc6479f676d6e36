// A small registry: keys and typed values of two roots, each kept in a text file in the
// REGEDIT4 format (HKEY_CURRENT_USER.reg, HKEY_LOCAL_MACHINE.reg) in one folder.
//
//   REGEDIT4
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Example]
//   "Bytes"=hex:48,00,01
//   "Text"="a \"quoted\" word and a \\ backslash"
//   "Count"=dword:0000002a
//   @="the key's default value"
//
// A missing file is an empty root. Key and value names are compared without regard to case;
// a key exists when it or one of its subkeys is written down. Every change rewrites the
// root's file atomically (temporary file beside it, flushed, renamed over). A damaged file
// is read up to its first unsound line; when such a file is rewritten, its old content is
// kept beside it as "<file>.bad". The file is read again at every call, so changes made by
// another program are seen at once. Safe to use from several threads.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace tidro {

// Value types, with the Windows numbers.
enum class TRegType : uint32_t { String = 1, ExpandString = 2, Binary = 3, Dword = 4 };

struct TRegValue {
  std::string Name;  // "" = the default value (@)
  uint32_t Type = uint32_t(TRegType::Binary);
  std::string Data;  // raw bytes; a string without its final zero; a dword little-endian
};

class TRegStore {
 public:
  explicit TRegStore(std::string Folder);

  // $TIDRO_REGISTRY, else $XDG_CONFIG_HOME/tidro, else ~/.config/tidro.
  static std::string DefaultFolder();
  // The file of a root.
  std::string FileOf(TRegRoot Root) const;

  bool KeyExists(TRegRoot Root, const std::string& Key);
  // Creates the key and its parents; an existing key stays. Throws std::runtime_error
  // when the file cannot be written.
  void CreateKey(TRegRoot Root, const std::string& Key);
  // Deletes the key with its subkeys and values; a missing key is no error. Throws when the
  // file cannot be written.
  void DeleteKey(TRegRoot Root, const std::string& Key);
  bool ValueExists(TRegRoot Root, const std::string& Key, const std::string& Name);
  // nullopt when the key or the value is missing.
  std::optional<TRegValue> ReadValue(TRegRoot Root, const std::string& Key,
                                     const std::string& Name);
  // Binary value of at most maxSize bytes; nullopt when the key or value is missing; throws
  // std::runtime_error("Invalid data type for '<name>'") when it is not binary or too long.
  std::optional<std::string> ReadBinary(TRegRoot Root, const std::string& Key,
                                        const std::string& Name, size_t MaxSize);
  // Writes a value, creating the key; throws when the file cannot be written.
  void WriteValue(TRegRoot Root, const std::string& Key, const TRegValue& Value);
  void WriteBinary(TRegRoot Root, const std::string& Key, const std::string& Name,
                   const std::string& Bytes);
  void WriteString(TRegRoot Root, const std::string& Key, const std::string& Name,
                   const std::string& Text);
  void WriteDword(TRegRoot Root, const std::string& Key, const std::string& Name, uint32_t Value);

  // The text of a hive and its parsing (exposed for tests).
  struct TKey {
    std::string Name;  // below the root, "SOFTWARE\Example"
    std::vector<TRegValue> Values;
  };
  struct THive {
    std::vector<TKey> Keys;
    bool Damaged = false;  // the text had an unsound line; what came before it is kept
  };
  static THive ParseHive(const std::string& Text, const std::string& RootName);
  static std::string FormatHive(const THive& Hive, const std::string& RootName);
  static const char* RootName(TRegRoot Root);

 private:
  THive Load(TRegRoot Root, bool& Damaged);
  void Save(TRegRoot Root, const THive& Hive, bool Damaged);

  std::string Folder_;
  std::mutex Lock_;
};

}  // namespace tidro
