#include "platform/posix/folderlisting.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace tidro {

namespace {

constexpr int64_t kEpochDiff = 11644473600;     // seconds from 1601 to 1970
constexpr int64_t kYearOneUnix = -62135596800;  // 1 January of the year 1, UTC

uint64_t TicksOf(const struct statx_timestamp& T) {
  return UnixToFileTime(T.tv_sec, T.tv_nsec);
}

// Fills the record from statx data; `parentDev` is the device of the folder that holds the
// entry (a directory on another device, or a mount root, is a mount point).
}  // namespace

TFileIdentity IdentityOf(const struct statx& Sx) {
  TFileIdentity id;
  id.Device = makedev(Sx.stx_dev_major, Sx.stx_dev_minor);
  id.Inode = Sx.stx_ino;
  id.Kind = Sx.stx_mode & S_IFMT;
  if (Sx.stx_mask & STATX_BTIME)
    id.Created = uint64_t(Sx.stx_btime.tv_sec) * 1000000000u + Sx.stx_btime.tv_nsec;
  return id;
}

namespace {

void FillFindData(const struct statx& Sx, dev_t ParentDev, const std::string& Name,
                  bool AtFileSystemTop, TFindData& Out) {
  const mode_t mode = Sx.stx_mode;
  uint32_t attr = 0;
  if (S_ISLNK(mode)) {
    attr |= faReparsePoint | faArchive;
  } else if (S_ISDIR(mode)) {
    attr |= faDirectory;
    const bool mountRoot = (Sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
                           (Sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    if (mountRoot || makedev(Sx.stx_dev_major, Sx.stx_dev_minor) != ParentDev)
      attr |= faReparsePoint;
    if (AtFileSystemTop && IsTrashFolderName(Name)) attr |= faHidden | faSystem;
  } else if (S_ISREG(mode)) {
    attr |= faArchive;
  } else {
    attr |= faDevice | faSystem;
  }
  if (!S_ISLNK(mode) && !(mode & S_IWUSR)) attr |= faReadOnly;
  if (!Name.empty() && Name[0] == '.') attr |= faHidden;
  Out.Attributes = attr;
  Out.CreationTime = (Sx.stx_mask & STATX_BTIME) ? TicksOf(Sx.stx_btime) : TicksOf(Sx.stx_ctime);
  Out.LastAccessTime = TicksOf(Sx.stx_atime);
  Out.LastWriteTime = TicksOf(Sx.stx_mtime);
  Out.FileSizeHigh = uint32_t(Sx.stx_size >> 32);
  Out.FileSizeLow = uint32_t(Sx.stx_size);
  Out.FileName = Name;
  Out.AlternateName = Name;
  Out.Identity = IdentityOf(Sx);
}

// The top folder of a file system (a mount root; also a bind mount's), where the trash
// folders of that file system lie.
bool IsMountRootFd(int Fd, dev_t Dev) {
  struct statx sx;
  if (statx(Fd, "", AT_EMPTY_PATH | AT_NO_AUTOMOUNT, STATX_BASIC_STATS, &sx) == 0 &&
      (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT))
    return (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  struct stat parent;
  return fstatat(Fd, "..", &parent, 0) != 0 || parent.st_dev != Dev;
}

int StatxNoFollow(int Dirfd, const char* Path, struct statx& Sx) {
  return statx(Dirfd, Path, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS | STATX_BTIME,
               &Sx);
}

// One entry of a getdents64 reply, as the kernel lays it out.
struct TKernelDirent {
  uint64_t Inode;
  int64_t Offset;
  unsigned short Length;
  unsigned char Type;
  char Name[1];
};

class TPosixFolderListing : public IFolderListing {
 public:
  TPosixFolderListing(int Fd, const struct stat& St, bool AtDriveRoot)
      : Fd_(Fd),
        Dev_(St.st_dev),
        Identity_{uint64_t(St.st_dev), uint64_t(St.st_ino)},
        AtDriveRoot_(AtDriveRoot) {}
  ~TPosixFolderListing() override { close(Fd_); }
  TPosixFolderListing(const TPosixFolderListing&) = delete;
  TPosixFolderListing& operator=(const TPosixFolderListing&) = delete;

  // Reads the entries straight from the open descriptor: a directory stream would first
  // check the descriptor again (a stat and two fcntl per folder) and copy each entry once
  // more. The read ends at the first empty reply: a reply shorter than the buffer does not
  // tell the end on every file system.
  bool Read() {
    alignas(8) char buffer[32768];
    for (;;) {
      const long got = syscall(SYS_getdents64, Fd_, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return false;
      if (got == 0) return true;
      for (long at = 0; at < got;) {
        const auto* e = reinterpret_cast<const TKernelDirent*>(buffer + at);
        at += e->Length;
        const char* n = e->Name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        // A name with a backslash has no drive form: reporting it could lead an operation
        // to another file.
        if (std::strchr(n, '\\')) continue;
        Names_.emplace_back(n);
        Types_.push_back(e->Type);
      }
    }
  }

  size_t Count() const override { return Names_.size(); }
  const std::string& Name(size_t Index) const override { return Names_[Index]; }
  bool MayBeDirectory(size_t Index) const override {
    unsigned char t = Types_[Index];
    return t == DT_DIR || t == DT_UNKNOWN;
  }
  bool Stat(size_t Index, TFindData& Out) override {
    if (Index >= Names_.size()) return false;
    struct statx sx;
    if (StatxNoFollow(Fd_, Names_[Index].c_str(), sx) != 0) return false;
    const bool top = IsTrashFolderName(Names_[Index]) && IsFileSystemTop();
    FillFindData(sx, Dev_, Names_[Index], top, Out);
    return true;
  }
  TFileIdentity FolderIdentity() const override { return Identity_; }
  bool OpensSubfolders() const override { return true; }
  std::unique_ptr<IFolderListing> ListSubfolder(size_t Index) override {
    if (Index >= Names_.size()) return nullptr;
    int fd;
    do {
      fd = openat(Fd_, Names_[Index].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return nullptr;
    return ListOpenFolder(fd, false);
  }
  // A drive root counts as a top folder even where it is only a folder of a larger file
  // system: its trash folders are never searched either. Asked only when needed.
  bool IsFileSystemTop() const override {
    if (Top_ < 0) Top_ = AtDriveRoot_ || IsMountRootFd(Fd_, Dev_);
    return Top_ > 0;
  }

 private:
  int Fd_;
  dev_t Dev_;
  TFileIdentity Identity_;
  bool AtDriveRoot_;
  mutable int Top_ = -1;
  std::vector<std::string> Names_;
  std::vector<unsigned char> Types_;
};

}  // namespace

uint64_t UnixToFileTime(int64_t Seconds, uint32_t Nanoseconds) {
  if (Seconds < kYearOneUnix) return kNoFileTime;
  if (Seconds < -kEpochDiff) return 0;
  return uint64_t(Seconds + kEpochDiff) * 10000000u + Nanoseconds / 100;
}

bool IsTrashFolderName(const std::string& Name) {
  if (Name == ".Trash") return true;
  if (Name.size() <= 7 || Name.compare(0, 7, ".Trash-") != 0) return false;
  for (size_t i = 7; i < Name.size(); ++i)
    if (Name[i] < '0' || Name[i] > '9') return false;
  return true;
}

std::unique_ptr<IFolderListing> ListHostFolder(const std::string& HostFolder, bool AtDriveRoot) {
  int fd = open(HostFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return ListOpenFolder(fd, AtDriveRoot);
}

std::unique_ptr<IFolderListing> ListOpenFolder(int Fd, bool AtDriveRoot) {
  if (Fd < 0) return nullptr;
  struct stat st;
  if (fstat(Fd, &st) != 0) {
    close(Fd);
    return nullptr;
  }
  if (!S_ISDIR(st.st_mode)) {
    close(Fd);
    return nullptr;
  }
  auto listing = std::make_unique<TPosixFolderListing>(Fd, st, AtDriveRoot);
  if (!listing->Read()) return nullptr;
  return listing;
}

std::optional<TFindData> FindEntryAt(int Dir, const std::string& Name, bool ParentIsDriveRoot) {
  struct statx sx;
  if (StatxNoFollow(Dir, Name.c_str(), sx) != 0) return std::nullopt;
  struct stat pst;
  if (fstat(Dir, &pst) != 0) return std::nullopt;
  TFindData out;
  FillFindData(sx, pst.st_dev, Name, ParentIsDriveRoot, out);
  return out;
}

namespace {

class TPosixFolderLookup : public IFolderLookup {
 public:
  TPosixFolderLookup(int Fd, bool AtDriveRoot) : Fd_(Fd), AtDriveRoot_(AtDriveRoot) {
    struct stat st;
    if (Fd_ >= 0 && fstat(Fd_, &st) != 0) Reset();
    if (Fd_ >= 0) Identity_ = {uint64_t(st.st_dev), uint64_t(st.st_ino)};
  }
  ~TPosixFolderLookup() override { Reset(); }
  TPosixFolderLookup(const TPosixFolderLookup&) = delete;
  TPosixFolderLookup& operator=(const TPosixFolderLookup&) = delete;

  std::optional<TFindData> Find(const std::string& Name) override {
    // Only a name of the folder itself: a path inside it could lead through a link.
    if (Fd_ < 0 || Name.empty() || Name == "." || Name == ".." ||
        Name.find_first_of("/\\") != std::string::npos)
      return std::nullopt;
    struct statx sx;
    if (StatxNoFollow(Fd_, Name.c_str(), sx) != 0) return std::nullopt;
    TFindData out;
    FillFindData(sx, dev_t(Identity_.Device), Name, AtDriveRoot_, out);
    return out;
  }
  TFileIdentity FolderIdentity() const override { return Identity_; }

 private:
  void Reset() {
    if (Fd_ >= 0) close(Fd_);
    Fd_ = -1;
  }
  int Fd_;
  bool AtDriveRoot_;
  TFileIdentity Identity_;
};

}  // namespace

std::unique_ptr<IFolderLookup> LookupInOpenFolder(int Fd, bool AtDriveRoot) {
  return std::make_unique<TPosixFolderLookup>(Fd, AtDriveRoot);
}

std::optional<TFindData> FindHostEntry(const std::string& HostPath, const std::string& Name,
                                       bool ParentIsDriveRoot) {
  struct statx sx;
  if (StatxNoFollow(AT_FDCWD, HostPath.c_str(), sx) != 0) return std::nullopt;
  std::string parent = HostPath.substr(0, HostPath.rfind('/'));
  if (parent.empty()) parent = "/";
  struct stat pst;
  if (stat(parent.c_str(), &pst) != 0) return std::nullopt;
  TFindData out;
  FillFindData(sx, pst.st_dev, Name, ParentIsDriveRoot, out);
  return out;
}

}  // namespace tidro
