/*
 * Carries out deletes, moves and attribute changes relative to an open folder descriptor,
 * reporting failure as an errno value. The path versions split a host path into its open parent
 * folder and last component, then hand over to the descriptor versions, so both follow the same
 * rules. A move goes from the cheapest method to the dearest: rename, then hard link, then copy
 * and delete. The original name is removed last, so a failed step leaves the source in place.
 */
#include "platform/fileops.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/beneath.h"
#include "platform/platform.h"

namespace tidro {

namespace {

// One write may take only part of the data: if 4096 of 65536 bytes go out, the loop continues with
// the remaining 61440. An interrupted call is simply repeated.
int WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += n;
    size -= size_t(n);
  }
  return 0;
}

// Copies a regular file to a new entry (never replacing one), keeping mode and times.
int CopyFileExclusive(int fromDir, const std::string& from, int toDir, const std::string& to,
                      const struct stat& st) {
  int in = openat(fromDir, from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return errno;
  // O_EXCL makes an existing target fail with EEXIST, and 0600 keeps the content private until the
  // final mode is set.
  int out = openat(toDir, to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) {
    int e = errno;
    close(in);
    return e;
  }
  int err = 0;
  std::vector<char> buf(1 << 16);
  for (;;) {
    ssize_t n = read(in, buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    if (n == 0) break;
    if ((err = WriteAll(out, buf.data(), size_t(n))) != 0) break;
  }
  // The times are set after the last write, which would change them again. fsync comes before
  // success is reported because the caller then deletes the original.
  if (!err && fchmod(out, st.st_mode & 07777) != 0) err = errno;
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  if (!err && futimens(out, times) != 0) err = errno;
  if (!err && fsync(out) != 0) err = errno;
  if (close(out) != 0 && !err) err = errno;
  close(in);
  // The target was created by this call, so removing a partial copy cannot hit an older file.
  if (err) unlinkat(toDir, to.c_str(), 0);
  return err;
}

int CopyLinkExclusive(int fromDir, const std::string& from, int toDir, const std::string& to,
                      const struct stat& st) {
  // The spare byte reveals a cut target: for a size of 10 the buffer holds 11, so reading 11 bytes
  // means the link grew. A reported size of 0 gets 256 bytes.
  std::vector<char> target(size_t(st.st_size > 0 ? st.st_size : 255) + 1);
  ssize_t n = readlinkat(fromDir, from.c_str(), target.data(), target.size());
  if (n < 0) return errno;
  if (size_t(n) >= target.size()) return ENAMETOOLONG;  // changed under us
  if (symlinkat(std::string(target.data(), size_t(n)).c_str(), toDir, to.c_str()) != 0)
    return errno;
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  utimensat(toDir, to.c_str(), times, AT_SYMLINK_NOFOLLOW);
  return 0;
}

// The folder of a host path, opened by its path, and the last component.
int OpenHostParent(const std::string& path, TEntryRef& out) {
  // "/a/b" gives "/a" and "b", "/b" gives "/" and "b", and a bare "b" gives "." and "b". A
  // trailing slash leaves no name and yields EINVAL.
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  out.Name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (out.Name.empty()) return EINVAL;
  const int fd = OpenHostFolder(folder);
  if (fd < 0) return -fd;
  out.Folder = TFd(fd);
  return 0;
}

}  // namespace

int DeleteEntryAt(int dir, const std::string& name) {
  struct stat st;
  if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  // unlinkat checks the folder's permissions, not the file's, so the read-only rule has to be
  // enforced here. Links are exempt, as their mode bits say nothing.
  if (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR)) return EACCES;
  // Whatever holds the name now is removed itself: a link that took the file's place is
  // removed, never its target; a folder is refused by unlinkat.
  if (unlinkat(dir, name.c_str(), 0) != 0) return errno;
  return 0;
}

