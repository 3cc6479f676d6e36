#include "platform/windows/winfiles.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/windows/windrives.h"
#include "platform/windows/winerror.h"
#include "platform/windows/wintext.h"

namespace tidro {

namespace {

// 100-ns ticks from 1601 to 1970.
constexpr uint64_t kUnixEpochTicks = 116444736000000000ULL;
// The file type bits of a mode, as the posix backend records them.
constexpr uint32_t kKindFolder = 0040000, kKindFile = 0100000, kKindLink = 0120000;

uint32_t KindOf(DWORD Attributes) {
  if (Attributes & FILE_ATTRIBUTE_REPARSE_POINT) return kKindLink;
  return (Attributes & FILE_ATTRIBUTE_DIRECTORY) ? kKindFolder : kKindFile;
}

std::wstring Joined(const std::wstring& Folder, const std::wstring& Name) {
  if (!Folder.empty() && Folder.back() == L'\\') return Folder + Name;
  return Folder + L"\\" + Name;
}

bool IsDotName(const wchar_t* Name) {
  return Name[0] == L'.' && (Name[1] == 0 || (Name[1] == L'.' && Name[2] == 0));
}

// Attributes, times and size, which the search's record and the open entry's information
// hold under the same names.
template <typename TInfo>
TFindData RecordOfInfo(const TInfo& Info) {
  TFindData data;
  data.Attributes = Info.dwFileAttributes;
  data.CreationTime = TicksOf(Info.ftCreationTime);
  data.LastAccessTime = TicksOf(Info.ftLastAccessTime);
  data.LastWriteTime = TicksOf(Info.ftLastWriteTime);
  data.FileSizeHigh = Info.nFileSizeHigh;
  data.FileSizeLow = Info.nFileSizeLow;
  return data;
}

// The find record of a directory entry as the search reports it.
TFindData RecordOfFind(const WIN32_FIND_DATAW& Find, std::string Name) {
  TFindData data = RecordOfInfo(Find);
  data.FileName = std::move(Name);
  // The system gives no short name when the long one is already one.
  const auto shortName = Utf8FromWide(Find.cAlternateFileName);
  data.AlternateName = shortName && !shortName->empty() ? *shortName : data.FileName;
  return data;
}

// Completes a search record with what only the entry itself tells: its identity.
void AddIdentity(TFindData& Data, const std::string& HostPath) {
  int error = 0;
  TWinHandle handle = OpenWinEntry(HostPath, FILE_READ_ATTRIBUTES, error);
  if (!handle) return;
  if (auto record = RecordOfHandle(handle.Get())) Data.Identity = record->Identity;
}

class TWinListing : public IFolderListing {
 public:
  TWinListing(std::string Folder, std::vector<std::pair<std::string, WIN32_FIND_DATAW>> Entries,
              TFileIdentity Identity, bool Top)
      : Folder_(std::move(Folder)), Entries_(std::move(Entries)), Identity_(Identity), Top_(Top) {}

