/*
 * Checks the byte format of the junk list by comparing what is written with hex spelled out by
 * hand and by reading those bytes back. A record is a run of tagged values in a fixed order with
 * no overall length or end marker, so one value read with the wrong width would shift everything
 * after it. The tests climb from single integers, dates and strings to whole records, then lists
 * held in memory, and last a list saved through the platform layer. BackupFiles and Busy build a
 * new record on each call, so a test can change its copy without touching another's. A reading
 * failure comes back as text beside the rows completed before it, while a failed save throws.
 */
#include "junktypes/listfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <stdexcept>

#include "platform/fake/fakeplatform.h"
#include "support/sandbox.h"
#include "util/memstream.h"

namespace tidro {
namespace {

// "06 0C 42" -> the bytes.
std::string Hex(const std::string& text) {
  std::string out;
  unsigned v = 0;
  int digits = 0;
  for (char c : text) {
    // Spaces and bars only lay out the text. They are skipped before digits are counted, so the
    // bars can mark off fields without changing the bytes.
    if (c == ' ' || c == '|') continue;
    // The first digit of a pair moves up four bits when the second arrives: for "4B", 4 becomes
    // 64, and 64 + 11 gives 75.
    v = v * 16 +
        static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                  ? c - '0'
                                  : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10);
    if (++digits == 2) {
      out.push_back(static_cast<char>(v));
      v = 0;
      digits = 0;
    }
  }
  // A lone last digit never completes a pair and is dropped without notice, so hex texts need an
  // even number of digits.
  return out;
}

std::string ToHex(const std::string& bytes) {
  std::string out;
  // Room for a space, two digits and the closing zero, the longest text one byte can give.
  char buf[4];
  // The unsigned type matters: as a negative char, E9 would be widened to FFFFFFE9 and no longer
  // fit the two digits.
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, out.empty() ? "%02X" : " %02X", c);
    out += buf;
  }
  return out;
}

std::string Bytes(const TJunkFileObj& t) {
  TMemoryStream s;
  t.SaveToStream(s);
  return s.Bytes();
}

std::unique_ptr<TJunkFileObj> BackupFiles() {
  return TJunkFileObj::CreateFull("Backup files", true, 0, {}, {"*.bak", "*.old"}, {}, false, 0,
                                  0.0, 0.0, false, 0, 0, 0, false, 0, 0, 0, 0);
}

// The bars separate the fields in stream order: name, enabled, method, folder count, delete count
// with its two strings, protect count, then the date, age and size groups. Each group is a flag, a
// comparison and two values, and the size group ends with the unit. Counting from zero, the
// enabled flag is byte 14, the method starts at 15 and the first date at 40; later tests cut and
// patch at these offsets.
const char* const kBackupFilesHex =
    "06 0C 42 61 63 6B 75 70 20 66 69 6C 65 73 | 09 | 02 00 | 02 00 | 02 02 06 05 2A 2E 62 61 "
    "6B 06 05 2A 2E 6F 6C 64 | 02 00 | 08 | 02 00 | 11 00 00 00 00 00 00 00 00 | 11 00 00 00 00 "
    "00 00 00 00 | 08 | 02 00 | 02 00 | 02 00 | 08 | 02 00 | 02 00 | 02 00 | 02 00";

// A record that uses every field, with values in range.
std::unique_ptr<TJunkFileObj> Busy(const std::string& name) {
  auto t = TJunkFileObj::Create();
  t->Name = name;
  t->Enabled = false;
  t->Method = cmDelete;
  // The folder with an empty path, and the repeated "*.tmp" below, must come back as they are: the
  // format keeps order, duplicates and empty entries.
  t->Folders = {{"C:\\Temp\\", smFolderOnly}, {"D:\\Work", smSubfoldersOnly}, {"", 0}};
  t->DeleteSpecs = {"*.tmp", "~*.*", "*.tmp"};
  t->ProtectSpecs = {"C:\\Temp\\keep.tmp"};
  t->RestrictDate = true;
  t->DateCompare = ckNotBetween;
  t->Date1 = EncodeDate(2003, 5, 1) + 0.25;
  t->Date2 = EncodeDate(2024, 2, 29);
  t->RestrictAge = true;
  t->AgeCompare = ckBetween;
  t->Age1 = as1Week;
  t->Age2 = as1Year;
  t->RestrictSize = true;
  t->SizeCompare = ckAbove;
  // The two sizes need different integer widths, four bytes for 70000 and two for -129, so a
  // record built here mixes widths within one group.
  t->Size1 = 70000;
  t->Size2 = -129;
  t->SizeUnits = suMB;
  return t;
}

