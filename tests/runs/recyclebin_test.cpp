/*
 * Checks how the Recycle Bin settings held in a registry value become an answer, a state number, a
 * message and figures per drive, and how junk types that need the bin are then switched off.
 * TBinPlatform serves the value from memory and counts drive queries; most tests fill it, make a
 * TRecycleBinCheck over it and call CheckRecycleBin, or ApplyBinSettings directly. The check
 * object remembers the last bytes, fixed flags and drive sizes between calls, so the order of
 * calls matters in the tests that call it more than once. The last test goes on to
 * ActivationBinCheck, with a dialog object that records what would be shown.
 */
#include "runs/recyclebin.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "binsettings.h"
#include "junktypes/junkfileobj.h"
#include "platform/fake/fakeplatform.h"
#include "util/dialogs.h"

namespace tidro {
namespace {

using namespace test;

// The fake backend with the Recycle Bin key kept in memory and counters on the drive
// queries the check must not repeat.
class TBinPlatform : public TFakePlatform {
 public:
  // While this is false the lookups below find nothing, whatever Values holds.
  bool KeyExists = false;
  std::map<std::string, std::string> Values;  // name -> bytes of a binary value
  std::string NonBinaryValue;                 // a value of another type
  int DriveTypeCalls = 0, DriveSizeCalls = 0;

  TDriveType DriveType(char letter) override {
    ++DriveTypeCalls;
    return TFakePlatform::DriveType(letter);
  }
  std::optional<uint64_t> DriveTotalSize(char letter) override {
    ++DriveSizeCalls;
    return TFakePlatform::DriveTotalSize(letter);
  }
  bool RegKeyExists(TRegRoot root, const std::string& key) override {
    // Other roots and keys count as absent, so a check that looked in the wrong place would find
    // no settings.
    return root == TRegRoot::LocalMachine && key == kBitBucketKey && KeyExists;
  }
  bool RegValueExists(TRegRoot root, const std::string& key, const std::string& name) override {
    return RegKeyExists(root, key) && (Values.count(name) > 0 || name == NonBinaryValue);
  }
  std::optional<std::string> RegReadBinary(TRegRoot root, const std::string& key,
                                           const std::string& name, size_t maxSize) override {
    // The order matters: an absent key gives no value, and a value of another type throws before
    // the map is searched, so it needs no bytes in Values.
    if (!RegKeyExists(root, key)) return std::nullopt;
    if (name == NonBinaryValue) throw std::runtime_error("Invalid data type for '" + name + "'");
    auto it = Values.find(name);
    if (it == Values.end()) return std::nullopt;
    // Too many bytes give the same error text as a wrong type, which lets one test expect the same
    // message for both.
    if (it->second.size() > maxSize)
      throw std::runtime_error("Invalid data type for '" + name + "'");
    return it->second;
  }