  size_t Count() const override { return Entries_.size(); }
  const std::string& Name(size_t Index) const override { return Entries_[Index].first; }
  bool MayBeDirectory(size_t Index) const override {
    return (Entries_[Index].second.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }
  bool Stat(size_t Index, TFindData& Out) override {
    const auto& [name, find] = Entries_[Index];
    const std::string path =
        Folder_.empty() || Folder_.back() == '\\' ? Folder_ + name : Folder_ + "\\" + name;
    int error = 0;
    TWinHandle handle = OpenWinEntry(path, FILE_READ_ATTRIBUTES, error);
    if (!handle && error == ENOENT) return false;  // gone since the folder was read
    Out = RecordOfFind(find, name);
    if (handle) {
      if (auto record = RecordOfHandle(handle.Get())) {
        Out.Attributes = record->Attributes;
        Out.CreationTime = record->CreationTime;
        Out.LastAccessTime = record->LastAccessTime;
        Out.LastWriteTime = record->LastWriteTime;
        Out.FileSizeHigh = record->FileSizeHigh;
        Out.FileSizeLow = record->FileSizeLow;
        Out.Identity = record->Identity;
      }
    }
    return true;
  }
  TFileIdentity FolderIdentity() const override { return Identity_; }
  bool IsFileSystemTop() const override { return Top_; }

 private:
  std::string Folder_;
  std::vector<std::pair<std::string, WIN32_FIND_DATAW>> Entries_;
  TFileIdentity Identity_;
  bool Top_;
};

bool IsVolumeRoot(const std::wstring& ApiPath) {
  wchar_t volume[MAX_PATH + 8];
  if (!GetVolumePathNameW(ApiPath.c_str(), volume, MAX_PATH + 8)) return false;
  std::wstring a = ApiPath, b = volume;
  for (auto* s : {&a, &b}) {
    if (s->rfind(L"\\\\?\\", 0) == 0) s->erase(0, 4);
    while (!s->empty() && s->back() == L'\\')
      s->pop_back();
  }
  return CompareStringOrdinal(a.data(), int(a.size()), b.data(), int(b.size()), TRUE) == CSTR_EQUAL;
}

// Whether a replacing rename may take what `ApiPath` reaches: ENOENT when it reaches
// nothing, 0 when each of its last `Count` components is the own name of an entry there,
// byte for byte, else kErrOtherCaseInTheWay. The directory search reports the names the
// entries have, also when it found one by a name of another case; where both A.TMP and
// a.tmp are there (a folder with case sensitivity on, any folder under Wine), it may answer
// with both, and the one of the exact name counts.
int CheckReplaceTarget(const std::wstring& ApiPath, size_t Count) {
  std::wstring path = ApiPath;
  for (size_t i = 0; i < Count; ++i) {
    const size_t slash = path.rfind(L'\\');
    if (slash == std::wstring::npos || slash + 1 == path.size()) break;
    WIN32_FIND_DATAW find;
    HANDLE search = FindFirstFileW(path.c_str(), &find);
    if (search == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (i == 0 && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)) return ENOENT;
      return ErrnoFromWin32(error);
    }
    bool exact = false;
    do
      exact = path.compare(slash + 1, std::wstring::npos, find.cFileName) == 0;
    while (!exact && FindNextFileW(search, &find));
    FindClose(search);
    if (!exact) return kErrOtherCaseInTheWay;
    path.resize(slash);
  }
  return 0;
}

}  // namespace

TWinHandle& TWinHandle::operator=(TWinHandle&& Other) noexcept {
  if (this != &Other) {
    if (*this) CloseHandle(Handle_);
    Handle_ = Other.Release();
  }
  return *this;
}

TWinHandle::~TWinHandle() {
  if (*this) CloseHandle(Handle_);
}

HANDLE TWinHandle::Release() {
  HANDLE handle = Handle_;
  Handle_ = INVALID_HANDLE_VALUE;
  return handle;
}

uint64_t TicksOf(const FILETIME& Time) {
  return (uint64_t(Time.dwHighDateTime) << 32) | Time.dwLowDateTime;
}

TWinHandle OpenWinEntry(const std::string& HostPath, DWORD Access, int& Error) {
  const auto path = ApiPath(HostPath);
  if (!path) {
    Error = ENOENT;
    return {};
  }
  HANDLE handle = CreateFileW(
      path->c_str(), Access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    Error = LastErrno();
    return {};
  }
  Error = 0;
  return TWinHandle(handle);
}

std::optional<TFindData> RecordOfHandle(HANDLE Handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(Handle, &info)) return std::nullopt;
  TFindData data = RecordOfInfo(info);
  data.Identity.Device = info.dwVolumeSerialNumber;
  data.Identity.Inode = (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  data.Identity.Kind = KindOf(info.dwFileAttributes);
  const uint64_t created = data.CreationTime;
  data.Identity.Created = created > kUnixEpochTicks ? (created - kUnixEpochTicks) * 100 : 0;
  return data;
}

std::optional<TFileIdentity> IdentityOfHost(const std::string& HostPath) {
  int error = 0;
  // Links followed: a folder is known by what it is, whatever road leads to it.
  const auto path = ApiPath(HostPath);
  if (!path) return std::nullopt;
  TWinHandle handle(CreateFileW(path->c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  (void)error;
  if (!handle) return std::nullopt;
  auto record = RecordOfHandle(handle.Get());
  if (!record) return std::nullopt;
  return record->Identity;
}

int CheckFoundFile(const TFindData& Record, const TFileIdentity& Expect) {
  if (Record.Attributes & FILE_ATTRIBUTE_DIRECTORY) return EISDIR;
  if (Expect.Known() && !Record.Identity.Matches(Expect)) return kErrFileChanged;
  return 0;
}

int DeleteWinFile(const std::string& HostPath, const TFileIdentity& Expect) {
  int error = 0;
  TWinHandle handle = OpenWinEntry(HostPath, DELETE | FILE_READ_ATTRIBUTES, error);
  if (!handle) return error;
  const auto record = RecordOfHandle(handle.Get());
  if (!record) return LastErrno();
  if (int check = CheckFoundFile(*record, Expect)) return check;
  if (record->Attributes & FILE_ATTRIBUTE_READONLY) return EACCES;
  FILE_DISPOSITION_INFO disposition{TRUE};
  if (!SetFileInformationByHandle(handle.Get(), FileDispositionInfo, &disposition,
                                  sizeof disposition))
    return LastErrno();
  return 0;
}

int MoveWinFile(const std::string& From, const std::string& To, const TFileIdentity& Expect,
                bool ReplaceExisting, size_t ExactNames) {
  const auto source = ApiPath(From), target = ApiPath(To);
  if (!source || !target) return ENOENT;
  {
    int error = 0;
    TWinHandle handle = OpenWinEntry(From, DELETE | FILE_READ_ATTRIBUTES, error);
    if (!handle) return error;
    const auto record = RecordOfHandle(handle.Get());
    if (!record) return LastErrno();
    if (int check = CheckFoundFile(*record, Expect)) return check;
    // Only the entry of exactly that name gives way; with none there, nothing may (an entry
    // that comes meanwhile stays, and the move fails).
    if (ReplaceExisting) {
      const int reach = CheckReplaceTarget(*target, std::max<size_t>(ExactNames, 1));
      if (reach == ENOENT)
        ReplaceExisting = false;
      else if (reach != 0)
        return reach;
    }
    // The rename acts on the entry that was checked.
    const size_t nameBytes = target->size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = ReplaceExisting ? TRUE : FALSE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = DWORD(nameBytes);
    std::copy(target->begin(), target->end(), rename->FileName);
    if (SetFileInformationByHandle(handle.Get(), FileRenameInfo, rename, DWORD(buffer.size())))
      return 0;
    const DWORD failure = GetLastError();
    if (failure != ERROR_NOT_SAME_DEVICE) return ErrnoFromWin32(failure);
  }
  // Another volume: the system copies the file and deletes it.
  if (!MoveFileExW(source->c_str(), target->c_str(),
                   MOVEFILE_COPY_ALLOWED | (ReplaceExisting ? MOVEFILE_REPLACE_EXISTING : 0)))
    return LastErrno();
  return 0;
}

int ForceWinDirectories(const std::string& HostPath) {
  const auto plain = NormalizeDrivePath(HostPath);
  if (!plain) return ENOENT;
  for (size_t pos = 3; pos <= plain->size(); ++pos) {
    if (pos < plain->size() && (*plain)[pos] != '\\') continue;
    const auto path = ApiPath(plain->substr(0, pos));
    if (!path) return ENOENT;
    if (!CreateDirectoryW(path->c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
      return LastErrno();
  }
  const auto path = ApiPath(*plain);
  const DWORD attributes = GetFileAttributesW(path->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastErrno();
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : ENOTDIR;
}

std::optional<TFindData> FindWinEntry(const std::string& HostPath) {
  // Names never hold wildcards: a path with one names no entry.
  if (HostPath.find_first_of("*?") != std::string::npos) return std::nullopt;
  const auto path = ApiPath(HostPath);
  if (!path) return std::nullopt;
  WIN32_FIND_DATAW find;
  HANDLE search = FindFirstFileW(path->c_str(), &find);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  FindClose(search);
  const auto name = Utf8FromWide(find.cFileName);
  if (!name) return std::nullopt;
  TFindData data = RecordOfFind(find, *name);
  AddIdentity(data, HostPath);
  return data;
}

std::unique_ptr<IFolderListing> ListWinFolder(const std::string& HostPath) {
  const auto folder = ApiPath(HostPath);
  if (!folder) return nullptr;
  WIN32_FIND_DATAW find;
  HANDLE search = FindFirstFileExW(Joined(*folder, L"*").c_str(), FindExInfoStandard, &find,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return nullptr;
  std::vector<std::pair<std::string, WIN32_FIND_DATAW>> entries;
  do {
    if (IsDotName(find.cFileName)) continue;
    // A name UTF-8 cannot write would come back as another name: it is never reported.
    if (auto name = Utf8FromWide(find.cFileName)) entries.emplace_back(std::move(*name), find);
  } while (FindNextFileW(search, &find));
  FindClose(search);
  TFileIdentity identity;
  if (auto id = IdentityOfHost(HostPath)) identity = *id;
  return std::make_unique<TWinListing>(HostPath, std::move(entries), identity,
                                       IsVolumeRoot(*folder));
}

}  // namespace tidro
