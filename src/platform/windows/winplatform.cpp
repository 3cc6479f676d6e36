// The Windows backend of the platform interface: the system's own drives, files, Recycle
// Bin, registry, special folders, clock and locale, through the wide-character Windows API.
#include "platform/windows/winapi.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "platform/casefolding.h"
#include "platform/platform.h"
#include "platform/syserror.h"
#include "platform/windows/winbrowser.h"
#include "platform/windows/windrives.h"
#include "platform/windows/winerror.h"
#include "platform/windows/winfiles.h"
#include "platform/windows/winlocale.h"
#include "platform/windows/winrecycle.h"
#include "platform/windows/winregistry.h"
#include "platform/windows/winstopevent.h"
#include "platform/windows/wintext.h"
#include "util/threadcount.h"

namespace tidro {

namespace {

// A run log: every Write goes to the file at once, so a full disk is noticed at the line
// that did not fit; a write the disk takes only in part is taken back.
class TWinOutFile : public IOutFile {
 public:
  explicit TWinOutFile(HANDLE Handle) : Handle_(Handle) {}
  void Write(const std::string& Bytes) override {
    // After Close the handle is empty, so a late Write throws here and does not reach the system.
    if (!Handle_) throw std::runtime_error(SysErrorText(EBADF));
    LARGE_INTEGER start{}, zero{};
    const bool known = SetFilePointerEx(Handle_.Get(), zero, &start, FILE_CURRENT);
    size_t done = 0;
    while (done < Bytes.size()) {
      DWORD written = 0;
      // Pieces of at most 1 MiB keep the length within a DWORD; 2.5 MiB go out in three writes.
      const DWORD chunk = DWORD(std::min<size_t>(Bytes.size() - done, 1u << 20));
      if (!WriteFile(Handle_.Get(), Bytes.data() + done, chunk, &written, nullptr) ||
          written == 0) {
        // A write that took nothing and left no error code is reported as a full disk.
        const int error = GetLastError() ? LastErrno() : ENOSPC;
        if (known && SetFilePointerEx(Handle_.Get(), start, nullptr, FILE_BEGIN))
          SetEndOfFile(Handle_.Get());
        throw std::runtime_error(SysErrorText(error));
      }
      done += written;
    }
  }
  // Write keeps no buffer of its own, so there is nothing to pass on here.
  void Flush() override {}
  // Assigning an empty handle closes the old one; a second Close finds nothing left to close.
  void Close() override { Handle_ = TWinHandle(); }

 private:
  TWinHandle Handle_;
};

// A lock held by an open handle with a byte-range lock; the system lets both go when the
// process ends.
class TWinHeldLock : public IHeldLock {
 public:
  explicit TWinHeldLock(TWinHandle Handle) : Handle_(std::move(Handle)) {}

 private:
  // Not read again after construction: it is kept because closing it, when the object is
  // destroyed, ends the lock.
  TWinHandle Handle_;
};

// A scratch file: a unique name that this process alone opens (no sharing) and that the
// system removes when the handle goes, also when the process dies.
class TWinScratchFile : public IScratchFile {
 public:
  explicit TWinScratchFile(TWinHandle Handle) : Handle_(std::move(Handle)) {}
  int Append(std::string_view Bytes) override {
    // The first write error sticks: later calls return it without writing, so no data can follow a
    // gap.
    if (Failed_) return Failed_;
    size_t done = 0;
    while (done < Bytes.size()) {
      // The position is passed with the call, so appending and reading do not depend on a shared
      // file pointer. Offset 0x100000005 is split into low part 5 and high part 1.
      OVERLAPPED at{};
      const uint64_t offset = Size_ + done;
      at.Offset = DWORD(offset & 0xFFFFFFFFu);
      at.OffsetHigh = DWORD(offset >> 32);
      DWORD written = 0;
      const DWORD chunk = DWORD(std::min<size_t>(Bytes.size() - done, 1u << 20));
      if (!WriteFile(Handle_.Get(), Bytes.data() + done, chunk, &written, &at) || written == 0) {
        Failed_ = GetLastError() ? LastErrno() : ENOSPC;
        return Failed_;
      }
      done += written;
    }
    // The size grows after the whole block is written, so ReadAt refuses ranges that reach into a
    // block that failed halfway.
    Size_ += Bytes.size();
    return 0;
  }
  int ReadAt(uint64_t Offset, size_t Size, std::string& Out) override {
    if (Offset + Size > Size_) return EINVAL;
    Out.resize(Size);
    size_t done = 0;
    while (done < Size) {
      OVERLAPPED at{};
      at.Offset = DWORD((Offset + done) & 0xFFFFFFFFu);
      at.OffsetHigh = DWORD((Offset + done) >> 32);
      DWORD read = 0;
      const DWORD chunk = DWORD(std::min<size_t>(Size - done, 1u << 20));
      if (!ReadFile(Handle_.Get(), Out.data() + done, chunk, &read, &at)) return LastErrno();
      // The range lies within what Append took, so an early end of file is an error. Returning
      // here also keeps the loop from running forever.
      if (read == 0) return EIO;
      done += read;
    }
    return 0;
  }