int MoveEntryAt(int fromDir, const std::string& from, int toDir, const std::string& to) {
  struct stat st;
  if (fstatat(fromDir, from.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (renameat2(fromDir, from.c_str(), toDir, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  int err = errno;
  if (err == EINVAL || err == ENOSYS || err == EOPNOTSUPP) {
    // The file system cannot rename without replacing: a hard link never replaces.
    if (!S_ISDIR(st.st_mode)) {
      if (linkat(fromDir, from.c_str(), toDir, to.c_str(), 0) != 0) {
        err = errno;
        if (err != EXDEV) return err;
      } else {
        // Both names exist until this succeeds; if it fails, the new name is withdrawn.
        if (unlinkat(fromDir, from.c_str(), 0) != 0) {
          err = errno;
          unlinkat(toDir, to.c_str(), 0);
          return err;
        }
        return 0;
      }
    } else {
      struct stat tst;
      // Folders cannot be hard linked, and a plain rename would replace an empty folder, hence the
      // check first.
      if (fstatat(toDir, to.c_str(), &tst, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
      if (renameat(fromDir, from.c_str(), toDir, to.c_str()) == 0) return 0;
      err = errno;
    }
  }
  // Reached with EXDEV from any of the rename or link attempts; other errors end the move.
  if (err != EXDEV) return err;
  // Another file system: copy, then delete the original.
  if (S_ISREG(st.st_mode)) {
    err = CopyFileExclusive(fromDir, from, toDir, to, st);
  } else if (S_ISLNK(st.st_mode)) {
    err = CopyLinkExclusive(fromDir, from, toDir, to, st);
  } else {
    return EXDEV;
  }
  if (err) return err;
  if (unlinkat(fromDir, from.c_str(), 0) != 0) {
    err = errno;
    unlinkat(toDir, to.c_str(), 0);  // keep one file, the original
    return err;
  }
  return 0;
}

// Read-only turns 0664 into 0444; clearing it gives 0644, since only the owner's write bit
// returns.
int SetAttributesAt(int dir, const std::string& name, uint32_t attributes) {
  struct stat st;
  if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (S_ISLNK(st.st_mode)) return 0;
  mode_t mode = st.st_mode & 07777;
  if (attributes & faReadOnly)
    mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
  else
    mode |= S_IWUSR;
  if (mode == (st.st_mode & 07777)) return 0;
  // Never through a link, even one that took the file's place since the stat.
  if (fchmodat(dir, name.c_str(), mode, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  return 0;
}

bool EntryIsFileAt(int dir, const std::string& name) {
  struct stat st;
  return fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode);
}

bool EntryExistsAt(int dir, const std::string& name) {
  struct stat st;
  return fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

int DeleteHostEntry(const std::string& path) {
  TEntryRef ref;
  if (int err = OpenHostParent(path, ref)) return err;
  return DeleteEntryAt(ref.Folder.Get(), ref.Name);
}

int MoveHostEntry(const std::string& from, const std::string& to) {
  TEntryRef src, dst;
  if (int err = OpenHostParent(from, src)) return err;
  if (int err = OpenHostParent(to, dst)) return err;
  return MoveEntryAt(src.Folder.Get(), src.Name, dst.Folder.Get(), dst.Name);
}

int SetHostAttributes(const std::string& path, uint32_t attributes) {
  TEntryRef ref;
  if (int err = OpenHostParent(path, ref)) return err;
  return SetAttributesAt(ref.Folder.Get(), ref.Name, attributes);
}
// Works upwards until a folder exists, then creates downwards: with only "/a" present, "/a/b/c"
// makes "/a/b" first. stat follows links, so a link to a folder counts as one.
int ForceHostDirectories(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : EEXIST;
  size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    int err = ForceHostDirectories(path.substr(0, slash));
    if (err) return err;
  }
  // EEXIST is tolerated because another process may have created the entry meanwhile; the stat
  // that follows decides whether it is a folder.
  if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return errno;
  if (stat(path.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : EEXIST;
}

// lstat looks at the link itself, and any failure, such as an unreadable parent, reads as false.
bool HostEntryIsFile(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool HostEntryExists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace tidro