  // A drive of the given type with a measured size, and a value named by its letter.
  void BinDrive(char letter, TDriveType type, std::optional<uint64_t> size, bool entry = true) {
    AddDrive(letter, type);
    SetDriveSize(letter, size);
    // The tests rely on the entry being there, not on its bytes; another test stores "x" instead.
    if (entry) Values[std::string(1, letter)] = std::string(4, '\0');
  }
  void SetPurgeInfo(const TBinSettings& b) {
    // Drive entries already in Values stay, so a test can change the settings without adding its
    // drives again.
    KeyExists = true;
    Values[kPurgeInfoValue] = std::string(b.begin(), b.end());
  }
};

TEST(RecycleBinCheck, DefaultsAreOneTenPercentSettingForAllDrives) {
  const TBinSettings d = DefaultBinSettings();
  // The first byte is the structure's own size, 72, and the byte at offset 4 is the global flag.
  EXPECT_EQ(d[0], 72);
  EXPECT_EQ(d[4], 1);
  // Percentages are 16-bit words with the low byte first, from offset 8 up to 64: bytes 10 and 0
  // give 10.
  for (size_t at = 8; at < 64; at += 2)
    EXPECT_EQ(d[at] | d[at + 1] << 8, 10) << at;
  for (size_t at = 64; at < 72; ++at)
    EXPECT_EQ(d[at], 0) << at;
  TBinPlatform p;
  // A new check starts from these defaults before it has read anything.
  EXPECT_EQ(TRecycleBinCheck(p).LastBinSettings, d);
}

struct TCheckCase {
  const char* Name;
  bool KeyExists;
  // Without a value the check is expected to keep the default settings.
  std::optional<TBinSettings> Value;
  std::string Entries;  // letters with a value under the key
  bool Answer;
  // 0 means usable, 1 unusable through the global setting, 2 unusable on at least one drive with
  // its own settings.
  int State;
  std::string Message;
};

TEST(RecycleBinCheck, AnswersFromTheSettings) {
  // With independent settings a drive counts as unusable only if it is fixed and has an entry. So
  // D at 0 percent without an entry and the removable R at 0 percent both give the answer false.
  // The global setting needs no entries: zero percent is reported with none present.
  const TCheckCase cases[] = {
      {"no key", false, std::nullopt, "", false, 0, ""},
      {"key without value", true, std::nullopt, "CE", false, 0, ""},
      {"global usable", true, Global(10, false), "CE", false, 0, ""},
      {"global deletes at once", true, Global(10, true), "CE", true, 1, kGlobalMessage},
      {"global zero percent", true, Global(0, false), "", true, 1, kGlobalMessage},
      {"independent C 0% and E deletes", true, Independent({{'C', 0}}, "E"), "CE", true, 2,
       DrivesMessage("drives c:\\ and e:\\")},
      {"independent, unusable drive without entry", true, Independent({{'D', 0}}, ""), "CE", false,
       0, ""},
      {"independent, unusable drive not fixed", true, Independent({{'R', 0}}, ""), "CER", false, 0,
       ""},
      {"independent, one drive", true, Independent({}, "E"), "CE", true, 2,
       DrivesMessage("drive e:\\")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TBinPlatform p;
    p.BinDrive('C', TDriveType::Fixed, 1000);
    p.BinDrive('D', TDriveType::Fixed, 1000, false);
    p.BinDrive('E', TDriveType::Fixed, 1000);
    p.BinDrive('R', TDriveType::Removable, 1000);
    // Drops the entries BinDrive has just made, so that Entries alone decides which drives have
    // one. The drives themselves stay.
    p.Values.clear();
    for (char l : c.Entries)
      p.Values[std::string(1, l)] = "x";
    p.KeyExists = c.KeyExists;
    // Has to follow the clearing above, which would remove this value too.
    if (c.Value) p.Values[kPurgeInfoValue] = std::string(c.Value->begin(), c.Value->end());

    TRecycleBinCheck check(p);
    EXPECT_EQ(check.CheckRecycleBin(), c.Answer);
    EXPECT_EQ(check.BinCheckState, c.State);
    EXPECT_EQ(check.BinCheckMessage, c.Message);
    EXPECT_EQ(check.LastBinSettings, c.Value.value_or(DefaultBinSettings()));
    // Slots run from A at 0 to Z at 25. The fixed flags are expected even in the case without a
    // key, so they do not depend on the settings being found.
    for (int i = 0; i < 26; ++i) {
      const char letter = char('A' + i);
      EXPECT_EQ(check.DriveBinInfo[i].HasBinEntry,
                c.KeyExists && c.Entries.find(letter) != std::string::npos)
          << letter;
      EXPECT_EQ(check.DriveBinInfo[i].IsFixedDrive, letter == 'C' || letter == 'D' || letter == 'E')
          << letter;
    }
  }
}

TEST(RecycleBinCheck, ShortValueIsReadOverTheDefaults) {
  TBinPlatform p;
  p.BinDrive('C', TDriveType::Fixed, 1000);
  p.KeyExists = true;
  // Structure size and a cleared global flag only: independent settings at 10 percent.
  p.Values[kPurgeInfoValue] = std::string("\x48\0\0\0\0\0\0\0", 8);
  // The 64 bytes the value lacks come from the defaults, so C still uses the bin at 10 percent:
  // 1000 * 10 / 100 = 100. The explicit length of 8 above keeps the zero bytes, at which a plain
  // literal would end.
  TRecycleBinCheck check(p);
  EXPECT_FALSE(check.CheckRecycleBin());
  EXPECT_FALSE(check.BinGlobal);
  EXPECT_TRUE(check.DriveBinInfo[2].UsesRecycleBin);
  EXPECT_EQ(check.DriveBinInfo[2].BinPercent, 10);
  EXPECT_EQ(check.DriveBinInfo[2].BinCapacity, 100);
}

TEST(RecycleBinCheck, UnchangedBytesAreNotEvaluatedAgain) {
  TBinPlatform p;
  p.BinDrive('C', TDriveType::Fixed, 1000);
  p.BinDrive('E', TDriveType::Fixed, 2000);
  p.SetPurgeInfo(Independent({{'C', 0}}, ""));
  TRecycleBinCheck check(p);
  ASSERT_TRUE(check.CheckRecycleBin());
  // Kept to compare with later counts, which shows whether a call asked the platform again.
  const int types = p.DriveTypeCalls, sizes = p.DriveSizeCalls;
  // One query for each letter, whether or not the drive exists.
  EXPECT_EQ(types, 26);
  EXPECT_EQ(sizes, 2);  // C and E: the drives with an entry that use the bin

  // Even when the drives change underneath, unchanged bytes give the first answer.
  p.AddDrive('C', TDriveType::Removable);
  // C is now removable and would no longer count if the settings were evaluated again.
  EXPECT_TRUE(check.CheckRecycleBin());
  EXPECT_EQ(check.BinCheckState, 2);
  EXPECT_EQ(check.BinCheckMessage, DrivesMessage("drive c:\\"));
  EXPECT_EQ(p.DriveTypeCalls, types);
  EXPECT_EQ(p.DriveSizeCalls, sizes);

  // New bytes: drive types are read again, sizes never (each drive is measured once), and
  // the fixed flag never goes back.
  p.SetPurgeInfo(Independent({{'C', 0}, {'E', 0}}, ""));
  // The platform calls C removable by now, yet it is still named because its fixed flag stays set.
  // E joins it through its new 0 percent.
  EXPECT_TRUE(check.CheckRecycleBin());
  // 26 queries from the first evaluation and 26 from this one; the unchanged call between them
  // added none.
  EXPECT_EQ(p.DriveTypeCalls, 2 * types);
  EXPECT_EQ(p.DriveSizeCalls, sizes);
  EXPECT_TRUE(check.DriveBinInfo[2].IsFixedDrive);
  EXPECT_EQ(check.BinCheckMessage, DrivesMessage("drives c:\\ and e:\\"));
}

TEST(RecycleBinCheck, UnusableThenUsableEmptiesTheMessage) {
  TBinPlatform p;
  p.SetPurgeInfo(Global(10, true));
  TRecycleBinCheck check(p);
  ASSERT_TRUE(check.CheckRecycleBin());
  ASSERT_EQ(check.BinCheckMessage, kGlobalMessage);
  // The same object must drop its old message here, or a caller would show an error that no longer
  // holds.
  p.SetPurgeInfo(Global(5, false));
  EXPECT_FALSE(check.CheckRecycleBin());
  EXPECT_EQ(check.BinCheckState, 0);
  EXPECT_EQ(check.BinCheckMessage, "");
  EXPECT_EQ(check.BinGlobalPercent, 5);
}

TEST(RecycleBinCheck, BadValueThrowsAndLeavesTheStateAlone) {
  for (bool tooLong : {false, true}) {
    SCOPED_TRACE(tooLong ? "too long" : "not binary");
    TBinPlatform p;
    p.BinDrive('C', TDriveType::Fixed, 1000);
    p.SetPurgeInfo(Global(0, false));
    TRecycleBinCheck check(p);
    // A good check comes first and leaves state 1, so a failure that reset the state to 0 would be
    // noticed.
    ASSERT_TRUE(check.CheckRecycleBin());
    const TBinSettings last = check.LastBinSettings;
    const auto drives = check.DriveBinInfo;

    // The limit is 72 bytes, so 73 is the shortest value that is too long. In the other round the
    // bytes are erased, leaving only the value of another type.
    if (tooLong)
      p.Values[kPurgeInfoValue] = std::string(73, '\0');
    else
      p.NonBinaryValue = kPurgeInfoValue, p.Values.erase(kPurgeInfoValue);
    try {
      check.CheckRecycleBin();
      // Reached only if the call returns normally; without it a missing exception would pass
      // unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Invalid data type for 'PurgeInfo'");
    }
    // State, message, bytes and drive figures are those of the first check: the value has to be
    // read and accepted before fields change.
    EXPECT_EQ(check.BinCheckState, 1);
    EXPECT_EQ(check.BinCheckMessage, kGlobalMessage);
    EXPECT_EQ(check.LastBinSettings, last);
    EXPECT_EQ(check.DriveBinInfo[2].BinPercent, drives[2].BinPercent);
    EXPECT_EQ(check.DriveBinInfo[2].DriveSize, drives[2].DriveSize);
  }
}

TEST(RecycleBinCheck, DrivePhrase) {
  // Letters come in lower case and in order. Only the last is joined with "and", without a comma
  // before it.
  EXPECT_EQ(BinDrivePhrase("c"), "drive c:\\");
  EXPECT_EQ(BinDrivePhrase("cd"), "drives c:\\ and d:\\");
  EXPECT_EQ(BinDrivePhrase("cde"), "drives c:\\, d:\\ and e:\\");
  EXPECT_EQ(BinDrivePhrase("cdef"), "drives c:\\, d:\\, e:\\ and f:\\");
}

TEST(RecycleBinCheck, FourUnusableDrivesInOneMessage) {
  TBinPlatform p;
  for (char l : std::string("CDEF"))
    p.BinDrive(l, TDriveType::Fixed, 1000);
  // C and F fail through zero percent, D and E through deleting at once. The message lists them by
  // letter, not by cause.
  p.SetPurgeInfo(Independent({{'C', 0}, {'F', 0}}, "DE"));
  TRecycleBinCheck check(p);
  EXPECT_TRUE(check.CheckRecycleBin());
  EXPECT_EQ(check.BinCheckMessage, DrivesMessage("drives c:\\, d:\\, e:\\ and f:\\"));
  // The added sentence contains "%s" on purpose: it must come out unchanged, so it may not be used
  // as a format string itself.
  EXPECT_EQ(FormatBinMessage(check.BinCheckMessage, "Sentence 100%s."),
            "RECYCLE BIN SETTINGS ERROR:\r\n\r\nThe Recycle Bin is configured to use independent "
            "settings for different drives. On drives c:\\, d:\\, e:\\ and f:\\, the Recycle Bin "
            "is either disabled, or it is set to use zero percent of the drive.\r\n\r\n"
            "Sentence 100%s.\r\n\r\nPlease see the help for instructions on correcting this "
            "problem");
}

TEST(RecycleBinCheck, CapacityFromDriveSizeAndPercent) {
  struct {
    std::optional<uint64_t> Size;
    uint16_t Percent;
    // An unmeasured drive has size -1, apart from a real size of 0, while its capacity is 0.
    int64_t DriveSize, Capacity;
  } cases[] = {
      {1000003, 15, 1000003, 150000},  // truncated, not rounded
      {uint64_t(1) << 62, 100, int64_t(1) << 62, int64_t(1) << 62},
      {(uint64_t(1) << 40) + 99, 7, (int64_t(1) << 40) + 99, ((int64_t(1) << 40) + 99) * 7 / 100},
      {std::nullopt, 10, -1, 0},  // unmeasurable: no capacity
  };
  // 1000003 * 15 / 100 is 150000.45 and gives 150000. For 2^62 at 100 percent the product does not
  // fit in 64 bits, so a plain multiplication before the division would give a wrong capacity.
  for (const auto& c : cases) {
    TBinPlatform p;
    p.BinDrive('D', TDriveType::Fixed, c.Size);
    p.SetPurgeInfo(Independent({{'D', c.Percent}}, ""));
    TRecycleBinCheck check(p);
    check.CheckRecycleBin();
    EXPECT_EQ(check.DriveBinInfo[3].DriveSize, c.DriveSize);
    EXPECT_EQ(check.DriveBinInfo[3].BinCapacity, c.Capacity);
  }
}

TEST(RecycleBinCheck, ApplyBinSettingsFillsDrivesByTheGlobalFlag) {
  TBinPlatform p;
  p.BinDrive('C', TDriveType::Fixed, 5000);
  TRecycleBinCheck check(p);
  // Set by hand because ApplyBinSettings is called without CheckRecycleBin, and a drive is
  // measured only when it has an entry.
  check.DriveBinInfo[2].HasBinEntry = true;

  // C gets 5000 * 20 / 100 = 1000. D is marked to delete at once, so it does not use the bin.
  check.ApplyBinSettings(Independent({{'C', 20}}, "D"));
  EXPECT_FALSE(check.BinGlobal);
  EXPECT_TRUE(check.DriveBinInfo[2].UsesRecycleBin);
  EXPECT_FALSE(check.DriveBinInfo[3].UsesRecycleBin);
  EXPECT_EQ(check.DriveBinInfo[2].BinPercent, 20);
  EXPECT_EQ(check.DriveBinInfo[2].BinCapacity, 1000);
  EXPECT_EQ(check.DriveBinInfo[0].BinCapacity, 0);  // no entry: not measured

  // A global setting that deletes at once leaves the drives as they were.
  check.ApplyBinSettings(Global(50, true));
  EXPECT_TRUE(check.BinGlobal);
  EXPECT_FALSE(check.BinGlobalUsesBin);
  EXPECT_EQ(check.BinGlobalPercent, 50);
  // D keeps its mark and C its 20 percent from the independent settings; the 50 is stored only as
  // the global percentage.
  EXPECT_FALSE(check.DriveBinInfo[3].UsesRecycleBin);
  EXPECT_EQ(check.DriveBinInfo[2].BinPercent, 20);

  // Now the global setting uses the bin and is copied to all 26 slots, which also turns D back on.
  check.ApplyBinSettings(Global(50, false));
  for (const auto& d : check.DriveBinInfo) {
    EXPECT_TRUE(d.UsesRecycleBin);
    EXPECT_EQ(d.BinPercent, 50);
  }
  // 5000 * 50 / 100, worked out from the size measured in the first call; the single size query
  // below confirms that.
  EXPECT_EQ(check.DriveBinInfo[2].BinCapacity, 2500);
  EXPECT_EQ(p.DriveSizeCalls, 1);
}

class TRecordingDialogs : public IDialogs {
 public:
  std::vector<std::string> Shown;
  // Answers no and records nothing, since these tests expect no question.
  bool AskYesNo(const std::string&, const std::string&, TMsgIcon, int) override { return false; }
  void ShowMessage(const std::string& Caption, const std::string& Text, TMsgIcon Icon,
                   int HelpContext) override {
    // The fixed parts of the message box are checked here, so the tests need to compare only the
    // texts.
    EXPECT_EQ(Caption, "Error");
    EXPECT_EQ(Icon, TMsgIcon::Error);
    EXPECT_EQ(HelpContext, 12);
    Shown.push_back(Text);
  }
  // Goes into the same list, so an unexpected exception text would upset the count of shown
  // messages.
  void ShowException(const std::string& Message) override { Shown.push_back(Message); }
};

TEST(RecycleBinCheck, DisableCountsEnabledRecycleBinTypes) {
  std::vector<std::unique_ptr<TJunkFileObj>> rows;
  // Method 0 stands for the types that rely on the Recycle Bin. They sit at rows 0, 2 and 4, and
  // row 2 is already off.
  for (auto [method, enabled] : {std::pair{0, true}, {1, true}, {0, false}, {2, false}, {0, true}})
    rows.push_back(TJunkFileObj::CreateFromTexts("T", enabled, method, "", "*.x", "", 0));
  std::vector<TJunkFileObj*> types;
  for (auto& r : rows)
    types.push_back(r.get());
  std::vector<size_t> unchecked;
  // The callback gets row positions and runs for row 2 as well, but the count covers only types
  // that were enabled: 2, not 3.
  EXPECT_EQ(DisableRecycleBinTypes(types, [&](size_t i) { unchecked.push_back(i); }), 2);
  EXPECT_EQ(unchecked, (std::vector<size_t>{0, 2, 4}));
  // Only the row with method 1 is left on; the one with method 2 was off from the start.
  for (auto& r : rows)
    EXPECT_EQ(r->Enabled, r->Method == 1) << r->Method;
  // The wording stays plural for a count of one.
  EXPECT_EQ(BinTypesDisabledText(1),
            "1 junk file types that rely on the Recycle Bin have been disabled.");
}

TEST(RecycleBinCheck, ActivationDisablesOnceAndShowsTheCount) {
  TBinPlatform p;
  p.SetPurgeInfo(Global(0, false));
  TRecycleBinCheck check(p);
  std::vector<std::unique_ptr<TJunkFileObj>> rows;
  for (int method : {0, 1, 0})
    rows.push_back(TJunkFileObj::CreateFromTexts("T", true, method, "", "*.x", "", 0));
  std::vector<TJunkFileObj*> types{rows[0].get(), rows[1].get(), rows[2].get()};
  TRecordingDialogs dialogs;

  // Rows 0 and 2 are switched off and one message tells of both. No callback is needed: nullptr is
  // accepted in its place.
  EXPECT_EQ(ActivationBinCheck(check, types, nullptr, dialogs), 2);
  ASSERT_EQ(dialogs.Shown.size(), 1u);
  EXPECT_EQ(dialogs.Shown[0],
            FormatBinMessage(kGlobalMessage,
                             "2 junk file types that rely on the Recycle Bin have been disabled."));
  // The bin is still unusable, but no enabled type relies on it, so the count is 0 and no second
  // message appears.
  EXPECT_EQ(ActivationBinCheck(check, types, nullptr, dialogs), 0);
  EXPECT_EQ(dialogs.Shown.size(), 1u);
  EXPECT_TRUE(rows[1]->Enabled);

  // A usable Recycle Bin disables nothing.
  rows[0]->Enabled = true;
  p.SetPurgeInfo(Global(10, false));
  // Row 0 was turned on again above and must stay on, since the new settings give a usable bin.
  EXPECT_EQ(ActivationBinCheck(check, types, nullptr, dialogs), 0);
  EXPECT_TRUE(rows[0]->Enabled);
}

}  // namespace
}  // namespace tidro