void ExpectSameRecord(const TJunkFileObj& a, const TJunkFileObj& b) {
  EXPECT_EQ(a.Name, b.Name);
  EXPECT_EQ(a.Enabled, b.Enabled);
  EXPECT_EQ(a.Folders, b.Folders);
  EXPECT_EQ(a.DeleteSpecs, b.DeleteSpecs);
  EXPECT_EQ(a.ProtectSpecs, b.ProtectSpecs);
  // Dates are compared exactly, with no tolerance, because the file holds all eight bytes of the
  // double and nothing may be rounded on the way.
  EXPECT_EQ(a.Date1, b.Date1);
  EXPECT_EQ(a.Date2, b.Date2);
  EXPECT_EQ(a.RestrictDate, b.RestrictDate);
  EXPECT_EQ(a.RestrictAge, b.RestrictAge);
  EXPECT_EQ(a.RestrictSize, b.RestrictSize);
  // The remaining fields are exactly what SameFunction compares besides the lists.
  EXPECT_TRUE(a.SameFunction(b));
}

TEST(ListFile, WorkedExampleIsExactly74Bytes) {
  const std::string bytes = Bytes(*BackupFiles());
  // Comparing hex texts rather than raw strings makes a mismatch readable in the test output.
  EXPECT_EQ(ToHex(bytes), ToHex(Hex(kBackupFilesHex)));
  EXPECT_EQ(bytes.size(), 74u);

  // The extra bytes stand in for a following record. The reader must stop by itself after the last
  // field, since nothing in the stream says where a record ends.
  TMemoryStream s(bytes + "tail");
  auto t = TJunkFileObj::Create();
  t->LoadFromStream(s);
  EXPECT_EQ(s.Position(), 74u);  // the next record would start here
  ExpectSameRecord(*t, *BackupFiles());
}

