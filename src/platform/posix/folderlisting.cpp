#include "platform/posix/folderlisting.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace tidro {

namespace {

constexpr int64_t kEpochDiff = 11644473600;     // seconds from 1601 to 1970
constexpr int64_t kYearOneUnix = -62135596800;  // 1 January of the year 1, UTC

uint64_t TicksOf(const struct statx_timestamp& t) {
  return UnixToFileTime(t.tv_sec, t.tv_nsec);
}

// Fills the record from statx data; `parentDev` is the device of the folder that holds the
// entry (a directory on another device, or a mount root, is a mount point).
}  // namespace

TFileIdentity IdentityOf(const struct statx& sx) {
  TFileIdentity id;
  id.Device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  id.Inode = sx.stx_ino;
  id.Kind = sx.stx_mode & S_IFMT;
  if (sx.stx_mask & STATX_BTIME)
    id.Created = uint64_t(sx.stx_btime.tv_sec) * 1000000000u + sx.stx_btime.tv_nsec;
  return id;
}

namespace {

void FillFindData(const struct statx& sx, dev_t parentDev, const std::string& name,
                  bool atFileSystemTop, TFindData& out) {
  const mode_t mode = sx.stx_mode;
  uint32_t attr = 0;
  if (S_ISLNK(mode)) {
    attr |= faReparsePoint | faArchive;
  } else if (S_ISDIR(mode)) {
    attr |= faDirectory;
    const bool mountRoot = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
                           (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    if (mountRoot || makedev(sx.stx_dev_major, sx.stx_dev_minor) != parentDev)
      attr |= faReparsePoint;
    if (atFileSystemTop && IsTrashFolderName(name)) attr |= faHidden | faSystem;
  } else if (S_ISREG(mode)) {
    attr |= faArchive;
  } else {
    attr |= faDevice | faSystem;
  }
  if (!S_ISLNK(mode) && !(mode & S_IWUSR)) attr |= faReadOnly;
  if (!name.empty() && name[0] == '.') attr |= faHidden;
  out.Attributes = attr;
  out.CreationTime = (sx.stx_mask & STATX_BTIME) ? TicksOf(sx.stx_btime) : TicksOf(sx.stx_ctime);
  out.LastAccessTime = TicksOf(sx.stx_atime);
  out.LastWriteTime = TicksOf(sx.stx_mtime);
  out.FileSizeHigh = uint32_t(sx.stx_size >> 32);
  out.FileSizeLow = uint32_t(sx.stx_size);
  out.FileName = name;
  out.AlternateName = name;
  out.Identity = IdentityOf(sx);
}

// The top folder of a file system (a mount root; also a bind mount's), where the trash
// folders of that file system lie.
bool IsMountRootFd(int fd, dev_t dev) {
  struct statx sx;
  if (statx(fd, "", AT_EMPTY_PATH | AT_NO_AUTOMOUNT, STATX_BASIC_STATS, &sx) == 0 &&
      (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT))
    return (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  struct stat parent;
  return fstatat(fd, "..", &parent, 0) != 0 || parent.st_dev != dev;
}

int StatxNoFollow(int dirfd, const char* path, struct statx& sx) {
  return statx(dirfd, path, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS | STATX_BTIME,
               &sx);
}

class TPosixFolderListing : public IFolderListing {
 public:
  TPosixFolderListing(DIR* dir, const struct stat& st, bool atDriveRoot)
      : Dir_(dir),
        Dev_(st.st_dev),
        Identity_{uint64_t(st.st_dev), uint64_t(st.st_ino)},
        AtDriveRoot_(atDriveRoot) {}
  ~TPosixFolderListing() override { closedir(Dir_); }

  bool Read() {
    errno = 0;
    while (struct dirent* e = readdir(Dir_)) {
      const char* n = e->d_name;
      if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
      // A name with a backslash has no drive form: reporting it could lead an operation
      // to another file.
      if (std::strchr(n, '\\')) continue;
      Names_.emplace_back(n);
      Types_.push_back(e->d_type);
    }
    return errno == 0;
  }

  size_t Count() const override { return Names_.size(); }
  const std::string& Name(size_t index) const override { return Names_[index]; }
  bool MayBeDirectory(size_t index) const override {
    unsigned char t = Types_[index];
    return t == DT_DIR || t == DT_UNKNOWN;
  }
  bool Stat(size_t index, TFindData& out) override {
    if (index >= Names_.size()) return false;
    struct statx sx;
    if (StatxNoFollow(dirfd(Dir_), Names_[index].c_str(), sx) != 0) return false;
    const bool top = IsTrashFolderName(Names_[index]) && IsFileSystemTop();
    FillFindData(sx, Dev_, Names_[index], top, out);
    return true;
  }
  TFileIdentity FolderIdentity() const override { return Identity_; }
  bool OpensSubfolders() const override { return true; }
  std::unique_ptr<IFolderListing> ListSubfolder(size_t index) override {
    if (index >= Names_.size()) return nullptr;
    int fd;
    do {
      fd = openat(dirfd(Dir_), Names_[index].c_str(),
                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return nullptr;
    return ListOpenFolder(fd, false);
  }
  // A drive root counts as a top folder even where it is only a folder of a larger file
  // system: its trash folders are never searched either. Asked only when needed.
  bool IsFileSystemTop() const override {
    if (Top_ < 0) Top_ = AtDriveRoot_ || IsMountRootFd(dirfd(Dir_), Dev_);
    return Top_ > 0;
  }

 private:
  DIR* Dir_;
  dev_t Dev_;
  TFileIdentity Identity_;
  bool AtDriveRoot_;
  mutable int Top_ = -1;
  std::vector<std::string> Names_;
  std::vector<unsigned char> Types_;
};

}  // namespace

uint64_t UnixToFileTime(int64_t seconds, uint32_t nanoseconds) {
  if (seconds < kYearOneUnix) return kNoFileTime;
  if (seconds < -kEpochDiff) return 0;
  return uint64_t(seconds + kEpochDiff) * 10000000u + nanoseconds / 100;
}

bool IsTrashFolderName(const std::string& name) {
  if (name == ".Trash") return true;
  if (name.size() <= 7 || name.compare(0, 7, ".Trash-") != 0) return false;
  for (size_t i = 7; i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

std::unique_ptr<IFolderListing> ListHostFolder(const std::string& hostFolder, bool atDriveRoot) {
  int fd = open(hostFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return ListOpenFolder(fd, atDriveRoot);
}

std::unique_ptr<IFolderListing> ListOpenFolder(int fd, bool atDriveRoot) {
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return nullptr;
  }
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return nullptr;
  }
  auto listing = std::make_unique<TPosixFolderListing>(dir, st, atDriveRoot);
  if (!listing->Read()) return nullptr;
  return listing;
}

std::optional<TFindData> FindEntryAt(int dir, const std::string& name, bool parentIsDriveRoot) {
  struct statx sx;
  if (StatxNoFollow(dir, name.c_str(), sx) != 0) return std::nullopt;
  struct stat pst;
  if (fstat(dir, &pst) != 0) return std::nullopt;
  TFindData out;
  FillFindData(sx, pst.st_dev, name, parentIsDriveRoot, out);
  return out;
}

namespace {

class TPosixFolderLookup : public IFolderLookup {
 public:
  TPosixFolderLookup(int fd, bool atDriveRoot) : Fd_(fd), AtDriveRoot_(atDriveRoot) {
    struct stat st;
    if (Fd_ >= 0 && fstat(Fd_, &st) != 0) Reset();
    if (Fd_ >= 0) Identity_ = {uint64_t(st.st_dev), uint64_t(st.st_ino)};
  }
  ~TPosixFolderLookup() override { Reset(); }
  TPosixFolderLookup(const TPosixFolderLookup&) = delete;
  TPosixFolderLookup& operator=(const TPosixFolderLookup&) = delete;

  std::optional<TFindData> Find(const std::string& name) override {
    // Only a name of the folder itself: a path inside it could lead through a link.
    if (Fd_ < 0 || name.empty() || name == "." || name == ".." ||
        name.find_first_of("/\\") != std::string::npos)
      return std::nullopt;
    struct statx sx;
    if (StatxNoFollow(Fd_, name.c_str(), sx) != 0) return std::nullopt;
    TFindData out;
    FillFindData(sx, dev_t(Identity_.Device), name, AtDriveRoot_, out);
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

std::unique_ptr<IFolderLookup> LookupInOpenFolder(int fd, bool atDriveRoot) {
  return std::make_unique<TPosixFolderLookup>(fd, atDriveRoot);
}

std::optional<TFindData> FindHostEntry(const std::string& hostPath, const std::string& name,
                                       bool parentIsDriveRoot) {
  struct statx sx;
  if (StatxNoFollow(AT_FDCWD, hostPath.c_str(), sx) != 0) return std::nullopt;
  std::string parent = hostPath.substr(0, hostPath.rfind('/'));
  if (parent.empty()) parent = "/";
  struct stat pst;
  if (stat(parent.c_str(), &pst) != 0) return std::nullopt;
  TFindData out;
  FillFindData(sx, pst.st_dev, name, parentIsDriveRoot, out);
  return out;
}

}  // namespace tidro
