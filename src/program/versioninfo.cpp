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

size_t Align4(size_t Offset) {
  return (Offset + 3) & ~size_t(3);
}

uint16_t Read16(std::string_view Data, size_t Offset) {
  return static_cast<uint16_t>(static_cast<unsigned char>(Data[Offset]) |
                               (static_cast<unsigned char>(Data[Offset + 1]) << 8));
}

uint32_t Read32(std::string_view Data, size_t Offset) {
  return uint32_t(Read16(Data, Offset)) | (uint32_t(Read16(Data, Offset + 2)) << 16);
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

// The block at `Offset` that must end by `Limit`; nullopt when it is damaged.
std::optional<TNode> ParseNode(std::string_view Data, size_t Offset, size_t Limit) {
  if (Limit > Data.size() || Offset > Limit || Limit - Offset < kHeaderSize) return std::nullopt;
  const size_t length = Read16(Data, Offset);
  if (length < kHeaderSize || length > Limit - Offset) return std::nullopt;
  TNode node;
  node.Begin = Offset;
  node.End = Offset + length;
  const uint16_t valueLength = Read16(Data, Offset + 2);
  node.Type = Read16(Data, Offset + 4);

  size_t p = Offset + kHeaderSize;
  for (;;) {
    if (node.End - p < 2) return std::nullopt;  // the key has no terminating NUL
    if (Read16(Data, p) == 0) break;
    p += 2;
  }
  node.Key = Utf16LeToUtf8(Data.substr(Offset + kHeaderSize, p - Offset - kHeaderSize));
  p += 2;

  // Text values count UTF-16 units, binary values bytes.
  node.ValueBegin = std::min(Align4(p), node.End);
  const size_t valueBytes = node.Type == 1 ? size_t(valueLength) * 2 : size_t(valueLength);
  node.ValueEnd = node.ValueBegin + std::min(valueBytes, node.End - node.ValueBegin);
  node.ChildrenBegin = std::min(Align4(node.ValueEnd), node.End);
  return node;
}

bool SameKey(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i) {
    char x = A[i], y = B[i];
    if (x >= 'a' && x <= 'z') x = char(x - 32);
    if (y >= 'a' && y <= 'z') y = char(y - 32);
    if (x != y) return false;
  }
  return true;
}

// The child of `Parent` with the given key; a damaged child ends the search, since the
// blocks after it cannot be found.
std::optional<TNode> FindChild(std::string_view Data, const TNode& Parent, std::string_view Key) {
  size_t pos = Parent.ChildrenBegin;
  while (pos < Parent.End) {
    const auto child = ParseNode(Data, pos, Parent.End);
    if (!child) return std::nullopt;
    if (SameKey(child->Key, Key)) return child;
    pos = Align4(child->End);  // wLength >= 6, so the walk always advances
  }
  return std::nullopt;
}

std::string HexTranslation(uint16_t Language, uint16_t CodePage) {
  char text[16];
  std::snprintf(text, sizeof text, "%.04x%.04x", unsigned(Language), unsigned(CodePage));
  return text;
}

// ---- Writing -----------------------------------------------------------------------------

