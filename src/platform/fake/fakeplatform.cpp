/*
 * Stands in for the system in tests: drives, short names, clock, locale and special folders come
 * from what the test set, and nearly everything else is passed to a real system backend built from
 * the test's drive table. That inner backend is made on first use and replaced whenever a drive's
 * host root changes. Folder listings and lookups are wrapped so that their records carry the
 * test's short names. One mutex guards the settings and the pointer to the inner backend; it is
 * released before a call is forwarded, since fetching that pointer takes it again.
 */
#include "platform/fake/fakeplatform.h"

#include <cerrno>
#include <chrono>

#include "util/datetime.h"
#include "util/textutil.h"

namespace tidro {

namespace {

// File times count units of 100 nanoseconds, ten million to a second.
constexpr uint64_t kTicksPerSecond = 10000000ULL;
constexpr int64_t kSecondsPerDay = 86400;
// Days from 1 January 1601 to 1 January 1970.
constexpr int64_t kFileTimeEpochToUnixDays = 134774;

// Calendar fields of a day count since 1 January 1970 (proleptic Gregorian calendar).
void CivilFromDays(int64_t Days, int& Year, int& Month, int& Day) {
  // Moves day zero from 1 January 1970 to 1 March of year 0. With years starting in March the leap
  // day comes last, so it shifts no month within the year. 1 January 1970 becomes day 719468,
  // which is era 4, year 369 of the era and day 306 of that year.
  Days += 719468;
  // An era is 400 years, or 146097 days. Division truncates towards zero, so negative counts are
  // shifted first to round down: day -1 gives era -1, not 0.
  const int64_t Era = (Days >= 0 ? Days : Days - 146096) / 146097;
  const int64_t DayOfEra = Days - Era * 146097;
  // Takes out the leap days before dividing by 365. The last term matters only on the final day of
  // an era: day 146096 gives 145999 / 365 = 399, where without it the result would be year 400.
  const int64_t YearOfEra =
      (DayOfEra - DayOfEra / 1460 + DayOfEra / 36524 - DayOfEra / 146096) / 365;
  const int64_t DayOfYear = DayOfEra - (365 * YearOfEra + YearOfEra / 4 - YearOfEra / 100);
  // Five months from March on always span 153 days, which this formula and the next one use to
  // find month and day. Day 306 gives (1530 + 2) / 153 = 10, which is January, and day 306 - 1532
  // / 5 + 1 = 1.
  const int64_t MonthIndex = (5 * DayOfYear + 2) / 153;  // 0 = March
  Day = int(DayOfYear - (153 * MonthIndex + 2) / 5 + 1);
  Month = int(MonthIndex < 10 ? MonthIndex + 3 : MonthIndex - 9);
  // January and February close a March-based year but belong to the next calendar year: 369 + 4 *
  // 400 + 1 = 1970.
  Year = int(YearOfEra + Era * 400 + (Month <= 2 ? 1 : 0));
}

std::string JoinPath(const std::string& Folder, const std::string& Name) {
  // A drive root already ends in a backslash. A second one would give "C:\\\\a" in place of
  // "C:\\a", a different text from the path under which the test set the short name.
  if (!Folder.empty() && Folder.back() == '\\') return Folder + Name;
  return Folder + "\\" + Name;
}

// Keeps empty components, so joining the parts with backslashes gives the same path back: a
// doubled separator leaves an empty part in the middle, a trailing one an empty part at the end.
// The result has at least one element even for an empty path, which GetShortPathName relies on
// when it reads Parts[0].
std::vector<std::string> SplitComponents(const std::string& Path) {
  std::vector<std::string> Parts;
  size_t Start = 0;
  for (;;) {
    const size_t End = Path.find('\\', Start);
    Parts.push_back(Path.substr(Start, End == std::string::npos ? End : End - Start));
    if (End == std::string::npos) return Parts;
    Start = End + 1;
  }
}

// A folder read of the inner backend whose records carry the short names a test set.
class TShortNameListing : public IFolderListing {
 public:
  // Holds the fake by reference, so a listing must not be used after the fake is gone. The folder
  // is kept as the drive path it was asked by, because short names are looked up by full drive
  // path.
  TShortNameListing(std::unique_ptr<IFolderListing> Inner, std::string Folder, TFakePlatform& Owner)
      : Inner_(std::move(Inner)), Folder_(std::move(Folder)), Owner_(Owner) {}