TEST(ListFile, IntegersTakeTheSmallestFormAndReadBack) {
  // Tags 02, 03 and 04 carry one, two and four bytes, lowest byte first, in two's complement. The
  // cases sit on both sides of each limit: 127 fits one byte, while 128 would read back as -128
  // there and so takes two. 70000 is hex 11170, stored as 70 11 01 00.
  const struct {
    int32_t value;
    const char* hex;
  } cases[] = {
      {0, "02 00"},
      {127, "02 7F"},
      {-128, "02 80"},
      {128, "03 80 00"},
      {-129, "03 7F FF"},
      {200, "03 C8 00"},
      {1000, "03 E8 03"},
      {-1, "02 FF"},
      {32767, "03 FF 7F"},
      {-32768, "03 00 80"},
      {32768, "04 00 80 00 00"},
      {-32769, "04 FF 7F FF FF"},
      {70000, "04 70 11 01 00"},
      {INT32_MIN, "04 00 00 00 80"},
      {INT32_MAX, "04 FF FF FF 7F"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    TMemoryStream w;
    WriteListInteger(w, c.value);
    EXPECT_EQ(ToHex(w.Bytes()), ToHex(Hex(c.hex)));
    TMemoryStream r(w.Bytes());
    EXPECT_EQ(ReadListInteger(r), c.value);
    // Nothing may be left over: a right value read with the wrong width would still throw off the
    // next field.
    EXPECT_EQ(r.Remaining(), 0u);
  }
  // Size1 of a whole record takes the same forms.
  auto t = BackupFiles();
  t->Size1 = 128;
  // The pattern is the whole size group: flag off, comparison 0, Size1 as 03 80 00, then Size2 and
  // the unit. The longer form makes this record 75 bytes instead of 74.
  EXPECT_NE(Bytes(*t).find(Hex("08 02 00 03 80 00 02 00 02 00")), std::string::npos);
}

TEST(ListFile, ReaderAcceptsEveryIntegerFormSignExtended) {
  // The reader goes by the tag and does not insist on the smallest form, so 5 stored in two bytes
  // is accepted. FE FF is hex FFFE, which is -2 once the sign is extended.
  const struct {
    const char* hex;
    int32_t value;
  } cases[] = {{"03 05 00", 5}, {"04 02 00 00 00", 2}, {"03 FE FF", -2}, {"02 FE", -2}};
  for (const auto& c : cases) {
    TMemoryStream r(Hex(c.hex));
    EXPECT_EQ(ReadListInteger(r), c.value) << c.hex;
  }
}

TEST(ListFile, DateOfFirstMay2003) {
  TMemoryStream w;
  WriteListDate(w, EncodeDate(2003, 5, 1));
  // Tag 11 is followed by a double, lowest byte first. The day number is 37742, whose double is
  // hex 40E26DC000000000, so the bytes appear in reverse.
  EXPECT_EQ(ToHex(w.Bytes()), "11 00 00 00 00 C0 6D E2 40");
  TMemoryStream r(w.Bytes());
  EXPECT_EQ(ReadListDate(r), EncodeDate(2003, 5, 1));
}

TEST(ListFile, DateFallsBackToWholeDays) {
  // A date may also be stored under an integer tag and then counts whole days. The same bytes 6E
  // 93 give 37742 in the wider forms, but in two bytes the top bit is the sign: 37742 - 65536 =
  // -27794.
  const struct {
    const char* hex;
    TDateTime value;
  } cases[] = {
      {"13 6E 93 00 00 00 00 00 00", 37742.0},  // 64-bit integer
      {"13 FF FF FF FF FF FF FF FF", -1.0},
      {"02 05", 5.0},
      {"03 6E 93", -27794.0},  // 0x936E sign-extended
      {"04 6E 93 00 00", 37742.0},
  };
  for (const auto& c : cases) {
    TMemoryStream r(Hex(c.hex));
    EXPECT_EQ(ReadListDate(r), c.value) << c.hex;
    EXPECT_EQ(r.Remaining(), 0u) << c.hex;
  }
}

TEST(ListFile, StringsArePureAsciiShortOrLongElseUtf8) {
  // 255 is the longest text whose length fits the single length byte of form 06; one character
  // more needs form 0C with its four-byte length.
  const std::string s255(255, 'a'), s256(256, 'b');
  // Any byte outside ASCII selects form 14, however short the text. Its length counts bytes, not
  // characters: the four letters of the accented word take 5, and 300 letters plus a three-byte
  // sign make 303, hex 12F, stored as 2F 01 00 00.
  const struct {
    std::string value;
    std::string head;  // the bytes before the text itself
  } cases[] = {
      {"", Hex("06 00")},
      {s255, Hex("06 FF")},
      {s256, Hex("0C 00 01 00 00")},
      {"Caf\xC3\xA9", Hex("14 05 00 00 00")},  // é: two UTF-8 bytes
      {std::string(300, 'x') + "\xE2\x82\xAC", Hex("14 2F 01 00 00")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.size());
    TMemoryStream w;
    WriteListString(w, c.value);
    EXPECT_EQ(ToHex(w.Bytes()), ToHex(c.head + c.value));
    TMemoryStream r(w.Bytes());
    EXPECT_EQ(ReadListString(r), c.value);
    EXPECT_EQ(r.Remaining(), 0u);
  }
}

TEST(ListFile, FolderPathOf255And256Characters) {
  auto t = BackupFiles();
  t->Folders = {{std::string(255, 'p'), 0}, {std::string(256, 'q'), 1}};
  const std::string bytes = Bytes(*t);
  // A folder list is its count followed by path and mode for each entry. The expected run is count
  // 2, the short-form path, mode 0, the long-form path, mode 1, so each path picks its string form
  // on its own.
  EXPECT_NE(bytes.find(Hex("02 02 06 FF") + std::string(255, 'p') + Hex("02 00 0C 00 01 00 00") +
                       std::string(256, 'q') + Hex("02 01")),
            std::string::npos);
  TMemoryStream r(bytes);
  auto back = TJunkFileObj::Create();
  back->LoadFromStream(r);
  EXPECT_EQ(back->Folders, t->Folders);
}

TEST(ListFile, AccentedNameIsWrittenAsUtf8AndReadsBackEqual) {
  auto t = BackupFiles();
  t->Name = "R\xC3\xA9sum\xC3\xA9s";  // Résumés
  const std::string bytes = Bytes(*t);
  // Seven letters, two of them taking two bytes each, give the length 9.
  EXPECT_EQ(bytes.substr(0, 5), Hex("14 09 00 00 00"));
  TMemoryStream r(bytes);
  auto back = TJunkFileObj::Create();
  back->LoadFromStream(r);
  EXPECT_EQ(back->Name, t->Name);
  EXPECT_EQ(Bytes(*back), bytes);
}

TEST(ListFile, ReaderConvertsEveryStringFormToUtf8) {
  // Forms 06 and 0C do not name their encoding. Bytes that are valid UTF-8 are kept, and otherwise
  // they are converted from Windows-1252: a lone E9 cannot be UTF-8 and becomes C3 A9. The length
  // of form 12 counts two-byte units, so 2 covers four bytes. One literal is split before its "A"
  // because that letter would otherwise be read as part of the hex escape.
  const struct {
    const char* hex;
    std::string value;
  } cases[] = {
      {"06 04 43 61 66 E9", "Caf\xC3\xA9"},  // Windows-1252 é in the short form
      {"0C 02 00 00 00 80 41",
       "\xE2\x82\xAC"
       "A"},                                                   // Windows-1252 € in the long form
      {"06 05 43 61 66 C3 A9", "Caf\xC3\xA9"},                 // valid UTF-8 stays as it is
      {"14 02 00 00 00 C3 A9", "\xC3\xA9"},                    // UTF-8 form
      {"12 02 00 00 00 E9 00 AC 20", "\xC3\xA9\xE2\x82\xAC"},  // UTF-16LE é€
      {"12 02 00 00 00 3D D8 00 DE", "\xF0\x9F\x98\x80"},      // a surrogate pair
      {"12 00 00 00 00", ""},
  };
  for (const auto& c : cases) {
    TMemoryStream r(Hex(c.hex));
    EXPECT_EQ(ReadListString(r), c.value) << c.hex;
    EXPECT_EQ(r.Remaining(), 0u) << c.hex;
  }
}

TEST(ListFile, BooleanTagOtherThanTrueReadsFalseAndGoesOn) {
  std::string bytes = Hex(kBackupFilesHex);
  // Byte 14 follows the name's tag, its length byte and 12 letters. The assertion stops the test
  // if the layout moves, before the loop patches some other field.
  ASSERT_EQ(static_cast<unsigned char>(bytes[14]), 0x09);  // Enabled
  for (unsigned char tag : {0x00, 0x07, 0x0A, 0xFF}) {
    bytes[14] = static_cast<char>(tag);
    std::string error;
    auto rows = ReadJunkList(bytes, error);
    EXPECT_EQ(error, "") << int(tag);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0]->Enabled);
    // A Boolean is its tag alone with no data behind it, so an unknown tag costs one byte and the
    // fields after it still line up.
    EXPECT_EQ(rows[0]->DeleteSpecs, (TStringList{"*.bak", "*.old"}));
  }
}

