#include "platform/programlocation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"
#include "platform/posix/accessbits.h"
#include "platform/posix/userhome.h"

namespace tidro {

bool HostFolderWritable(const std::string& folder) {
  struct stat st {};
  if (folder.empty() || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (!ModeGrantsThisUser(st, S_IWUSR | S_IXUSR)) return false;
  return faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

std::optional<uint64_t> HostFileSize(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return uint64_t(st.st_size);
}

bool HostIsDeviceOrPipe(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

int CreateHostFolder(const std::string& folder) {
  if (folder.empty()) return ENOENT;
  for (size_t pos = 1; pos <= folder.size(); ++pos) {
    if (pos < folder.size() && folder[pos] != '/') continue;
    const std::string part = folder.substr(0, pos);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  }
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

TProgramFiles LocateProgramFiles(IPlatform& platform, const std::string& programPath) {
  const size_t slash = programPath.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : programPath.substr(0, slash);
  // The folders of the user the process runs as: root started with another user's HOME
  // keeps its files in root's own folder.
  const TUserFolders user = UserFolders();
  const std::string userFolder = UserDataFolder(user.DataHome, user.Home);
  // An installed program keeps its files in the per-user folder also when this user could
  // write beside it: `sudo tidro` must not write into /usr/bin.
  struct stat st {};
  const bool owned = stat(folder.c_str(), &st) == 0 && st.st_uid == geteuid();
  const bool portable = HostFolderWritable(folder) && !InstalledProgramFolder(folder, owned);
  return LocateProgramFilesIn(platform, programPath, portable, userFolder);
}

}  // namespace tidro
