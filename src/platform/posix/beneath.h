// Opening what lies below a drive root without ever going through a symbolic link: each
// folder from the root down is a real folder at the moment it is opened, and every operation
// then acts on a name inside an open folder (unlinkat, renameat2, fstatat ...), so a folder
// swapped for a link at any moment can never lead an operation somewhere else. Paths of any
// length work: the kernel sees at most one piece below PATH_MAX at a time.
#pragma once

#include <string>
#include <string_view>

namespace tidro {

// A file descriptor that is closed when it goes.
class TFd {
 public:
  TFd() = default;
  explicit TFd(int Fd) : Fd_(Fd) {}
  ~TFd() { Reset(); }
  TFd(TFd&& Other) noexcept : Fd_(Other.Release()) {}
  TFd& operator=(TFd&& Other) noexcept {
    if (this != &Other) {
      Reset();
      Fd_ = Other.Release();
    }
    return *this;
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;

  int Get() const { return Fd_; }
  explicit operator bool() const { return Fd_ >= 0; }
  int Release() {
    const int fd = Fd_;
    Fd_ = -1;
    return fd;
  }
  void Reset();

 private:
  int Fd_ = -1;
};

// Opens the folder `Rel` ("a/b/c"; "" is the base itself) below the open folder `Base`. No
// component may be a link ("." and ".." are refused too). `Readable` opens the last folder
// for reading its entries; otherwise it is opened as a path only (O_PATH), which needs no
// read permission. Returns the descriptor, or -errno (ELOOP or ENOTDIR for a link).
int OpenFolderBeneath(int Base, std::string_view Rel, bool Readable);

// The open folder that holds the last component of `Rel` below `Base`, and that component.
struct TEntryRef {
  TFd Folder;
  std::string Name;
};
// Returns errno (0 = success); an empty `Rel` (the base itself) has no parent: EINVAL.
int OpenParentBeneath(int Base, std::string_view Rel, TEntryRef& Out);

// Opens a host folder by its path (links in it followed, as any path of the configuration
// is) as a path-only descriptor; -errno on failure.
int OpenHostFolder(const std::string& HostPath);

// Creates the folders of `Rel` below `Base` that are missing (mode 0777 less the umask); a
// link or a file in the way fails (ELOOP, ENOTDIR or EEXIST). Returns errno.
int ForceFoldersBeneath(int Base, std::string_view Rel);

// Whether openat2 may be used (where the kernel has it); false makes every lookup go one
// component at a time with O_NOFOLLOW, as on kernels without openat2. For tests.
void AllowOpenat2(bool Allow);

}  // namespace tidro