TEST(ListFile, DamagedFilesGiveTheRowsBeforeTheDamageAndTheError) {
  const std::string one = Bytes(*BackupFiles());
  const std::string busy = Bytes(*Busy("Busy"));
  const std::string three = one + busy + Bytes(*Busy("Third"));
  // Two errors are told apart: the data ends before a value is complete, or a tag does not suit
  // the field. Either way the unfinished record is left out. The method case turns byte 15 from 02
  // into 09, and the date case replaces the nine bytes from 40 to 48. The huge lengths must fail
  // against the few bytes that remain: hex 80000000 is negative as a signed number, and FFFFFFFF
  // two-byte units overflow 32 bits when doubled.
  const struct {
    const char* what;
    std::string bytes;
    size_t rows;
    const char* error;
  } cases[] = {
      {"cut in the third record", three.substr(0, one.size() + busy.size() + 20), 2,
       "Stream read error"},
      {"cut one byte short", three.substr(0, three.size() - 1), 2, "Stream read error"},
      {"integer where the name should be", Hex("02 00") + one, 0, "Invalid property value"},
      {"Boolean tag where the method should be", one.substr(0, 14) + Hex("09 09") + one.substr(16),
       0, "Invalid property value"},
      {"string where a date should be", one.substr(0, 40) + Hex("06 00") + one.substr(49), 0,
       "Invalid property value"},
      {"huge long-form length in a tiny file", one + Hex("0C FF FF FF 7F 41 42"), 1,
       "Stream read error"},
      {"huge UTF-8 length", one + Hex("14 00 00 00 80 41"), 1, "Stream read error"},
      {"huge UTF-16 length", one + Hex("12 FF FF FF FF 41 00"), 1, "Stream read error"},
      {"short-form length past the end", Hex("06 09 41 42"), 0, "Stream read error"},
      {"a lone tag", one + Hex("06"), 1, "Stream read error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    auto rows = ReadJunkList(c.bytes, error);
    EXPECT_EQ(error, c.error);
    // The count is asserted, not just expected, because the lines below index into the rows.
    ASSERT_EQ(rows.size(), c.rows);
    if (c.rows >= 1) ExpectSameRecord(*rows[0], *BackupFiles());
    if (c.rows >= 2) ExpectSameRecord(*rows[1], *Busy("Busy"));
  }
}

TEST(ListFile, HugeEntryCountEndsAtTheEndOfTheFile) {
  // A damaged count of two billion entries: every entry consumes bytes, so the reading
  // stops with the first value that is not there or not a string.
  const std::string head = Hex("06 00 09 02 00 02 00");  // name, enabled, method, no folders
  std::string error;
  // The count is 2147483647, yet only two empty strings follow, so the third entry finds the end
  // of the data.
  auto rows = ReadJunkList(head + Hex("04 FF FF FF 7F 06 00 06 00"), error);
  EXPECT_EQ(error, "Stream read error");
  EXPECT_TRUE(rows.empty());
  // Here the second entry begins with the integer tag 02, so the wrong type is met before the data
  // runs out.
  rows = ReadJunkList(head + Hex("04 FF FF FF 7F 06 00 02 00"), error);
  EXPECT_EQ(error, "Invalid property value");
  EXPECT_TRUE(rows.empty());
  // Folder entries the same way.
  rows = ReadJunkList(Hex("06 00 09 02 00 04 00 00 00 40 06 00 02 00"), error);
  EXPECT_EQ(error, "Stream read error");
  EXPECT_TRUE(rows.empty());
}

TEST(ListFile, NegativeOrZeroCountReadsNoEntries) {
  // Counts of -1 and -32768 followed by the rest of an otherwise empty record.
  const std::string tail =
      Hex("08 02 00 11 00 00 00 00 00 00 00 00 11 00 00 00 00 00 00 00 00 08 02 00 02 00 02 00 08 "
          "02 00 02 00 02 00 02 00");
  std::string error;
  // After the name "A", enabled and method 1 come folder count FF, which is -1, delete count 00
  // 80, which is -32768, and protect count 0. Taken as unsigned, the first two would swallow the
  // tail as entries.
  auto rows = ReadJunkList(Hex("06 01 41 09 02 01 02 FF 03 00 80 02 00") + tail, error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]->Name, "A");
  EXPECT_EQ(rows[0]->Method, 1);
  EXPECT_TRUE(rows[0]->Folders.empty() && rows[0]->DeleteSpecs.empty() &&
              rows[0]->ProtectSpecs.empty());
}

