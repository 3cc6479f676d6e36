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

std::string NormalizeKey(const std::string& key) {
  std::string out;
  for (char c : key) {
    if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == '\\')
    out.pop_back();
  return out;
}

bool IsSameOrSubkey(const std::string& parent, const std::string& key) {
  if (parent.empty()) return true;
  if (key.size() < parent.size()) return false;
  if (!SameText(std::string_view(key).substr(0, parent.size()), parent)) return false;
  return key.size() == parent.size() || key[parent.size()] == '\\';
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t'))
    ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
    --e;
  return std::string(s.substr(b, e - b));
}

// A quoted text at s[pos] ('"' ... '"', with \\ and \" escapes); pos ends after it.
bool ParseQuoted(const std::string& s, size_t& pos, std::string& out) {
  if (pos >= s.size() || s[pos] != '"') return false;
  out.clear();
  for (size_t i = pos + 1; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\\') {
      if (i + 1 >= s.size()) return false;
      out += s[++i];
    } else if (c == '"') {
      pos = i + 1;
      return true;
    } else {
      out += c;
    }
  }
  return false;
}

std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseHexBytes(const std::string& s, std::string& out) {
  out.clear();
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
      ++i;
    if (i >= s.size()) break;
    int hi = HexDigit(s[i]);
    int lo = i + 1 < s.size() ? HexDigit(s[i + 1]) : -1;
    if (hi < 0) return false;
    if (lo < 0) {  // a single digit
      out += char(hi);
      ++i;
    } else {
      out += char(hi * 16 + lo);
      i += 2;
    }
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
      ++i;
    if (i < s.size()) {
      if (s[i] != ',') return false;
      ++i;
    }
  }
  return true;
}

void AppendHex(std::string& out, const std::string& prefix, const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  size_t col = prefix.size();
  out += prefix;
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    out += digits[b >> 4];
    out += digits[b & 15];
    col += 2;
    if (i + 1 < bytes.size()) {
      out += ',';
      ++col;
      if (col > 76) {
        out += "\\\n  ";
        col = 2;
      }
    }
  }
  out += '\n';
}

TRegStore::TKey* FindKey(TRegStore::THive& hive, const std::string& name) {
  for (auto& k : hive.Keys)
    if (SameText(k.Name, name)) return &k;
  return nullptr;
}

TRegValue* FindValue(TRegStore::TKey& key, const std::string& name) {
  for (auto& v : key.Values)
    if (SameText(v.Name, name)) return &v;
  return nullptr;
}

bool HiveHasKey(TRegStore::THive& hive, const std::string& key) {
  if (key.empty()) return true;
  for (const auto& k : hive.Keys)
    if (IsSameOrSubkey(key, k.Name)) return true;
  return false;
}

TRegStore::TKey& AddKey(TRegStore::THive& hive, const std::string& name) {
  if (auto* k = FindKey(hive, name)) return *k;
  hive.Keys.push_back({name, {}});
  return hive.Keys.back();
}

}  // namespace

TRegStore::TRegStore(std::string folder) : Folder_(std::move(folder)) {}

std::string TRegStore::DefaultFolder() {
  if (const char* r = std::getenv("TIDRO_REGISTRY"); r && *r) return r;
  // The settings of the user the process runs as, never those another user's HOME names.
  const std::string config = UserFolders().ConfigHome;
  return config.empty() ? "/.config/tidro" : config + "/tidro";
}

