#include "platform/winrecycle.h"

#include "platform/winapi.h"

#include <cerrno>

#include "platform/windrives.h"
#include "platform/winerror.h"
#include "platform/winfiles.h"

namespace tidro {

namespace {

// The shell's flags: to the Recycle Bin, without questions, error boxes or progress.
constexpr FILEOP_FLAGS kRecycleFlags =
    FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;

// The type of the drive that holds a path (GetDriveTypeW), found through its volume, so
// that a folder where a removable or network volume is mounted counts as that volume.
UINT DriveTypeOfPath(const std::wstring& apiPath) {
  wchar_t volume[MAX_PATH + 8];
  if (!GetVolumePathNameW(apiPath.c_str(), volume, MAX_PATH + 8)) return DRIVE_UNKNOWN;
  // The root in its plain form ("E:\", "\\server\share\"); a volume name stays as it is.
  std::wstring root = volume;
  if (root.rfind(L"\\\\?\\UNC\\", 0) == 0)
    root = L"\\" + root.substr(7);
  else if (root.rfind(L"\\\\?\\", 0) == 0 && root.size() >= 6 && root[5] == L':')
    root = root.substr(4);
  return GetDriveTypeW(root.c_str());
}

// Checks one item; the path as the shell takes it (no long-path prefix) in `shellPath`.
int CheckItem(const TTrashItem& item, std::wstring& shellPath) {
  int error = 0;
  // Delete access is refused while a program holds the file without sharing it.
  TWinHandle handle = OpenWinEntry(item.Path, DELETE | FILE_READ_ATTRIBUTES, error);
  if (!handle) return error;
  const auto record = RecordOfHandle(handle.Get());
  if (!record) return LastErrno();
  if (int check = CheckFoundFile(*record, item.Identity)) return check;
  const auto path = ApiPath(item.Path);
  if (!path) return ENOENT;
  // The shell would delete it for good, and report success.
  if (!RecycleBinTakesDriveType(DriveTypeOfPath(*path))) return kErrNoRecycleBin;
  shellPath = path->rfind(L"\\\\?\\", 0) == 0 ? path->substr(4) : *path;
  return 0;
}

// One call of the shell on a list of paths; true when it reports success.
bool ShellRecycle(const std::vector<std::wstring>& paths) {
  // The list is double-NUL-terminated.
  std::wstring list;
  for (const auto& path : paths) {
    list += path;
    list.push_back(L'\0');
  }
  list.push_back(L'\0');
  SHFILEOPSTRUCTW operation{};
  operation.wFunc = FO_DELETE;
  operation.pFrom = list.c_str();
  operation.fFlags = kRecycleFlags;
  return SHFileOperationW(&operation) == 0 && !operation.fAnyOperationsAborted;
}

bool Exists(const std::wstring& shellPath) {
  if (GetFileAttributesW((L"\\\\?\\" + shellPath).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD error = GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

}  // namespace

bool RecycleBinTakesDriveType(unsigned driveType) {
  return driveType == DRIVE_FIXED;
}

std::vector<int> RecycleWinFiles(const std::vector<TTrashItem>& items) {
  std::vector<int> results(items.size(), 0);
  std::vector<std::wstring> paths(items.size());
  std::vector<size_t> batch;
  for (size_t i = 0; i < items.size(); ++i) {
    results[i] = CheckItem(items[i], paths[i]);
    if (results[i] == 0) batch.push_back(i);
  }
  if (batch.empty()) return results;
  std::vector<std::wstring> list;
  for (size_t i : batch)
    list.push_back(paths[i]);
  if (!ShellRecycle(list) && batch.size() > 1) {
    // One at a time, each with its own result.
    for (size_t i : batch) {
      if (Exists(paths[i])) ShellRecycle({paths[i]});
    }
  }
  // What the shell did is read back: a file that is still there stayed.
  for (size_t i : batch) {
    if (!Exists(paths[i])) continue;
    std::wstring again;
    const int check = CheckItem(items[i], again);
    results[i] = check != 0 ? check : EIO;
  }
  return results;
}

}  // namespace tidro
