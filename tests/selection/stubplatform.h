// A platform for the selection tests: short names, the clock and the local time zone are
// set by the test; every other service reports failure or nothing. Names compare by the
// system's case tables, which it hands to the core as the real backends do.
#pragma once

#include <cerrno>
#include <map>
#include <optional>
#include <string>

#include "platform/casefolding.h"
#include "platform/platform.h"
#include "util/datetime.h"

namespace tidro {

// The public fields are the whole state and are read at each call, so a test may change them
// between calls. Nothing is locked.
class TStubPlatform : public IPlatform {
 public:
  TStubPlatform() { UseSystemCaseFolding(); }

  // Short path names by full path; a path not listed is its own short form.
  std::map<std::string, std::optional<std::string>> ShortNames;
  // Counts each query, also one for an unlisted path or one that fails, so a test can see whether
  // a name was looked up again.
  int ShortNameQueries = 0;
  // Minutes east of UTC for FileTimeToLocal.
  int UtcOffsetMinutes = 0;
  // Noon on 20 June 2024; the clock stands still until the test assigns another time.
  TCivilTime Today{2024, 6, 20, 12, 0, 0, 0, 4};
  int NowCalls = 0;

  uint32_t LogicalDrives() override { return 0; }
  TDriveType DriveType(char) override { return TDriveType::NoRootDir; }
  std::string QueryDosDevice(char, int& error) override {
    error = 2;
    return {};
  }
  std::optional<uint32_t> VolumeSerial(char) override { return std::nullopt; }
  std::optional<uint64_t> DriveTotalSize(char) override { return std::nullopt; }
  bool IsNTPlatform() override { return true; }
  std::optional<std::string> ToHostPath(const std::string&) override { return std::nullopt; }
  std::optional<std::string> ToDrivePath(const std::string&) override { return std::nullopt; }
  std::unique_ptr<IFolderListing> ListFolder(const std::string&) override { return nullptr; }
  std::optional<TFindData> FindFile(const std::string&) override { return std::nullopt; }
  int DeleteFile(const std::string&, const TFileIdentity&) override { return 2; }
  int MoveFile(const std::string&, const std::string&, const TFileIdentity&, bool) override {
    return 2;
  }
  int SetFileAttributes(const std::string&, uint32_t) override { return 2; }
  int ForceDirectories(const std::string&) override { return 2; }
  int RemoveEmptyFolder(const std::string&) override { return 2; }
  bool FileExists(const std::string&) override { return false; }
  // Three outcomes: a listed path gives its short name, a path listed without a value fails, and
  // an unlisted one comes back unchanged. The map compares keys byte by byte, so a path in another
  // letter case counts as unlisted.
  std::optional<std::string> GetShortPathName(const std::string& path) override {
    ++ShortNameQueries;
    auto it = ShortNames.find(path);
    return it == ShortNames.end() ? std::optional<std::string>(path) : it->second;
  }
  std::vector<int> TrashFiles(const std::vector<TTrashItem>& items) override {
    // One code per item, so a caller can match results to items by index.
    return std::vector<int>(items.size(), 2);
  }
  std::string SysErrorMessage(int) override { return "error"; }
  std::optional<std::string> TempPath() override { return std::nullopt; }
  std::optional<std::string> InternetCachePath() override { return std::nullopt; }
  std::optional<std::string> HomeTrashFolder() override { return std::nullopt; }
  std::optional<std::string> WindowsPath() override { return std::nullopt; }
  std::string ExePath() override { return {}; }
  bool HostFileExists(const std::string&) override { return false; }
  std::string ReadHostFile(const std::string&) override { return {}; }
  void WriteHostFileAtomic(const std::string&, const std::string&) override {}
  int DeleteHostFile(const std::string&) override { return 0; }
  std::unique_ptr<IOutFile> OpenOutFile(const std::string&, bool) override { return nullptr; }
  std::string ReadVersionBlock(const std::string&) override { return {}; }
  std::unique_ptr<IHeldLock> TryLockHostFile(const std::string&, int& e) override {
    // The caller gets a reason along with the null lock: the function is not supported here.
    e = ENOSYS;
    return nullptr;
  }
  bool RegKeyExists(TRegRoot, const std::string&) override { return false; }
  void RegCreateKey(TRegRoot, const std::string&) override {}
  void RegDeleteKey(TRegRoot, const std::string&) override {}
  bool RegValueExists(TRegRoot, const std::string&, const std::string&) override { return false; }
  std::optional<std::string> RegReadBinary(TRegRoot, const std::string&, const std::string&,
                                           size_t) override {
    return std::nullopt;
  }
  void RegWriteBinary(TRegRoot, const std::string&, const std::string&,
                      const std::string&) override {}

  // File times before 1970 or past the year 9999 are refused, like a conversion that fails.
  std::optional<TCivilTime> FileTimeToLocal(uint64_t fileTime) override {
    // This has to come first: the subtraction below is unsigned, and an earlier time would wrap
    // round to a huge one.
    if (fileTime < kUnixEpochFileTime) return std::nullopt;
    // Ticks of 100 nanoseconds become whole seconds, then the offset is added, so everything after
    // this is local time. 22:30 UTC on 1 May 2024 is 1714602600; an offset of 120 minutes makes it
    // 1714609800.
    const int64_t seconds =
        static_cast<int64_t>((fileTime - kUnixEpochFileTime) / 10000000) + UtcOffsetMinutes * 60;
    // For that example this gives 19845 days and a rest of 1800 seconds, which is 00:30 on 2 May.
    const int64_t days = seconds / 86400, rest = seconds % 86400;
    TCivilTime t;
    // DecodeDate does not count its days from 1970, so the day number of the Unix epoch is added
    // first.
    DecodeDate(static_cast<double>(days + kUnixEpochDays), t.Year, t.Month, t.Day);
    // Tested after the offset is applied, so the local year decides.
    if (t.Year > 9999) return std::nullopt;
    t.Hour = static_cast<int>(rest / 3600);
    t.Minute = static_cast<int>(rest / 60 % 60);
    t.Second = static_cast<int>(rest % 60);
    return t;
  }
  TCivilTime Now() override {
    ++NowCalls;
    return Today;
  }
  TLocaleInfo Locale() override { return {}; }
  int ShellOpen(const std::string&) override { return 2; }
  void LowerThreadPriority() override {}
};

}  // namespace tidro