const char* TRegStore::RootName(TRegRoot root) {
  return root == TRegRoot::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

std::string TRegStore::FileOf(TRegRoot root) const {
  return Folder_ + "/" + RootName(root) + ".reg";
}

TRegStore::THive TRegStore::ParseHive(const std::string& text, const std::string& rootName) {
  THive hive;
  std::string_view body = text;
  if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
  std::vector<std::string> lines = SplitLines(body);
  size_t i = 0;
  while (i < lines.size() && Trim(lines[i]).empty())
    ++i;
  if (i >= lines.size()) return hive;
  if (Trim(lines[i]) != "REGEDIT4") {
    hive.Damaged = true;
    return hive;
  }
  ++i;
  std::string current;
  bool haveKey = false;
  auto damaged = [&] { hive.Damaged = true; };
  for (; i < lines.size() && !hive.Damaged; ++i) {
    std::string line = Trim(lines[i]);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      if (line.back() != ']') return damaged(), hive;
      std::string inner = line.substr(1, line.size() - 2);
      if (inner.size() < rootName.size() ||
          !SameText(std::string_view(inner).substr(0, rootName.size()), rootName) ||
          (inner.size() > rootName.size() && inner[rootName.size()] != '\\'))
        return damaged(), hive;
      current = NormalizeKey(inner.substr(rootName.size()));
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
    TKey& key = *FindKey(hive, current);
    if (data == "-") {  // a deletion mark: the value is absent
      std::erase_if(key.Values, [&](const TRegValue& o) { return SameText(o.Name, v.Name); });
      continue;
    }
    if (!data.empty() && data[0] == '"') {
      size_t p = 0;
      if (!ParseQuoted(data, p, v.Data) || !Trim(std::string_view(data).substr(p)).empty())
        return damaged(), hive;
      v.Type = uint32_t(TRegType::String);
    } else if (data.rfind("dword:", 0) == 0) {
      std::string digits = data.substr(6);
      if (digits.empty() || digits.size() > 8) return damaged(), hive;
      uint32_t n = 0;
      for (char c : digits) {
        int d = HexDigit(c);
        if (d < 0) return damaged(), hive;
        n = n * 16 + uint32_t(d);
      }
      v.Type = uint32_t(TRegType::Dword);
      v.Data =
          std::string{char(n & 255), char((n >> 8) & 255), char((n >> 16) & 255), char(n >> 24)};
    } else if (data.rfind("hex", 0) == 0) {
      size_t colon = data.find(':');
      if (colon == std::string::npos) return damaged(), hive;
      std::string kind = data.substr(3, colon - 3);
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
        hex += Trim(lines[++i]);
      }
      if (!ParseHexBytes(hex, v.Data)) return damaged(), hive;
      v.Type = type;
      if ((type == uint32_t(TRegType::String) || type == uint32_t(TRegType::ExpandString)) &&
          !v.Data.empty() && v.Data.back() == '\0')
        v.Data.pop_back();
    } else {
      return damaged(), hive;
    }
    if (TRegValue* old = FindValue(key, v.Name))
      *old = std::move(v);
    else
      key.Values.push_back(std::move(v));
  }
  return hive;
}

