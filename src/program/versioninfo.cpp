#include "program/versioninfo.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "util/textutil.h"

namespace tidro {

const std::array<const char*, 8> VersionEntryNames = {
    "CompanyName",    "FileDescription",  "FileVersion", "InternalName",
    "LegalCopyright", "OriginalFilename", "ProductName", "ProductVersion"};

namespace {

constexpr size_t kHeaderSize = 6;  // wLength, wValueLength, wType
constexpr size_t kFixedInfoSize = 52;

size_t Align4(size_t offset) {
  return (offset + 3) & ~size_t(3);
}

uint16_t Read16(std::string_view data, size_t offset) {
  return static_cast<uint16_t>(static_cast<unsigned char>(data[offset]) |
                               (static_cast<unsigned char>(data[offset + 1]) << 8));
}

uint32_t Read32(std::string_view data, size_t offset) {
  return uint32_t(Read16(data, offset)) | (uint32_t(Read16(data, offset + 2)) << 16);
}

// One block of the tree, located inside the whole version data (offsets from its start,
// which is 32-bit aligned in every producer's layout).
struct TNode {
  size_t Begin = 0;
  size_t End = 0;  // Begin + wLength
  uint16_t Type = 0;
  std::string Key;  // UTF-8
  size_t ValueBegin = 0;
  size_t ValueEnd = 0;
  size_t ChildrenBegin = 0;
};

// The block at `offset` that must end by `limit`; nullopt when it is damaged.
std::optional<TNode> ParseNode(std::string_view data, size_t offset, size_t limit) {
  if (limit > data.size() || offset > limit || limit - offset < kHeaderSize) return std::nullopt;
  const size_t length = Read16(data, offset);
  if (length < kHeaderSize || length > limit - offset) return std::nullopt;
  TNode node;
  node.Begin = offset;
  node.End = offset + length;
  const uint16_t valueLength = Read16(data, offset + 2);
  node.Type = Read16(data, offset + 4);

  size_t p = offset + kHeaderSize;
  for (;;) {
    if (node.End - p < 2) return std::nullopt;  // the key has no terminating NUL
    if (Read16(data, p) == 0) break;
    p += 2;
  }
  node.Key = Utf16LeToUtf8(data.substr(offset + kHeaderSize, p - offset - kHeaderSize));
  p += 2;

  // Text values count UTF-16 units, binary values bytes.
  node.ValueBegin = std::min(Align4(p), node.End);
  const size_t valueBytes = node.Type == 1 ? size_t(valueLength) * 2 : size_t(valueLength);
  node.ValueEnd = node.ValueBegin + std::min(valueBytes, node.End - node.ValueBegin);
  node.ChildrenBegin = std::min(Align4(node.ValueEnd), node.End);
  return node;
}

bool SameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = char(x - 32);
    if (y >= 'a' && y <= 'z') y = char(y - 32);
    if (x != y) return false;
  }
  return true;
}

// The child of `parent` with the given key; a damaged child ends the search, since the
// blocks after it cannot be found.
std::optional<TNode> FindChild(std::string_view data, const TNode& parent, std::string_view key) {
  size_t pos = parent.ChildrenBegin;
  while (pos < parent.End) {
    const auto child = ParseNode(data, pos, parent.End);
    if (!child) return std::nullopt;
    if (SameKey(child->Key, key)) return child;
    pos = Align4(child->End);  // wLength >= 6, so the walk always advances
  }
  return std::nullopt;
}

std::string HexTranslation(uint16_t language, uint16_t codePage) {
  char text[16];
  std::snprintf(text, sizeof text, "%.04x%.04x", unsigned(language), unsigned(codePage));
  return text;
}

// ---- Writing -----------------------------------------------------------------------------

