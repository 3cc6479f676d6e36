/*
 * Finds a section of an ELF file by name and returns its bytes. The file header gives the place of
 * the section table, the table gives the string table, and the names there pick the section. Each
 * offset and size taken from the file goes through a bounds-checked read, so a damaged one ends in
 * an empty result.
 */
#include "platform/posix/elfsection.h"

#include <cstdint>
#include <fstream>
#include <optional>
#include <vector>

namespace tidro {

namespace {

// The final 0 ends the string for `compare`, which takes it as a C string; the file itself is
// matched on four bytes.
constexpr char kElfMagic[] = {0x7F, 'E', 'L', 'F', 0};
constexpr uint32_t kShtNoBits = 8;
constexpr uint16_t kShnXIndex = 0xFFFF;

class TFileReader {
 public:
  explicit TFileReader(const std::string& Path) : In_(Path, std::ios::binary) {
    if (!In_) return;
    In_.seekg(0, std::ios::end);
    const std::streamoff end = In_.tellg();
    if (end > 0) Size_ = static_cast<uint64_t>(end);
  }

  // Exactly `Length` bytes at `Offset`, or nullopt when they are not all in the file.
  std::optional<std::string> Read(uint64_t Offset, uint64_t Length) {
    // Subtracting keeps a huge `Length` from wrapping the sum: with 100 bytes, offset 90 and
    // length 20, 20 > 10 is refused.
    if (!In_ || Offset > Size_ || Length > Size_ - Offset) return std::nullopt;
    std::string bytes(static_cast<size_t>(Length), '\0');
    In_.seekg(static_cast<std::streamoff>(Offset));
    if (Length > 0 && !In_.read(bytes.data(), static_cast<std::streamsize>(Length))) {
      // A stream left in the failed state would refuse every later read.
      In_.clear();
      return std::nullopt;
    }
    return bytes;
  }

  uint64_t Size() const { return Size_; }

 private:
  std::ifstream In_;
  uint64_t Size_ = 0;
};

// Goes from the last byte down, so 34 12 gives 0x1234. Bounds are the caller's part.
uint64_t ReadLe(const std::string& B, size_t Offset, size_t Width) {
  uint64_t v = 0;
  for (size_t i = Width; i-- > 0;)
    v = (v << 8) | static_cast<unsigned char>(B[Offset + i]);
  return v;
}

struct TSection {
  uint32_t Name = 0;
  uint32_t Type = 0;
  uint64_t Offset = 0;
  uint64_t Size = 0;
  uint32_t Link = 0;
};

}  // namespace

std::string ReadElfSection(const std::string& HostPath, const std::string& SectionName) {
  TFileReader file(HostPath);
  const auto ident = file.Read(0, 16);
  if (!ident || ident->compare(0, 4, kElfMagic) != 0) return "";
  const bool is64 = (*ident)[4] == 2;
  if ((!is64 && (*ident)[4] != 1) || (*ident)[5] != 1) return "";  // 32/64-bit, little-endian

  const auto header = file.Read(0, is64 ? 64 : 52);
  if (!header) return "";
  const uint64_t shoff = is64 ? ReadLe(*header, 0x28, 8) : ReadLe(*header, 0x20, 4);
  const size_t at = is64 ? 0x3A : 0x2E;  // e_shentsize, e_shnum, e_shstrndx follow
  const uint64_t entsize = ReadLe(*header, at, 2);
  uint64_t count = ReadLe(*header, at + 2, 2);
  uint64_t strndx = ReadLe(*header, at + 4, 2);
  const uint64_t minEntsize = is64 ? 64 : 40;
  // The minimum keeps the field reads of `section` inside one entry, and the division by `entsize`
  // below away from zero.
  if (shoff == 0 || entsize < minEntsize) return "";

  auto section = [&](const std::string& Table, uint64_t Index) {
    const size_t o = static_cast<size_t>(Index * entsize);
    TSection s;
    s.Name = static_cast<uint32_t>(ReadLe(Table, o, 4));
    s.Type = static_cast<uint32_t>(ReadLe(Table, o + 4, 4));
    s.Offset = is64 ? ReadLe(Table, o + 24, 8) : ReadLe(Table, o + 16, 4);
    s.Size = is64 ? ReadLe(Table, o + 32, 8) : ReadLe(Table, o + 20, 4);
    s.Link = static_cast<uint32_t>(is64 ? ReadLe(Table, o + 40, 4) : ReadLe(Table, o + 24, 4));
    return s;
  };

  // Many sections: the count and the string table's index live in section 0.
  if (count == 0 || strndx == kShnXIndex) {
    const auto first = file.Read(shoff, entsize);
    if (!first) return "";
    const TSection s0 = section(*first, 0);
    if (count == 0) count = s0.Size;
    if (strndx == kShnXIndex) strndx = s0.Link;
  }
  // Bounding the count by division also keeps `count * entsize` from overflowing: 1000 bytes hold
  // at most 15 entries of 64.
  if (count == 0 || count > file.Size() / entsize || strndx >= count) return "";
  const auto table = file.Read(shoff, count * entsize);
  if (!table) return "";

  const TSection strtab = section(*table, strndx);
  if (strtab.Type == kShtNoBits) return "";
  const auto names = file.Read(strtab.Offset, strtab.Size);
  if (!names) return "";

  for (uint64_t i = 0; i < count; ++i) {
    const TSection s = section(*table, i);
    if (s.Name >= names->size()) continue;
    const size_t end = names->find('\0', s.Name);
    // A name must end inside the string table.
    if (end == std::string::npos) continue;
    if (names->compare(s.Name, end - s.Name, SectionName) != 0) continue;
    // Such a section has a size but no bytes in the file; the first match decides, so the search
    // ends here.
    if (s.Type == kShtNoBits) return "";
    return file.Read(s.Offset, s.Size).value_or("");
  }
  return "";
}

}  // namespace tidro
