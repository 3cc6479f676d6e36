#include "program/inifile.h"

#include <cstdint>
#include <stdexcept>

#include "util/textutil.h"

namespace tidro {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view S) {
  const size_t first = S.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = S.find_last_not_of(" \t");
  return S.substr(first, last - first + 1);
}

// The section name of a "[...]" line, or nullopt when the line is no section header.
std::optional<std::string_view> SectionName(std::string_view Line) {
  const std::string_view t = Trim(Line);
  if (t.empty() || t.front() != '[') return std::nullopt;
  const std::string_view inner = t.substr(1);
  return Trim(inner.substr(0, inner.find(']')));
}

bool IsComment(std::string_view Line) {
  const std::string_view t = Trim(Line);
  return !t.empty() && t.front() == ';';
}

// Splits a "Key=Value" line; false for comments, section headers and lines without "=".
bool SplitKeyLine(std::string_view Line, std::string_view& Key, std::string_view& Value) {
  if (IsComment(Line) || SectionName(Line)) return false;
  const size_t eq = Line.find('=');
  if (eq == std::string_view::npos) return false;
  Key = Trim(Line.substr(0, eq));
  Value = Trim(Line.substr(eq + 1));
  return true;
}

std::string_view Unquote(std::string_view V) {
  if (V.size() >= 2 && (V.front() == '"' || V.front() == '\'') && V.back() == V.front())
    return V.substr(1, V.size() - 2);
  return V;
}

}  // namespace

TIniText::TIniText(std::string_view Text) {
  if (Text.substr(0, kBom.size()) == kBom) {
    Bom_ = true;
    Text.remove_prefix(kBom.size());
  }
  const size_t firstBreak = Text.find('\n');
  if (firstBreak != std::string_view::npos && (firstBreak == 0 || Text[firstBreak - 1] != '\r'))
    LineBreak_ = "\n";
  size_t start = 0;
  while (start < Text.size()) {
    size_t end = Text.find('\n', start);
    const size_t next = end == std::string_view::npos ? Text.size() : end + 1;
    if (end == std::string_view::npos) end = Text.size();
    std::string_view line = Text.substr(start, end - start);
    // Every carriage return before the line feed belongs to the line break (a damaged file
    // may hold several), so that a line reads the same after the text is written again.
    while (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    Lines_.emplace_back(line);
    start = next;
  }
}

std::optional<TIniText::TSectionSpan> TIniText::FindSection(std::string_view Section) const {
  for (size_t i = 0; i < Lines_.size(); ++i) {
    const auto name = SectionName(Lines_[i]);
    if (!name || !SameText(*name, Trim(Section))) continue;
    size_t end = i + 1;
    while (end < Lines_.size() && !SectionName(Lines_[end]))
      ++end;
    return TSectionSpan{i, end};
  }
  return std::nullopt;
}

std::optional<size_t> TIniText::FindKey(const TSectionSpan& Span, std::string_view Key) const {
  for (size_t i = Span.Header + 1; i < Span.End; ++i) {
    std::string_view k, v;
    if (SplitKeyLine(Lines_[i], k, v) && SameText(k, Trim(Key))) return i;
  }
  return std::nullopt;
}

std::optional<std::string> TIniText::ReadValue(std::string_view Section,
                                               std::string_view Key) const {
  const auto span = FindSection(Section);
  if (!span) return std::nullopt;
  const auto line = FindKey(*span, Key);
  if (!line) return std::nullopt;
  std::string_view k, v;
  SplitKeyLine(Lines_[*line], k, v);
  return std::string(Unquote(v));
}

void TIniText::WriteValue(std::string_view Section, std::string_view Key, std::string_view Value) {
  const auto span = FindSection(Section);
  if (!span) {
    if (!Lines_.empty() && !Trim(Lines_.back()).empty()) Lines_.emplace_back();
    Lines_.push_back("[" + std::string(Trim(Section)) + "]");
    Lines_.push_back(std::string(Trim(Key)) + "=" + std::string(Value));
    return;
  }
  if (const auto line = FindKey(*span, Key)) {
    std::string_view k, v;
    SplitKeyLine(Lines_[*line], k, v);
    Lines_[*line] = std::string(k) + "=" + std::string(Value);
    return;
  }
  // New key: after the section's last non-blank line, so blank lines before the next
  // section stay where they are.
  size_t at = span->End;
  while (at > span->Header + 1 && Trim(Lines_[at - 1]).empty())
    --at;
  Lines_.insert(Lines_.begin() + static_cast<std::ptrdiff_t>(at),
                std::string(Trim(Key)) + "=" + std::string(Value));
}

std::string TIniText::Text() const {
  std::string out = Bom_ ? std::string(kBom) : std::string();
  for (const auto& line : Lines_) {
    out += line;
    out += LineBreak_;
  }
  return out;
}

bool ParseIniInteger(std::string_view Text, int& Value) {
  Text = Trim(Text);
  bool negative = false;
  if (!Text.empty() && (Text.front() == '+' || Text.front() == '-')) {
    negative = Text.front() == '-';
    Text.remove_prefix(1);
  }
  int base = 10;
  if (Text.size() > 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X')) {
    base = 16;
    Text.remove_prefix(2);
  } else if (Text.size() > 1 && Text[0] == '$') {
    base = 16;
    Text.remove_prefix(1);
  }
  if (Text.empty() || (base == 16 && Text.size() > 8)) return false;
  uint64_t magnitude = 0;
  for (char c : Text) {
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
    Value = static_cast<int32_t>(negative ? uint32_t(0) - bits : bits);
    return true;
  }
  if (!negative && magnitude > uint64_t(INT32_MAX)) return false;
  Value =
      negative ? static_cast<int>(-static_cast<int64_t>(magnitude)) : static_cast<int>(magnitude);
  return true;
}

TIniFile::TIniFile(IPlatform& Platform, std::string HostPath)
    : Platform_(Platform), FileName_(std::move(HostPath)) {}

std::optional<std::string> TIniFile::ReadValue(std::string_view Section,
                                               std::string_view Key) const {
  std::string text;
  try {
    if (!Platform_.HostFileExists(FileName_)) return std::nullopt;
    text = Platform_.ReadHostFile(FileName_);
  } catch (const std::exception&) {
    // An unreadable settings file gives the defaults; so does one another user could have
    // written (the desktop program refuses to start with it, see CheckProgramFiles).
    return std::nullopt;
  }
  return TIniText(text).ReadValue(Section, Key);
}

int TIniFile::ReadInteger(std::string_view Section, std::string_view Key, int Default) const {
  const auto text = ReadValue(Section, Key);
  int value;
  return text && ParseIniInteger(*text, value) ? value : Default;
}

std::string TIniFile::ReadString(std::string_view Section, std::string_view Key,
                                 const std::string& Default) const {
  auto text = ReadValue(Section, Key);
  return text ? std::move(*text) : Default;
}

void TIniFile::WriteInteger(std::string_view Section, std::string_view Key, int Value) {
  WriteString(Section, Key, std::to_string(Value));
}

void TIniFile::WriteString(std::string_view Section, std::string_view Key, std::string_view Value) {
  try {
    std::string old;
    if (Platform_.HostFileExists(FileName_)) old = Platform_.ReadHostFile(FileName_);
    TIniText text(old);
    text.WriteValue(Section, Key, Value);
    Platform_.WriteHostFileAtomic(FileName_, text.Text());
  } catch (const TUnsafeFileError&) {
    throw;  // its own message names the file, its owner and the rule
  } catch (const std::exception&) {
    throw std::runtime_error("Unable to write to " + FileName_);
  }
}

}  // namespace tidro
