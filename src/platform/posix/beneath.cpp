/*
 * Walks relative paths from an open base folder, refusing links on the way. OpenFolderBeneath
 * tries openat2 on large pieces of the path and falls back to single components where that call is
 * unavailable; gOpenat2 shares the outcome between calls. OpenParentBeneath and
 * ForceFoldersBeneath build on it. Functions that yield a descriptor report failure as a negative
 * errno, the others as a positive one, so the sign flips where one calls the other.
 */
#include "platform/posix/beneath.h"

#include <fcntl.h>
#include <linux/limits.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace tidro {

namespace {

// The longest piece of a path handed to the kernel in one call.
constexpr size_t kPieceLimit = PATH_MAX - 1;

// Whether openat2 works here: unknown until the first call.
std::atomic<int> gOpenat2{-1};

int Openat2NoLinks(int Dir, const std::string& Piece, int Flags) {
  struct open_how how = {};
  how.flags = uint64_t(Flags);
  how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_BENEATH;
  for (int attempt = 0;; ++attempt) {
    const long fd = syscall(SYS_openat2, Dir, Piece.c_str(), &how, sizeof how);
    // Attempts 0 to 8 make at most nine calls before EAGAIN reaches the caller.
    if (fd >= 0) return int(fd);
    // EAGAIN: a rename raced with the lookup; the kernel asks to try again.
    if (errno != EAGAIN || attempt >= 8) return -errno;
  }
}

bool IsDotName(std::string_view Name) {
  return Name.empty() || Name == "." || Name == "..";
}

// One component after another, each opened with O_NOFOLLOW.
int OpenComponentWise(int Base, std::string_view Rel, int LastFlags) {
  TFd current;
  int dir = Base;
  size_t pos = 0;
  for (;;) {
    size_t slash = Rel.find('/', pos);
    const bool last = slash == std::string_view::npos;
    if (last) slash = Rel.size();
    const std::string name(Rel.substr(pos, slash - pos));
    if (IsDotName(name)) return -EINVAL;
    const int flags = (last ? LastFlags : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd;
    do {
      fd = openat(dir, name.c_str(), flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -errno;
    // The parent is closed only now that its child is open. `Base` is never put into `current`, so
    // it stays the caller's.
    current = TFd(fd);
    dir = fd;
    if (last) return current.Release();
    pos = slash + 1;
  }
}

// Pieces of at most kPieceLimit bytes, cut at a slash, each resolved by openat2.
int OpenInPieces(int Base, std::string_view Rel, int LastFlags) {
  TFd current;
  int dir = Base;
  size_t pos = 0;
  for (;;) {
    size_t end = Rel.size();
    if (end - pos > kPieceLimit) {
      // A slash exactly kPieceLimit bytes after `pos` still counts, as the piece ends before it
      // and leaves room for the terminating null. Finding none after `pos` means that a single
      // component exceeds the limit.
      end = Rel.rfind('/', pos + kPieceLimit);
      if (end == std::string_view::npos || end <= pos) return -ENAMETOOLONG;
    }
    const bool last = end == Rel.size();
    const int flags = (last ? LastFlags : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    const int fd = Openat2NoLinks(dir, std::string(Rel.substr(pos, end - pos)), flags);
    if (fd < 0) return fd;
    current = TFd(fd);
    dir = fd;
    if (last) return current.Release();
    pos = end + 1;
  }
}

}  // namespace

void AllowOpenat2(bool Allow) {
  gOpenat2.store(Allow ? -1 : 0);
}

void TFd::Reset() {
  if (Fd_ >= 0) close(Fd_);
  // Cleared so that a second Reset or the destructor cannot close a number the system has since
  // reused.
  Fd_ = -1;
}

int OpenFolderBeneath(int Base, std::string_view Rel, bool Readable) {
  const int lastFlags = Readable ? O_RDONLY : O_PATH;
  if (Rel.empty()) {
    // Opening "." gives the caller a descriptor of its own, which can be closed without touching
    // `Base`.
    const int fd = openat(Base, ".", lastFlags | O_DIRECTORY | O_CLOEXEC);
    return fd >= 0 ? fd : -errno;
  }
  if (gOpenat2.load(std::memory_order_relaxed) != 0) {
    const int fd = OpenInPieces(Base, Rel, lastFlags);
    // Only these two errors lead to the fallback; others, such as -ENOENT or -ELOOP, are the
    // answer of a working openat2.
    if (fd != -ENOSYS && fd != -EPERM) {
      gOpenat2.store(1, std::memory_order_relaxed);
      return fd;
    }
    // Only an unknown state becomes 0: once openat2 has worked, a later EPERM diverts just that
    // one lookup.
    if (gOpenat2.load(std::memory_order_relaxed) == -1) gOpenat2.store(0);
  }
  return OpenComponentWise(Base, Rel, lastFlags);
}

// "a/b/c" gives the folder "a/b" and the name "c"; a plain "c" gives a new descriptor of the base.
// `Out` is assigned only on success.
int OpenParentBeneath(int Base, std::string_view Rel, TEntryRef& Out) {
  if (Rel.empty()) return EINVAL;
  const size_t slash = Rel.rfind('/');
  const std::string_view folder = slash == std::string_view::npos ? "" : Rel.substr(0, slash);
  const std::string_view name = slash == std::string_view::npos ? Rel : Rel.substr(slash + 1);
  if (IsDotName(name)) return EINVAL;
  const int fd = OpenFolderBeneath(Base, folder, false);
  if (fd < 0) return -fd;
  Out.Folder = TFd(fd);
  Out.Name = std::string(name);
  return 0;
}

int OpenHostFolder(const std::string& HostPath) {
  const int fd = open(HostPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  return fd >= 0 ? fd : -errno;
}

int ForceFoldersBeneath(int Base, std::string_view Rel) {
  {
    const int fd = OpenFolderBeneath(Base, Rel, false);
    if (fd >= 0) {
      close(fd);
      return 0;
    }
    // Only a missing component is worth the slower walk below.
    if (fd != -ENOENT) return -fd;
  }
  TFd current;
  int dir = Base;
  size_t pos = 0;
  while (pos < Rel.size()) {
    size_t slash = Rel.find('/', pos);
    if (slash == std::string_view::npos) slash = Rel.size();
    const std::string name(Rel.substr(pos, slash - pos));
    if (IsDotName(name)) return EINVAL;
    const int flags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = openat(dir, name.c_str(), flags);
    if (fd < 0 && errno == ENOENT) {
      // EEXIST means someone else made the entry in between; the open that follows decides whether
      // it is a real folder. Folders made before a later failure remain.
      if (mkdirat(dir, name.c_str(), 0777) != 0 && errno != EEXIST) return errno;
      fd = openat(dir, name.c_str(), flags);
    }
    if (fd < 0) {
      // A link in the way is never followed; a file in the way cannot become a folder.
      const int err = errno;
      struct stat st;
      // With O_PATH, O_DIRECTORY and O_NOFOLLOW, a link and a plain file both fail with ENOTDIR,
      // so the entry itself is examined to tell them apart.
      if (err == ENOTDIR && fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return S_ISLNK(st.st_mode) ? ELOOP : EEXIST;
      return err;
    }
    current = TFd(fd);
    dir = fd;
    pos = slash + 1;
  }
  return 0;
}

}  // namespace tidro
