#include "util/textutil.h"

#include "util/casefold.h"

namespace tidro {

namespace {

char32_t Fold(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  if (c > 0x10FFFF) return c;
  return UserLowerCaseOf(c);
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

char32_t NextUtf8Char(std::string_view s, size_t& i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  auto invalid = [&] {
    ++i;
    return static_cast<char32_t>(0x110000 + c);
  };
  if (c < 0x80) {
    ++i;
    return c;
  }
  int len = 0;
  char32_t cp = 0;
  if ((c & 0xE0) == 0xC0) {
    len = 2;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4;
    cp = c & 0x07;
  } else {
    return invalid();
  }
  if (i + len > s.size()) return invalid();
  for (int k = 1; k < len; ++k) {
    const unsigned char cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) return invalid();
    cp = (cp << 6) | (cc & 0x3F);
  }
  static const char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return invalid();
  i += len;
  return cp;
}

int CompareText(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const char32_t ca = Fold(NextUtf8Char(a, i));
    const char32_t cb = Fold(NextUtf8Char(b, j));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

bool SameText(std::string_view a, std::string_view b) {
  return CompareText(a, b) == 0;
}

std::string UpperAZ(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

bool IsAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size())
    if (NextUtf8Char(s, i) > 0x10FFFF) return false;
  return true;
}

std::string Cp1252ToUtf8(std::string_view s) {
  // 0x80..0x9F of Windows-1252; the five unassigned bytes map to the C1 controls.
  static const char16_t kHigh[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::string out;
  out.reserve(s.size() * 2);
  for (char ch : s) {
    const unsigned char c = static_cast<unsigned char>(ch);
    AppendUtf8(out, c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : c);
  }
  return out;
}

std::string Utf16LeToUtf8(std::string_view bytes) {
  std::string out;
  const size_t units = bytes.size() / 2;
  auto unit = [&](size_t k) {
    return static_cast<char32_t>(static_cast<unsigned char>(bytes[2 * k]) |
                                 (static_cast<unsigned char>(bytes[2 * k + 1]) << 8));
  };
  for (size_t k = 0; k < units; ++k) {
    char32_t u = unit(k);
    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units && unit(k + 1) >= 0xDC00 &&
        unit(k + 1) <= 0xDFFF) {
      u = 0x10000 + ((u - 0xD800) << 10) + (unit(k + 1) - 0xDC00);
      ++k;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      u = 0xFFFD;
    }
    AppendUtf8(out, u);
  }
  return out;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

void AppendByteEscape(std::string& out, unsigned char c) {
  static const char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

// Whether the character at s[i] is shown as it is (false for a control character and for a
// byte that is not valid UTF-8). Len becomes its length in bytes (1 for an invalid byte).
bool ShownAsIs(std::string_view s, size_t i, size_t& Len) {
  size_t next = i;
  const char32_t cp = NextUtf8Char(s, next);
  Len = next - i;
  if (cp > 0x10FFFF) return false;  // a byte that is not valid UTF-8
  return !(cp < 0x20 || (cp >= 0x7F && cp <= 0x9F));
}

// Whether an escape would begin at s[i]: "x" and two hex digits.
bool LooksLikeByteEscape(std::string_view s, size_t i) {
  return i + 2 < s.size() && s[i] == 'x' && IsHexDigit(s[i + 1]) && IsHexDigit(s[i + 2]);
}

}  // namespace

std::string EscapeName(std::string_view Name) {
  // Most names are printable ASCII whose backslashes cannot be read as the start of an
  // escape: those are shown as they are, without looking at each character on its own.
  bool asIs = true;
  for (size_t i = 0; i < Name.size() && asIs; ++i) {
    const unsigned char c = static_cast<unsigned char>(Name[i]);
    asIs = c >= 0x20 && c < 0x7F &&
           (c != '\\' || i + 1 == Name.size() || (Name[i + 1] != '\\' && Name[i + 1] != 'x'));
  }
  if (asIs) return std::string(Name);
  std::string out;
  out.reserve(Name.size());
  size_t i = 0;
  while (i < Name.size()) {
    size_t len = 0;
    if (!ShownAsIs(Name, i, len)) {
      for (size_t k = 0; k < len; ++k)
        AppendByteEscape(out, static_cast<unsigned char>(Name[i + k]));
      i += len;
      continue;
    }
    if (Name[i] == '\\') {
      // Doubled only where it could be read as the start of an escape.
      size_t nextLen = 0;
      const bool escapeFollows =
          i + 1 < Name.size() && (Name[i + 1] == '\\' || !ShownAsIs(Name, i + 1, nextLen) ||
                                  LooksLikeByteEscape(Name, i + 1));
      out += escapeFollows ? "\\\\" : "\\";
      ++i;
      continue;
    }
    out.append(Name.substr(i, len));
    i += len;
  }
  return out;
}

std::string UnescapeName(std::string_view Shown) {
  std::string out;
  out.reserve(Shown.size());
  size_t i = 0;
  while (i < Shown.size()) {
    if (Shown[i] != '\\') {
      out += Shown[i++];
    } else if (i + 1 < Shown.size() && Shown[i + 1] == '\\') {
      out += '\\';
      i += 2;
    } else if (LooksLikeByteEscape(Shown, i + 1)) {
      out += static_cast<char>(HexValue(Shown[i + 2]) * 16 + HexValue(Shown[i + 3]));
      i += 4;
    } else {
      out += Shown[i++];
    }
  }
  return out;
}

std::string EscapeControls(std::string_view Text) {
  std::string out;
  out.reserve(Text.size());
  size_t i = 0;
  while (i < Text.size()) {
    size_t len = 0;
    const char c = Text[i];
    const bool lineBreak = c == '\n' || (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n');
    if (lineBreak || c == '\t' || ShownAsIs(Text, i, len)) {
      if (len == 0) len = 1;
      out.append(Text.substr(i, len));
    } else {
      for (size_t k = 0; k < len; ++k)
        AppendByteEscape(out, static_cast<unsigned char>(Text[i + k]));
    }
    i += len;
  }
  return out;
}

}  // namespace tidro
