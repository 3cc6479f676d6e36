/*
 * Keeps registry keys and typed values by turning a root's whole text file into an in-memory hive
 * and back. Each public call takes the lock, directly or through ReadValue or WriteValue, and
 * loads a fresh hive; a change edits that copy and hands it to Save, so no parsed state survives
 * between calls. Keys are a flat list of normalized full paths, not a tree, so parents and subkeys
 * are found by comparing prefixes. ParseHive and FormatHive must stay in step: what one writes,
 * the other has to read back to the same type and bytes.
 */
#include "platform/posix/regstore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/posix/atomicfile.h"
#include "platform/posix/userhome.h"
#include "platform/syserror.h"
#include "util/textutil.h"

namespace tidro {

namespace {

std::string NormalizeKey(const std::string& Key) {
  std::string out;
  for (char c : Key) {
    if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == '\\')
    out.pop_back();
  return out;
}

// Both paths must be normalized. The character after the prefix has to be a backslash, or
// SOFTWARE\Ex would count as the parent of SOFTWARE\Example. An empty parent is the root and
// matches every key.
bool IsSameOrSubkey(const std::string& Parent, const std::string& Key) {
  if (Parent.empty()) return true;
  if (Key.size() < Parent.size()) return false;
  if (!SameText(std::string_view(Key).substr(0, Parent.size()), Parent)) return false;
  return Key.size() == Parent.size() || Key[Parent.size()] == '\\';
}

std::string Trim(std::string_view S) {
  size_t b = 0, e = S.size();
  while (b < e && (S[b] == ' ' || S[b] == '\t'))
    ++b;
  while (e > b && (S[e - 1] == ' ' || S[e - 1] == '\t'))
    --e;
  return std::string(S.substr(b, e - b));
}

// A quoted text at s[pos] ('"' ... '"', with \\ and \" escapes); pos ends after it.
bool ParseQuoted(const std::string& S, size_t& Pos, std::string& Out) {
  if (Pos >= S.size() || S[Pos] != '"') return false;
  Out.clear();
  // Pos moves only on success, so a text without its closing quote leaves it where it was, though
  // Out may then hold a part. An escape takes whatever character follows the backslash, not just a
  // quote or another backslash.
  for (size_t i = Pos + 1; i < S.size(); ++i) {
    char c = S[i];
    if (c == '\\') {
      if (i + 1 >= S.size()) return false;
      Out += S[++i];
    } else if (c == '"') {
      Pos = i + 1;
      return true;
    } else {
      Out += c;
    }
  }
  return false;
}

std::string Quote(const std::string& S) {
  std::string out = "\"";
  for (char c : S) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

int HexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// Reads bytes separated by commas, with blanks allowed around each one; "48,0,1" gives the bytes
// 48 00 01. Empty text is a valid empty value, and a comma at the end is accepted. On false, Out
// may hold the bytes read so far.
bool ParseHexBytes(const std::string& S, std::string& Out) {
  Out.clear();
  size_t i = 0;
  while (i < S.size()) {
    while (i < S.size() && (S[i] == ' ' || S[i] == '\t'))
      ++i;
    if (i >= S.size()) break;
    int hi = HexDigit(S[i]);
    int lo = i + 1 < S.size() ? HexDigit(S[i + 1]) : -1;
    if (hi < 0) return false;
    // In "4g" the 4 is taken as a whole byte here, and the g then fails the comma test below.
    if (lo < 0) {  // a single digit
      Out += char(hi);
      ++i;
    } else {
      Out += char(hi * 16 + lo);
      i += 2;
    }
    while (i < S.size() && (S[i] == ' ' || S[i] == '\t'))
      ++i;
    if (i < S.size()) {
      if (S[i] != ',') return false;
      ++i;
    }
  }
  return true;
}

// Wraps only after a comma, so a byte's two digits stay together and ParseHive can join the lines
// again after trimming the indent. With the 12-character prefix "Bytes"=hex: the column passes 76
// after 22 bytes (12 + 22 * 3 = 78); a continued line starts at column 2 and holds 25.
void AppendHex(std::string& Out, const std::string& Prefix, const std::string& Bytes) {
  static const char* digits = "0123456789abcdef";
  size_t col = Prefix.size();
  Out += Prefix;
  for (size_t i = 0; i < Bytes.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(Bytes[i]);
    Out += digits[b >> 4];
    Out += digits[b & 15];
    col += 2;
    if (i + 1 < Bytes.size()) {
      Out += ',';
      ++col;
      if (col > 76) {
        Out += "\\\n  ";
        col = 2;
      }
    }
  }
  Out += '\n';
}

// The pointer goes into the hive's vector, so adding or erasing keys may invalidate it.
TRegStore::TKey* FindKey(TRegStore::THive& Hive, const std::string& Name) {
  for (auto& k : Hive.Keys)
    if (SameText(k.Name, Name)) return &k;
  return nullptr;
}

TRegValue* FindValue(TRegStore::TKey& Key, const std::string& Name) {
  for (auto& v : Key.Values)
    if (SameText(v.Name, Name)) return &v;
  return nullptr;
}

// A parent need not have its own section: with only A\B written down, A exists as well. The root
// exists even in an empty hive.
bool HiveHasKey(TRegStore::THive& Hive, const std::string& Key) {
  if (Key.empty()) return true;
  for (const auto& k : Hive.Keys)
    if (IsSameOrSubkey(Key, k.Name)) return true;
  return false;
}

// An existing key is returned with its first spelling and its values, so a section that appears
// twice in a file is merged into one. The reference holds only until the key list changes again.
TRegStore::TKey& AddKey(TRegStore::THive& Hive, const std::string& Name) {
  if (auto* k = FindKey(Hive, Name)) return *k;
  Hive.Keys.push_back({Name, {}});
  return Hive.Keys.back();
}

}  // namespace

TRegStore::TRegStore(std::string Folder) : Folder_(std::move(Folder)) {}

std::string TRegStore::DefaultFolder() {
  // A variable that is set but empty counts as unset.
  if (const char* r = std::getenv("TIDRO_REGISTRY"); r && *r) return r;
  // The settings of the user the process runs as, never those another user's HOME names.
  const std::string config = UserFolders().ConfigHome;
  return config.empty() ? "/.config/tidro" : config + "/tidro";
}

// The name serves both as the file's base name and as the prefix of each section in it, so
// changing it would cut off files already written.
const char* TRegStore::RootName(TRegRoot Root) {
  return Root == TRegRoot::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

std::string TRegStore::FileOf(TRegRoot Root) const {
  return Folder_ + "/" + RootName(Root) + ".reg";
}

TRegStore::THive TRegStore::ParseHive(const std::string& Text, const std::string& RootName) {
  THive hive;
  std::string_view body = Text;
  if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
  std::vector<std::string> lines = SplitLines(body);
  size_t i = 0;
  while (i < lines.size() && Trim(lines[i]).empty())
    ++i;
  // A file with nothing but blank lines is an empty, undamaged hive.
  if (i >= lines.size()) return hive;
  if (Trim(lines[i]) != "REGEDIT4") {
    hive.Damaged = true;
    return hive;
  }
  ++i;
  std::string current;
  bool haveKey = false;
  // Used as "return damaged(), hive": the comma operator sets the flag first, then the hive is
  // returned with all that was read before the bad line.
  auto damaged = [&] { hive.Damaged = true; };
  for (; i < lines.size() && !hive.Damaged; ++i) {
    std::string line = Trim(lines[i]);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      if (line.back() != ']') return damaged(), hive;
      std::string inner = line.substr(1, line.size() - 2);
      if (inner.size() < RootName.size() ||
          !SameText(std::string_view(inner).substr(0, RootName.size()), RootName) ||
          (inner.size() > RootName.size() && inner[RootName.size()] != '\\'))
        return damaged(), hive;
      // The rest still starts with a backslash, which NormalizeKey drops; a section that names
      // only the root gives the empty key.
      current = NormalizeKey(inner.substr(RootName.size()));
      AddKey(hive, current);
      haveKey = true;
      continue;
    }
    if (!haveKey) return damaged(), hive;
    TRegValue v;
    size_t pos = 0;
    if (line[0] == '@') {
      pos = 1;
    } else if (!ParseQuoted(line, pos, v.Name)) {
      return damaged(), hive;
    }
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
      ++pos;
    if (pos >= line.size() || line[pos] != '=') return damaged(), hive;
    std::string data = Trim(std::string_view(line).substr(pos + 1));
    // The key is there because its section line added it, and nothing adds keys while this value
    // is read, so the reference stays good.
    TKey& key = *FindKey(hive, current);
    if (data == "-") {  // a deletion mark: the value is absent
      std::erase_if(key.Values, [&](const TRegValue& O) { return SameText(O.Name, v.Name); });
      continue;
    }
    if (!data.empty() && data[0] == '"') {
      size_t p = 0;
      if (!ParseQuoted(data, p, v.Data) || !Trim(std::string_view(data).substr(p)).empty())
        return damaged(), hive;
      v.Type = uint32_t(TRegType::String);
    } else if (data.rfind("dword:", 0) == 0) {
      std::string digits = data.substr(6);
      // At most eight digits, so the 32-bit sum below cannot overflow.
      if (digits.empty() || digits.size() > 8) return damaged(), hive;
      uint32_t n = 0;
      for (char c : digits) {
        int d = HexDigit(c);
        if (d < 0) return damaged(), hive;
        n = n * 16 + uint32_t(d);
      }
      v.Type = uint32_t(TRegType::Dword);
      // Lowest byte first: dword:0000002a is stored as 2a 00 00 00.
      v.Data =
          std::string{char(n & 255), char((n >> 8) & 255), char((n >> 16) & 255), char(n >> 24)};
    } else if (data.rfind("hex", 0) == 0) {
      size_t colon = data.find(':');
      if (colon == std::string::npos) return damaged(), hive;
      std::string kind = data.substr(3, colon - 3);
      // Plain "hex:" is binary; "hex(2):" names the type in hexadecimal, again with at most eight
      // digits.
      uint32_t type = uint32_t(TRegType::Binary);
      if (!kind.empty()) {
        if (kind.size() < 3 || kind.front() != '(' || kind.back() != ')') return damaged(), hive;
        type = 0;
        for (size_t k = 1; k + 1 < kind.size(); ++k) {
          int d = HexDigit(kind[k]);
          if (d < 0 || k > 8) return damaged(), hive;
          type = type * 16 + uint32_t(d);
        }
      }
      std::string hex = data.substr(colon + 1);
      // A line ending in a backslash goes on in the next one.
      while (!hex.empty() && hex.back() == '\\') {
        hex.pop_back();
        if (i + 1 >= lines.size()) return damaged(), hive;
        // Advancing the outer loop's index consumes the continued line, so it is not read again as
        // a value of its own.
        hex += Trim(lines[++i]);
      }
      if (!ParseHexBytes(hex, v.Data)) return damaged(), hive;
      v.Type = type;
      // Drops the one final zero that FormatHive adds to string types; further zeros belong to the
      // data.
      if ((type == uint32_t(TRegType::String) || type == uint32_t(TRegType::ExpandString)) &&
          !v.Data.empty() && v.Data.back() == '\0')
        v.Data.pop_back();
    } else {
      return damaged(), hive;
    }
    // When a name is repeated, the last value wins but keeps the first one's place.
    if (TRegValue* old = FindValue(key, v.Name))
      *old = std::move(v);
    else
      key.Values.push_back(std::move(v));
  }
  return hive;
}

std::string TRegStore::FormatHive(const THive& Hive, const std::string& RootName) {
  std::string out = "REGEDIT4\n";
  for (const auto& k : Hive.Keys) {
    out += "\n[" + RootName + (k.Name.empty() ? "" : "\\" + k.Name) + "]\n";
    for (const auto& v : k.Values) {
      std::string prefix = (v.Name.empty() ? std::string("@") : Quote(v.Name)) + "=";
      // The quoted form has to fit on one line, so a string with a line break or a zero byte goes
      // out as hex(1) instead: "a", newline, "b" becomes 61,0a,62,00. The explicit length 3 is
      // what gets the zero byte into the search set.
      if (v.Type == uint32_t(TRegType::String) &&
          v.Data.find_first_of(std::string("\n\r\0", 3)) == std::string::npos) {
        out += prefix + Quote(v.Data) + "\n";
      } else if (v.Type == uint32_t(TRegType::Dword) && v.Data.size() == 4) {
        // The casts to uint8_t keep a byte of 0x80 or more from being sign-extended over the
        // higher bytes.
        uint32_t n = uint32_t(uint8_t(v.Data[0])) | uint32_t(uint8_t(v.Data[1])) << 8 |
                     uint32_t(uint8_t(v.Data[2])) << 16 | uint32_t(uint8_t(v.Data[3])) << 24;
        char buf[16];
        snprintf(buf, sizeof buf, "%08x", n);
        out += prefix + "dword:" + buf + "\n";
      } else if (v.Type == uint32_t(TRegType::Binary)) {
        AppendHex(out, prefix + "hex:", v.Data);
      } else {
        std::string data = v.Data;
        if (v.Type == uint32_t(TRegType::String) || v.Type == uint32_t(TRegType::ExpandString))
          data += '\0';
        char buf[16];
        snprintf(buf, sizeof buf, "%x", v.Type);
        AppendHex(out, prefix + "hex(" + buf + "):", data);
      }
    }
  }
  return out;
}

// Load and Save do not take the lock; the caller must hold it across both, so that no other
// thread's change falls between reading and writing.
TRegStore::THive TRegStore::Load(TRegRoot Root, bool& Damaged) {
  Damaged = false;
  std::ifstream in(FileOf(Root), std::ios::binary);
  if (!in) return {};
  std::stringstream s;
  s << in.rdbuf();
  THive hive = ParseHive(s.str(), RootName(Root));
  Damaged = hive.Damaged;
  return hive;
}

void TRegStore::Save(TRegRoot Root, const THive& Hive, bool Damaged) {
  const std::string file = FileOf(Root);
  auto fail = [&](int Err) {
    throw std::runtime_error("Cannot write the registry file '" + file + "': " + SysErrorText(Err));
  };
  // Create the folder and its parents.
  for (size_t p = 1; p <= Folder_.size(); ++p) {
    // Starting at 1 skips a leading slash: "/a/b" makes "/a", then "/a/b". Folders that exist
    // already are fine.
    if (p == Folder_.size() || Folder_[p] == '/') {
      std::string part = Folder_.substr(0, p);
      if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) fail(errno);
    }
  }
  if (Damaged) {
    // Keep what could not be read, for a person to look at.
    std::string bad = file + ".bad";
    // link() fails when the name is taken, so an older .bad goes first and only the latest damaged
    // content is kept. The hard link holds the old content because the write below replaces the
    // file rather than changing it in place.
    unlink(bad.c_str());
    if (link(file.c_str(), bad.c_str()) != 0 && errno != ENOENT) fail(errno);
  }
  if (int err = WriteFileAtomic(file, FormatHive(Hive, RootName(Root)))) fail(err);
}

bool TRegStore::KeyExists(TRegRoot Root, const std::string& Key) {
  std::lock_guard<std::mutex> lock(Lock_);
  bool damaged;
  THive hive = Load(Root, damaged);
  return HiveHasKey(hive, NormalizeKey(Key));
}

void TRegStore::CreateKey(TRegRoot Root, const std::string& Key) {
  std::lock_guard<std::mutex> lock(Lock_);
  bool damaged;
  THive hive = Load(Root, damaged);
  std::string name = NormalizeKey(Key);
  // Looks for the key's own section, not just its existence, so a key known only through a subkey
  // still gets written down. When the section is there, the file is left untouched.
  if (FindKey(hive, name)) return;
  AddKey(hive, name);
  Save(Root, hive, damaged);
}

void TRegStore::DeleteKey(TRegRoot Root, const std::string& Key) {
  std::lock_guard<std::mutex> lock(Lock_);
  bool damaged;
  THive hive = Load(Root, damaged);
  std::string name = NormalizeKey(Key);
  size_t before = hive.Keys.size();
  // An empty name matches every key and so clears the whole root.
  std::erase_if(hive.Keys, [&](const TKey& K) { return IsSameOrSubkey(name, K.Name); });
  if (hive.Keys.size() != before) Save(Root, hive, damaged);
}

std::optional<TRegValue> TRegStore::ReadValue(TRegRoot Root, const std::string& Key,
                                              const std::string& Name) {
  std::lock_guard<std::mutex> lock(Lock_);
  bool damaged;
  THive hive = Load(Root, damaged);
  // A key known only through its subkeys has no entry here and so no values.
  TKey* k = FindKey(hive, NormalizeKey(Key));
  if (!k) return std::nullopt;
  TRegValue* v = FindValue(*k, Name);
  if (!v) return std::nullopt;
  return *v;
}

// Takes no lock itself: ReadValue does, and the mutex is not recursive. The same holds for
// ReadBinary and for the typed writers over WriteValue.
bool TRegStore::ValueExists(TRegRoot Root, const std::string& Key, const std::string& Name) {
  return ReadValue(Root, Key, Name).has_value();
}

std::optional<std::string> TRegStore::ReadBinary(TRegRoot Root, const std::string& Key,
                                                 const std::string& Name, size_t MaxSize) {
  auto v = ReadValue(Root, Key, Name);
  if (!v) return std::nullopt;
  if (v->Type != uint32_t(TRegType::Binary) || v->Data.size() > MaxSize)
    throw std::runtime_error("Invalid data type for '" + Name + "'");
  return v->Data;
}

void TRegStore::WriteValue(TRegRoot Root, const std::string& Key, const TRegValue& Value) {
  std::lock_guard<std::mutex> lock(Lock_);
  bool damaged;
  THive hive = Load(Root, damaged);
  TKey& k = AddKey(hive, NormalizeKey(Key));
  if (TRegValue* old = FindValue(k, Value.Name))
    *old = Value;
  else
    k.Values.push_back(Value);
  Save(Root, hive, damaged);
}

void TRegStore::WriteBinary(TRegRoot Root, const std::string& Key, const std::string& Name,
                            const std::string& Bytes) {
  WriteValue(Root, Key, {Name, uint32_t(TRegType::Binary), Bytes});
}

void TRegStore::WriteString(TRegRoot Root, const std::string& Key, const std::string& Name,
                            const std::string& Text) {
  WriteValue(Root, Key, {Name, uint32_t(TRegType::String), Text});
}

void TRegStore::WriteDword(TRegRoot Root, const std::string& Key, const std::string& Name,
                           uint32_t Value) {
  // Four bytes, lowest first, as ParseHive stores them; FormatHive writes the dword: form only for
  // exactly four. A value of 42 becomes 2a 00 00 00.
  WriteValue(Root, Key,
             {Name, uint32_t(TRegType::Dword),
              std::string{char(Value & 255), char((Value >> 8) & 255), char((Value >> 16) & 255),
                          char(Value >> 24)}});
}

}  // namespace tidro