// -1 is what the wizard writes for a choice left empty: it reads back as -1 wherever the
// wizard can write it (every choice but the method and the folder modes).
TEST(ListFile, ValuesOutsideTheirTablesReadAsZeroAndAnEmptyChoiceStays) {
  const struct {
    const char* field;
    // Setter and getter pairs let one loop drive fields that live in different places, including
    // the mode of the second folder.
    std::function<void(TJunkFileObj&, int32_t)> set;
    std::function<int32_t(const TJunkFileObj&)> get;
    int32_t highest;          // the largest value in range
    // Rows that leave this out get true; the method and the folder mode pass false.
    bool emptyChoice = true;  // -1 stays -1
  } fields[] = {
      {"Method", [](TJunkFileObj& t, int32_t v) { t.Method = v; },
       [](const TJunkFileObj& t) { return t.Method; }, 2, false},
      {"DateCompare", [](TJunkFileObj& t, int32_t v) { t.DateCompare = v; },
       [](const TJunkFileObj& t) { return t.DateCompare; }, 4},
      {"AgeCompare", [](TJunkFileObj& t, int32_t v) { t.AgeCompare = v; },
       [](const TJunkFileObj& t) { return t.AgeCompare; }, 4},
      {"SizeCompare", [](TJunkFileObj& t, int32_t v) { t.SizeCompare = v; },
       [](const TJunkFileObj& t) { return t.SizeCompare; }, 4},
      {"Age1", [](TJunkFileObj& t, int32_t v) { t.Age1 = v; },
       [](const TJunkFileObj& t) { return t.Age1; }, 6},
      {"Age2", [](TJunkFileObj& t, int32_t v) { t.Age2 = v; },
       [](const TJunkFileObj& t) { return t.Age2; }, 6},
      {"SizeUnits", [](TJunkFileObj& t, int32_t v) { t.SizeUnits = v; },
       [](const TJunkFileObj& t) { return t.SizeUnits; }, 2},
      {"SubfolderMode", [](TJunkFileObj& t, int32_t v) { t.Folders[1].Mode = v; },
       [](const TJunkFileObj& t) { return t.Folders[1].Mode; }, 2, false},
  };
  for (const auto& f : fields) {
    // For DateCompare, 4 and -1 stay while 5, 1000 and INT32_MIN become 0. For Method only 2
    // stays, and -1 becomes 0 as well.
    for (int32_t value : {f.highest, f.highest + 1, -1, 1000, INT32_MIN}) {
      SCOPED_TRACE(std::string(f.field) + " = " + std::to_string(value));
      auto t = Busy("Odd");
      f.set(*t, value);
      std::string error;
      auto rows = ReadJunkList(Bytes(*t), error);
      // A value out of range is not damage: it is replaced, and the row is still delivered without
      // an error.
      EXPECT_EQ(error, "");
      ASSERT_EQ(rows.size(), 1u);
      const bool kept = value == f.highest || (value == -1 && f.emptyChoice);
      EXPECT_EQ(f.get(*rows[0]), kept ? value : 0);
      // Nothing else changes.
      f.set(*t, f.get(*rows[0]));
      ExpectSameRecord(*rows[0], *t);
    }
  }
}

