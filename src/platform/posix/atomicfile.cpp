#include "platform/posix/atomicfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <random>
#include <string>

#include "platform/posix/accessbits.h"
#include "platform/posix/beneath.h"
#include "platform/posix/ownfile.h"

namespace tidro {

namespace {

// The process's umask without changing it (umask() would, for a moment, for every thread).
mode_t CurrentUmask() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("Umask:", 0) == 0) return mode_t(std::stoul(line.substr(6), nullptr, 8));
  return 022;
}

std::string RandomSuffix() {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937 gen{std::random_device{}()};
  std::uniform_int_distribution<size_t> pick(0, sizeof kChars - 2);
  std::string s;
  for (int i = 0; i < 6; ++i)
    s += kChars[pick(gen)];
  return s;
}

// A temporary file of a save is locked by its writer from before it has a name until it is
// renamed; one that nobody holds locked belongs to a writer that died, and goes. Only plain
// files of this user are touched, and only while the name still leads to the locked file.
void RemoveStaleTemporaries(int Folder, const std::string& Prefix) {
  const int dup = fcntl(Folder, F_DUPFD_CLOEXEC, 0);
  if (dup < 0) return;
  DIR* dir = fdopendir(dup);
  if (!dir) {
    close(dup);
    return;
  }
  const int dfd = dirfd(dir);
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name.compare(0, Prefix.size(), Prefix) != 0) continue;
    const int fd = openat(dfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held, named;
    if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == geteuid() &&
        flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(dfd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino)
      unlinkat(dfd, name.c_str(), 0);
    close(fd);
  }
  closedir(dir);
}

// Gives the locked, complete anonymous file a temporary name beside the target.
int LinkTemporary(int Fd, int Folder, const std::string& Prefix, std::string& Name) {
  const std::string proc = "/proc/self/fd/" + std::to_string(Fd);
  for (int tries = 0; tries < 100; ++tries) {
    Name = Prefix + RandomSuffix();
    if (linkat(AT_FDCWD, proc.c_str(), Folder, Name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

// A named temporary file, locked, for file systems without anonymous files.
int CreateNamedTemporary(int Folder, const std::string& Prefix, std::string& Name, int& Fd) {
  for (int tries = 0; tries < 100; ++tries) {
    Name = Prefix + RandomSuffix();
    Fd = openat(Folder, Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (Fd < 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    // Between its creation and the lock, a clean-up of stale files may have taken it.
    struct stat held, named;
    if (flock(Fd, LOCK_EX) == 0 && fstat(Fd, &held) == 0 &&
        fstatat(Folder, Name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino)
      return 0;
    close(Fd);
    Fd = -1;
  }
  return EEXIST;
}

}  // namespace

int WriteAllBytes(int Fd, const char* Data, size_t Size) {
  while (Size > 0) {
    ssize_t n = write(Fd, Data, Size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    Data += n;
    Size -= size_t(n);
  }
  return 0;
}

int WriteFileAtomic(const std::string& Path, const std::string& Bytes) {
  // The folder and the name the save lands on: the file itself, or the last target of a
  // chain of links this user (or root) made, so that a link stays a link. Every step below
  // is made relative to that held folder, which passed the rule for the program's files.
  TFd folder;
  std::string folderPath, target;
  if (int err = ResolveOwnFile(Path, folder, folderPath, target)) return err;
  const int dfd = folder.Get();
  const std::string prefix = target + ".tmp-";

  // The file as the user left it: one that this user may not write stays unwritten, and
  // one another user could replace is refused.
  mode_t mode = 0666 & ~CurrentUmask();
  struct stat old;
  const TFd present(openat(dfd, target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  const bool exists = present && fstat(present.Get(), &old) == 0;
  if (exists) {
    if (S_ISDIR(old.st_mode)) return EISDIR;
    struct stat dir;
    if (fstat(dfd, &dir) != 0) return errno;
    const TOwnFileProblem problem = JudgeOwnFile(
        dir, &old, geteuid(), [](gid_t Gid) { return GroupIsPrivateTo(Gid, geteuid()); });
    if (!problem.Reason.empty())
      ThrowUnsafeFile(folderPath == "/" ? "/" + target : folderPath + "/" + target, problem,
                      folderPath);
    if (!ModeGrantsThisUser(old, S_IWUSR)) return EACCES;
    if (faccessat(dfd, target.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    mode = old.st_mode & 07777;
  }
  RemoveStaleTemporaries(dfd, prefix);

  // The new content goes to a file without a name first, so that an interrupted save leaves
  // nothing behind; it is locked before it gets a name (see RemoveStaleTemporaries).
  std::string name;
  int fd = openat(dfd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  const bool anonymous = fd >= 0;
  if (anonymous) {
    if (flock(fd, LOCK_EX) != 0) {
      const int err = errno;
      close(fd);
      return err;
    }
  } else if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
    if (int err = CreateNamedTemporary(dfd, prefix, name, fd)) return err;
  } else {
    return errno;
  }
  int err = WriteAllBytes(fd, Bytes.data(), Bytes.size());
  if (!err && fchmod(fd, mode) != 0) err = errno;
  if (!err && fsync(fd) != 0) err = errno;
  if (!err && anonymous) err = LinkTemporary(fd, dfd, prefix, name);
  if (!err && renameat(dfd, name.c_str(), dfd, target.c_str()) != 0) err = errno;
  if (err && !name.empty()) unlinkat(dfd, name.c_str(), 0);
  close(fd);
  if (err) return err;
  // Make the rename itself durable.
  fsync(dfd);
  return 0;
}

}  // namespace tidro
