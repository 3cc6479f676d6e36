#include "program/inifile.h"

#include <cstdint>
#include <stdexcept>

#include "util/textutil.h"

namespace tidro {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

// The section name of a "[...]" line, or nullopt when the line is no section header.
std::optional<std::string_view> SectionName(std::string_view line) {
  const std::string_view t = Trim(line);
  if (t.empty() || t.front() != '[') return std::nullopt;
  const std::string_view inner = t.substr(1);
  return Trim(inner.substr(0, inner.find(']')));
}

bool IsComment(std::string_view line) {
  const std::string_view t = Trim(line);
  return !t.empty() && t.front() == ';';
}

// Splits a "Key=Value" line; false for comments, section headers and lines without "=".
bool SplitKeyLine(std::string_view line, std::string_view& key, std::string_view& value) {
  if (IsComment(line) || SectionName(line)) return false;
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  key = Trim(line.substr(0, eq));
  value = Trim(line.substr(eq + 1));
  return true;
}

std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

}  // namespace

TIniText::TIniText(std::string_view text) {
  if (text.substr(0, kBom.size()) == kBom) {
    Bom_ = true;
    text.remove_prefix(kBom.size());
  }
  const size_t firstBreak = text.find('\n');
  if (firstBreak != std::string_view::npos && (firstBreak == 0 || text[firstBreak - 1] != '\r'))
    LineBreak_ = "\n";
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    const size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // Every carriage return before the line feed belongs to the line break (a damaged file
    // may hold several), so that a line reads the same after the text is written again.
    while (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    Lines_.emplace_back(line);
    start = next;
  }
}

std::optional<TIniText::TSectionSpan> TIniText::FindSection(std::string_view section) const {
  for (size_t i = 0; i < Lines_.size(); ++i) {
    const auto name = SectionName(Lines_[i]);
    if (!name || !SameText(*name, Trim(section))) continue;
    size_t end = i + 1;
    while (end < Lines_.size() && !SectionName(Lines_[end]))
      ++end;
    return TSectionSpan{i, end};
  }
  return std::nullopt;
}

std::optional<size_t> TIniText::FindKey(const TSectionSpan& span, std::string_view key) const {
  for (size_t i = span.Header + 1; i < span.End; ++i) {
    std::string_view k, v;
    if (SplitKeyLine(Lines_[i], k, v) && SameText(k, Trim(key))) return i;
  }
  return std::nullopt;
}

std::optional<std::string> TIniText::ReadValue(std::string_view section,
                                               std::string_view key) const {
  const auto span = FindSection(section);
  if (!span) return std::nullopt;
  const auto line = FindKey(*span, key);
  if (!line) return std::nullopt;
  std::string_view k, v;
  SplitKeyLine(Lines_[*line], k, v);
  return std::string(Unquote(v));
}

void TIniText::WriteValue(std::string_view section, std::string_view key, std::string_view value) {
  const auto span = FindSection(section);
  if (!span) {
    if (!Lines_.empty() && !Trim(Lines_.back()).empty()) Lines_.emplace_back();
    Lines_.push_back("[" + std::string(Trim(section)) + "]");
    Lines_.push_back(std::string(Trim(key)) + "=" + std::string(value));
    return;
  }
  if (const auto line = FindKey(*span, key)) {
    std::string_view k, v;
    SplitKeyLine(Lines_[*line], k, v);
    Lines_[*line] = std::string(k) + "=" + std::string(value);
    return;
  }
  // New key: after the section's last non-blank line, so blank lines before the next
  // section stay where they are.
  size_t at = span->End;
  while (at > span->Header + 1 && Trim(Lines_[at - 1]).empty())
    --at;
  Lines_.insert(Lines_.begin() + static_cast<std::ptrdiff_t>(at),
                std::string(Trim(key)) + "=" + std::string(value));
}

std::string TIniText::Text() const {
  std::string out = Bom_ ? std::string(kBom) : std::string();
  for (const auto& line : Lines_) {
    out += line;
    out += LineBreak_;
  }
  return out;
}

bool ParseIniInteger(std::string_view text, int& value) {
  text = Trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  } else if (text.size() > 1 && text[0] == '$') {
    base = 16;
    text.remove_prefix(1);
  }
  if (text.empty() || (base == 16 && text.size() > 8)) return false;
  uint64_t magnitude = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    magnitude = magnitude * base + digit;
    if (base == 10 && magnitude > uint64_t(INT32_MAX) + 1) return false;
  }
  if (base == 16) {
    // A hexadecimal setting is a bit pattern of 32 bits.
    const auto bits = static_cast<uint32_t>(magnitude);
    value = static_cast<int32_t>(negative ? uint32_t(0) - bits : bits);
    return true;
  }
  if (!negative && magnitude > uint64_t(INT32_MAX)) return false;
  value =
      negative ? static_cast<int>(-static_cast<int64_t>(magnitude)) : static_cast<int>(magnitude);
  return true;
}

TIniFile::TIniFile(IPlatform& platform, std::string hostPath)
    : Platform_(platform), FileName_(std::move(hostPath)) {}

std::optional<std::string> TIniFile::ReadValue(std::string_view section,
                                               std::string_view key) const {
  std::string text;
  try {
    if (!Platform_.HostFileExists(FileName_)) return std::nullopt;
    text = Platform_.ReadHostFile(FileName_);
  } catch (const std::exception&) {
    // An unreadable settings file gives the defaults; so does one another user could have
    // written (the desktop program refuses to start with it, see CheckProgramFiles).
    return std::nullopt;
  }
  return TIniText(text).ReadValue(section, key);
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int Default) const {
  const auto text = ReadValue(section, key);
  int value;
  return text && ParseIniInteger(*text, value) ? value : Default;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 const std::string& Default) const {
  auto text = ReadValue(section, key);
  return text ? std::move(*text) : Default;
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  try {
    std::string old;
    if (Platform_.HostFileExists(FileName_)) old = Platform_.ReadHostFile(FileName_);
    TIniText text(old);
    text.WriteValue(section, key, value);
    Platform_.WriteHostFileAtomic(FileName_, text.Text());
  } catch (const TUnsafeFileError&) {
    throw;  // its own message names the file, its owner and the rule
  } catch (const std::exception&) {
    throw std::runtime_error("Unable to write to " + FileName_);
  }
}

}  // namespace tidro