TEST(ListFile, DatesThatAreNoDatesReadAsZero) {
  // NaN needs its own case because every ordering comparison with it is false, so a check for
  // "below the lowest or above the highest" would let it pass.
  const double cases[] = {std::nan(""), INFINITY,         -INFINITY,
                          1e300,        kMaxDateTime + 1, kMinDateTime - 1};
  for (double bad : cases) {
    SCOPED_TRACE(bad);
    auto t = BackupFiles();
    t->Date1 = bad;
    // The last day counts in full: half a day past the limit is kept, while a whole day past it,
    // among the cases above, is rejected.
    t->Date2 = kMaxDateTime + 0.5;  // 31 December 9999, noon: still a date
    std::string error;
    auto rows = ReadJunkList(Bytes(*t), error);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->Date1, 0.0);
    EXPECT_EQ(rows[0]->Date2, kMaxDateTime + 0.5);
  }
}

TEST(ListFile, DateWithTimeOfDayFromTheFileIsWrittenBackUnchanged) {
  auto t = BackupFiles();
  // Half past two in the afternoon is 14.5/24 of a day, a fraction that binary cannot hold
  // exactly, so any detour through another time unit could change the last bits.
  t->Date1 = EncodeDate(2003, 5, 10) + 14.5 / 24;
  t->Date2 = -700.125;  // before 1899, with a fraction
  const std::string bytes = Bytes(*t);
  std::string error;
  auto rows = ReadJunkList(bytes, error);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]->Date1, t->Date1);
  EXPECT_EQ(rows[0]->Date2, t->Date2);
  EXPECT_EQ(WriteJunkList(rows), bytes);
}

