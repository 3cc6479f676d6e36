#include "platform/windows/winrecycle.h"

#include "platform/windows/winapi.h"

#include <cerrno>
#include <map>
#include <optional>
#include <string>

#include "platform/windows/windrives.h"
#include "platform/windows/winerror.h"
#include "platform/windows/winfiles.h"
#include "platform/windows/winregistry.h"
#include "platform/windows/wintext.h"

namespace tidro {

namespace {

// The shell's flags: to the Recycle Bin, without questions, error boxes or progress.
constexpr FILEOP_FLAGS kRecycleFlags =
    FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;

// The root of the volume that holds a path in its plain form ("E:\", "\\server\share\", the
// folder where a volume is mounted; a volume name stays as it is); nullopt when it cannot be
// had.
std::optional<std::wstring> VolumeRootOf(const std::wstring& ApiPath) {
  wchar_t volume[MAX_PATH + 8];
  if (!GetVolumePathNameW(ApiPath.c_str(), volume, MAX_PATH + 8)) return std::nullopt;
  std::wstring root = volume;
  if (root.rfind(L"\\\\?\\UNC\\", 0) == 0)
    root = L"\\" + root.substr(7);
  else if (root.rfind(L"\\\\?\\", 0) == 0 && root.size() >= 6 && root[5] == L':')
    root = root.substr(4);
  return root;
}

// The settings the user keeps for the volume's Recycle Bin, found by the GUID of its volume
// name ("\\?\Volume{GUID}\"); none when it has no such name or no key.
TVolumeBinSettings ReadVolumeBinSettings(const std::wstring& VolumeRoot) {
  TVolumeBinSettings settings;
  for (const TRegRoot root : {TRegRoot::CurrentUser, TRegRoot::LocalMachine}) {
    if (WinRegReadDword(root, kExplorerPolicyKey, "NoRecycleFiles").value_or(0) != 0)
      settings.PolicyDeletesAtOnce = true;
  }
  wchar_t name[64];
  if (!GetVolumeNameForVolumeMountPointW(VolumeRoot.c_str(), name, 64)) return settings;
  const std::wstring volume = name;
  const size_t open = volume.find(L'{'), close = volume.find(L'}');
  if (open == std::wstring::npos || close == std::wstring::npos || close < open) return settings;
  const std::string key =
      std::string(kVolumeBinKey) + "\\" + Utf8ForDisplay(volume.substr(open, close - open + 1));
  settings.NukeOnDelete = WinRegReadDword(TRegRoot::CurrentUser, key, "NukeOnDelete");
  settings.MaxCapacity = WinRegReadDword(TRegRoot::CurrentUser, key, "MaxCapacity");
  return settings;
}

// What the volumes of one batch do with a file, each asked once.
class TVolumeBins {
 public:
  // 0 when the Recycle Bin of the volume that holds the path keeps a file of `Size` bytes.
  int Refusal(const std::wstring& ApiPath, uint64_t Size) {
    const auto root = VolumeRootOf(ApiPath);
    if (!root) return kErrNoRecycleBin;
    auto found = Volumes_.find(*root);
    if (found == Volumes_.end()) {
      // A folder where a removable or network volume is mounted counts as that volume.
      TVolume volume{GetDriveTypeW(root->c_str()), {}};
      if (RecycleBinTakesDriveType(volume.Type)) volume.Settings = ReadVolumeBinSettings(*root);
      found = Volumes_.emplace(*root, volume).first;
    }
    // Else the shell would delete the file for good, and report success.
    if (!RecycleBinTakesDriveType(found->second.Type)) return kErrNoRecycleBin;
    return VolumeBinRefusal(found->second.Settings, Size);
  }

 private:
  struct TVolume {
    UINT Type;
    TVolumeBinSettings Settings;
  };
  std::map<std::wstring, TVolume> Volumes_;
};

// False when a component of the path ends in a period or a space. The shell takes plain
// paths only, and its path parsing cuts such an ending off: "report.txt." would reach
// report.txt, "sub.\x.tmp" sub\x.tmp, another file than the one that was checked.
bool ShellKeepsEveryName(const std::wstring& ShellPath) {
  size_t start = 0;
  for (;;) {
    const size_t end = ShellPath.find(L'\\', start);
    const size_t last = (end == std::wstring::npos ? ShellPath.size() : end);
    if (last > start && (ShellPath[last - 1] == L'.' || ShellPath[last - 1] == L' ')) return false;
    if (end == std::wstring::npos) return true;
    start = end + 1;
  }
}

// Checks one item; the path as the shell takes it (no long-path prefix) in `ShellPath`.
int CheckItem(const TTrashItem& Item, TVolumeBins& Volumes, std::wstring& ShellPath) {
  int error = 0;
  // Delete access is refused while a program holds the file without sharing it.
  TWinHandle handle = OpenWinEntry(Item.Path, DELETE | FILE_READ_ATTRIBUTES, error);
  if (!handle) return error;
  const auto record = RecordOfHandle(handle.Get());
  if (!record) return LastErrno();
  if (int check = CheckFoundFile(*record, Item.Identity)) return check;
  const auto path = ApiPath(Item.Path);
  if (!path) return ENOENT;
  const std::wstring plain = path->rfind(L"\\\\?\\", 0) == 0 ? path->substr(4) : *path;
  if (!ShellKeepsEveryName(plain)) return kErrNameEndsInDotOrSpace;
  if (int refusal = Volumes.Refusal(*path, record->Size())) return refusal;
  ShellPath = plain;
  return 0;
}

// One call of the shell on a list of paths; true when it reports success.
bool ShellRecycle(const std::vector<std::wstring>& Paths) {
  // The list is double-NUL-terminated.
  std::wstring list;
  for (const auto& path : Paths) {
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

bool Exists(const std::wstring& ShellPath) {
  if (GetFileAttributesW((L"\\\\?\\" + ShellPath).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD error = GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

}  // namespace

bool RecycleBinTakesDriveType(unsigned DriveType) {
  return DriveType == DRIVE_FIXED;
}

int VolumeBinRefusal(const TVolumeBinSettings& Settings, uint64_t Size) {
  if (Settings.PolicyDeletesAtOnce || Settings.NukeOnDelete.value_or(0) != 0)
    return kErrBinDeletesAtOnce;
  if (!Settings.MaxCapacity) return 0;
  if (*Settings.MaxCapacity == 0) return kErrBinDeletesAtOnce;
  if (Size > uint64_t(*Settings.MaxCapacity) << 20) return kErrFileLargerThanBin;
  return 0;
}

std::vector<int> RecycleWinFiles(const std::vector<TTrashItem>& Items) {
  std::vector<int> results(Items.size(), 0);
  std::vector<std::wstring> paths(Items.size());
  std::vector<size_t> batch;
  TVolumeBins volumes;
  for (size_t i = 0; i < Items.size(); ++i) {
    results[i] = CheckItem(Items[i], volumes, paths[i]);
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
    const int check = CheckItem(Items[i], volumes, again);
    results[i] = check != 0 ? check : EIO;
  }
  return results;
}

}  // namespace tidro
