// The fake backend of the platform interface, for tests.
//
// File content lives in real folders: every file, search, trash, program-file, registry and
// shell call goes to an inner real backend whose drive table holds the fake drives that
// have a host folder. What a test sets is answered by the fake itself: the drive table
// (any letters and types; a drive without a host folder exists for the drive list only),
// volume serials, DOS device targets, whether the DOS device query works, the platform
// family, drive sizes, short names of chosen files, the clock, a time zone as a fixed
// offset from UTC, the locale and the special folders; help topics are only recorded, never
// shown.
//
// Setters are meant to run before the code under test; every member is safe to call from
// any thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace tidro {

class TFakePlatform : public IPlatform {
 public:
  // No drives; NT family; the DOS device query works; UTC; the clock runs; locale with
  // "," thousands, "." decimals, "/" dates and the long date form "dddd, MMMM d, yyyy".
  TFakePlatform();
  ~TFakePlatform() override;

  // ---- What a test sets ---------------------------------------------------------------
  // Adds or replaces a drive. HostRoot "" = a drive without content. This form gives the
  // drive a serial of its own (0x1000 * (letter index + 1)) and the default device target.
  void AddDrive(char Letter, TDriveType Type, const std::string& HostRoot = "");
  // Serial nullopt = cannot be read. DosTarget "" = the default target: on the NT family
  // "\Device\HarddiskVolume<letter index + 1>", elsewhere the drive name ("C:") itself.
  void AddDrive(char Letter, TDriveType Type, const std::string& HostRoot,
                std::optional<uint32_t> Serial, const std::string& DosTarget = "");
  void RemoveDrive(char Letter);
  void SetVolumeSerial(char Letter, std::optional<uint32_t> Serial);
  // A substitute drive's target is "\??\" and its folder, for example "\??\C:\data".
  void SetDosTarget(char Letter, const std::string& Target);
  // Off: every query returns nothing with a non-zero last error.
  void SetDosDeviceQueryWorks(bool Works);
  void SetNTPlatform(bool IsNT);
  // nullopt = cannot be measured. Unset: the inner backend measures the host folder.
  void SetDriveSize(char Letter, std::optional<uint64_t> Size);
  // The short (8.3) name of one file or folder, given by its drive path, for example
  // SetShortName("C:\\data\\Very long name.tmp", "VERYLO~1.TMP"). Short path names and
  // find records use it; other names stay long.
  void SetShortName(const std::string& DrivePath, const std::string& ShortName);
  // Fixes the current local time (unset: the system clock shifted by the UTC offset).
  void SetNow(const TCivilTime& Now);
  // Local time = UTC + Minutes, all the year round.
  void SetUtcOffsetMinutes(int Minutes);
  void SetLocale(const TLocaleInfo& Locale);
  // nullopt = the system gives no such folder. Unset: the inner backend answers.
  void SetTempPath(std::optional<std::string> Path);
  void SetInternetCachePath(std::optional<std::string> Path);
  void SetWindowsPath(std::optional<std::string> Path);
  void SetThumbnailCachePath(std::optional<std::string> Path);

  // What OpenHelpTopic answers (0: opened). The fake never starts a browser.
  void SetHelpError(int Error);
  // The help topics asked for through OpenHelpTopic, oldest first.
  struct THelpRequest {
    std::string File, Anchor;
  };
  std::vector<THelpRequest> HelpRequests() const;

  // The backend the file calls go to.
  IPlatform& Inner();

  // ---- IPlatform ----------------------------------------------------------------------
  uint32_t LogicalDrives() override;
  TDriveType DriveType(char Letter) override;
  std::string QueryDosDevice(char Letter, int& Error) override;
  std::optional<uint32_t> VolumeSerial(char Letter) override;
  std::optional<uint64_t> DriveTotalSize(char Letter) override;
  bool IsNTPlatform() override;

  std::optional<std::string> ToHostPath(const std::string& DrivePath) override;
  std::optional<std::string> ToDrivePath(const std::string& HostPath) override;

  std::unique_ptr<IFolderListing> ListFolder(const std::string& Folder) override;
  std::optional<TFindData> FindFile(const std::string& Path) override;
  std::unique_ptr<IFolderLookup> HoldFolderForLookups(const std::string& Folder) override;

  int DeleteFile(const std::string& Path, const TFileIdentity& Expect = {}) override;
  int MoveFile(const std::string& From, const std::string& To, const TFileIdentity& Expect = {},
               bool ReplaceExisting = false) override;
  int SetFileAttributes(const std::string& Path, uint32_t Attributes) override;
  int ForceDirectories(const std::string& Folder) override;
  int RemoveEmptyFolder(const std::string& Folder) override;
  bool FileExists(const std::string& Path) override;
  std::optional<std::string> GetShortPathName(const std::string& Path) override;
  bool SameEntry(const std::string& A, const std::string& B) override {
    return Inner().SameEntry(A, B);
  }
  std::vector<int> TrashFiles(const std::vector<TTrashItem>& Items) override;
  std::string SysErrorMessage(int Code) override;