TEST(ListFile, TwoRecordsRoundTripInOrder) {
  TJunkList list;
  list.push_back(Busy("First \xC3\xA9"));
  list.push_back(BackupFiles());
  list[1]->Folders = {{"E:\\", smSubfoldersOnly}};
  list[1]->ProtectSpecs = {"keep.bak", "C:\\x.old"};
  const std::string bytes = WriteJunkList(list);
  // A list is its records end to end, with no header or count. The reader therefore knows it is
  // done only when the data ends between two records.
  EXPECT_EQ(bytes, Bytes(*list[0]) + Bytes(*list[1]));

  // Starting with old text proves that a successful read clears the error instead of leaving the
  // caller's value in place.
  std::string error = "stale";
  auto back = ReadJunkList(bytes, error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(back.size(), 2u);
  ExpectSameRecord(*back[0], *list[0]);
  ExpectSameRecord(*back[1], *list[1]);
  EXPECT_EQ(WriteJunkList(back), bytes);
}

TEST(ListFile, EmptyFileHoldsNoRows) {
  EXPECT_EQ(WriteJunkList({}), "");
  std::string error = "stale";
  EXPECT_TRUE(ReadJunkList("", error).empty());
  EXPECT_EQ(error, "");
}

TEST(ListFile, SaveListAndLoadListGoThroughThePlatform) {
#ifdef _WIN32
  GTEST_SKIP() << "the error text is the C library's and the host path is written with '/'";
#endif
  test::TSandbox box;
  TFakePlatform platform;
  const std::string path = box.Path("tidro.DAT");
  std::string error = "stale";

  // A missing file is an empty list.
  EXPECT_TRUE(LoadList(platform, path, error).empty());
  EXPECT_EQ(error, "");

  TJunkList list;
  list.push_back(Busy("One"));
  list.push_back(BackupFiles());
  SaveList(platform, path, list);
  // The file is read straight from the sandbox, so a mistake shared by SaveList and LoadList could
  // not cancel itself out.
  EXPECT_EQ(box.ReadFile("tidro.DAT"), WriteJunkList(list));
  auto back = LoadList(platform, path, error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(back.size(), 2u);
  ExpectSameRecord(*back[0], *list[0]);

  // A list that cannot be written leaves nothing behind and says so.
  EXPECT_THROW(
      {
        try {
          SaveList(platform, box.Path("no such folder/tidro.DAT"), list);
        } catch (const std::runtime_error& e) {
          EXPECT_EQ(e.what(), "Stream write error: " + box.Path("no such folder/tidro.DAT") +
                                  ": No such file or directory");
          // Thrown again so that the enclosing check still sees the exception after its text has
          // been compared.
          throw;
        }
      },
      std::runtime_error);

  // Ten bytes of the second record remain: the tag, the length 12 and only eight letters of the
  // name. Loading must still deliver the first row along with the error.
  box.WriteFile("tidro.DAT", WriteJunkList(list).substr(0, Bytes(*list[0]).size() + 10));
  back = LoadList(platform, path, error);
  EXPECT_EQ(error, "Stream read error");
  EXPECT_EQ(back.size(), 1u);
}

}  // namespace
}  // namespace tidro