 private:
  TWinHandle Handle_;
  uint64_t Size_ = 0;  // what Append has taken
  int Failed_ = 0;
};

// Brings the "C:" of a mapped whole drive to "C:\", and leaves a path that already ends in a
// backslash as it is.
std::string WithFinalBackslash(std::string Path) {
  if (Path.empty() || Path.back() != '\\') Path += '\\';
  return Path;
}

// Program files are named with '/' (the core takes the program's folder up to the last '/').
std::string ProgramFilePath(const std::wstring& Path) {
  std::string text = Utf8ForDisplay(Path);
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

// "C:\a\b" gives "C:\a". "C:\a" gives "C:", which NormalizeDrivePath reads as the root "C:\". A
// name without a separator has the empty string as its parent.
std::string HostParent(const std::string& HostPath) {
  const size_t slash = HostPath.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : HostPath.substr(0, slash);
}

// Joins the helpers of this folder behind the platform interface. Methods that take a drive path
// send it through Drives_ first and then work on the host path; those with a HostPath parameter
// skip that step. File operations report errno values, while reading and writing host files throws
// with the system's text.
class TWinPlatform : public IPlatform {
 public:
  explicit TWinPlatform(TWinDrives Drives) : Drives_(std::move(Drives)) { UseSystemCaseFolding(); }

  // ---- Drives
  uint32_t LogicalDrives() override { return Drives_.Mask(); }
  TDriveType DriveType(char Letter) override {
    const auto root = Drives_.RootOf(Letter);
    if (!root) return TDriveType::NoRootDir;
    if (Drives_.Mapped()) return TDriveType::Fixed;
    const auto wide = WideFromUtf8(*root);
    // The system's number is cast as it stands, so the values of TDriveType must agree with the
    // DRIVE_ constants of GetDriveTypeW.
    return wide ? TDriveType(GetDriveTypeW(wide->c_str())) : TDriveType::NoRootDir;
  }
  std::string QueryDosDevice(char Letter, int& Error) override {
    const auto root = Drives_.RootOf(Letter);
    if (!root) {
      Error = ENOENT;
      return {};
    }
    // A sandbox drive is a folder of a real volume, as a substitute drive is.
    if (Drives_.Mapped()) {
      Error = 0;
      return "\\??\\" + *root;
    }
    // The device name is the letter and colon alone; QueryDosDeviceW takes no final backslash.
    const std::wstring name{wchar_t(root->at(0)), L':'};
    std::vector<wchar_t> buffer(1024);
    for (;;) {
      const DWORD size = ::QueryDosDeviceW(name.c_str(), buffer.data(), DWORD(buffer.size()));
      if (size != 0) break;
      // The buffer grows fourfold from 1024 characters, through 4096, 16384 and 65536, to 262144.
      // If that is too small as well, the error is returned, so the loop ends.
      if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || buffer.size() > 65536) {
        Error = LastErrno();
        return {};
      }
      buffer.resize(buffer.size() * 4);
    }
    Error = 0;
    return Utf8ForDisplay(buffer.data());  // the first target of the list
  }
  std::optional<uint32_t> VolumeSerial(char Letter) override {
    // For mapped drives this is the volume holding the folder, so two letters mapped into one
    // volume report the same serial.
    const auto volume = VolumeRootOf(Letter);
    DWORD serial = 0;
    if (!volume ||
        !GetVolumeInformationW(volume->c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0))
      return std::nullopt;
    return uint32_t(serial);
  }
  std::optional<uint64_t> DriveTotalSize(char Letter) override {
    const auto volume = VolumeRootOf(Letter);
    // This is the total the calling user may use, which can be less than the volume's size where
    // disk quotas apply.
    ULARGE_INTEGER total{};
    if (!volume || !GetDiskFreeSpaceExW(volume->c_str(), nullptr, &total, nullptr))
      return std::nullopt;
    return uint64_t(total.QuadPart);
  }
  bool IsNTPlatform() override { return true; }

  // ---- Paths
  std::optional<std::string> ToHostPath(const std::string& DrivePath) override {
    return Drives_.ToHostPath(DrivePath);
  }
  std::optional<std::string> ToDrivePath(const std::string& HostPath) override {
    return Drives_.ToDrivePath(HostPath);
  }

  // ---- Directory search
  std::unique_ptr<IFolderListing> ListFolder(const std::string& Folder) override {
    const auto host = Drives_.ToHostPath(Folder);
    // A drive's root may be listed, unlike in the calls that go through EntryHost. A null result
    // stands for an unknown drive as well as for a folder that cannot be read.
    return host ? ListWinFolder(*host) : nullptr;
  }
  std::optional<TFindData> FindFile(const std::string& Path) override {
    const auto host = Drives_.ToHostPath(Path);
    if (!host || IsDriveRoot(Path)) return std::nullopt;  // a root has no record
    return FindWinEntry(*host);
  }

  // ---- File operations
  int DeleteFile(const std::string& Path, const TFileIdentity& Expect) override {
    const auto host = EntryHost(Path);
    // EntryHost gives nothing for a drive's root, so a request to delete one ends as ENOENT before
    // any file is opened.
    return host ? DeleteWinFile(*host, Expect) : ENOENT;
  }
  int MoveFile(const std::string& From, const std::string& To, const TFileIdentity& Expect,
               bool ReplaceExisting) override {
    const auto source = EntryHost(From), target = EntryHost(To);
    const auto plainTarget = NormalizeDrivePath(To);
    if (!source || !target || !plainTarget) return ENOENT;
    // Each name below the drive's root must be the replaced entry's own: a folder of another
    // case may hold another file of the same name.
    const size_t names = size_t(std::count(plainTarget->begin(), plainTarget->end(), '\\'));
    return MoveWinFile(*source, *target, Expect, ReplaceExisting, names);
  }
  int SetFileAttributes(const std::string& Path, uint32_t Attributes) override {
    const auto host = EntryHost(Path);
    const auto api = host ? ApiPath(*host) : std::nullopt;
    if (!api) return ENOENT;
    if (!::SetFileAttributesW(api->c_str(), Attributes)) return LastErrno();
    return 0;
  }
  int ForceDirectories(const std::string& Folder) override {
    const auto host = Drives_.ToHostPath(Folder);
    // The root is let through here, so the folder behind a mapped drive can itself be created.
    return host ? ForceWinDirectories(*host) : ENOENT;
  }
  int RemoveEmptyFolder(const std::string& Folder) override {
    const auto host = EntryHost(Folder);
    const auto api = host ? ApiPath(*host) : std::nullopt;
    if (!api) return ENOENT;
    // RemoveDirectoryW would take away a junction or a folder link in its place as well.
    const DWORD attributes = GetFileAttributesW(api->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return LastErrno();
    // A plain file and any reparse point are refused. Whether the folder is empty is left to
    // RemoveDirectoryW, whose refusal comes back as ENOTEMPTY.
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
      return ENOTDIR;
    return ::RemoveDirectoryW(api->c_str()) ? 0 : LastErrno();
  }
  bool FileExists(const std::string& Path) override {
    const auto host = EntryHost(Path);
    const auto api = host ? ApiPath(*host) : std::nullopt;
    if (!api) return false;
    const DWORD attributes = GetFileAttributesW(api->c_str());
    // Attributes that cannot be read, for whatever reason, count as no file; so do folders and a
    // drive's root.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  }
  std::optional<std::string> GetShortPathName(const std::string& Path) override {
    const auto drivePath = NormalizeDrivePath(Path);
    const auto host = Drives_.ToHostPath(Path);
    const auto api = host ? ApiPath(*host) : std::nullopt;
    if (!drivePath || !api) return std::nullopt;
    std::vector<wchar_t> buffer(api->size() + 16);
    for (;;) {
      const DWORD size = ::GetShortPathNameW(api->c_str(), buffer.data(), DWORD(buffer.size()));
      if (size == 0) return std::nullopt;
      // On success the result is the length without the NUL, hence smaller than the buffer.
      // Otherwise it is the size needed, and the call is repeated with more room.
      if (size < buffer.size()) {
        buffer.resize(size);
        break;
      }
      buffer.resize(size + 1);
    }
    // Each component has its own short form; those below the drive's root are the drive
    // path's (a sandbox drive's folder may have a short form of its own).
    const auto shortHost = Utf8FromWide(std::wstring(buffer.begin(), buffer.end()));
    if (!shortHost) return std::nullopt;
    const auto parts = Components(*drivePath), shortParts = Components(*shortHost);
    // The first part is the drive itself, so one short name fewer than the number of parts is
    // enough.
    if (shortParts.size() < parts.size() - 1) return std::nullopt;
    // The names are taken from the end, so a prefix or sandbox folder in front does not matter.
    // For parts X:, Long Name, b and short parts ?, D:, box, LONGNA~1, b, index 1 reads 5 - (3 -
    // 1) = 3, and the result is "X:\LONGNA~1\b".
    std::string out = parts[0];
    for (size_t i = 1; i < parts.size(); ++i)
      out += "\\" + shortParts[shortParts.size() - (parts.size() - i)];
    if (parts.size() == 1) out += "\\";
    return out;
  }
  // Identity alone is not enough, since hard links give one file several names. Two paths are the
  // same entry when file, name without regard to case, and parent folder all agree. A path that
  // cannot be resolved, or a drive's root, gives false.
  bool SameEntry(const std::string& A, const std::string& B) override {
    const auto ha = EntryHost(A), hb = EntryHost(B);
    if (!ha || !hb) return false;
    const auto ea = FindWinEntry(*ha), eb = FindWinEntry(*hb);
    if (!ea || !eb || !ea->Identity.Known() || !SameHostText(ea->FileName, eb->FileName))
      return false;
    // The parents are opened with links followed, so one folder reached directly and through a
    // junction still counts as the same.
    const auto pa = IdentityOfHost(HostParent(*ha)), pb = IdentityOfHost(HostParent(*hb));
    return pa && pb && pa->SameEntry(*pb) && ea->Identity.SameEntry(eb->Identity);
  }
  std::vector<int> TrashFiles(const std::vector<TTrashItem>& Items) override {
    std::vector<TTrashItem> hostItems;
    std::vector<size_t> where;
    // Items that get no host path are not passed on and keep this ENOENT.
    std::vector<int> results(Items.size(), ENOENT);
    for (size_t i = 0; i < Items.size(); ++i) {
      if (auto host = EntryHost(Items[i].Path)) {
        // `where` remembers the original position of each item passed on. If the second of three
        // items has no host path, it holds 0 and 2, and the second recycled result lands in
        // results[2].
        hostItems.push_back({*host, Items[i].Identity});
        where.push_back(i);
      }
    }
    // The results must come back in the order of hostItems and be no more than those, as they are
    // matched by index.
    const auto done = RecycleWinFiles(hostItems);
    for (size_t i = 0; i < done.size(); ++i)
      results[where[i]] = done[i];
    return results;
  }
  std::string SysErrorMessage(int Code) override { return SysErrorText(Code); }

  // ---- Special folders
  std::optional<std::string> TempPath() override {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD size = GetTempPathW(MAX_PATH + 1, buffer);
    // A buffer that is too small yields the size needed, which is above MAX_PATH; its contents are
    // then not used.
    if (size == 0 || size > MAX_PATH) return std::nullopt;
    return DriveFolder(std::wstring(buffer, size));
  }
  std::optional<std::string> InternetCachePath() override {
    wchar_t buffer[MAX_PATH];
    if (SHGetFolderPathW(nullptr, CSIDL_INTERNET_CACHE, nullptr, SHGFP_TYPE_CURRENT, buffer) !=
        S_OK)
      return std::nullopt;
    return DriveFolder(buffer);
  }
  std::optional<std::string> WindowsPath() override {
    wchar_t buffer[MAX_PATH];
    const UINT size = GetWindowsDirectoryW(buffer, MAX_PATH);
    if (size == 0 || size >= MAX_PATH) return std::nullopt;
    return DriveFolder(std::wstring(buffer, size));
  }
  // The shell keeps its Recycle Bin folders at each drive's root, hidden and system, where
  // a search never enters them; there is no trash folder in the user's home.
  std::optional<std::string> HomeTrashFolder() override { return std::nullopt; }
  std::optional<TFileIdentity> HostIdentity(const std::string& HostPath) override {
    return IdentityOfHost(HostPath);
  }

  // ---- Runs
  std::unique_ptr<IStopEvent> CreateStopEvent() override { return CreateWinStopEvent(); }

  // ---- Program files
  std::string ExePath() override {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
      const DWORD size = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
      if (size == 0) return {};
      // A path that does not fit is cut and reported with the full buffer size, so a smaller
      // result is the sign of a whole path.
      if (size < buffer.size()) return ProgramFilePath(std::wstring(buffer.data(), size));
      // Doubling from 260 reaches 33280, and if even that is filled the path is given up as empty.
      if (buffer.size() > 32768) return {};
      buffer.resize(buffer.size() * 2);
    }
  }
  bool HostFileExists(const std::string& HostPath) override {
    const auto api = ApiPath(HostPath);
    const DWORD attributes = api ? GetFileAttributesW(api->c_str()) : INVALID_FILE_ATTRIBUTES;
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  }
  bool HostEntryExists(const std::string& HostPath) override {
    const auto api = ApiPath(HostPath);
    if (!api) return false;
    // Existing is the cautious answer here: an entry whose attributes are refused, for example for
    // lack of access, counts as present. The two not-found errors below mean absence, as does a
    // path that ApiPath cannot convert.
    if (GetFileAttributesW(api->c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
  }
  std::string ReadHostFile(const std::string& HostPath) override {
    const auto api = ApiPath(HostPath);
    if (!api) throw std::runtime_error(SysErrorText(ENOENT));
    // Writers are tolerated, so a file that another handle has open for writing can be read if
    // that handle shares reading.
    TWinHandle file(CreateFileW(api->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) throw std::runtime_error(SysErrorText(LastErrno()));
    std::string out;
    std::vector<char> buffer(65536);
    for (;;) {
      DWORD read = 0;
      if (!ReadFile(file.Get(), buffer.data(), DWORD(buffer.size()), &read, nullptr))
        throw std::runtime_error(SysErrorText(LastErrno()));
      // A successful read of zero bytes marks the end of the file.
      if (read == 0) break;
      out.append(buffer.data(), read);
    }
    return out;
  }
  void WriteHostFileAtomic(const std::string& HostPath, const std::string& Bytes) override {
    // WriteAtomic reports by value, since it has to clean up on its way out; the error becomes an
    // exception here, together with the path.
    if (int error = WriteAtomic(HostPath, Bytes))
      throw THostFileError(HostPath, SysErrorText(error));
  }
  int DeleteHostFile(const std::string& HostPath) override {
    const auto api = ApiPath(HostPath);
    if (!api) return ENOENT;
    if (!::DeleteFileW(api->c_str())) {
      // The aim is that the file is gone, so one that was already missing counts as success.
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
        return ErrnoFromWin32(error);
    }
    return 0;
  }
  std::unique_ptr<IOutFile> OpenOutFile(const std::string& HostPath, bool Append) override {
    const auto api = ApiPath(HostPath);
    if (!api) throw std::runtime_error(SysErrorText(ENOENT));
    // With append access alone the system puts each write at the end of the file, and OPEN_ALWAYS
    // keeps what is there. Without Append, CREATE_ALWAYS empties an existing file.
    HANDLE handle = CreateFileW(
        api->c_str(), Append ? FILE_APPEND_DATA : GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
        nullptr, Append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error(SysErrorText(LastErrno()));
    return std::make_unique<TWinOutFile>(handle);
  }
  std::unique_ptr<IHeldLock> TryLockHostFile(const std::string& HostPath, int& Error) override {
    const std::string folder = HostParent(HostPath);
    // The result is not looked at: if the folder could not be made, opening the file below fails
    // and supplies the error.
    if (!folder.empty()) ForceWinDirectories(folder);
    const auto api = ApiPath(HostPath);
    if (!api) {
      Error = ENOENT;
      return nullptr;
    }
    // Opening shares everything, so a second process gets past this point and the byte lock alone
    // decides who holds the file. The file is not removed when the lock ends.
    TWinHandle file(CreateFileW(api->c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
      Error = LastErrno();
      return nullptr;
    }
    // Zero offsets place the lock on the first byte. The range may lie beyond the end of the file,
    // so an empty one can be locked too.
    OVERLAPPED whole{};
    if (!LockFileEx(file.Get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                    &whole)) {
      const DWORD failure = GetLastError();
      // A lock held elsewhere must read as EWOULDBLOCK. ErrnoFromWin32 would turn the lock
      // violation into kErrFileInUse, and the caller could not tell it from a file that is held
      // open.
      Error = failure == ERROR_LOCK_VIOLATION || failure == ERROR_IO_PENDING
                  ? EWOULDBLOCK
                  : ErrnoFromWin32(failure);
      return nullptr;
    }
    Error = 0;
    return std::make_unique<TWinHeldLock>(std::move(file));
  }
  std::unique_ptr<IScratchFile> CreateScratchFile(const std::string& HostFolder,
                                                  int& Error) override {
    if (int made = ForceWinDirectories(HostFolder)) {
      Error = made;
      return nullptr;
    }
    const auto folder = ApiPath(HostFolder);
    if (!folder) {
      Error = ENOENT;
      return nullptr;
    }
    // Shared by all platform objects of the process, so two of them, or two threads, do not draw
    // the same number.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::wstring path = *folder + L"\\tidro-scratch-" +
                                std::to_wstring(GetCurrentProcessId()) + L"-" +
                                std::to_wstring(counter.fetch_add(1)) + L".tmp";
      // CREATE_NEW fails on an existing name and does not take the file over. Such a clash moves
      // on to the next number; any other error ends the search at once.
      HANDLE handle = CreateFileW(
          path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
          FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
      if (handle != INVALID_HANDLE_VALUE) {
        Error = 0;
        return std::make_unique<TWinScratchFile>(TWinHandle(handle));
      }
      if (GetLastError() != ERROR_FILE_EXISTS) {
        Error = LastErrno();
        return nullptr;
      }
    }
    // A hundred names in a row were taken.
    Error = EEXIST;
    return nullptr;
  }
  std::string ReadVersionBlock(const std::string& HostPath) override {
    const auto api = ApiPath(HostPath);
    if (!api) return {};
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(api->c_str(), &ignored);
    // The length word read below needs two bytes.
    if (size < 2) return {};
    std::string block(size, '\0');
    if (!GetFileVersionInfoW(api->c_str(), 0, size, block.data())) return {};
    // The block's own length is its first word; the system keeps room for a copy after it.
    const size_t length = uint8_t(block[0]) | (size_t(uint8_t(block[1])) << 8);
    if (length <= block.size()) block.resize(length);
    return block;
  }

  // ---- Registry
  bool RegKeyExists(TRegRoot Root, const std::string& Key) override {
    return WinRegKeyExists(Root, Key);
  }
  void RegCreateKey(TRegRoot Root, const std::string& Key) override { WinRegCreateKey(Root, Key); }
  void RegDeleteKey(TRegRoot Root, const std::string& Key) override { WinRegDeleteKey(Root, Key); }
  bool RegValueExists(TRegRoot Root, const std::string& Key, const std::string& Name) override {
    return WinRegValueExists(Root, Key, Name);
  }
  std::optional<std::string> RegReadBinary(TRegRoot Root, const std::string& Key,
                                           const std::string& Name, size_t MaxSize) override {
    return WinRegReadBinary(Root, Key, Name, MaxSize);
  }
  void RegWriteBinary(TRegRoot Root, const std::string& Key, const std::string& Name,
                      const std::string& Bytes) override {
    WinRegWriteBinary(Root, Key, Name, Bytes);
  }

  // ---- Clock, time zone and locale
  std::optional<TCivilTime> FileTimeToLocal(uint64_t FileTime) override {
    return WinFileTimeToLocal(FileTime);
  }
  TCivilTime Now() override { return WinLocalNow(); }
  TLocaleInfo Locale() override { return WinUserLocale(); }

  // ---- Shell and threads
  int ShellOpen(const std::string& HostPath) override {
    const auto api = ApiPath(HostPath);
    if (!api) return ENOENT;
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", api->c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW reports success by a value above 32. Low results such as 2, 3 and 5 are
    // numbered like the Win32 errors for a missing file, a missing path and denied access, and so
    // map to ENOENT and EACCES.
    return result > 32 ? 0 : ErrnoFromWin32(DWORD(result));
  }
  int OpenHelpTopic(const std::string& HostPath, const std::string& Anchor) override {
    return OpenFileInBrowser(HostPath, Anchor);
  }
  void LowerThreadPriority() override {
    // Affects the calling thread alone, so a worker has to call this itself.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
  }
  unsigned WalkThreads() override {
    // The processors of the process's affinity mask (a job's CPU rate limit is left to
    // the system's scheduler).
    DWORD_PTR process = 0, system = 0;
    // Stays at 1 when the mask cannot be read or is zero. A mask of 0x0F has four bits set and
    // gives 4.
    unsigned cpus = 1;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
      cpus = unsigned(__builtin_popcountll(uint64_t(process)));
    // The variable may be unset, in which case a null pointer is passed on.
    return WalkThreadCount(std::getenv("TIDRO_THREADS"), cpus);
  }

 private:
  // Splits at backslashes and drops empty parts, so "C:\" gives just "C:" and "C:\a" gives "C:"
  // and "a". GetShortPathName relies on this when it counts names from the end.
  static std::vector<std::string> Components(const std::string& Path) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
      const size_t end = Path.find('\\', start);
      std::string part = Path.substr(start, end == std::string::npos ? end : end - start);
      if (!part.empty()) parts.push_back(part);
      if (end == std::string::npos) return parts;
      start = end + 1;
    }
  }
  bool IsDriveRoot(const std::string& DrivePath) {
    const auto plain = NormalizeDrivePath(DrivePath);
    // In normal form a root has three characters and any other path at least four. "C:" and
    // "C:\a\.." are therefore recognized as roots as well.
    return plain && plain->size() == 3;
  }
  // The host path of an entry below a drive's root; nullopt for a root or no drive path.
  std::optional<std::string> EntryHost(const std::string& DrivePath) {
    // This check keeps deleting, moving and changing attributes away from the folder a mapped
    // drive stands for.
    if (IsDriveRoot(DrivePath)) return std::nullopt;
    return Drives_.ToHostPath(DrivePath);
  }
  // The root of the volume that holds a drive (for a sandbox drive, its folder's volume).
  std::optional<std::wstring> VolumeRootOf(char Letter) {
    const auto root = Drives_.RootOf(Letter);
    const auto api = root ? ApiPath(WithFinalBackslash(*root)) : std::nullopt;
    if (!api) return std::nullopt;
    // Without a table the drive's root is the volume root, and it is returned as plain "C:\"
    // without the long-path prefix.
    if (!Drives_.Mapped()) return api->rfind(L"\\\\?\\", 0) == 0 ? api->substr(4) : *api;
    wchar_t volume[MAX_PATH + 8];
    // A sandbox folder lies somewhere inside a volume, so the system is asked where that volume
    // begins.
    if (!GetVolumePathNameW(api->c_str(), volume, MAX_PATH + 8)) return std::nullopt;
    return std::wstring(volume);
  }
  // A folder of the system in drive form with a final backslash; nullopt when no drive
  // holds it.
  std::optional<std::string> DriveFolder(const std::wstring& Folder) {
    const auto text = Utf8FromWide(Folder);
    // ToDrivePath normalizes away a final backslash, which is why one is added again below.
    auto drive = text ? Drives_.ToDrivePath(*text) : std::nullopt;
    if (!drive) return std::nullopt;
    return WithFinalBackslash(*drive);
  }
  // Written beside, flushed, then renamed over the old file in one step.
  static int WriteAtomic(const std::string& HostPath, const std::string& Bytes) {
    const auto api = ApiPath(HostPath);
    if (!api) return ENOENT;
    // Standing in the same folder, the temporary file is on the target's volume, so the final step
    // is a rename and no copy. Process and thread id keep simultaneous writers apart, and
    // CREATE_ALWAYS below overwrites one left from before.
    const std::wstring temporary = *api + L".tmp-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                   std::to_wstring(GetCurrentThreadId());
    {
      TWinHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
      if (!file) return LastErrno();
      size_t done = 0;
      while (done < Bytes.size()) {
        DWORD written = 0;
        const DWORD chunk = DWORD(std::min<size_t>(Bytes.size() - done, 1u << 20));
        if (!WriteFile(file.Get(), Bytes.data() + done, chunk, &written, nullptr) || written == 0) {
          // The code is saved first, since closing and deleting can change the thread's last
          // error.
          const int error = GetLastError() ? LastErrno() : ENOSPC;
          // The file is open without sharing, so it has to be closed before it can be deleted. The
          // old file has not been touched at this point.
          file = TWinHandle();
          DeleteFileW(temporary.c_str());
          return error;
        }
        done += written;
      }
      // The data must be on disk before the rename; otherwise a power failure could leave the
      // final name on an incomplete file.
      if (!FlushFileBuffers(file.Get())) {
        const int error = LastErrno();
        file = TWinHandle();
        DeleteFileW(temporary.c_str());
        return error;
      }
    }
    // The block above has closed the temporary file, which the rename needs. Write-through makes
    // the call return after the move has reached the disk.
    if (!MoveFileExW(temporary.c_str(), api->c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      const int error = LastErrno();
      DeleteFileW(temporary.c_str());
      return error;
    }
    return 0;
  }

  // Set in the constructor and not changed by any method, so a letter's mapping stays the same for
  // the life of the object.
  TWinDrives Drives_;
};

}  // namespace

std::unique_ptr<IPlatform> CreateWindowsPlatform() {
  return std::make_unique<TWinPlatform>(TWinDrives());
}

// Even an empty list makes a mapped table: the platform then has no drives at all and does not
// fall back to the system's own.
std::unique_ptr<IPlatform> CreateWindowsPlatform(
    const std::vector<std::pair<char, std::string>>& FixedDrives) {
  return std::make_unique<TWinPlatform>(TWinDrives(FixedDrives));
}

std::unique_ptr<IPlatform> CreateSystemPlatform() {
  return CreateWindowsPlatform();
}

std::unique_ptr<IPlatform> CreateSystemPlatform(
    const std::vector<std::pair<char, std::string>>& FixedDrives) {
  return CreateWindowsPlatform(FixedDrives);
}

}  // namespace tidro
