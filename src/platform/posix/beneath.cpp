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

int Openat2NoLinks(int dir, const std::string& piece, int flags) {
  struct open_how how = {};
  how.flags = uint64_t(flags);
  how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_BENEATH;
  for (int attempt = 0;; ++attempt) {
    const long fd = syscall(SYS_openat2, dir, piece.c_str(), &how, sizeof how);
    if (fd >= 0) return int(fd);
    // EAGAIN: a rename raced with the lookup; the kernel asks to try again.
    if (errno != EAGAIN || attempt >= 8) return -errno;
  }
}

bool IsDotName(std::string_view name) {
  return name.empty() || name == "." || name == "..";
}

// One component after another, each opened with O_NOFOLLOW.
int OpenComponentWise(int base, std::string_view rel, int lastFlags) {
  TFd current;
  int dir = base;
  size_t pos = 0;
  for (;;) {
    size_t slash = rel.find('/', pos);
    const bool last = slash == std::string_view::npos;
    if (last) slash = rel.size();
    const std::string name(rel.substr(pos, slash - pos));
    if (IsDotName(name)) return -EINVAL;
    const int flags = (last ? lastFlags : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd;
    do {
      fd = openat(dir, name.c_str(), flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -errno;
    current = TFd(fd);
    dir = fd;
    if (last) return current.Release();
    pos = slash + 1;
  }
}

// Pieces of at most kPieceLimit bytes, cut at a slash, each resolved by openat2.
int OpenInPieces(int base, std::string_view rel, int lastFlags) {
  TFd current;
  int dir = base;
  size_t pos = 0;
  for (;;) {
    size_t end = rel.size();
    if (end - pos > kPieceLimit) {
      end = rel.rfind('/', pos + kPieceLimit);
      if (end == std::string_view::npos || end <= pos) return -ENAMETOOLONG;
    }
    const bool last = end == rel.size();
    const int flags = (last ? lastFlags : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    const int fd = Openat2NoLinks(dir, std::string(rel.substr(pos, end - pos)), flags);
    if (fd < 0) return fd;
    current = TFd(fd);
    dir = fd;
    if (last) return current.Release();
    pos = end + 1;
  }
}

}  // namespace

void AllowOpenat2(bool allow) {
  gOpenat2.store(allow ? -1 : 0);
}

void TFd::Reset() {
  if (Fd_ >= 0) close(Fd_);
  Fd_ = -1;
}

int OpenFolderBeneath(int base, std::string_view rel, bool readable) {
  const int lastFlags = readable ? O_RDONLY : O_PATH;
  if (rel.empty()) {
    const int fd = openat(base, ".", lastFlags | O_DIRECTORY | O_CLOEXEC);
    return fd >= 0 ? fd : -errno;
  }
  if (gOpenat2.load(std::memory_order_relaxed) != 0) {
    const int fd = OpenInPieces(base, rel, lastFlags);
    if (fd != -ENOSYS && fd != -EPERM) {
      gOpenat2.store(1, std::memory_order_relaxed);
      return fd;
    }
    if (gOpenat2.load(std::memory_order_relaxed) == -1) gOpenat2.store(0);
  }
  return OpenComponentWise(base, rel, lastFlags);
}

int OpenParentBeneath(int base, std::string_view rel, TEntryRef& out) {
  if (rel.empty()) return EINVAL;
  const size_t slash = rel.rfind('/');
  const std::string_view folder = slash == std::string_view::npos ? "" : rel.substr(0, slash);
  const std::string_view name = slash == std::string_view::npos ? rel : rel.substr(slash + 1);
  if (IsDotName(name)) return EINVAL;
  const int fd = OpenFolderBeneath(base, folder, false);
  if (fd < 0) return -fd;
  out.Folder = TFd(fd);
  out.Name = std::string(name);
  return 0;
}

int OpenHostFolder(const std::string& hostPath) {
  const int fd = open(hostPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  return fd >= 0 ? fd : -errno;
}

int ForceFoldersBeneath(int base, std::string_view rel) {
  {
    const int fd = OpenFolderBeneath(base, rel, false);
    if (fd >= 0) {
      close(fd);
      return 0;
    }
    if (fd != -ENOENT) return -fd;
  }
  TFd current;
  int dir = base;
  size_t pos = 0;
  while (pos < rel.size()) {
    size_t slash = rel.find('/', pos);
    if (slash == std::string_view::npos) slash = rel.size();
    const std::string name(rel.substr(pos, slash - pos));
    if (IsDotName(name)) return EINVAL;
    const int flags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = openat(dir, name.c_str(), flags);
    if (fd < 0 && errno == ENOENT) {
      if (mkdirat(dir, name.c_str(), 0777) != 0 && errno != EEXIST) return errno;
      fd = openat(dir, name.c_str(), flags);
    }
    if (fd < 0) {
      // A link in the way is never followed; a file in the way cannot become a folder.
      const int err = errno;
      struct stat st;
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
