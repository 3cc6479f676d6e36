#include "platform/posix/holdingwalk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "platform/platform.h"

namespace tidro {

namespace {

// The process's umask, read without changing it (umask() would change it for every thread
// for a moment).
mode_t CurrentUmask() {
  static const mode_t mask = [] {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("Umask:", 0) == 0) return mode_t(std::stoul(line.substr(6), nullptr, 8));
    return mode_t(022);
  }();
  return mask;
}

std::vector<std::string> Components(const std::string& Rel) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos < Rel.size()) {
    size_t slash = Rel.find('/', pos);
    if (slash == std::string::npos) slash = Rel.size();
    parts.push_back(Rel.substr(pos, slash - pos));
    pos = slash + 1;
  }
  return parts;
}

bool IsDotName(const std::string& Name) {
  return Name.empty() || Name == "." || Name == "..";
}

int OpenFolderNoFollow(int Dir, const std::string& Name) {
  int fd;
  do {
    fd = openat(Dir, Name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Why `Name` in `Dir` could not be opened as a folder: a link or a file in the way.
int OpenFailure(int Dir, const std::string& Name, int Err) {
  struct stat st;
  if ((Err == ENOTDIR || Err == ELOOP) && fstatat(Dir, Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
    return S_ISLNK(st.st_mode) ? ELOOP : EEXIST;
  return Err;
}

// A folder of the holding folder the user may trust: hers or root's, and nobody else may
// write it.
bool Trusted(const struct stat& St) {
  const uid_t me = geteuid();
  return S_ISDIR(St.st_mode) && (St.st_uid == me || St.st_uid == 0) &&
         (St.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Gives a folder this hold just made (0700, the user's) the mode and group of the folder it
// mirrors, never more: without the group the group's rights go too.
int MirrorFolder(int Dir, const std::string& Name, const struct stat& Made,
                 const struct stat* Mirrored) {
  if (!Mirrored) return 0;  // nothing to mirror: it stays 0700
  mode_t mode = Mirrored->st_mode & 0755 & ~CurrentUmask() & 0777;
  if (Mirrored->st_gid != Made.st_gid &&
      fchownat(Dir, Name.c_str(), uid_t(-1), Mirrored->st_gid, AT_SYMLINK_NOFOLLOW) != 0)
    mode &= ~mode_t(070);
  mode |= S_IRWXU;  // the holder must reach and fill what she holds; nobody else gains
  if (mode == (Made.st_mode & 07777)) return 0;
  // The folder is the user's and nobody else can write its parent: the name is still it.
  return fchmodat(Dir, Name.c_str(), mode, 0) == 0 ? 0 : errno;
}

}  // namespace

int OpenHoldingFolder(int Root, const std::string& HeldRel, bool Create, TFd& Out) {
  const std::vector<std::string> parts = Components(HeldRel);
  if (parts.empty()) return EINVAL;
  TFd current, mirror(fcntl(Root, F_DUPFD_CLOEXEC, 0));
  int dir = Root;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& name = parts[i];
    if (IsDotName(name)) return EINVAL;
    // The folder this one mirrors (none for the holding folder itself).
    struct stat mirrored;
    bool haveMirror = false;
    if (i > 0 && mirror) {
      const int fd = OpenFolderNoFollow(mirror.Get(), name);
      haveMirror = fd >= 0 && fstat(fd, &mirrored) == 0;
      mirror = TFd(fd);
    }
    int fd = OpenFolderNoFollow(dir, name);
    bool made = false;
    if (fd < 0 && errno == ENOENT && Create) {
      if (mkdirat(dir, name.c_str(), 0700) == 0)
        made = true;
      else if (errno != EEXIST)
        return errno;
      fd = OpenFolderNoFollow(dir, name);
    }
    if (fd < 0) return OpenFailure(dir, name, errno);
    TFd next(fd);
    struct stat st;
    if (fstat(fd, &st) != 0) return errno;
    if (!Trusted(st)) return kErrHoldingNotOwned;
    if (made) {
      if (int err = MirrorFolder(dir, name, st, haveMirror ? &mirrored : nullptr)) return err;
    }
    current = std::move(next);
    dir = current.Get();
  }
  Out = std::move(current);
  return 0;
}

int OpenWayBack(int Root, const std::string& RootHost, const std::string& Rel, bool DryRun,
                TFd& Out, bool& Made) {
  Made = false;
  TFd current(fcntl(Root, F_DUPFD_CLOEXEC, 0));
  if (!current) return errno;
  TFd parent;  // the folder that holds `current` (none at the root), by the name `lastName`
  std::string lastName;
  for (const std::string& name : Components(Rel)) {
    if (IsDotName(name)) return EINVAL;
    int fd = OpenFolderNoFollow(current.Get(), name);
    if (fd < 0 && errno == ENOENT) {
      Made = true;
      if (DryRun) {
        // The rest would be made in `current`: the user must be able to make a folder there.
        const int ok = parent ? faccessat(parent.Get(), lastName.c_str(), W_OK | X_OK, AT_EACCESS)
                              : faccessat(AT_FDCWD, RootHost.c_str(), W_OK | X_OK, AT_EACCESS);
        return ok == 0 ? 0 : errno;
      }
      if (mkdirat(current.Get(), name.c_str(), 0777) != 0 && errno != EEXIST) return errno;
      fd = OpenFolderNoFollow(current.Get(), name);
    }
    if (fd < 0) return OpenFailure(current.Get(), name, errno);
    parent = std::move(current);
    lastName = name;
    current = TFd(fd);
  }
  Out = std::move(current);
  return 0;
}

bool MayMoveBack(uid_t Owner, const struct stat* Folder) {
  const uid_t me = geteuid();
  if (Owner == me || Owner == 0) return true;
  if (me != 0) return false;
  if (!Folder || Owner == Folder->st_uid) return true;
  return (Folder->st_mode & S_ISVTX) && (Folder->st_mode & S_IWOTH);
}

}  // namespace tidro
