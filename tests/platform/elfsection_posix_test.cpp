/*
 * Feeds ReadElfSection with ELF files built in memory and checks that it returns the section's
 * exact bytes, or an empty string when it cannot. TElfImage lays out a valid image and keeps the
 * offsets of its tables, the fixture writes the bytes to a sandbox file and reads a section back,
 * and the damage tests overwrite single fields at those offsets. The fixture's tests run for both
 * the 32-bit and the 64-bit layout.
 */
#include "platform/posix/elfsection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/sandbox.h"

namespace tidro {
namespace {

struct TElfSection {
  std::string Name;
  uint32_t Type = 1;  // program bits
  std::string Data;
};

// Overwrites bytes in place, lowest first: 0x1234 with width 2 becomes 34 12. The string must
// already reach offset + width, as nothing is appended.
void PutLe(std::string& b, size_t offset, uint64_t value, size_t width) {
  for (size_t i = 0; i < width; ++i)
    b[offset + i] = char((value >> (8 * i)) & 0xFF);
}

// A minimal little-endian ELF file: header, section contents, then the section header table
// (a null section, the given sections, then ".shstrtab"). With `extended` the section count
// and string table index are kept in section 0, as files with very many sections do.
class TElfImage {
 public:
  TElfImage(bool is64, const std::vector<TElfSection>& sections, bool extended = false)
      : Is64(is64) {
    const size_t headerSize = is64 ? 64 : 52;
    EntSize = is64 ? 64 : 40;
    // The table starts with a zero byte, so the null section's name offset of 0 reads as an empty
    // name.
    std::string names(1, '\0');
    std::vector<TElfSection> all = sections;
    all.push_back({".shstrtab", 3, ""});
    std::vector<uint32_t> nameOffsets;
    for (const auto& s : all) {
      // Taken before the name is appended: with kSections, .text gets 1 and the next name 1 + 5 +
      // 1 = 7.
      nameOffsets.push_back(uint32_t(names.size()));
      names += s.Name + '\0';
    }
    // Filled in only now, because the table also contains its own section's name.
    all.back().Data = names;

    Bytes.assign(headerSize, '\0');
    std::vector<uint64_t> offsets;
    for (const auto& s : all) {
      offsets.push_back(Bytes.size());
      Bytes += s.Data;
    }
    while (Bytes.size() % 8)
      Bytes += '\0';
    TableOffset = Bytes.size();
    const size_t count = all.size() + 1;
    Bytes.append(count * EntSize, '\0');
    for (size_t i = 0; i < all.size(); ++i) {
      // Shifted by one, since entry 0 is the null section and stays zero.
      const size_t o = SectionHeader(i + 1);
      PutLe(Bytes, o, nameOffsets[i], 4);
      PutLe(Bytes, o + 4, all[i].Type, 4);
      if (is64) {
        PutLe(Bytes, o + 24, offsets[i], 8);
        PutLe(Bytes, o + 32, all[i].Data.size(), 8);
      } else {
        PutLe(Bytes, o + 16, offsets[i], 4);
        PutLe(Bytes, o + 20, all[i].Data.size(), 4);
      }
    }

    Bytes.replace(0, 7, std::string{0x7F, 'E', 'L', 'F', char(is64 ? 2 : 1), 1, 1});
    PutLe(Bytes, 16, 2, 2);  // executable
    PutLe(Bytes, is64 ? 0x28 : 0x20, TableOffset, is64 ? 8 : 4);
    // Three 2-byte fields follow one another from here: entry size, section count and string table
    // index.
    const size_t at = is64 ? 0x3A : 0x2E;
    PutLe(Bytes, at, EntSize, 2);
    // A count of 0 and an index of 0xFFFF send the reader to section 0, where the size field holds
    // the count and the link field the index. For kSections these are 6 and 5.
    if (extended) {
      PutLe(Bytes, at + 2, 0, 2);
      PutLe(Bytes, at + 4, 0xFFFF, 2);
      PutLe(Bytes, SectionHeader(0) + (is64 ? 32 : 20), count, is64 ? 8 : 4);
      PutLe(Bytes, SectionHeader(0) + (is64 ? 40 : 24), count - 1, 4);
    } else {
      PutLe(Bytes, at + 2, count, 2);
      PutLe(Bytes, at + 4, count - 1, 2);
    }
  }

