/*
 * Exercises TFakePlatform, whose drives, clock, locale, special folders and short names are
 * whatever a test sets. Drives added with a host folder reach real files in a sandbox, while a
 * drive without one exists only as the data given to AddDrive. Most tests therefore add a drive
 * first, then create files or set properties, and finally query through drive paths. Short names
 * are laid over the results of an inner backend, which answers by itself where none is set.
 */
#include "platform/fake/fakeplatform.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <optional>
#include <string>

#include "support/sandbox.h"

namespace tidro {
namespace {

using test::TSandbox;

// Names outside the ANSI code page reach the file on Windows too: the fake looks a path up
// in UTF-8, as the rest of the program does.
TEST(FakePlatform, ShortNamesOfNonAsciiPathsReachTheFile) {
  TSandbox Box;
  Box.MakeDir("c");
  TFakePlatform Fake;
  Fake.AddDrive('C', TDriveType::Fixed, Box.Path("c"));
  ASSERT_EQ(Fake.ForceDirectories("C:\\Έγγραφα"), 0);
  const auto Host = Fake.ToHostPath("C:\\Έγγραφα\\Πολύ μεγάλο όνομα.tmp");
  ASSERT_TRUE(Host);
  Fake.WriteHostFileAtomic(*Host, "x");
  // Short names are registered one component at a time, each under its full long path; the look-up
  // below joins both into C:\0393~1\0A01~1.TMP.
  Fake.SetShortName("C:\\Έγγραφα", "0393~1");
  Fake.SetShortName("C:\\Έγγραφα\\Πολύ μεγάλο όνομα.tmp", "0A01~1.TMP");

  EXPECT_EQ(Fake.GetShortPathName("C:\\Έγγραφα\\Πολύ μεγάλο όνομα.tmp"), "C:\\0393~1\\0A01~1.TMP");
  // The folder has a short name, but a file that does not exist must still give no result.
  EXPECT_EQ(Fake.GetShortPathName("C:\\Έγγραφα\\Άλλο.tmp"), std::nullopt);
}

TEST(FakePlatform, ShortNamesReplaceTheirComponents) {
  TSandbox Box;
  Box.WriteFile("c/Program Files/Very long name.tmp", "x");
  Box.WriteFile("c/Program Files/plain.tmp", "x");
  TFakePlatform Fake;
  Fake.AddDrive('C', TDriveType::Fixed, Box.Path("c"));
  Fake.SetShortName("C:\\Program Files", "PROGRA~1");
  Fake.SetShortName("C:\\Program Files\\Very long name.tmp", "VERYLO~1.TMP");

  EXPECT_EQ(Fake.GetShortPathName("C:\\Program Files\\Very long name.tmp"),
            "C:\\PROGRA~1\\VERYLO~1.TMP");
  // The drive letter comes back in the case the caller wrote, although the names were registered
  // under an upper-case C.
  EXPECT_EQ(Fake.GetShortPathName("c:\\Program Files\\Very long name.tmp"),
            "c:\\PROGRA~1\\VERYLO~1.TMP");
  EXPECT_EQ(Fake.GetShortPathName("C:\\Program Files\\Missing name.tmp"), std::nullopt);
  // Paths with no short name set are the inner backend's business.
  EXPECT_EQ(Fake.GetShortPathName("C:\\Other\\plain.tmp"),
            Fake.Inner().GetShortPathName("C:\\Other\\plain.tmp"));

  // Find records carry them too, from a single look-up and from a folder read.
  auto Found = Fake.FindFile("C:\\Program Files\\Very long name.tmp");
  ASSERT_TRUE(Found);
  EXPECT_EQ(Found->FileName, "Very long name.tmp");
  EXPECT_EQ(Found->AlternateName, "VERYLO~1.TMP");
  auto Listing = Fake.ListFolder("C:\\Program Files");
  ASSERT_TRUE(Listing);
  for (size_t Index = 0; Index < Listing->Count(); ++Index) {
    TFindData Data;
    ASSERT_TRUE(Listing->Stat(Index, Data));
    // A file without a registered short name carries its own name here, not an empty string.
    EXPECT_EQ(Data.AlternateName,
              Data.FileName == "plain.tmp" ? std::string("plain.tmp") : "VERYLO~1.TMP");
  }
}

// File times count 100-nanosecond steps from 1601 in UTC. Adding 60 minutes to 23:30 on 29
// February 2024 crosses into Friday 1 March, while taking off 300 leaves 18:30 on the same
// Thursday. A result before 1601 or an input with the top bit set gives no value.
TEST(FakePlatform, FileTimeToLocalUsesTheFixedOffset) {
  struct {
    uint64_t FileTime;
    int OffsetMinutes;
    std::optional<TCivilTime> Expected;  // DayOfWeek: 0 = Sunday
  } const Cases[] = {
      // 2024-02-29 23:30:15.250 UTC
      {133537230152500000ULL, 60, TCivilTime{2024, 3, 1, 0, 30, 15, 250, 5}},
      {133537230152500000ULL, -300, TCivilTime{2024, 2, 29, 18, 30, 15, 250, 4}},
      {133537230152500000ULL, 0, TCivilTime{2024, 2, 29, 23, 30, 15, 250, 4}},
      {116444736000000000ULL, 0, TCivilTime{1970, 1, 1, 0, 0, 0, 0, 4}},
      {0, 0, TCivilTime{1601, 1, 1, 0, 0, 0, 0, 1}},
      {0, -1, std::nullopt},                     // before 1601 in local time
      {0x8000000000000000ULL, 0, std::nullopt},  // refused by the system
  };
  TFakePlatform Fake;
  for (const auto& Case : Cases) {
    Fake.SetUtcOffsetMinutes(Case.OffsetMinutes);
    const auto Local = Fake.FileTimeToLocal(Case.FileTime);
    SCOPED_TRACE(testing::Message() << Case.FileTime << " at " << Case.OffsetMinutes);
    // Compared before either side is dereferenced; the cases that expect no value end at the next
    // line.
    ASSERT_EQ(Local.has_value(), Case.Expected.has_value());
    if (!Local) continue;
    const TCivilTime& E = *Case.Expected;
    // Compares the fields as one array, so that a failure shows the whole date and not just the
    // first differing part.
    EXPECT_EQ((std::array{Local->Year, Local->Month, Local->Day, Local->Hour, Local->Minute,
                          Local->Second, Local->Millisecond, Local->DayOfWeek}),
              (std::array{E.Year, E.Month, E.Day, E.Hour, E.Minute, E.Second, E.Millisecond,
                          E.DayOfWeek}));
  }
}

TEST(FakePlatform, ClockLocaleAndSpecialFoldersAsSet) {
  TFakePlatform Fake;
  Fake.SetNow(TCivilTime{2003, 6, 20, 9, 15, 0, 0, 5});
  EXPECT_EQ(Fake.Now().Year, 2003);
  EXPECT_EQ(Fake.Now().Day, 20);

  // A comma is the separator before any locale is set, which shows that the later answer comes
  // from SetLocale.
  EXPECT_EQ(Fake.Locale().ThousandSeparator, ",");
  TLocaleInfo German{".", ",", ".", "dddd, d. MMMM yyyy", {}};
  Fake.SetLocale(German);
  EXPECT_EQ(Fake.Locale().ThousandSeparator, ".");
  EXPECT_EQ(Fake.Locale().DecimalSeparator, ",");
  EXPECT_EQ(Fake.Locale().LongDateFormat, "dddd, d. MMMM yyyy");

  Fake.SetTempPath("C:\\Temp\\");
  // An empty optional means that the system has no such folder, and must be handed back as such.
  Fake.SetInternetCachePath(std::nullopt);
  Fake.SetWindowsPath("C:\\WINDOWS\\");
  EXPECT_EQ(Fake.TempPath(), "C:\\Temp\\");
  EXPECT_EQ(Fake.InternetCachePath(), std::nullopt);
  EXPECT_EQ(Fake.WindowsPath(), "C:\\WINDOWS\\");
}

TEST(FakePlatform, DrivesAsSet) {
#ifdef _WIN32
  GTEST_SKIP() << "the host path is written with '/'";
#endif
  TSandbox Box;
  Box.MakeDir("c");
  TFakePlatform Fake;
  Fake.AddDrive('C', TDriveType::Fixed, Box.Path("c"));
  // Added in lower case but queried as S below: drive letters are matched without regard to case.
  // The empty host folder keeps this drive off the file system.
  Fake.AddDrive('s', TDriveType::Fixed, "", 0x1234u, "\\??\\C:\\data");
  Fake.AddDrive('E', TDriveType::CdRom, "", std::nullopt);
  Fake.SetDriveSize('C', 1000);
  Fake.SetDriveSize('S', std::nullopt);

  // Bit 0 is A, so C, E and S give bits 2, 4 and 18.
  EXPECT_EQ(Fake.LogicalDrives(), (1u << 2) | (1u << 4) | (1u << 18));
  EXPECT_EQ(Fake.DriveType('e'), TDriveType::CdRom);
  // A letter that was never added reports NoRootDir.
  EXPECT_EQ(Fake.DriveType('D'), TDriveType::NoRootDir);
  EXPECT_EQ(Fake.VolumeSerial('S'), 0x1234u);
  EXPECT_EQ(Fake.VolumeSerial('E'), std::nullopt);
  EXPECT_EQ(Fake.DriveTotalSize('C'), 1000u);
  EXPECT_EQ(Fake.DriveTotalSize('S'), std::nullopt);

  // Starts at a value that is not 0, so the check below proves that a successful query writes the
  // error itself.
  int Error = -1;
  EXPECT_EQ(Fake.QueryDosDevice('S', Error), "\\??\\C:\\data");
  EXPECT_EQ(Error, 0);
  // From here on the query fails: it returns an empty string and sets an error, even for a drive
  // that has a target.
  Fake.SetDosDeviceQueryWorks(false);
  EXPECT_EQ(Fake.QueryDosDevice('S', Error), "");
  EXPECT_NE(Error, 0);

  // Only drives with a host folder reach the file system.
  EXPECT_EQ(Fake.ToHostPath("C:\\a\\b.tmp"), Box.Path("c") + "/a/b.tmp");
  EXPECT_EQ(Fake.ToHostPath("S:\\a"), std::nullopt);
}

}  // namespace
}  // namespace tidro
