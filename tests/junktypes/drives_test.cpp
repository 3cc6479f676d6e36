#include "junktypes/drives.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/fake/fakeplatform.h"

namespace tidro {
namespace {

constexpr TDriveType Fixed = TDriveType::Fixed;
constexpr std::optional<uint32_t> Unreadable = std::nullopt;

struct TDriveDef {
  char Letter;
  TDriveType Type;
  std::optional<uint32_t> Serial = std::nullopt;
  std::string DosTarget = "";  // "" = the platform's default
};

struct TMachine {
  std::vector<TDriveDef> Drives;
  bool IsNT = true;
  bool DosQueryWorks = true;
};

void Build(TFakePlatform& Fake, const TMachine& Machine) {
  for (const TDriveDef& Drive : Machine.Drives) {
    Fake.AddDrive(Drive.Letter, Drive.Type, "", Drive.Serial, Drive.DosTarget);
  }
  Fake.SetNTPlatform(Machine.IsNT);
  Fake.SetDosDeviceQueryWorks(Machine.DosQueryWorks);
}

// Fixed C: and D:, S: a substitute of C:\data, and drives of every other type.
const std::vector<TDriveDef> kSubstMachineNT = {
    {'A', TDriveType::Removable, 0xA},
    {'C', Fixed, 0xC},
    {'D', Fixed, 0xD},
    {'F', TDriveType::CdRom, 0xF},
    {'N', TDriveType::Remote, 0x1},
    {'R', TDriveType::RamDisk, 0x2},
    {'S', Fixed, 0xC, "\\??\\C:\\data"},
    {'U', TDriveType::Unknown, 0x3},
};
// The same on a system outside the NT family, where a real drive's target is its own name.
const std::vector<TDriveDef> kSubstMachine9x = {
    {'A', TDriveType::Removable, 0xA, "A:"},
    {'C', Fixed, 0xC, "c:"},
    {'D', Fixed, 0xD, "D:"},
    {'S', Fixed, 0xC, "C:\\DATA"},
};

struct TListCase {
  const char* Name;
  TMachine Machine;
  bool IgnoreSubst;
  std::string Expected;  // suffix ":", separator ","
};

class ListFixedDrivesTest : public testing::TestWithParam<TListCase> {};

TEST_P(ListFixedDrivesTest, ListsFixedDrivesWithoutSubstitutes) {
  const TListCase& Case = GetParam();
  TFakePlatform Fake;
  Build(Fake, Case.Machine);
  TDrives Drives(Fake, Case.IgnoreSubst);
  EXPECT_EQ(Drives.ListFixedDrives(":", ","), Case.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Machines, ListFixedDrivesTest,
    testing::Values(TListCase{"SubstOnNT", {kSubstMachineNT}, false, "C:,D:"},
                    TListCase{"SubstOnNTIgnored", {kSubstMachineNT}, true, "C:,D:,S:"},
                    TListCase{"SubstOutsideNT", {kSubstMachine9x, false}, false, "C:,D:"},
                    TListCase{"SubstOutsideNTIgnored", {kSubstMachine9x, false}, true, "C:,D:,S:"},
                    // On the NT family only the "\??\" prefix marks a substitute.
                    TListCase{"NTTargetIsDriveName",
                              {{{'C', Fixed, 1, "C:"}, {'D', Fixed, 2, "X:"}}},
                              false,
                              "C:,D:"},
                    // Without the device query, drives sharing a serial are listed once.
                    TListCase{"FallbackBySerial", {kSubstMachineNT, true, false}, false, "C:,D:"},
                    TListCase{"FallbackIgnored", {kSubstMachineNT, true, false}, true, "C:,D:,S:"},
                    // Unreadable serials all count as FFFFFFFF, as does a serial that reads so.
                    TListCase{"FallbackUnreadableSerials",
                              {{{'C', Fixed, Unreadable},
                                {'D', Fixed, 2},
                                {'E', Fixed, Unreadable},
                                {'F', Fixed, 0xFFFFFFFFu},
                                {'G', Fixed, 0x0000000F},
                                {'H', Fixed, 0xF}},
                               true,
                               false},
                              false,
                              "C:,D:,G:"},
                    // No drive C: means no working device query: the serials decide even though a
                    // target would have marked E: as a substitute.
                    TListCase{"NoDriveCUsesSerials",
                              {{{'D', Fixed, 5}, {'E', Fixed, 6, "\\??\\D:\\x"}, {'F', Fixed, 5}}},
                              false,
                              "D:,E:"},
                    TListCase{"NoFixedDrive",
                              {{{'A', TDriveType::Removable, 1},
                                {'C', TDriveType::Remote, 2},
                                {'E', TDriveType::CdRom, 3},
                                {'R', TDriveType::RamDisk, 4}}},
                              false,
                              ""},
                    TListCase{"NoDriveAtAll", {}, false, ""},
                    TListCase{"NoDriveAtAllFallback", {{}, true, false}, false, ""}),
    [](const testing::TestParamInfo<TListCase>& Info) { return std::string(Info.param.Name); });

TEST(Drives, ListFixedDrivesTextForms) {
  struct {
    std::string Suffix, Separator, Expected;
  } const Cases[] = {
      {":", ",", "C:,D:"},
      {":\r\n", "", "C:\r\nD:\r\n"},
      {"", "", "CD"},
      {":", ", ", "C:, D:"},  // the whole separator goes from the end
  };
  TFakePlatform Fake;
  Fake.AddDrive('D', Fixed);
  Fake.AddDrive('C', Fixed);
  TDrives Drives(Fake, false);
  for (const auto& Case : Cases) {
    EXPECT_EQ(Drives.ListFixedDrives(Case.Suffix, Case.Separator), Case.Expected)
        << "suffix '" << Case.Suffix << "' separator '" << Case.Separator << "'";
  }

  TFakePlatform Empty;
  TDrives NoDrives(Empty, false);
  for (const auto& Case : Cases)
    EXPECT_EQ(NoDrives.ListFixedDrives(Case.Suffix, Case.Separator), "");
}

TEST(Drives, IsSubstDriveByTarget) {
  TFakePlatform Fake;
  Build(Fake, {kSubstMachineNT});
  TDrives Drives(Fake, false);
  EXPECT_TRUE(Drives.IsSubstDrive('S'));
  EXPECT_TRUE(Drives.IsSubstDrive('s'));
  EXPECT_FALSE(Drives.IsSubstDrive('C'));
  EXPECT_FALSE(Drives.IsSubstDrive('Q'));  // no such drive: the query fails
  EXPECT_FALSE(TDrives(Fake, true).IsSubstDrive('S'));

  Fake.SetDosDeviceQueryWorks(false);
  EXPECT_FALSE(Drives.IsSubstDrive('S'));

  // Outside the NT family any target but the drive name itself marks a substitute.
  Fake.SetDosDeviceQueryWorks(true);
  Fake.SetNTPlatform(false);
  EXPECT_TRUE(Drives.IsSubstDrive('S'));
  EXPECT_FALSE(Drives.IsSubstDrive('C'));  // the default target is the drive name
  Fake.SetDosTarget('C', "\\Device\\HarddiskVolume1");
  EXPECT_TRUE(Drives.IsSubstDrive('C'));
  Fake.SetDosTarget('C', "c:");
  EXPECT_FALSE(Drives.IsSubstDrive('C'));
}

TEST(Drives, DosDeviceQueryWorksNeedsAnAnswerForDriveC) {
  TFakePlatform Fake;
  TDrives Drives(Fake, false);
  EXPECT_FALSE(Drives.DosDeviceQueryWorks());  // no drive C:
  Fake.AddDrive('C', Fixed);
  EXPECT_TRUE(Drives.DosDeviceQueryWorks());
  Fake.SetDosDeviceQueryWorks(false);
  EXPECT_FALSE(Drives.DosDeviceQueryWorks());
}

TEST(Drives, VolumeSerialOfARoot) {
  TFakePlatform Fake;
  Fake.AddDrive('C', Fixed, "", 0x1234ABCDu);
  Fake.AddDrive('D', Fixed, "", Unreadable);
  TDrives Drives(Fake, false);
  EXPECT_EQ(Drives.VolumeSerial("C:\\"), 0x1234ABCDu);
  EXPECT_EQ(Drives.VolumeSerial("c:\\"), 0x1234ABCDu);
  EXPECT_EQ(Drives.VolumeSerial("D:\\"), kUnreadableSerial);
  EXPECT_EQ(Drives.VolumeSerial("E:\\"), kUnreadableSerial);
  EXPECT_EQ(Drives.VolumeSerial(""), kUnreadableSerial);
}

TEST(Drives, LocalDrivesTextIsMadeOnceAndKept) {
  TFakePlatform Fake;
  Build(Fake, {kSubstMachineNT});
  TDrives Drives(Fake, false);
  EXPECT_EQ(Drives.LocalDrivesText(), "Local drives (C:,D:)");
  // Drives that come or go later do not change the text.
  Fake.AddDrive('E', Fixed);
  Fake.RemoveDrive('D');
  EXPECT_EQ(Drives.LocalDrivesText(), "Local drives (C:,D:)");
  EXPECT_EQ(Drives.ListFixedDrives(":", ","), "C:,E:");

  TFakePlatform Empty;
  TDrives NoDrives(Empty, false);
  EXPECT_EQ(NoDrives.LocalDrivesText(), "Local drives ()");
}

struct TExpandCase {
  const char* Name;
  TFolderList Folders;
  std::vector<FolderEntry> Expected;
};

class ExpandFolderSetTest : public testing::TestWithParam<TExpandCase> {};

// The machine now has fixed drives C: and E:, a substitute S: and a removable A:.
TEST_P(ExpandFolderSetTest, GivesTheFoldersToWalk) {
  TFakePlatform Fake;
  Fake.AddDrive('A', TDriveType::Removable);
  Fake.AddDrive('C', Fixed);
  Fake.AddDrive('E', Fixed);
  Fake.AddDrive('S', Fixed, "", 0x3000u, "\\??\\C:\\data");
  TDrives Drives(Fake, false);
  EXPECT_EQ(Drives.ExpandFolderSet(GetParam().Folders), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    FolderSets, ExpandFolderSetTest,
    testing::Values(
        TExpandCase{"Empty", {}, {{"C:", 0}, {"E:", 0}}},
        // The stored letters and mode do not count; the drives are listed anew.
        TExpandCase{"AllDrives", {{"Local drives (C:)", 1}}, {{"C:", 0}, {"E:", 0}}},
        TExpandCase{"AllDrivesAnyText", {{"Local drives (", 2}}, {{"C:", 0}, {"E:", 0}}},
        TExpandCase{"AllDrivesBesideAPath",
                    {{"Local drives (C:)", 0}, {"D:\\Temp", 0}},
                    {{"Local drives (C:)", 0}, {"D:\\Temp", 0}}},
        TExpandCase{
            "PrefixIsCaseSensitive", {{"local drives (C:)", 0}}, {{"local drives (C:)", 0}}},
        TExpandCase{
            "PrefixAtFirstCharacter", {{" Local drives (C:)", 0}}, {{" Local drives (C:)", 0}}},
        TExpandCase{"TrailingBackslash", {{"D:\\Temp\\", 1}}, {{"D:\\Temp", 1}}},
        TExpandCase{"DriveRoot", {{"E:\\", 2}}, {{"E:", 2}}},
        TExpandCase{"OneBackslashOnly", {{"D:\\Temp\\\\", 0}}, {{"D:\\Temp\\", 0}}},
        TExpandCase{"OrderAndModesKept",
                    {{"X:\\b", 2}, {"C:\\a\\", 1}, {"C:", 0}},
                    {{"X:\\b", 2}, {"C:\\a", 1}, {"C:", 0}}}),
    [](const testing::TestParamInfo<TExpandCase>& Info) { return std::string(Info.param.Name); });

TEST(Drives, ExpandFolderSetFollowsTheDriveRules) {
  TFakePlatform Fake;
  Build(Fake, {kSubstMachineNT});
  const TFolderList AllDrives = {{"Local drives (C:,D:)", 0}};
  const std::vector<FolderEntry> CD = {{"C:", 0}, {"D:", 0}};
  const std::vector<FolderEntry> CDS = {{"C:", 0}, {"D:", 0}, {"S:", 0}};
  EXPECT_EQ(TDrives(Fake, false).ExpandFolderSet(AllDrives), CD);
  EXPECT_EQ(TDrives(Fake, true).ExpandFolderSet(AllDrives), CDS);

  // With no fixed drive the all-drives set walks nothing.
  TFakePlatform Empty;
  Empty.AddDrive('A', TDriveType::Removable);
  EXPECT_TRUE(TDrives(Empty, false).ExpandFolderSet(AllDrives).empty());
  EXPECT_TRUE(TDrives(Empty, false).ExpandFolderSet({}).empty());
}

}  // namespace
}  // namespace tidro
