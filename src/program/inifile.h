// The settings file beside the program, in the Windows private-profile (INI) format:
// "[Section]" lines, "Key=Value" lines and ";" comments; section and key names compared
// without regard to case, names and values trimmed of spaces and tabs, a value enclosed in
// matching single or double quotes read without them. The first section or key of a name
// wins. Rewriting keeps every other line (sections, keys, comments, blank lines) in order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace tidro {

// The text of a settings file, parsed for lookup and edited line by line (no platform).
class TIniText {
 public:
  explicit TIniText(std::string_view Text = {});

  // The value of a key; nullopt when the section or the key is missing.
  std::optional<std::string> ReadValue(std::string_view Section, std::string_view Key) const;
  // Replaces the key's value in place, or adds the key at the end of its section, or adds
  // the section at the end of the text.
  void WriteValue(std::string_view Section, std::string_view Key, std::string_view Value);
  // The whole text; every line ends with the text's line break (CR-LF unless the text read
  // used bare LF). A UTF-8 byte order mark read is written again.
  std::string Text() const;

 private:
  struct TSectionSpan {
    size_t Header;  // index of the "[...]" line
    size_t End;     // one past the last line of the section
  };
  std::optional<TSectionSpan> FindSection(std::string_view Section) const;
  std::optional<size_t> FindKey(const TSectionSpan& Span, std::string_view Key) const;

  std::vector<std::string> Lines_;
  std::string LineBreak_ = "\r\n";
  bool Bom_ = false;
};

// A whole integer setting: optional sign and decimal digits, or "0x"/"$" and up to eight
// hexadecimal digits (taken as a 32-bit pattern). False when the text is no such integer
// or does not fit.
bool ParseIniInteger(std::string_view Text, int& Value);

// The settings file on the host. Every call reads the file afresh; every write rewrites the
// whole file atomically. A missing or unreadable file reads as empty (the caller's
// defaults); the first write creates it.
class TIniFile {
 public:
  TIniFile(IPlatform& Platform, std::string HostPath);

  const std::string& FileName() const { return FileName_; }

  // The caller's default when the key is missing or its value is not a valid integer.
  int ReadInteger(std::string_view Section, std::string_view Key, int Default) const;
  std::string ReadString(std::string_view Section, std::string_view Key,
                         const std::string& Default) const;
  // Throw std::runtime_error("Unable to write to <file>") when the file cannot be written
  // (or exists but cannot be read, so that rewriting it would lose its content).
  void WriteInteger(std::string_view Section, std::string_view Key, int Value);
  void WriteString(std::string_view Section, std::string_view Key, std::string_view Value);

 private:
  std::optional<std::string> ReadValue(std::string_view Section, std::string_view Key) const;

  IPlatform& Platform_;
  std::string FileName_;
};

}  // namespace tidro