  std::optional<std::string> TempPath() override;
  std::optional<std::string> InternetCachePath() override;
  std::optional<std::string> HomeTrashFolder() override;
  std::optional<TFileIdentity> HostIdentity(const std::string& HostPath) override;
  std::optional<TFileIdentity> HomeTrashIdentity() override;
  using IPlatform::ReadPackageFiles;
  std::shared_ptr<const TPackageFiles> ReadPackageFiles(const TPackageRead& How) override {
    return InnerPtr()->ReadPackageFiles(How);
  }
  std::shared_ptr<const TPackageNames> ReadPackageNames(const TPackageRead& How) override {
    return InnerPtr()->ReadPackageNames(How);
  }
  void BeginRemovals() override;
  void EndRemovals() override;
  std::optional<std::string> WindowsPath() override;
  std::optional<std::string> ThumbnailCachePath() override;

  std::string ExePath() override;
  bool HostFileExists(const std::string& HostPath) override;
  bool HostEntryExists(const std::string& HostPath) override;
  std::string ReadHostFile(const std::string& HostPath) override;
  void WriteHostFileAtomic(const std::string& HostPath, const std::string& Bytes) override;
  int DeleteHostFile(const std::string& HostPath) override;
  std::unique_ptr<IOutFile> OpenOutFile(const std::string& HostPath, bool Append) override;
  std::unique_ptr<IHeldLock> TryLockHostFile(const std::string& HostPath, int& Error) override;
  std::unique_ptr<IScratchFile> CreateScratchFile(const std::string& HostFolder,
                                                  int& Error) override {
    return Inner().CreateScratchFile(HostFolder, Error);
  }
  std::string ReadVersionBlock(const std::string& HostPath) override;

  bool RegKeyExists(TRegRoot Root, const std::string& Key) override;
  void RegCreateKey(TRegRoot Root, const std::string& Key) override;
  void RegDeleteKey(TRegRoot Root, const std::string& Key) override;
  bool RegValueExists(TRegRoot Root, const std::string& Key, const std::string& Name) override;
  std::optional<std::string> RegReadBinary(TRegRoot Root, const std::string& Key,
                                           const std::string& Name, size_t MaxSize) override;
  void RegWriteBinary(TRegRoot Root, const std::string& Key, const std::string& Name,
                      const std::string& Bytes) override;

  std::optional<TCivilTime> FileTimeToLocal(uint64_t FileTime) override;
  TCivilTime Now() override;
  TLocaleInfo Locale() override;

  int ShellOpen(const std::string& HostPath) override;
  int OpenHelpTopic(const std::string& HostPath, const std::string& Anchor) override;
  void LowerThreadPriority() override;
  unsigned WalkThreads() override;

  // Drive paths whose short name a test set (for the folder listings).
  std::optional<std::string> ShortNameOf(const std::string& DrivePath);

 private:
  struct TFakeDrive {
    bool Exists = false;
    TDriveType Type = TDriveType::NoRootDir;
    std::string HostRoot;
    std::optional<uint32_t> Serial;
    std::string DosTarget;
    bool SizeSet = false;
    std::optional<uint64_t> Size;
  };

  // The drive of a letter (either case); nullptr when the letter is no drive letter.
  TFakeDrive* Slot(char Letter);
  // Builds a new inner backend over the drives with host folders (lock held). Replaced
  // backends stay alive, so listings a test still holds keep working.
  void RebuildInner();
  std::shared_ptr<IPlatform> InnerPtr();
  void ApplyShortName(TFindData& Data, const std::string& DrivePath);

  mutable std::mutex Mutex_;
  std::array<TFakeDrive, 26> Drives_;
  std::shared_ptr<IPlatform> Inner_;
  std::vector<std::shared_ptr<IPlatform>> Retired_;
  bool DosQueryWorks_ = true;
  bool IsNT_ = true;
  std::vector<std::pair<std::string, std::string>> ShortNames_;
  std::optional<TCivilTime> Now_;
  int UtcOffsetMinutes_ = 0;
  TLocaleInfo Locale_;
  std::optional<std::optional<std::string>> TempPath_, InternetCachePath_, WindowsPath_,
      ThumbnailCachePath_;
  std::vector<THelpRequest> HelpRequests_;
  int HelpError_ = 0;
};

}  // namespace tidro