std::string Utf8ToUtf16Le(std::string_view S) {
  std::string out;
  auto put = [&out](uint32_t Unit) {
    out += char(Unit & 0xFF);
    out += char(Unit >> 8);
  };
  size_t i = 0;
  while (i < S.size()) {
    const auto b0 = static_cast<unsigned char>(S[i]);
    uint32_t cp = 0xFFFD;
    size_t len = 1;
    auto cont = [&](size_t K) {
      return i + K < S.size() && (static_cast<unsigned char>(S[i + K]) & 0xC0) == 0x80;
    };
    if (b0 < 0x80) {
      cp = b0;
    } else if (b0 >= 0xC2 && b0 < 0xE0 && cont(1)) {
      cp = ((b0 & 0x1Fu) << 6) | (static_cast<unsigned char>(S[i + 1]) & 0x3Fu);
      len = 2;
    } else if (b0 >= 0xE0 && b0 < 0xF0 && cont(1) && cont(2)) {
      const uint32_t c = ((b0 & 0x0Fu) << 12) |
                         ((static_cast<unsigned char>(S[i + 1]) & 0x3Fu) << 6) |
                         (static_cast<unsigned char>(S[i + 2]) & 0x3Fu);
      if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) {
        cp = c;
        len = 3;
      }
    } else if (b0 >= 0xF0 && b0 < 0xF5 && cont(1) && cont(2) && cont(3)) {
      const uint32_t c = ((b0 & 0x07u) << 18) |
                         ((static_cast<unsigned char>(S[i + 1]) & 0x3Fu) << 12) |
                         ((static_cast<unsigned char>(S[i + 2]) & 0x3Fu) << 6) |
                         (static_cast<unsigned char>(S[i + 3]) & 0x3Fu);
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

void Put16(std::string& Out, uint32_t V) {
  Out += char(V & 0xFF);
  Out += char((V >> 8) & 0xFF);
}

void Put32(std::string& Out, uint32_t V) {
  Put16(Out, V & 0xFFFF);
  Put16(Out, V >> 16);
}

void PadTo4(std::string& Out) {
  while (Out.size() % 4)
    Out += '\0';
}

// One block; `ValueLength` is what wValueLength says (units for text, bytes for binary).
std::string Block(std::string_view Key, uint16_t Type, std::string_view Value, size_t ValueLength,
                  const std::vector<std::string>& Children) {
  std::string out(kHeaderSize, '\0');
  out += Utf8ToUtf16Le(Key);
  Put16(out, 0);
  PadTo4(out);
  out += Value;
  for (const auto& child : Children) {
    PadTo4(out);
    out += child;
  }
  if (out.size() > 0xFFFF || ValueLength > 0xFFFF)
    throw std::length_error("Version block too large");
  out[0] = char(out.size() & 0xFF);
  out[1] = char(out.size() >> 8);
  out[2] = char(ValueLength & 0xFF);
  out[3] = char(ValueLength >> 8);
  out[4] = char(Type);
  return out;
}

}  // namespace

std::optional<TVersionValue> VerQueryValue(std::string_view Block, std::string_view SubBlock) {
  auto node = ParseNode(Block, 0, Block.size());
  size_t pos = 0;
  while (node && pos <= SubBlock.size()) {
    const size_t next = std::min(SubBlock.find('\\', pos), SubBlock.size());
    const std::string_view key = SubBlock.substr(pos, next - pos);
    if (!key.empty()) node = FindChild(Block, *node, key);
    pos = next + 1;
  }
  if (!node) return std::nullopt;
  return TVersionValue{
      node->Type, std::string(Block.substr(node->ValueBegin, node->ValueEnd - node->ValueBegin))};
}

std::string GetVersionString(std::string_view Block, VersionEntry Entry) {
  const auto index = static_cast<size_t>(Entry);
  if (index >= VersionEntryNames.size()) return "";
  std::string path = "\\StringFileInfo\\040904E4\\";
  const auto translations = VerQueryValue(Block, "\\VarFileInfo\\Translation");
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
  const auto value = VerQueryValue(Block, path + VersionEntryNames[index]);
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

std::optional<TFixedFileInfo> ReadFixedFileInfo(std::string_view Block) {
  const auto value = VerQueryValue(Block, "\\");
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

bool IsPreRelease(std::string_view Block) {
  const auto info = ReadFixedFileInfo(Block);
  return info && (info->FileFlags & VS_FF_PRERELEASE) != 0;
}

std::string GetVersionString(IPlatform& Platform, const std::string& HostFileName,
                             VersionEntry Entry) {
  try {
    return GetVersionString(Platform.ReadVersionBlock(HostFileName), Entry);
  } catch (const std::exception&) {
    return "";
  }
}

bool IsPreRelease(IPlatform& Platform, const std::string& HostFileName) {
  try {
    return IsPreRelease(Platform.ReadVersionBlock(HostFileName));
  } catch (const std::exception&) {
    return false;
  }
}

std::string BuildVersionBlock(const TVersionBlockSpec& Spec) {
  std::vector<std::string> sections;
  if (!Spec.StringTables.empty()) {
    std::vector<std::string> tables;
    for (const auto& table : Spec.StringTables) {
      std::vector<std::string> strings;
      for (const auto& [key, text] : table.Strings) {
        const std::string value = Utf8ToUtf16Le(text) + std::string(2, '\0');
        strings.push_back(Block(key, 1, value, value.size() / 2, {}));
      }
      tables.push_back(Block(HexTranslation(table.Language, table.CodePage), 1, "", 0, strings));
    }
    sections.push_back(Block("StringFileInfo", 1, "", 0, tables));
  }
  if (Spec.Translations) {
    std::string list;
    for (const auto& [language, codePage] : *Spec.Translations) {
      Put16(list, language);
      Put16(list, codePage);
    }
    sections.push_back(
        Block("VarFileInfo", 1, "", 0, {Block("Translation", 0, list, list.size(), {})}));
  }
  std::string fixed;
  if (Spec.Fixed) {
    const TFixedFileInfo& f = *Spec.Fixed;
    for (uint32_t v : {f.Signature, f.StrucVersion, f.FileVersionMS, f.FileVersionLS,
                       f.ProductVersionMS, f.ProductVersionLS, f.FileFlagsMask, f.FileFlags,
                       f.FileOS, f.FileType, f.FileSubtype, f.FileDateMS, f.FileDateLS})
      Put32(fixed, v);
  }
  return Block("VS_VERSION_INFO", 0, fixed, fixed.size(), sections);
}

std::array<uint16_t, 4> ParseVersionNumbers(std::string_view Text) {
  std::array<uint16_t, 4> numbers{};
  size_t pos = 0;
  for (size_t i = 0; i < numbers.size() && pos <= Text.size(); ++i) {
    const size_t dot = std::min(Text.find('.', pos), Text.size());
    const std::string_view part = Text.substr(pos, dot - pos);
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

TFixedFileInfo MakeFixedFileInfo(const std::array<uint16_t, 4>& FileVersion,
                                 const std::array<uint16_t, 4>& ProductVersion,
                                 uint32_t FileFlags) {
  TFixedFileInfo f;
  f.FileVersionMS = (uint32_t(FileVersion[0]) << 16) | FileVersion[1];
  f.FileVersionLS = (uint32_t(FileVersion[2]) << 16) | FileVersion[3];
  f.ProductVersionMS = (uint32_t(ProductVersion[0]) << 16) | ProductVersion[1];
  f.ProductVersionLS = (uint32_t(ProductVersion[2]) << 16) | ProductVersion[3];
  f.FileFlags = FileFlags;
  return f;
}

}  // namespace tidro