  size_t Count() const override { return Inner_->Count(); }
  const std::string& Name(size_t Index) const override { return Inner_->Name(Index); }
  bool MayBeDirectory(size_t Index) const override { return Inner_->MayBeDirectory(Index); }
  bool Stat(size_t Index, TFindData& Out) override {
    if (!Inner_->Stat(Index, Out)) return false;
    // Only a name the test set overrides the record; otherwise whatever the inner backend filled
    // in stays.
    if (auto Short = Owner_.ShortNameOf(JoinPath(Folder_, Out.FileName))) {
      Out.AlternateName = *Short;
    }
    return true;
  }
  TFileIdentity FolderIdentity() const override { return Inner_->FolderIdentity(); }
  bool IsFileSystemTop() const override { return Inner_->IsFileSystemTop(); }
  bool OpensSubfolders() const override { return Inner_->OpensSubfolders(); }
  // Wraps the subfolder's listing too and extends the path by its name; a bare inner listing would
  // lose the test's short names from the second level down.
  std::unique_ptr<IFolderListing> ListSubfolder(size_t Index) override {
    auto inner = Inner_->ListSubfolder(Index);
    if (!inner) return nullptr;
    return std::make_unique<TShortNameListing>(std::move(inner),
                                               JoinPath(Folder_, Inner_->Name(Index)), Owner_);
  }

