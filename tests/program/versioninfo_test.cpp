/*
 * Builds version blocks in memory with BuildVersionBlock, reads them back by entry, by query path
 * and by fixed info, and then damages them to see that reading stays in bounds. Most tests start
 * from ProgramSpec, change one thing and build again; the damage tests overwrite length fields in
 * the finished bytes instead. Each string value carries its table's tag and its own name, so a
 * result shows which table and which entry it came from. The last test repeats the reads through a
 * platform object that supplies the block or throws.
 */
#include "program/versioninfo.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/fake/fakeplatform.h"
#include "util/textutil.h"

namespace tidro {
namespace {

using TStrings = std::vector<std::pair<std::string, std::string>>;

TStrings AllEntries(const std::string& tag) {
  TStrings strings;
  // The strings follow the order of VersionEntryNames, and tests rely on it when they replace one
  // by index: 0 is CompanyName and 4 is LegalCopyright.
  for (const char* name : VersionEntryNames)
    strings.emplace_back(name, tag + " " + name);
  return strings;
}

TVersionBlockSpec ProgramSpec() {
  TVersionBlockSpec spec;
  spec.Fixed = MakeFixedFileInfo({1, 2, 3, 4}, {1, 2, 0, 0}, VS_FF_PRERELEASE);
  spec.StringTables.push_back({0x0409, 0x04B0, AllEntries("us")});
  // The pair must match the language and code page of the string table above, as readers build the
  // table's key from it.
  spec.Translations = std::vector<std::pair<uint16_t, uint16_t>>{{0x0409, 0x04B0}};
  return spec;
}

// Offset of the block whose key is `key` (the first one), found by its UTF-16 key.
size_t BlockOffset(const std::string& block, const std::string& key) {
  // Each ASCII letter becomes its byte and a zero byte, and the closing NUL keeps a longer key
  // that starts the same way from matching.
  std::string units;
  for (char c : key)
    units += std::string{c, '\0'};
  units += std::string(2, '\0');
  const size_t at = block.find(units);
  EXPECT_NE(at, std::string::npos) << key;
  // Three 16-bit words come before a key: the block's length, its value's length and its type.
  // Stepping back 6 bytes lands on the length, and 2 bytes further on is the value length.
  return at - 6;
}

// The low byte goes first, as in the block's own fields: 0x1234 is stored as 34 12.
void Poke16(std::string& block, size_t offset, uint16_t value) {
  block[offset] = char(value & 0xFF);
  block[offset + 1] = char(value >> 8);
}

TEST(VersionInfo, BuiltBlockReadsBack) {
  TVersionBlockSpec spec = ProgramSpec();
  // The last character lies outside the 16-bit range, so it takes a surrogate pair in the block
  // and must come back as four UTF-8 bytes.
  spec.StringTables[0].Strings[4].second = "\xC2\xA9 2026 Tidro \xE2\x80\x93 \xF0\x9F\x98\x80";
  // The explicit length 12 keeps the NUL and the text after it; without it the string would end at
  // "before".
  spec.StringTables[0].Strings.emplace_back("Comments", std::string("before\0after", 12));
  const std::string block = BuildVersionBlock(spec);
  EXPECT_EQ(block.size() % 4, 0u);
  EXPECT_EQ(uint8_t(block[0]) | (uint8_t(block[1]) << 8), int(block.size()));

  EXPECT_EQ(GetVersionString(block, VersionEntry::CompanyName), "us CompanyName");
  EXPECT_EQ(GetVersionString(block, VersionEntry::ProductVersion), "us ProductVersion");
  EXPECT_EQ(GetVersionString(block, VersionEntry::LegalCopyright),
            "\xC2\xA9 2026 Tidro \xE2\x80\x93 \xF0\x9F\x98\x80");
  // The entries run from 0 to 7, so 8 and -1 are the nearest values outside and give empty text.
  EXPECT_EQ(GetVersionString(block, static_cast<VersionEntry>(8)), "");
  EXPECT_EQ(GetVersionString(block, static_cast<VersionEntry>(-1)), "");
  // Keys are found without regard to case.
  const auto comments = VerQueryValue(block, "\\stringfileinfo\\040904B0\\COMMENTS");
  ASSERT_TRUE(comments);
  EXPECT_EQ(comments->Type, 1);
  // Values are UTF-16, so the six letters of "before" fill the first 12 bytes.
  EXPECT_EQ(Utf16LeToUtf8(comments->Bytes.substr(0, 12)), "before");

  const auto fixed = ReadFixedFileInfo(block);
  ASSERT_TRUE(fixed);
  // Each 32-bit half packs two numbers, the first in the high word: 1 and 2 give 0x00010002, 3 and
  // 4 give 0x00030004.
  EXPECT_EQ(fixed->FileVersionMS, 0x00010002u);
  EXPECT_EQ(fixed->FileVersionLS, 0x00030004u);
  EXPECT_EQ(fixed->ProductVersionMS, 0x00010002u);
  EXPECT_EQ(fixed->ProductVersionLS, 0u);
  EXPECT_TRUE(IsPreRelease(block));
}

TEST(VersionInfo, TextUpToTheFirstNul) {
  TVersionBlockSpec spec = ProgramSpec();
  spec.StringTables[0].Strings[0].second = std::string("Tidro\0hidden", 12);
  EXPECT_EQ(GetVersionString(BuildVersionBlock(spec), VersionEntry::CompanyName), "Tidro");
}

TEST(VersionInfo, TranslationChoice) {
  using TList = std::vector<std::pair<uint16_t, uint16_t>>;
  struct Case {
    const char* Name;
    std::optional<TList> Translations;
    const char* Expected;  // the tag of the table read, "" for none
  };
  // US English (0x0409) wins wherever it stands, then the first entry of any English, then the
  // first entry at all. English is told by the low ten bits: 0x0809 and 0x0c09 both give 0x09,
  // 0x0407 gives 0x07. In the last row the choice falls on 0x0c09, which has no table, and the
  // result is empty rather than the German text.
  const Case cases[] = {
      {"first English entry", TList{{0x0407, 1252}, {0x0809, 1200}}, "gb"},
      {"US English before an earlier English entry", TList{{0x0809, 1200}, {0x0409, 1252}},
       "us1252"},
      {"first US English entry", TList{{0x0407, 1252}, {0x0409, 1200}, {0x0409, 1252}}, "us"},
      {"no English entry: the first", TList{{0x0407, 1252}, {0x0411, 932}}, "de"},
      {"no translation list: 040904E4", std::nullopt, "us1252"},
      {"empty translation list: 040904E4", TList{}, "us1252"},
      {"chosen table missing", TList{{0x0c09, 1200}, {0x0407, 1252}}, ""},
  };
  TVersionBlockSpec spec;
  // US English appears under two code pages, so the tag also shows whether the code page was
  // respected. In keys, 1200 is 04B0 and 1252 is 04E4.
  spec.StringTables = {{0x0407, 1252, AllEntries("de")},
                       {0x0409, 1200, AllEntries("us")},
                       {0x0409, 1252, AllEntries("us1252")},
                       {0x0809, 1200, AllEntries("gb")},
                       {0x0411, 932, AllEntries("ja")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    spec.Translations = c.Translations;
    const std::string block = BuildVersionBlock(spec);
    const std::string expected = *c.Expected ? std::string(c.Expected) + " FileVersion" : "";
    EXPECT_EQ(GetVersionString(block, VersionEntry::FileVersion), expected);
  }
  // The string table of a chosen translation is named in lower-case hexadecimal.
  spec.Translations = TList{{0x0407, 1252}, {0x0809, 1200}};
  EXPECT_TRUE(VerQueryValue(BuildVersionBlock(spec), "\\StringFileInfo\\080904b0\\FileVersion"));
}

TEST(VersionInfo, PreReleaseFlag) {
  struct Case {
    const char* Name;
    uint32_t Flags, Mask, Signature;
    bool Expected;
  };
  // The flag counts even when the mask does not declare it, but only under the right signature.
  const Case cases[] = {
      {"flag set", VS_FF_PRERELEASE, 0x3F, kFixedFileInfoSignature, true},
      {"flag set, mask clear", VS_FF_PRERELEASE | 1, 0, kFixedFileInfoSignature, true},
      {"other flags only", ~VS_FF_PRERELEASE, 0x3F, kFixedFileInfoSignature, false},
      {"wrong signature", VS_FF_PRERELEASE, 0x3F, 0x12345678, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TVersionBlockSpec spec = ProgramSpec();
    spec.Fixed->FileFlags = c.Flags;
    spec.Fixed->FileFlagsMask = c.Mask;
    spec.Fixed->Signature = c.Signature;
    EXPECT_EQ(IsPreRelease(BuildVersionBlock(spec)), c.Expected);
  }
  TVersionBlockSpec noFixed = ProgramSpec();
  // Without fixed info there is no flag to read, yet the strings must still be found.
  noFixed.Fixed.reset();
  const std::string block = BuildVersionBlock(noFixed);
  EXPECT_FALSE(IsPreRelease(block));
  EXPECT_EQ(GetVersionString(block, VersionEntry::FileDescription), "us FileDescription");
}

TEST(VersionInfo, DamagedBlocks) {
  const std::string good = BuildVersionBlock(ProgramSpec());

  // Cut anywhere: the root's length points past the end, so nothing is read.
  for (size_t n = 0; n < good.size(); ++n) {
    const std::string cut = good.substr(0, n);
    EXPECT_EQ(GetVersionString(cut, VersionEntry::CompanyName), "") << n;
    EXPECT_FALSE(IsPreRelease(cut)) << n;
  }
  // Bytes after the block (section padding) do not matter.
  EXPECT_EQ(GetVersionString(good + std::string(16, '\0'), VersionEntry::InternalName),
            "us InternalName");

  std::string zero = good;  // a zero length ends the walk instead of looping
  Poke16(zero, BlockOffset(zero, "StringFileInfo"), 0);
  EXPECT_EQ(GetVersionString(zero, VersionEntry::CompanyName), "");
  // The fixed info is the root's own value and lies ahead of the child blocks, so the walk never
  // has to pass the damaged one.
  EXPECT_TRUE(IsPreRelease(zero));  // what comes before the damage stays readable

  std::string past = good;  // the last string's length points past its table
  Poke16(past, BlockOffset(past, "ProductVersion"), 0xFFFF);
  EXPECT_EQ(GetVersionString(past, VersionEntry::ProductVersion), "");
  EXPECT_EQ(GetVersionString(past, VersionEntry::ProductName), "us ProductName");

  std::string longValue = good;  // a value length past the block is cut at the block's end
  Poke16(longValue, BlockOffset(longValue, "CompanyName") + 2, 0xFFFF);
  // The overlong value still reads correctly because the text stops at its first NUL.
  EXPECT_EQ(GetVersionString(longValue, VersionEntry::CompanyName), "us CompanyName");

  std::string noNul = good;  // a key without its terminating NUL inside its block
  // The root's key, VS_VERSION_INFO, has 15 characters, so this length ends the block right after
  // the last letter and leaves its NUL outside.
  Poke16(noNul, 0, 6 + 2 * 15);
  EXPECT_FALSE(VerQueryValue(noNul, "\\"));

  std::string tiny = good;  // a block shorter than its own header
  Poke16(tiny, BlockOffset(tiny, "VarFileInfo"), 4);
  // With the translation list unreadable the default key is tried, but this block only has
  // 040904B0, so nothing is found.
  EXPECT_EQ(GetVersionString(tiny, VersionEntry::CompanyName), "");  // falls back to 040904E4

  // Every single byte set to 0x00 or 0xFF: always a clean answer.
  for (size_t i = 0; i < good.size(); ++i) {
    for (char b : {'\0', '\xFF'}) {
      std::string bad = good;
      bad[i] = b;
      for (int e = 0; e < 8; ++e) {
        // A changed byte may alter the text or hide it, so only valid UTF-8 is required, not a
        // particular value.
        EXPECT_TRUE(IsValidUtf8(GetVersionString(bad, static_cast<VersionEntry>(e))));
      }
      if (IsPreRelease(bad)) {
        EXPECT_TRUE(ReadFixedFileInfo(bad).has_value());
      }
    }
  }
}

TEST(VersionInfo, TooLargeBlockIsRefused) {
  TVersionBlockSpec spec = ProgramSpec();
  // In UTF-16 this value takes 80000 bytes, more than the 65535 a 16-bit length field can hold.
  spec.StringTables[0].Strings.emplace_back("Comments", std::string(40000, 'x'));
  EXPECT_THROW(BuildVersionBlock(spec), std::length_error);
}

TEST(VersionInfo, VersionNumbers) {
  using TNumbers = std::array<uint16_t, 4>;
  EXPECT_EQ(ParseVersionNumbers("0.1.0"), (TNumbers{0, 1, 0, 0}));
  EXPECT_EQ(ParseVersionNumbers("10.20.30.40.50"), (TNumbers{10, 20, 30, 40}));
  EXPECT_EQ(ParseVersionNumbers("7"), (TNumbers{7, 0, 0, 0}));
  // A part that is not a number or exceeds 65535 becomes 0 but keeps its place, so 65535 still
  // lands fourth.
  EXPECT_EQ(ParseVersionNumbers("1.x.65536.65535"), (TNumbers{1, 0, 0, 65535}));
  EXPECT_EQ(ParseVersionNumbers(""), (TNumbers{0, 0, 0, 0}));
}

// A platform whose executables carry a given block, or whose read fails.
class TBlockPlatform : public TFakePlatform {
 public:
  std::string Block;
  bool Fail = false;
  std::string ReadVersionBlock(const std::string&) override {
    // Fail is checked first, so it wins over whatever Block holds.
    if (Fail) throw std::runtime_error("Input/output error");
    return Block;
  }
};

TEST(VersionInfo, ThroughThePlatform) {
  TBlockPlatform platform;
  platform.Block = BuildVersionBlock(ProgramSpec());
  EXPECT_EQ(GetVersionString(platform, "/prog/tidro", VersionEntry::OriginalFilename),
            "us OriginalFilename");
  EXPECT_TRUE(IsPreRelease(platform, "/prog/tidro"));
  platform.Block.clear();  // no version block
  EXPECT_EQ(GetVersionString(platform, "/prog/tidro", VersionEntry::OriginalFilename), "");
  EXPECT_FALSE(IsPreRelease(platform, "/prog/tidro"));
  // From here the read throws, and both calls must turn that into their "nothing found" answers
  // instead of letting it out.
  platform.Fail = true;
  EXPECT_EQ(GetVersionString(platform, "/prog/tidro", VersionEntry::OriginalFilename), "");
  EXPECT_FALSE(IsPreRelease(platform, "/prog/tidro"));
}

}  // namespace
}  // namespace tidro
