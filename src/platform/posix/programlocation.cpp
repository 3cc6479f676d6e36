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

std::string FolderPart(const std::string& Path) {
  const size_t slash = Path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : Path.substr(0, slash);
}

std::string NamePart(const std::string& Path) {
  const size_t slash = Path.rfind('/');
  return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

bool OwnGroup(gid_t Gid) {
  return GroupIsPrivateTo(Gid, geteuid());
}

// renameat2 with RENAME_NOREPLACE; EINVAL or ENOSYS where the file system or the kernel
// cannot promise it.
int RenameNoReplace(int FromDir, const std::string& From, int ToDir, const std::string& To) {
  if (syscall(SYS_renameat2, FromDir, From.c_str(), ToDir, To.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  return errno;
}

// A private name beside `Name` for the copy that is made before it takes that name.
std::string CopyName(const std::string& Name) {
  return "." + Name + ".moving-" + std::to_string(getpid());
}

// Makes the copy `Temp` in `ToDir` of the file or link `Name` of `FromDir` (`St` its data);
// returns errno.
int CopyEntryAt(int FromDir, const std::string& Name, const struct stat& St, int ToDir,
                const std::string& Temp) {
  if (S_ISLNK(St.st_mode)) {
    std::vector<char> buf(PATH_MAX);
    const ssize_t n = readlinkat(FromDir, Name.c_str(), buf.data(), buf.size());
    if (n < 0) return errno;
    if (size_t(n) >= buf.size()) return ENAMETOOLONG;
    const std::string target(buf.data(), size_t(n));
    return symlinkat(target.c_str(), ToDir, Temp.c_str()) == 0 ? 0 : errno;
  }
  TFd in(openat(FromDir, Name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat now;
  if (!in) return errno;
  if (fstat(in.Get(), &now) != 0) return errno;
  if (now.st_dev != St.st_dev || now.st_ino != St.st_ino) return EAGAIN;
  // A journal its run still holds (a run of an earlier version that is going on) keeps
  // growing where it is: a copy would miss what it notes next.
  if (flock(in.Get(), LOCK_SH | LOCK_NB) != 0) return errno;
  TFd out(openat(ToDir, Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                 St.st_mode & 0700));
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
  if (!err && fchmod(out.Get(), St.st_mode & 0777) != 0) err = errno;
  if (!err && fsync(out.Get()) != 0) err = errno;
  if (err) unlinkat(ToDir, Temp.c_str(), 0);
  return err;
}

int MoveEntryAt(int FromDir, const std::string& FromFolder, const std::string& Name, int ToDir,
                const std::string& ToFolder, const std::string& ToName) {
  struct stat st, dirSt;
  if (fstatat(FromDir, Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (fstat(FromDir, &dirSt) != 0) return errno;
  const std::string path = FromFolder + "/" + Name;
  // What another user could have put there is never moved into the user's folders.
  if (S_ISLNK(st.st_mode)) {
    if (st.st_uid != geteuid() && st.st_uid != 0)
      ThrowUnsafeFile(path, {false, st.st_uid, st.st_mode, "it is a link another user made"},
                      FromFolder);
  } else {
    TOwnFileProblem problem = S_ISDIR(st.st_mode) ? JudgeOwnFile(st, nullptr, geteuid(), OwnGroup)
                                                  : JudgeOwnFile(dirSt, &st, geteuid(), OwnGroup);
    if (S_ISDIR(st.st_mode)) problem.InFolder = false;
    if (!problem.Reason.empty()) ThrowUnsafeFile(path, problem, FromFolder);
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) return EINVAL;
  }
  int err = RenameNoReplace(FromDir, Name, ToDir, ToName);
  if (err == EINVAL || err == ENOSYS) {
    // No promise from the system: a file or link is linked under its new name (which fails
    // when that is taken) and then unlinked; a folder is renamed only when nothing has the
    // name.
    struct stat there;
    if (S_ISDIR(st.st_mode)) {
      err = fstatat(ToDir, ToName.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 ? EEXIST
            : renameat(FromDir, Name.c_str(), ToDir, ToName.c_str()) == 0    ? 0
                                                                             : errno;
    } else if (linkat(FromDir, Name.c_str(), ToDir, ToName.c_str(), 0) == 0) {
      err = unlinkat(FromDir, Name.c_str(), 0) == 0 ? 0 : errno;
    } else {
      err = errno;
    }
  }
  if (err == 0 || (err != EXDEV && !(err == EEXIST && S_ISDIR(st.st_mode)))) return err;
  if (S_ISDIR(st.st_mode)) {
    // A folder is merged into the new one entry by entry; what cannot go stays.
    if (mkdirat(ToDir, ToName.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    TFd from(openat(FromDir, Name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    TFd to(openat(ToDir, ToName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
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
      const int e = MoveEntryAt(from.Get(), path, entry, to.Get(), ToFolder + "/" + ToName, entry);
      if (e) left = e;
    }
    fsync(to.Get());
    if (left) return left;
    return unlinkat(FromDir, Name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
  }
  // Across file systems: a whole copy under a private name takes the new name in one step
  // (never over a file that is there), then the old file goes.
  const std::string temp = CopyName(ToName);
  if ((err = CopyEntryAt(FromDir, Name, st, ToDir, temp))) return err;
  if (linkat(ToDir, temp.c_str(), ToDir, ToName.c_str(), 0) != 0) {
    err = errno;
    unlinkat(ToDir, temp.c_str(), 0);
    return err;
  }
  unlinkat(ToDir, temp.c_str(), 0);
  fsync(ToDir);
  return unlinkat(FromDir, Name.c_str(), 0) == 0 ? 0 : errno;
}

}  // namespace

int MoveOwnEntry(const std::string& From, const std::string& To) {
  const std::string fromFolder = FolderPart(From), toFolder = FolderPart(To);
  TFd fromDir = OpenOwnFolder(fromFolder, From);
  if (!fromDir) return errno;
  TFd toDir = OpenOwnFolder(toFolder, To);
  if (!toDir) return errno;
  const int err =
      MoveEntryAt(fromDir.Get(), fromFolder, NamePart(From), toDir.Get(), toFolder, NamePart(To));
  if (err == 0) fsync(toDir.Get());
  return err;
}

bool HostFolderWritable(const std::string& Folder) {
  struct stat st {};
  if (Folder.empty() || stat(Folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (!ModeGrantsThisUser(st, S_IWUSR | S_IXUSR)) return false;
  return faccessat(AT_FDCWD, Folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

std::optional<uint64_t> HostFileSize(const std::string& Path) {
  struct stat st {};
  if (stat(Path.c_str(), &st) != 0) return std::nullopt;
  return uint64_t(st.st_size);
}

bool HostIsDeviceOrPipe(const std::string& Path) {
  struct stat st {};
  return stat(Path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

int CreateHostFolder(const std::string& Folder) {
  if (Folder.empty()) return ENOENT;
  for (size_t pos = 1; pos <= Folder.size(); ++pos) {
    if (pos < Folder.size() && Folder[pos] != '/') continue;
    const std::string part = Folder.substr(0, pos);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  }
  struct stat st {};
  if (stat(Folder.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

TProgramFiles LocateProgramFiles(IPlatform& Platform, const std::string& ProgramPath,
                                 TProgramFilesUse Use) {
  const size_t slash = ProgramPath.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : ProgramPath.substr(0, slash);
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
  return LocateProgramFilesIn(Platform, ProgramPath, portable, places, Use);
}

}  // namespace tidro