 private:
  std::unique_ptr<IFolderListing> Inner_;
  std::string Folder_;
  TFakePlatform& Owner_;
};

}  // namespace

TFakePlatform::TFakePlatform() {
  // Fixed values, so formatted numbers and dates do not vary with the machine's own locale until
  // SetLocale replaces them.
  Locale_.ThousandSeparator = ",";
  Locale_.DecimalSeparator = ".";
  Locale_.DateSeparator = "/";
  Locale_.LongDateFormat = "dddd, MMMM d, yyyy";
}

TFakePlatform::~TFakePlatform() = default;

// ---- What a test sets ------------------------------------------------------------------

TFakePlatform::TFakeDrive* TFakePlatform::Slot(char Letter) {
  // Accepts either case and returns null for anything but a letter. The pointer leads into the
  // shared drive table and no lock is taken here, so the caller must hold the mutex for as long as
  // it uses the pointer.
  if (Letter >= 'a' && Letter <= 'z') Letter = char(Letter - 'a' + 'A');
  if (Letter < 'A' || Letter > 'Z') return nullptr;
  return &Drives_[size_t(Letter - 'A')];
}

void TFakePlatform::AddDrive(char Letter, TDriveType Type, const std::string& HostRoot) {
  const char Upper = (Letter >= 'a' && Letter <= 'z') ? char(Letter - 'a' + 'A') : Letter;
  // The default serial differs for each letter: 'c' and 'C' both give 0x1000 * 3 = 0x3000. For a
  // character that is no letter the number is meaningless, but the call below then stores nothing.
  AddDrive(Letter, Type, HostRoot, uint32_t(0x1000u * uint32_t(Upper - 'A' + 1)));
}

void TFakePlatform::AddDrive(char Letter, TDriveType Type, const std::string& HostRoot,
                             std::optional<uint32_t> Serial, const std::string& DosTarget) {
  std::lock_guard Lock(Mutex_);
  TFakeDrive* Drive = Slot(Letter);
  if (!Drive) return;
  // Compared before the slot is overwritten. Only the letter and host root reach the inner
  // backend, so a new type, serial or target needs no rebuild. The whole slot is replaced, which
  // also drops a size set earlier.
  const bool RootChanged = Drive->HostRoot != HostRoot;
  *Drive = TFakeDrive{true, Type, HostRoot, Serial, DosTarget, false, std::nullopt};
  if (RootChanged) RebuildInner();
}

void TFakePlatform::RemoveDrive(char Letter) {
  std::lock_guard Lock(Mutex_);
  TFakeDrive* Drive = Slot(Letter);
  if (!Drive) return;
  // Read before the slot is cleared. A drive without a host root was never in the inner backend's
  // table, so removing it changes nothing there.
  const bool HadRoot = !Drive->HostRoot.empty();
  *Drive = TFakeDrive{};
  if (HadRoot) RebuildInner();
}

void TFakePlatform::SetVolumeSerial(char Letter, std::optional<uint32_t> Serial) {
  std::lock_guard Lock(Mutex_);
  // Also writes to the slot of a drive that does not exist yet, but AddDrive overwrites the slot,
  // so the drive has to be added first. The same holds for the DOS target and the size.
  if (TFakeDrive* Drive = Slot(Letter)) Drive->Serial = Serial;
}

void TFakePlatform::SetDosTarget(char Letter, const std::string& Target) {
  std::lock_guard Lock(Mutex_);
  if (TFakeDrive* Drive = Slot(Letter)) Drive->DosTarget = Target;
}

void TFakePlatform::SetDosDeviceQueryWorks(bool Works) {
  std::lock_guard Lock(Mutex_);
  DosQueryWorks_ = Works;
}

void TFakePlatform::SetNTPlatform(bool IsNT) {
  std::lock_guard Lock(Mutex_);
  IsNT_ = IsNT;
}

void TFakePlatform::SetDriveSize(char Letter, std::optional<uint64_t> Size) {
  std::lock_guard Lock(Mutex_);
  if (TFakeDrive* Drive = Slot(Letter)) {
    // Keeps "set to unknown" apart from "never set": after a call with no value DriveTotalSize
    // reports no size, while without any call it asks the inner backend.
    Drive->SizeSet = true;
    Drive->Size = Size;
  }
}

void TFakePlatform::SetShortName(const std::string& DrivePath, const std::string& ShortName) {
  std::lock_guard Lock(Mutex_);
  // An existing entry is changed in place. ShortNameOf returns the first match, so a second entry
  // for the same path would never be seen.
  for (auto& [Path, Short] : ShortNames_) {
    if (SameText(Path, DrivePath)) {
      Short = ShortName;
      return;
    }
  }
  ShortNames_.emplace_back(DrivePath, ShortName);
}

void TFakePlatform::SetNow(const TCivilTime& Now) {
  std::lock_guard Lock(Mutex_);
  Now_ = Now;
}

void TFakePlatform::SetUtcOffsetMinutes(int Minutes) {
  std::lock_guard Lock(Mutex_);
  UtcOffsetMinutes_ = Minutes;
}

void TFakePlatform::SetLocale(const TLocaleInfo& Locale) {
  std::lock_guard Lock(Mutex_);
  Locale_ = Locale;
}

void TFakePlatform::SetTempPath(std::optional<std::string> Path) {
  std::lock_guard Lock(Mutex_);
  // Passing no value removes the override and lets the inner backend answer again; an empty string
  // still counts as set. The three setters below work the same way.
  TempPath_ = std::move(Path);
}

void TFakePlatform::SetInternetCachePath(std::optional<std::string> Path) {
  std::lock_guard Lock(Mutex_);
  InternetCachePath_ = std::move(Path);
}

void TFakePlatform::SetWindowsPath(std::optional<std::string> Path) {
  std::lock_guard Lock(Mutex_);
  WindowsPath_ = std::move(Path);
}

void TFakePlatform::SetThumbnailCachePath(std::optional<std::string> Path) {
  std::lock_guard Lock(Mutex_);
  ThumbnailCachePath_ = std::move(Path);
}

// The caller must hold the mutex; none is taken here. Drives without a host root are left out of
// the table, so they exist only in the fake's own answers.
void TFakePlatform::RebuildInner() {
  std::vector<std::pair<char, std::string>> Table;
  for (size_t Index = 0; Index < Drives_.size(); ++Index) {
    if (Drives_[Index].Exists && !Drives_[Index].HostRoot.empty()) {
      Table.emplace_back(char('A' + Index), Drives_[Index].HostRoot);
    }
  }
  // The old backend is set aside and not released, because Inner() may have handed out a plain
  // reference to it.
  if (Inner_) Retired_.push_back(std::move(Inner_));
  Inner_ = CreateSystemPlatform(Table);
}

std::shared_ptr<IPlatform> TFakePlatform::InnerPtr() {
  // Returns a shared pointer copied under the lock. The forwarded call then runs unlocked, and the
  // backend stays alive even if another thread changes the drives meanwhile.
  std::lock_guard Lock(Mutex_);
  if (!Inner_) RebuildInner();
  return Inner_;
}

IPlatform& TFakePlatform::Inner() {
  // The temporary shared pointer ends with this statement; the reference stays good because Inner_
  // or, after a rebuild, Retired_ still owns the backend.
  return *InnerPtr();
}

std::optional<std::string> TFakePlatform::ShortNameOf(const std::string& DrivePath) {
  std::lock_guard Lock(Mutex_);
  for (const auto& [Path, Short] : ShortNames_) {
    if (SameText(Path, DrivePath)) return Short;
  }
  return std::nullopt;
}

void TFakePlatform::ApplyShortName(TFindData& Data, const std::string& DrivePath) {
  if (auto Short = ShortNameOf(DrivePath)) Data.AlternateName = *Short;
}

// ---- Drives ----------------------------------------------------------------------------

uint32_t TFakePlatform::LogicalDrives() {
  std::lock_guard Lock(Mutex_);
  uint32_t Mask = 0;
  for (size_t Index = 0; Index < Drives_.size(); ++Index) {
    // Bit 0 is drive A: with A and C present the mask is 1 + 4 = 5.
    if (Drives_[Index].Exists) Mask |= 1u << Index;
  }
  return Mask;
}

TDriveType TFakePlatform::DriveType(char Letter) {
  std::lock_guard Lock(Mutex_);
  const TFakeDrive* Drive = Slot(Letter);
  return (Drive && Drive->Exists) ? Drive->Type : TDriveType::NoRootDir;
}

std::string TFakePlatform::QueryDosDevice(char Letter, int& Error) {
  std::lock_guard Lock(Mutex_);
  // Checked before the drive itself, so a switched-off query fails with ENOSYS even for a letter
  // that does not exist.
  if (!DosQueryWorks_) {
    Error = ENOSYS;
    return "";
  }
  const TFakeDrive* Drive = Slot(Letter);
  if (!Drive || !Drive->Exists) {
    Error = ENOENT;
    return "";
  }
  Error = 0;
  if (!Drive->DosTarget.empty()) return Drive->DosTarget;
  // The position in the table gives the number whatever case the letter had. Without a target of
  // its own, drive C answers "\\Device\\HarddiskVolume3" on NT and "C:" otherwise.
  const int Index = int(Drive - Drives_.data());
  if (IsNT_) return "\\Device\\HarddiskVolume" + std::to_string(Index + 1);
  return std::string(1, char('A' + Index)) + ":";
}

std::optional<uint32_t> TFakePlatform::VolumeSerial(char Letter) {
  std::lock_guard Lock(Mutex_);
  const TFakeDrive* Drive = Slot(Letter);
  if (!Drive || !Drive->Exists) return std::nullopt;
  return Drive->Serial;
}

std::optional<uint64_t> TFakePlatform::DriveTotalSize(char Letter) {
  {
    // The lock covers only this block, because InnerPtr below locks the same mutex. The special
    // folder getters and Now are built the same way.
    std::lock_guard Lock(Mutex_);
    const TFakeDrive* Drive = Slot(Letter);
    if (!Drive || !Drive->Exists) return std::nullopt;
    if (Drive->SizeSet) return Drive->Size;
    if (Drive->HostRoot.empty()) return std::nullopt;
  }
  return InnerPtr()->DriveTotalSize(Letter);
}

bool TFakePlatform::IsNTPlatform() {
  std::lock_guard Lock(Mutex_);
  return IsNT_;
}

// ---- Paths, search and files: the inner backend, with the short names set -------------

std::optional<std::string> TFakePlatform::ToHostPath(const std::string& DrivePath) {
  return InnerPtr()->ToHostPath(DrivePath);
}

std::optional<std::string> TFakePlatform::ToDrivePath(const std::string& HostPath) {
  return InnerPtr()->ToDrivePath(HostPath);
}

std::unique_ptr<IFolderListing> TFakePlatform::ListFolder(const std::string& Folder) {
  auto Listing = InnerPtr()->ListFolder(Folder);
  if (!Listing) return nullptr;
  return std::make_unique<TShortNameListing>(std::move(Listing), Folder, *this);
}

std::optional<TFindData> TFakePlatform::FindFile(const std::string& Path) {
  auto Data = InnerPtr()->FindFile(Path);
  if (Data) ApplyShortName(*Data, Path);
  return Data;
}

namespace {

// The inner backend's look into a folder, with the short names the test set.
class TShortNameLookup : public IFolderLookup {
 public:
  // Members are initialised in the order of their declaration: Inner_ first, since the lookup is
  // opened through it, and Folder_ last, since the parameter is moved from there. Changing the
  // order of the declarations would break this.
  TShortNameLookup(std::shared_ptr<IPlatform> Inner, std::string Folder, TFakePlatform& Owner)
      : Inner_(std::move(Inner)),
        Lookup_(Inner_->HoldFolderForLookups(Folder)),
        Folder_(std::move(Folder)),
        Owner_(Owner) {}
  std::optional<TFindData> Find(const std::string& Name) override {
    auto Data = Lookup_->Find(Name);
    if (Data) {
      if (auto Short = Owner_.ShortNameOf(JoinPath(Folder_, Name))) Data->AlternateName = *Short;
    }
    return Data;
  }
  TFileIdentity FolderIdentity() const override { return Lookup_->FolderIdentity(); }