std::string Utf8ToUtf16Le(std::string_view s) {
  std::string out;
  auto put = [&out](uint32_t unit) {
    out += char(unit & 0xFF);
    out += char(unit >> 8);
  };
  size_t i = 0;
  while (i < s.size()) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    uint32_t cp = 0xFFFD;
    size_t len = 1;
    auto cont = [&](size_t k) {
      return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    };
    if (b0 < 0x80) {
      cp = b0;
    } else if (b0 >= 0xC2 && b0 < 0xE0 && cont(1)) {
      cp = ((b0 & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
      len = 2;
    } else if (b0 >= 0xE0 && b0 < 0xF0 && cont(1) && cont(2)) {
      const uint32_t c = ((b0 & 0x0Fu) << 12) |
                         ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
                         (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
      if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) {
        cp = c;
        len = 3;
      }
    } else if (b0 >= 0xF0 && b0 < 0xF5 && cont(1) && cont(2) && cont(3)) {
      const uint32_t c = ((b0 & 0x07u) << 18) |
                         ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 12) |
                         ((static_cast<unsigned char>(s[i + 2]) & 0x3Fu) << 6) |
                         (static_cast<unsigned char>(s[i + 3]) & 0x3Fu);
      if (c >= 0x10000 && c <= 0x10FFFF) {
        cp = c;
        len = 4;
      }
    }
    if (cp >= 0x10000) {
      put(0xD800 + ((cp - 0x10000) >> 10));
      put(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      put(cp);
    }
    i += len;
  }
  return out;
}

void Put16(std::string& out, uint32_t v) {
  out += char(v & 0xFF);
  out += char((v >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

void PadTo4(std::string& out) {
  while (out.size() % 4)
    out += '\0';
}

// One block; `valueLength` is what wValueLength says (units for text, bytes for binary).
std::string Block(std::string_view key, uint16_t type, std::string_view value, size_t valueLength,
                  const std::vector<std::string>& children) {
  std::string out(kHeaderSize, '\0');
  out += Utf8ToUtf16Le(key);
  Put16(out, 0);
  PadTo4(out);
  out += value;
  for (const auto& child : children) {
    PadTo4(out);
    out += child;
  }
  if (out.size() > 0xFFFF || valueLength > 0xFFFF)
    throw std::length_error("Version block too large");
  out[0] = char(out.size() & 0xFF);
  out[1] = char(out.size() >> 8);
  out[2] = char(valueLength & 0xFF);
  out[3] = char(valueLength >> 8);
  out[4] = char(type);
  return out;
}

}  // namespace

std::optional<TVersionValue> VerQueryValue(std::string_view block, std::string_view subBlock) {
  auto node = ParseNode(block, 0, block.size());
  size_t pos = 0;
  while (node && pos <= subBlock.size()) {
    const size_t next = std::min(subBlock.find('\\', pos), subBlock.size());
    const std::string_view key = subBlock.substr(pos, next - pos);
    if (!key.empty()) node = FindChild(block, *node, key);
    pos = next + 1;
  }
  if (!node) return std::nullopt;
  return TVersionValue{
      node->Type, std::string(block.substr(node->ValueBegin, node->ValueEnd - node->ValueBegin))};
}

std::string GetVersionString(std::string_view block, VersionEntry Entry) {
  const auto index = static_cast<size_t>(Entry);
  if (index >= VersionEntryNames.size()) return "";
  std::string path = "\\StringFileInfo\\040904E4\\";
  const auto translations = VerQueryValue(block, "\\VarFileInfo\\Translation");
  if (translations && translations->Bytes.size() >= 4) {
    const std::string_view list = translations->Bytes;
    const size_t count = list.size() / 4;
    size_t chosen = count;
    for (size_t i = 0; i < count && chosen == count; ++i)
      if (Read16(list, i * 4) == 0x0409) chosen = i;
    for (size_t i = 0; i < count && chosen == count; ++i)
      if ((Read16(list, i * 4) & 0xFF) == 0x09) chosen = i;
    if (chosen == count) chosen = 0;
    path = "\\StringFileInfo\\" +
           HexTranslation(Read16(list, chosen * 4), Read16(list, chosen * 4 + 2)) + "\\";
  }
  const auto value = VerQueryValue(block, path + VersionEntryNames[index]);
  if (!value) return "";
  std::string_view units = value->Bytes;
  for (size_t i = 0; i + 1 < units.size(); i += 2) {
    if (units[i] == 0 && units[i + 1] == 0) {
      units = units.substr(0, i);
      break;
    }
  }
  return Utf16LeToUtf8(units.substr(0, units.size() & ~size_t(1)));
}

std::optional<TFixedFileInfo> ReadFixedFileInfo(std::string_view block) {
  const auto value = VerQueryValue(block, "\\");
  if (!value || value->Bytes.size() < kFixedInfoSize) return std::nullopt;
  const std::string_view b = value->Bytes;
  if (Read32(b, 0) != kFixedFileInfoSignature) return std::nullopt;
  TFixedFileInfo f;
  uint32_t* fields[] = {&f.Signature,     &f.StrucVersion,     &f.FileVersionMS,
                        &f.FileVersionLS, &f.ProductVersionMS, &f.ProductVersionLS,
                        &f.FileFlagsMask, &f.FileFlags,        &f.FileOS,
                        &f.FileType,      &f.FileSubtype,      &f.FileDateMS,
                        &f.FileDateLS};
  for (size_t i = 0; i < std::size(fields); ++i)
    *fields[i] = Read32(b, i * 4);
  return f;
}

bool IsPreRelease(std::string_view block) {
  const auto info = ReadFixedFileInfo(block);
  return info && (info->FileFlags & VS_FF_PRERELEASE) != 0;
}

std::string GetVersionString(IPlatform& platform, const std::string& hostFileName,
                             VersionEntry Entry) {
  try {
    return GetVersionString(platform.ReadVersionBlock(hostFileName), Entry);
  } catch (const std::exception&) {
    return "";
  }
}

bool IsPreRelease(IPlatform& platform, const std::string& hostFileName) {
  try {
    return IsPreRelease(platform.ReadVersionBlock(hostFileName));
  } catch (const std::exception&) {
    return false;
  }
}

std::string BuildVersionBlock(const TVersionBlockSpec& spec) {
  std::vector<std::string> sections;
  if (!spec.StringTables.empty()) {
    std::vector<std::string> tables;
    for (const auto& table : spec.StringTables) {
      std::vector<std::string> strings;
      for (const auto& [key, text] : table.Strings) {
        const std::string value = Utf8ToUtf16Le(text) + std::string(2, '\0');
        strings.push_back(Block(key, 1, value, value.size() / 2, {}));
      }
      tables.push_back(Block(HexTranslation(table.Language, table.CodePage), 1, "", 0, strings));
    }
    sections.push_back(Block("StringFileInfo", 1, "", 0, tables));
  }
  if (spec.Translations) {
    std::string list;
    for (const auto& [language, codePage] : *spec.Translations) {
      Put16(list, language);
      Put16(list, codePage);
    }
    sections.push_back(
        Block("VarFileInfo", 1, "", 0, {Block("Translation", 0, list, list.size(), {})}));
  }
  std::string fixed;
  if (spec.Fixed) {
    const TFixedFileInfo& f = *spec.Fixed;
    for (uint32_t v : {f.Signature, f.StrucVersion, f.FileVersionMS, f.FileVersionLS,
                       f.ProductVersionMS, f.ProductVersionLS, f.FileFlagsMask, f.FileFlags,
                       f.FileOS, f.FileType, f.FileSubtype, f.FileDateMS, f.FileDateLS})
      Put32(fixed, v);
  }
  return Block("VS_VERSION_INFO", 0, fixed, fixed.size(), sections);
}

std::array<uint16_t, 4> ParseVersionNumbers(std::string_view text) {
  std::array<uint16_t, 4> numbers{};
  size_t pos = 0;
  for (size_t i = 0; i < numbers.size() && pos <= text.size(); ++i) {
    const size_t dot = std::min(text.find('.', pos), text.size());
    const std::string_view part = text.substr(pos, dot - pos);
    uint32_t n = 0;
    bool ok = !part.empty() && part.size() <= 5;
    for (char c : part) {
      if (c < '0' || c > '9') ok = false;
      n = n * 10 + uint32_t(c - '0');
    }
    numbers[i] = ok && n <= 0xFFFF ? uint16_t(n) : 0;
    pos = dot + 1;
  }
  return numbers;
}

TFixedFileInfo MakeFixedFileInfo(const std::array<uint16_t, 4>& fileVersion,
                                 const std::array<uint16_t, 4>& productVersion,
                                 uint32_t fileFlags) {
  TFixedFileInfo f;
  f.FileVersionMS = (uint32_t(fileVersion[0]) << 16) | fileVersion[1];
  f.FileVersionLS = (uint32_t(fileVersion[2]) << 16) | fileVersion[3];
  f.ProductVersionMS = (uint32_t(productVersion[0]) << 16) | productVersion[1];
  f.ProductVersionLS = (uint32_t(productVersion[2]) << 16) | productVersion[3];
  f.FileFlags = fileFlags;
  return f;
}

}  // namespace tidro
