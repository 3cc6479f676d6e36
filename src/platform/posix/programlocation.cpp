#include "platform/programlocation.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/accessbits.h"
#include "platform/posix/atomicfile.h"
#include "platform/posix/ownfile.h"
#include "platform/posix/userhome.h"

namespace tidro {

namespace {

std::string FolderPart(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NamePart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool OwnGroup(gid_t gid) {
  return GroupIsPrivateTo(gid, geteuid());
}

// renameat2 with RENAME_NOREPLACE; EINVAL or ENOSYS where the file system or the kernel
// cannot promise it.
int RenameNoReplace(int fromDir, const std::string& from, int toDir, const std::string& to) {
  if (syscall(SYS_renameat2, fromDir, from.c_str(), toDir, to.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  return errno;
}

// A private name beside `name` for the copy that is made before it takes that name.
std::string CopyName(const std::string& name) {
  return "." + name + ".moving-" + std::to_string(getpid());
}

// Makes the copy `temp` in `toDir` of the file or link `name` of `fromDir` (`st` its data);
// returns errno.
int CopyEntryAt(int fromDir, const std::string& name, const struct stat& st, int toDir,
                const std::string& temp) {
  if (S_ISLNK(st.st_mode)) {
    std::vector<char> buf(PATH_MAX);
    const ssize_t n = readlinkat(fromDir, name.c_str(), buf.data(), buf.size());
    if (n < 0) return errno;
    if (size_t(n) >= buf.size()) return ENAMETOOLONG;
    const std::string target(buf.data(), size_t(n));
    return symlinkat(target.c_str(), toDir, temp.c_str()) == 0 ? 0 : errno;
  }
  TFd in(openat(fromDir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat now;
  if (!in) return errno;
  if (fstat(in.Get(), &now) != 0) return errno;
  if (now.st_dev != st.st_dev || now.st_ino != st.st_ino) return EAGAIN;
  // A journal its run still holds (a run of an earlier version that is going on) keeps
  // growing where it is: a copy would miss what it notes next.
  if (flock(in.Get(), LOCK_SH | LOCK_NB) != 0) return errno;
  TFd out(openat(toDir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                 st.st_mode & 0700));
  if (!out) return errno;
  int err = 0;
  std::vector<char> buf(1 << 16);
  for (;;) {
    const ssize_t n = read(in.Get(), buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    if (n <= 0) break;
    if ((err = WriteAllBytes(out.Get(), buf.data(), size_t(n)))) break;
  }
  // The copy keeps the old file's permissions (never more than they were).
  if (!err && fchmod(out.Get(), st.st_mode & 0777) != 0) err = errno;
  if (!err && fsync(out.Get()) != 0) err = errno;
  if (err) unlinkat(toDir, temp.c_str(), 0);
  return err;
}

int MoveEntryAt(int fromDir, const std::string& fromFolder, const std::string& name, int toDir,
                const std::string& toFolder, const std::string& toName) {
  struct stat st, dirSt;
  if (fstatat(fromDir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (fstat(fromDir, &dirSt) != 0) return errno;
  const std::string path = fromFolder + "/" + name;
  // What another user could have put there is never moved into the user's folders.
  if (S_ISLNK(st.st_mode)) {
    if (st.st_uid != geteuid() && st.st_uid != 0)
      ThrowUnsafeFile(path, {false, st.st_uid, st.st_mode, "it is a link another user made"},
                      fromFolder);
  } else {
    TOwnFileProblem problem = S_ISDIR(st.st_mode) ? JudgeOwnFile(st, nullptr, geteuid(), OwnGroup)
                                                  : JudgeOwnFile(dirSt, &st, geteuid(), OwnGroup);
    if (S_ISDIR(st.st_mode)) problem.InFolder = false;
    if (!problem.Reason.empty()) ThrowUnsafeFile(path, problem, fromFolder);
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) return EINVAL;
  }
  int err = RenameNoReplace(fromDir, name, toDir, toName);
  if (err == EINVAL || err == ENOSYS) {
    // No promise from the system: a file or link is linked under its new name (which fails
    // when that is taken) and then unlinked; a folder is renamed only when nothing has the
    // name.
    struct stat there;
    if (S_ISDIR(st.st_mode)) {
      err = fstatat(toDir, toName.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 ? EEXIST
            : renameat(fromDir, name.c_str(), toDir, toName.c_str()) == 0    ? 0
                                                                             : errno;
    } else if (linkat(fromDir, name.c_str(), toDir, toName.c_str(), 0) == 0) {
      err = unlinkat(fromDir, name.c_str(), 0) == 0 ? 0 : errno;
    } else {
      err = errno;
    }
  }
  if (err == 0 || (err != EXDEV && !(err == EEXIST && S_ISDIR(st.st_mode)))) return err;
  if (S_ISDIR(st.st_mode)) {
    // A folder is merged into the new one entry by entry; what cannot go stays.
    if (mkdirat(toDir, toName.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    TFd from(openat(fromDir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    TFd to(openat(toDir, toName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!from || !to) return errno;
    std::vector<std::string> names;
    if (DIR* dir = fdopendir(dup(from.Get()))) {
      while (const dirent* e = readdir(dir))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
          names.push_back(e->d_name);
      closedir(dir);
    }
    int left = 0;
    for (const std::string& entry : names) {
      const int e = MoveEntryAt(from.Get(), path, entry, to.Get(), toFolder + "/" + toName, entry);
      if (e) left = e;
    }
    fsync(to.Get());
    if (left) return left;
    return unlinkat(fromDir, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
  }
  // Across file systems: a whole copy under a private name takes the new name in one step
  // (never over a file that is there), then the old file goes.
  const std::string temp = CopyName(toName);
  if ((err = CopyEntryAt(fromDir, name, st, toDir, temp))) return err;
  if (linkat(toDir, temp.c_str(), toDir, toName.c_str(), 0) != 0) {
    err = errno;
    unlinkat(toDir, temp.c_str(), 0);
    return err;
  }
  unlinkat(toDir, temp.c_str(), 0);
  fsync(toDir);
  return unlinkat(fromDir, name.c_str(), 0) == 0 ? 0 : errno;
}

}  // namespace

int MoveOwnEntry(const std::string& from, const std::string& to) {
  const std::string fromFolder = FolderPart(from), toFolder = FolderPart(to);
  TFd fromDir = OpenOwnFolder(fromFolder, from);
  if (!fromDir) return errno;
  TFd toDir = OpenOwnFolder(toFolder, to);
  if (!toDir) return errno;
  const int err =
      MoveEntryAt(fromDir.Get(), fromFolder, NamePart(from), toDir.Get(), toFolder, NamePart(to));
  if (err == 0) fsync(toDir.Get());
  return err;
}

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

TProgramFiles LocateProgramFiles(IPlatform& platform, const std::string& programPath,
                                 TProgramFilesUse use) {
  const size_t slash = programPath.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : programPath.substr(0, slash);
  // The folders of the user the process runs as: root started with another user's HOME
  // keeps its files in root's own folder.
  const TUserFolders user = UserFolders();
  const TUserPlaces places =
      UserPlaces(user.DataHome, user.ConfigHome, user.StateHome, user.RuntimeDir);
  // An installed program keeps its files in the per-user folder also when this user could
  // write beside it: `sudo tidro` must not write into /usr/bin.
  struct stat st {};
  const bool owned = stat(folder.c_str(), &st) == 0 && st.st_uid == geteuid();
  const bool portable = HostFolderWritable(folder) && !InstalledProgramFolder(folder, owned);
  return LocateProgramFilesIn(platform, programPath, portable, places, use);
}

}  // namespace tidro