  size_t SectionHeader(size_t index) const { return TableOffset + index * EntSize; }
  // Field offsets inside a section header.
  size_t OffsetField() const { return Is64 ? 24 : 16; }
  size_t SizeField() const { return Is64 ? 32 : 20; }
  size_t Width() const { return Is64 ? 8 : 4; }

  bool Is64;
  size_t EntSize = 0;
  size_t TableOffset = 0;
  std::string Bytes;
};

// The longer .tidro_version_old comes first, so a reader that compares only the beginning of names
// would return the wrong content. Lengths are given explicitly because the content may contain a
// zero byte.
const std::vector<TElfSection> kSections = {
    {".text", 1, std::string("\x90\x90\xC3", 3)},
    {".tidro_version_old", 1, "wrong one"},
    {".tidro_version", 1, std::string("block\0bytes", 11)},
    {".bss", 8, ""},
};

// The parameter is true for 64-bit images and false for 32-bit ones.
class ElfSectionTest : public ::testing::TestWithParam<bool> {
 protected:
  std::string Read(const std::string& bytes, const std::string& name) {
    return ReadElfSection(Box.WriteFile("prog", bytes), name);
  }
  test::TSandbox Box;
};

TEST_P(ElfSectionTest, FindsSectionsByExactName) {
  for (bool extended : {false, true}) {
    SCOPED_TRACE(extended ? "extended numbering" : "plain numbering");
    const TElfImage elf(GetParam(), kSections, extended);
    EXPECT_EQ(Read(elf.Bytes, ".tidro_version"), std::string("block\0bytes", 11));
    EXPECT_EQ(Read(elf.Bytes, ".text"), std::string("\x90\x90\xC3", 3));
    EXPECT_EQ(Read(elf.Bytes, ".tidro"), "");
    EXPECT_EQ(Read(elf.Bytes, ".bss"), "");  // no content in the file
    EXPECT_EQ(Read(elf.Bytes, ".missing"), "");
  }
}

TEST_P(ElfSectionTest, DamagedFilesGiveNothing) {
  const TElfImage elf(GetParam(), kSections);
  // The section table lies at the end: any cut loses it.
  for (size_t n = 0; n < elf.Bytes.size(); ++n)
    EXPECT_EQ(Read(elf.Bytes.substr(0, n), ".tidro_version"), "") << n;

  // Entry 3, as the null section comes first and .tidro_version is third in kSections.
  const size_t version = elf.SectionHeader(3);
  const size_t at = GetParam() ? 0x3A : 0x2E;
  struct Poke {
    const char* Name;
    size_t Offset;
    uint64_t Value;
    size_t Width;
  };
  // Each entry spoils one field of a fresh copy. Content moved to 4 bytes before the end would
  // need 11 bytes and so run 7 past it. In the 64-bit case the huge size makes offset + size wrap
  // around to offset - 1, so checking the sum alone would not catch it.
  const Poke pokes[] = {
      {"content past the end", version + elf.OffsetField(), elf.Bytes.size() - 4, elf.Width()},
      {"huge content size", version + elf.SizeField(), ~uint64_t(0) >> (GetParam() ? 0 : 32),
       elf.Width()},
      {"section count past the end", at + 2, 0xFFF0, 2},
      {"string table index out of range", at + 4, 77, 2},
      {"entry size too small", at, 16, 2},
      {"big-endian", 5, 2, 1},
      {"unknown class", 4, 3, 1},
      {"not ELF", 1, 'X', 1},
      {"name past the string table", version, 0xFFFFFF, 4},
  };
  for (const auto& p : pokes) {
    SCOPED_TRACE(p.Name);
    std::string bad = elf.Bytes;
    PutLe(bad, p.Offset, p.Value, p.Width);
    EXPECT_EQ(Read(bad, ".tidro_version"), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Classes, ElfSectionTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Elf64" : "Elf32"; });

// A path that cannot be read as a file gives an empty string too, not an exception.
TEST(ElfSection, MissingOrEmptyFiles) {
  test::TSandbox box;
  EXPECT_EQ(ReadElfSection(box.Path("none"), ".tidro_version"), "");
  EXPECT_EQ(ReadElfSection(box.WriteFile("empty"), ".tidro_version"), "");
  EXPECT_EQ(ReadElfSection(box.MakeDir("folder"), ".tidro_version"), "");
}

}  // namespace
}  // namespace tidro