 private:
  std::shared_ptr<IPlatform> Inner_;  // kept alive while its folder is held
  // Declared after Inner_, so it is destroyed before the backend it came from.
  std::unique_ptr<IFolderLookup> Lookup_;
  std::string Folder_;
  TFakePlatform& Owner_;
};

}  // namespace

std::unique_ptr<IFolderLookup> TFakePlatform::HoldFolderForLookups(const std::string& Folder) {
  return std::make_unique<TShortNameLookup>(InnerPtr(), Folder, *this);
}

int TFakePlatform::DeleteFile(const std::string& Path, const TFileIdentity& Expect) {
  return InnerPtr()->DeleteFile(Path, Expect);
}

int TFakePlatform::MoveFile(const std::string& From, const std::string& To,
                            const TFileIdentity& Expect, bool ReplaceExisting) {
  return InnerPtr()->MoveFile(From, To, Expect, ReplaceExisting);
}

int TFakePlatform::SetFileAttributes(const std::string& Path, uint32_t Attributes) {
  return InnerPtr()->SetFileAttributes(Path, Attributes);
}

int TFakePlatform::ForceDirectories(const std::string& Folder) {
  return InnerPtr()->ForceDirectories(Folder);
}

int TFakePlatform::RemoveEmptyFolder(const std::string& Folder) {
  return InnerPtr()->RemoveEmptyFolder(Folder);
}

bool TFakePlatform::FileExists(const std::string& Path) {
  return InnerPtr()->FileExists(Path);
}

std::optional<std::string> TFakePlatform::GetShortPathName(const std::string& Path) {
  // Each component whose path has a short name set is replaced by it, as the system
  // shortens every component of a path on its own; paths without one go to the inner
  // backend.
  const std::vector<std::string> Parts = SplitComponents(Path);
  std::vector<std::string> Short = Parts;
  // The prefix is built from the long names even after a component was shortened, because short
  // names are stored under long paths. If only "C:\\Program Files" has the short name PROGRA~1,
  // "C:\\Program Files\\x" becomes "C:\\PROGRA~1\\x". The drive part is never replaced.
  std::string Prefix = Parts[0];
  bool Changed = false;
  for (size_t Index = 1; Index < Parts.size(); ++Index) {
    Prefix += "\\" + Parts[Index];
    if (Parts[Index].empty()) continue;
    if (auto Name = ShortNameOf(Prefix)) {
      Short[Index] = *Name;
      Changed = true;
    }
  }
  if (!Changed) return InnerPtr()->GetShortPathName(Path);
  // Like the system, no short form for a path that does not exist.
  // Asked of the inner backend, which reads the path as UTF-8 (std::filesystem would read
  // it in the ANSI code page on Windows).
  const auto Host = InnerPtr()->ToHostPath(Path);
  if (!Host || !InnerPtr()->HostEntryExists(*Host)) return std::nullopt;
  std::string Joined = Short[0];
  for (size_t Index = 1; Index < Short.size(); ++Index)
    Joined += "\\" + Short[Index];
  return Joined;
}

std::vector<int> TFakePlatform::TrashFiles(const std::vector<TTrashItem>& Items) {
  return InnerPtr()->TrashFiles(Items);
}

std::string TFakePlatform::SysErrorMessage(int Code) {
  return InnerPtr()->SysErrorMessage(Code);
}

// ---- Special folders -------------------------------------------------------------------

std::optional<std::string> TFakePlatform::TempPath() {
  {
    std::lock_guard Lock(Mutex_);
    if (TempPath_) return *TempPath_;
  }
  return InnerPtr()->TempPath();
}

std::optional<std::string> TFakePlatform::HomeTrashFolder() {
  return InnerPtr()->HomeTrashFolder();
}

std::optional<TFileIdentity> TFakePlatform::HostIdentity(const std::string& HostPath) {
  return InnerPtr()->HostIdentity(HostPath);
}

std::optional<TFileIdentity> TFakePlatform::HomeTrashIdentity() {
  return InnerPtr()->HomeTrashIdentity();
}

void TFakePlatform::BeginRemovals() {
  // Goes to the backend that is current now, as EndRemovals does later; a host root changed in
  // between would send the two calls to different backends.
  InnerPtr()->BeginRemovals();
}

void TFakePlatform::EndRemovals() {
  InnerPtr()->EndRemovals();
}

std::optional<std::string> TFakePlatform::InternetCachePath() {
  {
    std::lock_guard Lock(Mutex_);
    if (InternetCachePath_) return *InternetCachePath_;
  }
  return InnerPtr()->InternetCachePath();
}

std::optional<std::string> TFakePlatform::WindowsPath() {
  {
    std::lock_guard Lock(Mutex_);
    if (WindowsPath_) return *WindowsPath_;
  }
  return InnerPtr()->WindowsPath();
}

std::optional<std::string> TFakePlatform::ThumbnailCachePath() {
  {
    std::lock_guard Lock(Mutex_);
    if (ThumbnailCachePath_) return *ThumbnailCachePath_;
  }
  return InnerPtr()->ThumbnailCachePath();
}

// ---- Program files and registry --------------------------------------------------------

std::string TFakePlatform::ExePath() {
  return InnerPtr()->ExePath();
}

bool TFakePlatform::HostFileExists(const std::string& HostPath) {
  return InnerPtr()->HostFileExists(HostPath);
}

bool TFakePlatform::HostEntryExists(const std::string& HostPath) {
  return InnerPtr()->HostEntryExists(HostPath);
}

std::unique_ptr<IHeldLock> TFakePlatform::TryLockHostFile(const std::string& HostPath, int& Error) {
  return InnerPtr()->TryLockHostFile(HostPath, Error);
}

std::string TFakePlatform::ReadHostFile(const std::string& HostPath) {
  return InnerPtr()->ReadHostFile(HostPath);
}

void TFakePlatform::WriteHostFileAtomic(const std::string& HostPath, const std::string& Bytes) {
  InnerPtr()->WriteHostFileAtomic(HostPath, Bytes);
}

int TFakePlatform::DeleteHostFile(const std::string& HostPath) {
  return InnerPtr()->DeleteHostFile(HostPath);
}

std::unique_ptr<IOutFile> TFakePlatform::OpenOutFile(const std::string& HostPath, bool Append) {
  return InnerPtr()->OpenOutFile(HostPath, Append);
}

std::string TFakePlatform::ReadVersionBlock(const std::string& HostPath) {
  return InnerPtr()->ReadVersionBlock(HostPath);
}

bool TFakePlatform::RegKeyExists(TRegRoot Root, const std::string& Key) {
  return InnerPtr()->RegKeyExists(Root, Key);
}

void TFakePlatform::RegCreateKey(TRegRoot Root, const std::string& Key) {
  InnerPtr()->RegCreateKey(Root, Key);
}

void TFakePlatform::RegDeleteKey(TRegRoot Root, const std::string& Key) {
  InnerPtr()->RegDeleteKey(Root, Key);
}

bool TFakePlatform::RegValueExists(TRegRoot Root, const std::string& Key, const std::string& Name) {
  return InnerPtr()->RegValueExists(Root, Key, Name);
}

std::optional<std::string> TFakePlatform::RegReadBinary(TRegRoot Root, const std::string& Key,
                                                        const std::string& Name, size_t MaxSize) {
  return InnerPtr()->RegReadBinary(Root, Key, Name, MaxSize);
}

void TFakePlatform::RegWriteBinary(TRegRoot Root, const std::string& Key, const std::string& Name,
                                   const std::string& Bytes) {
  InnerPtr()->RegWriteBinary(Root, Key, Name, Bytes);
}

// ---- Clock, time zone and locale -------------------------------------------------------

std::optional<TCivilTime> TFakePlatform::FileTimeToLocal(uint64_t FileTime) {
  int Offset;
  {
    std::lock_guard Lock(Mutex_);
    Offset = UtcOffsetMinutes_;
  }
  // The system refuses file times with the top bit set.
  if (FileTime >= (1ULL << 63)) return std::nullopt;
  // Whole seconds since 1601, moved to local time by the test's offset; fractions of a second are
  // dropped here and read from the file time itself below.
  const int64_t Seconds = int64_t(FileTime / kTicksPerSecond) + int64_t(Offset) * 60;
  if (Seconds < 0) return std::nullopt;  // before 1601 in local time
  const int64_t Days = Seconds / kSecondsPerDay;
  const int64_t SecondOfDay = Seconds % kSecondsPerDay;
  TCivilTime Local;
  CivilFromDays(Days - kFileTimeEpochToUnixDays, Local.Year, Local.Month, Local.Day);
  Local.Hour = int(SecondOfDay / 3600);
  Local.Minute = int(SecondOfDay / 60 % 60);
  Local.Second = int(SecondOfDay % 60);
  // Ten thousand ticks make a millisecond. The offset is in whole minutes, so the unshifted file
  // time gives the right fraction.
  Local.Millisecond = int(FileTime / 10000 % 1000);
  // Counts from Sunday = 0, so day 0 gives 1. For 1 January 1970, (134774 + 1) % 7 = 4, a
  // Thursday.
  Local.DayOfWeek = int((Days + 1) % 7);  // 1 January 1601 was a Monday
  return Local;
}

TCivilTime TFakePlatform::Now() {
  {
    std::lock_guard Lock(Mutex_);
    // A time the test set is returned as it is, without the offset. Otherwise the real clock is
    // used, but converted with the test's offset and not with the machine's time zone.
    if (Now_) return *Now_;
  }
  const auto SinceUnixEpoch = std::chrono::system_clock::now().time_since_epoch();
  const auto Ticks =
      std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10000000>>>(
          SinceUnixEpoch)
          .count();
  return FileTimeToLocal(kUnixEpochFileTime + uint64_t(Ticks)).value_or(TCivilTime{});
}

TLocaleInfo TFakePlatform::Locale() {
  std::lock_guard Lock(Mutex_);
  return Locale_;
}

// ---- Shell and threads -----------------------------------------------------------------

int TFakePlatform::ShellOpen(const std::string& HostPath) {
  return InnerPtr()->ShellOpen(HostPath);
}

int TFakePlatform::OpenHelpTopic(const std::string& HostPath, const std::string& Anchor) {
  std::lock_guard Lock(Mutex_);
  // Nothing is opened: the request is recorded, also when an error is set to be returned.
  // ShellOpen above, by contrast, is passed on.
  HelpRequests_.push_back({HostPath, Anchor});
  return HelpError_;
}

void TFakePlatform::SetHelpError(int Error) {
  std::lock_guard Lock(Mutex_);
  HelpError_ = Error;
}

std::vector<TFakePlatform::THelpRequest> TFakePlatform::HelpRequests() const {
  std::lock_guard Lock(Mutex_);
  return HelpRequests_;
}

void TFakePlatform::LowerThreadPriority() {
  InnerPtr()->LowerThreadPriority();
}

unsigned TFakePlatform::WalkThreads() {
  return InnerPtr()->WalkThreads();
}

}  // namespace tidro