std::string TRegStore::FormatHive(const THive& hive, const std::string& rootName) {
  std::string out = "REGEDIT4\n";
  for (const auto& k : hive.Keys) {
    out += "\n[" + rootName + (k.Name.empty() ? "" : "\\" + k.Name) + "]\n";
    for (const auto& v : k.Values) {
      std::string prefix = (v.Name.empty() ? std::string("@") : Quote(v.Name)) + "=";
      if (v.Type == uint32_t(TRegType::String) &&
          v.Data.find_first_of(std::string("\n\r\0", 3)) == std::string::npos) {
        out += prefix + Quote(v.Data) + "\n";
      } else if (v.Type == uint32_t(TRegType::Dword) && v.Data.size() == 4) {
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

TRegStore::THive TRegStore::Load(TRegRoot root, bool& damaged) {
  damaged = false;
  std::ifstream in(FileOf(root), std::ios::binary);
  if (!in) return {};
  std::stringstream s;
  s << in.rdbuf();
  THive hive = ParseHive(s.str(), RootName(root));
  damaged = hive.Damaged;
  return hive;
}

void TRegStore::Save(TRegRoot root, const THive& hive, bool damaged) {
  const std::string file = FileOf(root);
  auto fail = [&](int err) {
    throw std::runtime_error("Cannot write the registry file '" + file + "': " + SysErrorText(err));
  };
  // Create the folder and its parents.
  for (size_t p = 1; p <= Folder_.size(); ++p) {
    if (p == Folder_.size() || Folder_[p] == '/') {
      std::string part = Folder_.substr(0, p);
      if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) fail(errno);
    }
  }
  if (damaged) {
    // Keep what could not be read, for a person to look at.
    std::string bad = file + ".bad";
    unlink(bad.c_str());
    if (link(file.c_str(), bad.c_str()) != 0 && errno != ENOENT) fail(errno);
  }
  if (int err = WriteFileAtomic(file, FormatHive(hive, RootName(root)))) fail(err);
}

bool TRegStore::KeyExists(TRegRoot root, const std::string& key) {
  std::lock_guard<std::mutex> lock(Lock_);
  bool damaged;
  THive hive = Load(root, damaged);
  return HiveHasKey(hive, NormalizeKey(key));
}

void TRegStore::CreateKey(TRegRoot root, const std::string& key) {
  std::lock_guard<std::mutex> lock(Lock_);
  bool damaged;
  THive hive = Load(root, damaged);
  std::string name = NormalizeKey(key);
  if (FindKey(hive, name)) return;
  AddKey(hive, name);
  Save(root, hive, damaged);
}

void TRegStore::DeleteKey(TRegRoot root, const std::string& key) {
  std::lock_guard<std::mutex> lock(Lock_);
  bool damaged;
  THive hive = Load(root, damaged);
  std::string name = NormalizeKey(key);
  size_t before = hive.Keys.size();
  std::erase_if(hive.Keys, [&](const TKey& k) { return IsSameOrSubkey(name, k.Name); });
  if (hive.Keys.size() != before) Save(root, hive, damaged);
}

std::optional<TRegValue> TRegStore::ReadValue(TRegRoot root, const std::string& key,
                                              const std::string& name) {
  std::lock_guard<std::mutex> lock(Lock_);
  bool damaged;
  THive hive = Load(root, damaged);
  TKey* k = FindKey(hive, NormalizeKey(key));
  if (!k) return std::nullopt;
  TRegValue* v = FindValue(*k, name);
  if (!v) return std::nullopt;
  return *v;
}

bool TRegStore::ValueExists(TRegRoot root, const std::string& key, const std::string& name) {
  return ReadValue(root, key, name).has_value();
}

std::optional<std::string> TRegStore::ReadBinary(TRegRoot root, const std::string& key,
                                                 const std::string& name, size_t maxSize) {
  auto v = ReadValue(root, key, name);
  if (!v) return std::nullopt;
  if (v->Type != uint32_t(TRegType::Binary) || v->Data.size() > maxSize)
    throw std::runtime_error("Invalid data type for '" + name + "'");
  return v->Data;
}

void TRegStore::WriteValue(TRegRoot root, const std::string& key, const TRegValue& value) {
  std::lock_guard<std::mutex> lock(Lock_);
  bool damaged;
  THive hive = Load(root, damaged);
  TKey& k = AddKey(hive, NormalizeKey(key));
  if (TRegValue* old = FindValue(k, value.Name))
    *old = value;
  else
    k.Values.push_back(value);
  Save(root, hive, damaged);
}

void TRegStore::WriteBinary(TRegRoot root, const std::string& key, const std::string& name,
                            const std::string& bytes) {
  WriteValue(root, key, {name, uint32_t(TRegType::Binary), bytes});
}

void TRegStore::WriteString(TRegRoot root, const std::string& key, const std::string& name,
                            const std::string& text) {
  WriteValue(root, key, {name, uint32_t(TRegType::String), text});
}

void TRegStore::WriteDword(TRegRoot root, const std::string& key, const std::string& name,
                           uint32_t value) {
  WriteValue(root, key,
             {name, uint32_t(TRegType::Dword),
              std::string{char(value & 255), char((value >> 8) & 255), char((value >> 16) & 255),
                          char(value >> 24)}});
}

}  // namespace tidro
