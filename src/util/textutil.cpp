/*
 * Decodes, compares, converts and splits text, and writes names with control characters and broken
 * bytes made visible. Comparison, validation and escaping all step through their input with
 * NextUtf8Char, which marks a byte it cannot decode by a value above 0x10FFFF that its callers
 * test for or let through. The converters work the other way, from code points to bytes, through
 * AppendUtf8. EscapeName and UnescapeName are a pair: a change to when one doubles a backslash
 * must be matched in the other.
 */
#include "util/textutil.h"

#include "util/casefold.h"

namespace tidro {

namespace {

// Values above 0x10FFFF are NextUtf8Char's marks for invalid bytes; they pass unchanged, so each
// equals only the same byte.
char32_t Fold(char32_t C) {
  if (C < 0x80) return (C >= 'A' && C <= 'Z') ? C + 32 : C;
  if (C > 0x10FFFF) return C;
  return UserLowerCaseOf(C);
}

// Does not check Cp: a surrogate would come out as three bytes of invalid UTF-8, so callers
// replace it first. U+20AC gives 0xE2 0x82 0xAC.
void AppendUtf8(std::string& Out, char32_t Cp) {
  if (Cp < 0x80) {
    Out += static_cast<char>(Cp);
  } else if (Cp < 0x800) {
    Out += static_cast<char>(0xC0 | (Cp >> 6));
    Out += static_cast<char>(0x80 | (Cp & 0x3F));
  } else if (Cp < 0x10000) {
    Out += static_cast<char>(0xE0 | (Cp >> 12));
    Out += static_cast<char>(0x80 | ((Cp >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Cp & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (Cp >> 18));
    Out += static_cast<char>(0x80 | ((Cp >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((Cp >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (Cp & 0x3F));
  }
}

}  // namespace

char32_t NextUtf8Char(std::string_view S, size_t& I) {
  const unsigned char c = static_cast<unsigned char>(S[I]);
  // Steps over one byte only, whatever length the lead byte announced, so a good character right
  // after a cut-off sequence is still decoded.
  auto invalid = [&] {
    ++I;
    return static_cast<char32_t>(0x110000 + c);
  };
  if (c < 0x80) {
    ++I;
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
  // Must come before the loop, which reads S[I + k] unchecked.
  if (I + len > S.size()) return invalid();
  for (int k = 1; k < len; ++k) {
    const unsigned char cc = static_cast<unsigned char>(S[I + k]);
    if ((cc & 0xC0) != 0x80) return invalid();
    cp = (cp << 6) | (cc & 0x3F);
  }
  // The smallest code point each length may carry, indexed by len. 0xC0 0xAF decodes to 0x2F,
  // below 0x80, and is refused as overlong.
  static const char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return invalid();
  I += len;
  return cp;
}

// The sizes are not compared first, because the two cases of a letter can differ in byte length.
// The first differing folded character decides; if there is none, the text that ends first is the
// smaller.
int CompareText(std::string_view A, std::string_view B) {
  size_t i = 0, j = 0;
  while (i < A.size() && j < B.size()) {
    const char32_t ca = Fold(NextUtf8Char(A, i));
    const char32_t cb = Fold(NextUtf8Char(B, j));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (i < A.size()) return 1;
  if (j < B.size()) return -1;
  return 0;
}

bool SameText(std::string_view A, std::string_view B) {
  return CompareText(A, B) == 0;
}

std::string UpperAZ(std::string_view S) {
  std::string out(S);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

bool IsAscii(std::string_view S) {
  for (char c : S)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

bool IsValidUtf8(std::string_view S) {
  size_t i = 0;
  while (i < S.size())
    if (NextUtf8Char(S, i) > 0x10FFFF) return false;
  return true;
}

std::string Cp1252ToUtf8(std::string_view S) {
  // 0x80..0x9F of Windows-1252; the five unassigned bytes map to the C1 controls.
  static const char16_t kHigh[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::string out;
  out.reserve(S.size() * 2);
  for (char ch : S) {
    const unsigned char c = static_cast<unsigned char>(ch);
    // Outside 0x80 to 0x9F the byte is its own code point: 0xE9 becomes U+00E9, while 0x80 becomes
    // U+20AC through the table.
    AppendUtf8(out, c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : c);
  }
  return out;
}

std::string Utf16LeToUtf8(std::string_view Bytes) {
  std::string out;
  // An odd last byte is half a unit and is dropped.
  const size_t units = Bytes.size() / 2;
  auto unit = [&](size_t K) {
    return static_cast<char32_t>(static_cast<unsigned char>(Bytes[2 * K]) |
                                 (static_cast<unsigned char>(Bytes[2 * K + 1]) << 8));
  };
  for (size_t k = 0; k < units; ++k) {
    char32_t u = unit(k);
    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units && unit(k + 1) >= 0xDC00 &&
        unit(k + 1) <= 0xDFFF) {
      // 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the extra step of k passes the low
      // half.
      u = 0x10000 + ((u - 0xD800) << 10) + (unit(k + 1) - 0xDC00);
      ++k;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      u = 0xFFFD;
    }
    AppendUtf8(out, u);
  }
  return out;
}

std::vector<std::string> SplitLines(std::string_view Text) {
  std::vector<std::string> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < Text.size()) {
    if (Text[i] == '\r' || Text[i] == '\n') {
      lines.emplace_back(Text.substr(start, i - start));
      // CR LF counts as one break, so "a", CR LF, LF, "b" gives "a", "" and "b".
      if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < Text.size()) lines.emplace_back(Text.substr(start));
  return lines;
}

namespace {

bool IsHexDigit(char C) {
  return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F');
}

// Relies on IsHexDigit having accepted C; other characters give a meaningless number.
int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return C - 'A' + 10;
}

// C is unsigned so that bytes from 0x80 up do not index kHex with a negative number.
void AppendByteEscape(std::string& Out, unsigned char C) {
  static const char kHex[] = "0123456789abcdef";
  Out += "\\x";
  Out += kHex[C >> 4];
  Out += kHex[C & 15];
}

// Whether the character at s[i] is shown as it is (false for a control character and for a
// byte that is not valid UTF-8). Len becomes its length in bytes (1 for an invalid byte).
bool ShownAsIs(std::string_view S, size_t I, size_t& Len) {
  size_t next = I;
  const char32_t cp = NextUtf8Char(S, next);
  Len = next - I;
  if (cp > 0x10FFFF) return false;  // a byte that is not valid UTF-8
  return !(cp < 0x20 || (cp >= 0x7F && cp <= 0x9F));
}

// Whether an escape would begin at s[i]: "x" and two hex digits.
bool LooksLikeByteEscape(std::string_view S, size_t I) {
  return I + 2 < S.size() && S[I] == 'x' && IsHexDigit(S[I + 1]) && IsHexDigit(S[I + 2]);
}

}  // namespace

std::string EscapeName(std::string_view Name) {
  // Most names are printable ASCII whose backslashes cannot be read as the start of an
  // escape: those are shown as they are, without looking at each character on its own.
  bool asIs = true;
  for (size_t i = 0; i < Name.size() && asIs; ++i) {
    const unsigned char c = static_cast<unsigned char>(Name[i]);
    // Stricter than needed: "\xyz" fails here too, and the loop below then still writes its
    // backslash single.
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
      // Looks at what will be written next: a backslash, an escape, or a literal "x" with two hex
      // digits. Two backslashes and "a" become three and "a", which UnescapeName reads as a pair,
      // then a single one.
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
    // The pair is tested before the byte escape, so "\\x1b" gives a backslash and "x1b", not an
    // ESC byte. A backslash that starts neither form stands for itself.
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
      // ShownAsIs was not called for a line break or tab, so len is still 0 and the loop would
      // never advance. A lone CR does reach it and is written as "\x0d".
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
