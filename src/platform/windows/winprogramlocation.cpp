// Where the running program keeps its files on Windows: beside itself when it may write
// there and is no installed program (under the Program Files folder), else in the user's
// local application data folder.
#include "platform/windows/winapi.h"

#include <algorithm>
#include <cerrno>

#include "platform/platform.h"
#include "platform/programlocation.h"
#include "platform/windows/windrives.h"
#include "platform/windows/winerror.h"
#include "platform/windows/winfiles.h"
#include "platform/windows/wintext.h"

namespace tidro {

namespace {

// A special folder of the system with '/' between its parts, as program files are named.
std::string SpecialFolder(int Id) {
  wchar_t buffer[MAX_PATH];
  if (SHGetFolderPathW(nullptr, Id, nullptr, SHGFP_TYPE_CURRENT, buffer) != S_OK) return {};
  std::string path = Utf8ForDisplay(buffer);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

bool UnderFolder(const std::string& Path, const std::string& Folder) {
  if (Folder.empty() || Path.size() < Folder.size()) return false;
  std::string head = Path.substr(0, Folder.size());
  std::replace(head.begin(), head.end(), '\\', '/');
  return SameHostText(head, Folder) && (Path.size() == Folder.size() ||
                                        Path[Folder.size()] == '/' || Path[Folder.size()] == '\\');
}

}  // namespace

bool HostFolderWritable(const std::string& Folder) {
  const auto path = ApiPath(Folder);
  if (!path) return false;
  const DWORD attributes = GetFileAttributesW(path->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return false;
  // The system's answer: a file can be made there (it goes again when it is closed).
  wchar_t name[MAX_PATH + 16];
  const std::wstring probe = *path + L"\\tidro-write-probe";
  for (unsigned attempt = 0; attempt < 16; ++attempt) {
    swprintf(name, MAX_PATH + 16, L"%ls-%lu-%u.tmp", probe.c_str(), GetCurrentProcessId(), attempt);
    HANDLE handle = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      CloseHandle(handle);
      return true;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  return false;
}

std::optional<uint64_t> HostFileSize(const std::string& Path) {
  const auto api = ApiPath(Path);
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!api || !GetFileAttributesExW(api->c_str(), GetFileExInfoStandard, &data))
    return std::nullopt;
  return (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool HostIsDeviceOrPipe(const std::string& Path) {
  // Device names such as NUL and CON; a path of the file system is a file or a folder.
  const auto api = ApiPath(Path);
  if (!api) return false;
  const HANDLE h = CreateFileW(api->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const DWORD type = GetFileType(h);
  CloseHandle(h);
  return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

int CreateHostFolder(const std::string& Folder) {
  if (Folder.empty()) return ENOENT;
  return ForceWinDirectories(Folder);
}

int MoveOwnEntry(const std::string& From, const std::string& To) {
  // Windows keeps every file in one per-user folder, so nothing moves there; a move that is
  // asked for never replaces what is there.
  const auto api = ApiPath(From), apiTo = ApiPath(To);
  if (!api || !apiTo) return ENOENT;
  if (MoveFileExW(api->c_str(), apiTo->c_str(), MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH))
    return 0;
  const int err = LastErrno();
  return err == EACCES && GetFileAttributesW(apiTo->c_str()) != INVALID_FILE_ATTRIBUTES ? EEXIST
                                                                                        : err;
}

TProgramFiles LocateProgramFiles(IPlatform& Platform, const std::string& ProgramPath,
                                 TProgramFilesUse Use) {
  const size_t slash = ProgramPath.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? "." : ProgramPath.substr(0, slash);
  // Settings, logs, journals and the run lock all live in the local application data.
  const std::string localData = SpecialFolder(CSIDL_LOCAL_APPDATA);
  const std::string userFolder = localData.empty() ? std::string() : localData + "/tidro";
  const TUserPlaces places{userFolder, userFolder, userFolder, userFolder};
  const bool installed = UnderFolder(folder, SpecialFolder(CSIDL_PROGRAM_FILES));
  const bool portable = HostFolderWritable(folder) && !installed;
  return LocateProgramFilesIn(Platform, ProgramPath, portable, places, Use);
}

}  // namespace tidro
