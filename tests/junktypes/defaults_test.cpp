/*
 * Checks the junk file types that AddDefaultTypes appends to a list, with a fake platform
 * supplying the cache, temporary, Windows and thumbnail folders. AllDefaults holds the full
 * expected table, and ExpectRows compares it field by field with a stretch of the produced list.
 * Rows are matched by position, so their order counts as much as their content. One test uses the
 * whole table behind an existing row, the next drops the rows whose folder is unsuitable, and the
 * last picks two rows by index.
 */
#include "junktypes/defaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/fake/fakeplatform.h"

namespace tidro {
namespace {

using TList = std::vector<std::unique_ptr<TJunkFileObj>>;

// AllDefaults fills this by position and mostly leaves out the last field, so a new field belongs
// at the end with a default value.
struct TExpected {
  const char* Name;
  int Method;  // -1: the clean-up method that depends on the Recycle Bin
  TFolderList Folders;
  TStringList Delete, Protect;
  // ExpectRows tests for >= 0, so step 0 counts as a real restriction and its absence needs a
  // negative value.
  int OlderThan = -1;  // the age step of an "older than" restriction; -1: no restriction
};

// The defaults on a system with all four folders.
std::vector<TExpected> AllDefaults() {
  return {
      {"Backup files", -1, {}, {"*.bak", "*.old"}, {}},
      {"Borland C++ temporary files", -1, {}, {"*.ilc", "*.ild", "*.ilf", "*.ils", "*.tds"}, {}},
      {"Help temporary files", -1, {}, {"*.gid", "*.fts", "*.ftg"}, {}},
      {"Internet Explorer cache", 2, {{"C:\\Cache\\", 0}}, {"*.*"}, {"index.dat"}},
      {"Lost cluster files",
       -1,
       {},
       {"chklist.*", "*.chk", "file???._dd", "file????._dd"},
       {"chklist.dll"}},
      {"Setup temporary files", -1, {}, {"mscreate.dir", "*.---"}, {}},
      {"Temp folders", -1, {{"C:\\TEMP\\", 1}}, {"*.*"}, {}, as1Month},
      {"Temporary files",
       -1,
       {},
       {"*.tmp", "*.~*", "~*.*", "*.^*", "*.??$"},
       {"rcveak*.cp$", "~desktop.*"}},
      {"Visual Studio temp files", -1, {}, {"*.bsc", "*.ilk", "*.res", "*.pch"}, {}},
      {"Windows diagnostic files",
       -1,
       {{"D:\\", 0}},
       {"bootlog.prv", "modemdet.txt", "suhdlg.dat", "system.1st", "*log.txt"},
       {}},
      {"WS_FTP temporary files", -1, {}, {"ws_ftp.log"}, {}},
      {"Editor backup files", -1, {}, {"*~", "*.*~", "*.orig", "*.rej"}, {}},
      {"Editor swap and autosave files", -1, {}, {".*.swp", ".*.swo", "#*#", "#*.*#"}, {}, as1Week},
      {"Thumbnail cache", 2, {{"C:\\Home\\.cache\\thumbnails\\", 0}}, {"*.*"}, {}, as3Months},
      {"Files from other systems",
       -1,
       {},
       {"Thumbs.db", "ehthumbs.db", "desktop.ini", ".DS_Store", "._*"},
       {}},
  };
}

// Matches expected[i] with list[first + i]; first skips the rows that were there beforehand.
// binMethod stands in for a Method of -1: with binMethod 1, "Backup files" must have method 1
// while the cache row keeps its fixed 2.
void ExpectRows(const TList& list, size_t first, const std::vector<TExpected>& expected,
                int binMethod) {
  // A wrong length leaves this function here, before the loop could index past the end of a short
  // list. The calling test itself goes on.
  ASSERT_EQ(list.size(), first + expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const TJunkFileObj& t = *list[first + i];
    const TExpected& e = expected[i];
    SCOPED_TRACE(e.Name);
    EXPECT_EQ(t.Name, e.Name);
    EXPECT_TRUE(t.Enabled);
    EXPECT_EQ(t.Method, e.Method < 0 ? binMethod : e.Method);
    EXPECT_EQ(t.Folders, e.Folders);
    EXPECT_EQ(t.DeleteSpecs, e.Delete);
    EXPECT_EQ(t.ProtectSpecs, e.Protect);
    EXPECT_FALSE(t.RestrictDate || t.RestrictSize);
    // A row with a step such as as1Month must have the restriction on, ckBelow, and that step in
    // Age1. A row at -1 must have it off, with ckExactly and 0.
    EXPECT_EQ(t.RestrictAge, e.OlderThan >= 0);
    EXPECT_EQ(t.AgeCompare, e.OlderThan >= 0 ? ckBelow : ckExactly);
    EXPECT_EQ(t.Age1, e.OlderThan >= 0 ? e.OlderThan : 0);
    EXPECT_EQ(t.DateCompare + t.Age2 + t.SizeCompare + t.Size1 + t.Size2 + t.SizeUnits, 0);
    EXPECT_EQ(t.Date1 + t.Date2, 0.0);
  }
}

TEST(DefaultTypes, AllFifteenAfterTheRowsAlreadyThere) {
  for (bool unusable : {false, true}) {
    SCOPED_TRACE(unusable ? "Recycle Bin unusable" : "Recycle Bin usable");
    TFakePlatform p;
    p.SetInternetCachePath("C:\\Cache\\");
    p.SetTempPath("C:\\TEMP\\");
    // The diagnostic type is expected to search D:\, the root of the drive in this path, not the
    // Windows folder itself.
    p.SetWindowsPath("D:\\WINDOWS");
    p.SetThumbnailCachePath("C:\\Home\\.cache\\thumbnails\\");
    TList list;
    // Made disabled, unlike the defaults, so that a change to the existing row would show. It is
    // also why the defaults are compared from index 1.
    list.push_back(TJunkFileObj::CreateFromTexts("Mine", false, 2, "", "*.x", "", 0));
    AddDefaultTypes(p, list, unusable);
    EXPECT_EQ(list[0]->Name, "Mine");
    EXPECT_FALSE(list[0]->Enabled);
    ExpectRows(list, 1, AllDefaults(), unusable ? 1 : 0);
  }
}

TEST(DefaultTypes, SystemFoldersThatAreMissingOrTooShortLeaveTheirTypeOut) {
  struct {
    const char* Name;
    std::optional<std::string> Cache, Temp, Windows;
    std::vector<const char*> Missing;
    // Last and with a default, so only the rows about the thumbnail folder have to give it.
    std::optional<std::string> Thumbnails = "C:\\Home\\.cache\\thumbnails\\";
  } cases[] = {
      {"Linux: no cache, no Windows folder",
       std::nullopt,
       "C:\\TEMP\\",
       std::nullopt,
       {"Internet Explorer cache", "Windows diagnostic files"}},
      {"temporary folder a drive root", "C:\\Cache\\", "C:\\", "D:\\WINDOWS", {"Temp folders"}},
      {"no temporary folder, cache a root",
       "C:\\",
       std::nullopt,
       "D:\\WINDOWS",
       {"Internet Explorer cache", "Temp folders"}},
      {"empty Windows path", "C:\\Cache\\", "C:\\TEMP\\", "", {"Windows diagnostic files"}},
      {"no drive holds the thumbnail folder",
       "C:\\Cache\\",
       "C:\\TEMP\\",
       "D:\\WINDOWS",
       {"Thumbnail cache"},
       std::nullopt},
      {"thumbnail folder a drive root",
       "C:\\Cache\\",
       "C:\\TEMP\\",
       "D:\\WINDOWS",
       {"Thumbnail cache"},
       "C:\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TFakePlatform p;
    p.SetInternetCachePath(c.Cache);
    p.SetTempPath(c.Temp);
    p.SetWindowsPath(c.Windows);
    p.SetThumbnailCachePath(c.Thumbnails);
    std::vector<TExpected> expected;
    // Drops the names in Missing from the full table and keeps the order: the Linux case leaves 15
    // - 2 = 13 rows. The names are compared as strings because comparing two const char* would
    // compare addresses.
    for (auto& e : AllDefaults())
      if (std::find_if(c.Missing.begin(), c.Missing.end(),
                       [&](const char* m) { return std::string(m) == e.Name; }) == c.Missing.end())
        expected.push_back(e);
    TList list;
    AddDefaultTypes(p, list, false);
    ExpectRows(list, 0, expected, 0);
  }
}

TEST(DefaultTypes, LinuxTemporaryFolderSearchedWithoutSubfolders) {
  TFakePlatform p;
  p.SetInternetCachePath(std::nullopt);
  p.SetWindowsPath(std::nullopt);
  p.SetTempPath("C:\\tmp\\");
  p.SetThumbnailCachePath("C:\\h\\.cache\\thumbnails\\");
  TList list;
  AddDefaultTypes(p, list, false);
  // 15 defaults less the cache and Windows types. The cache row stood at index 3, so without it
  // "Temp folders" moves from 6 to 5. A wrong size ends the test before the indexes below are
  // used.
  ASSERT_EQ(list.size(), 13u);
  EXPECT_EQ(list[5]->Name, "Temp folders");
  EXPECT_EQ(list[5]->Folders, (TFolderList{{"C:\\tmp\\", smFolderOnly}}));
  EXPECT_EQ(list[6]->Name, "Temporary files");
}

}  // namespace
}  // namespace tidro
