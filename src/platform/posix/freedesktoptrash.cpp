#include "platform/posix/freedesktoptrash.h"

#include <fcntl.h>
#include <linux/limits.h>
#include <linux/magic.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <map>
#include <utility>

#include "platform/posix/atomicfile.h"
#include "platform/posix/beneath.h"
#include "platform/posix/fileops.h"
#include "platform/posix/userhome.h"

namespace tidro {

namespace {

std::string Parent(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// File systems the desktop's trash does not serve: those held in memory (tmpfs, which is
// also what devtmpfs reports, and ramfs), gone at the next reboot and never listed by the
// desktop, and the kernel's own interfaces (proc, sysfs, cgroups, debugfs, tracefs,
// securityfs, pstore, bpf, efivarfs, configfs, fusectl, binfmt_misc, devpts, mqueue,
// hugetlbfs, autofs, SELinux's file system). A trash there would hold files where nobody
// looks for them.
bool TrashRefusesFileSystem(int64_t type) {
  switch (type) {
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case PSTOREFS_MAGIC:
    case BPF_FS_MAGIC:
    case EFIVARFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case HUGETLBFS_MAGIC:
    case AUTOFS_SUPER_MAGIC:
    case SELINUX_MAGIC:
    case BINFMTFS_MAGIC:
    case 0x62656570:  // configfs
    case 0x65735543:  // fusectl
    case 0x19800202:  // mqueue
      return true;
    default:
      return false;
  }
}

// The data home (the home trash's parent), made with private folders where it is missing.
int EnsureDataHome(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  if (path == "/" || path.empty()) return ENOENT;
  if (int err = EnsureDataHome(Parent(path))) return err;
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  return 0;
}

enum class TRule { Own, Private };

// Opens (making it, mode 0700, where it is missing) the folder `name` of the open folder
// `parent`, never through a link, and checks it on the open descriptor: the user's own, and
// with `Private` closed to everybody else. Returns 0, kErrTrashUnsafe, or errno.
int OpenTrashFolder(int parent, const char* name, TRule rule, TFd& out) {
  constexpr int kFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  TFd fd(openat(parent, name, kFlags));
  if (!fd && errno == ENOENT) {
    if (mkdirat(parent, name, 0700) != 0 && errno != EEXIST) return errno;
    fd = TFd(openat(parent, name, kFlags));
  }
  if (!fd) {
    const int err = errno;
    struct stat st;
    // A link in the folder's place is refused as unsafe; anything else is a plain failure.
    if ((err == ELOOP || err == ENOTDIR) && fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(st.st_mode))
      return kErrTrashUnsafe;
    return err;
  }
  struct stat st;
  if (fstat(fd.Get(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return kErrTrashUnsafe;
  if (rule == TRule::Private && (st.st_mode & 077) != 0) return kErrTrashUnsafe;
  out = std::move(fd);
  return 0;
}

// A trash opened for the batch: its files/ and info/ folders, its host path (named in the
// journal) and whether Path= is the full path.
struct TOpenTrash {
  int Error = 0;
  TFd Files;
  TFd Info;
  std::string Host;
  bool Home = false;
};

// files/ and info/ of the open trash folder `trash`.
int OpenTrashInside(int trash, TOpenTrash& out) {
  if (int err = OpenTrashFolder(trash, "files", TRule::Own, out.Files)) return err;
  return OpenTrashFolder(trash, "info", TRule::Own, out.Info);
}

int AsTrashError(int err) {
  return err == 0 || err == kErrTrashUnsafe || IsTrashFault(err) ? err : TrashFault(err);
}

void OpenHomeTrash(TOpenTrash& out) {
  out.Home = true;
  out.Host = HomeTrash();
  const std::string dataHome = Parent(out.Host);
  int err = EnsureDataHome(dataHome);
  if (err == 0) {
    // The data home is configuration and found as its path says; from there down nothing
    // is a link.
    const int fd = OpenHostFolder(dataHome);
    if (fd < 0) {
      err = -fd;
    } else {
      const TFd base(fd);
      TFd trash;
      err = OpenTrashFolder(base.Get(), "Trash", TRule::Own, trash);
      if (err == 0) err = OpenTrashInside(trash.Get(), out);
    }
  }
  out.Error = AsTrashError(err);
}

// The trash of the top folder `top` (host path `topPath`): the user's folder in a shared
// sticky .Trash, else .Trash-$uid.
void OpenTopTrash(int top, const std::string& topPath, TOpenTrash& out) {
  struct statfs fs;
  if (fstatfs(top, &fs) == 0 && TrashRefusesFileSystem(int64_t(fs.f_type))) {
    out.Error = kErrNoRecycleBin;
    return;
  }
  const std::string uid = std::to_string(getuid());
  const std::string base = topPath == "/" ? "" : topPath;
  // .Trash counts only as a real folder (not a link) with the sticky bit, and the user's
  // folder in it only when it is the user's own with no access for anybody else: one made
  // by another user would hold the files where their owner cannot protect them.
  TFd shared(openat(top, ".Trash", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st;
  if (shared && fstat(shared.Get(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
    TFd mine;
    TOpenTrash inside;
    if (OpenTrashFolder(shared.Get(), uid.c_str(), TRule::Private, mine) == 0 &&
        OpenTrashInside(mine.Get(), inside) == 0) {
      out.Files = std::move(inside.Files);
      out.Info = std::move(inside.Info);
      out.Host = base + "/.Trash/" + uid;
      return;
    }
  }
  out.Host = base + "/.Trash-" + uid;
  TFd mine;
  int err = OpenTrashFolder(top, (".Trash-" + uid).c_str(), TRule::Private, mine);
  if (err == 0) err = OpenTrashInside(mine.Get(), out);
  out.Error = AsTrashError(err);
}

// The top folder of the file system that holds the open folder `dir` (on device `dev`),
// found by going up through "..": returns its descriptor (or -errno) and in `depth` how
// many folders up it is.
int FindTopFolder(int dir, dev_t dev, int& depth) {
  TFd cur(openat(dir, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!cur) return -errno;
  depth = 0;
  for (;;) {
    struct statx sx;
    if (statx(cur.Get(), "", AT_EMPTY_PATH | AT_NO_AUTOMOUNT, STATX_BASIC_STATS, &sx) != 0)
      return -errno;
    if ((sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
        (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT))
      return cur.Release();
    TFd up(openat(cur.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!up) return -errno;
    struct stat st;
    if (fstat(up.Get(), &st) != 0) return -errno;
    if (st.st_dev != dev ||
        (st.st_ino == sx.stx_ino && dev == makedev(sx.stx_dev_major, sx.stx_dev_minor)))
      return cur.Release();  // the parent is another file system, or the root itself
    cur = std::move(up);
    if (++depth > 1 << 16) return -ELOOP;
  }
}

bool SameFolder(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The host path of the top folder `top`, `depth` folders above `folder`: the path of the
// folder cut short (below a drive root nothing is a link), confirmed by looking it up;
// where a link above the drive root makes that path another folder, the kernel's own path
// of the descriptor. `relative` receives the folder's path below the top folder, empty when
// it is not known (Path= is then the full path).
std::string TopFolderPath(int top, const std::string& folder, int depth, std::string& relative) {
  std::string path = folder;
  for (int i = 0; i < depth; ++i)
    path = Parent(path);
  struct stat want, got;
  relative.clear();
  if (fstat(top, &want) != 0) return path;
  const int rc = stat(path.c_str(), &got);
  if ((rc == 0 && SameFolder(want, got)) || (rc != 0 && errno == ENAMETOOLONG)) {
    relative = folder.size() > path.size() ? folder.substr(path == "/" ? 1 : path.size() + 1) : "";
    if (relative.empty()) relative = ".";
    return path;
  }
  char buf[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(top);
  const ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
  if (n > 0 && buf[0] == '/') return std::string(buf, size_t(n));
  return path;
}

std::string LocalTimestamp() {
  time_t now = time(nullptr);
  struct tm tm;
  if (!localtime_r(&now, &tm)) gmtime_r(&now, &tm);
  char buf[32];
  strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  return buf;
}

using TKey = std::pair<dev_t, ino_t>;

// What a folder of the batch's files leads to: its trash and the folder's path below the
// top folder ("." the top folder itself; empty: Path= is the full path).
struct TFolderTrash {
  std::shared_ptr<TOpenTrash> Trash;
  std::string Relative;
};

}  // namespace

struct TTrashBatch::TImpl {
  bool HomeKnown = false;
  bool HomeDevKnown = false;
  dev_t HomeDev = 0;
  std::shared_ptr<TOpenTrash> Home;
  std::map<TKey, std::shared_ptr<TOpenTrash>> Tops;
  std::map<TKey, TFolderTrash> Folders;

  const TFolderTrash& TrashOf(int dir, const struct stat& dirSt, const std::string& folder);
};

const TFolderTrash& TTrashBatch::TImpl::TrashOf(int dir, const struct stat& dirSt,
                                                const std::string& folder) {
  const TKey key{dirSt.st_dev, dirSt.st_ino};
  auto found = Folders.find(key);
  if (found != Folders.end()) return found->second;
  TFolderTrash result;
  if (!HomeKnown) {
    HomeKnown = true;
    // The device of the home trash, or of the nearest folder on the way to it.
    std::string path = HomeTrash();
    for (;;) {
      struct stat st;
      if (stat(path.c_str(), &st) == 0) {
        HomeDev = st.st_dev;
        HomeDevKnown = true;
        break;
      }
      if (path == "/" || path.empty()) break;
      path = Parent(path);
    }
  }
  if (HomeDevKnown && HomeDev == dirSt.st_dev) {
    if (!Home) {
      Home = std::make_shared<TOpenTrash>();
      OpenHomeTrash(*Home);
    }
    result.Trash = Home;
  } else {
    int depth = 0;
    const int topFd = FindTopFolder(dir, dirSt.st_dev, depth);
    if (topFd < 0) {
      result.Trash = std::make_shared<TOpenTrash>();
      result.Trash->Error = TrashFault(-topFd);
    } else {
      const TFd top(topFd);
      struct stat topSt;
      const std::string topPath = TopFolderPath(top.Get(), folder, depth, result.Relative);
      if (fstat(top.Get(), &topSt) != 0) {
        result.Trash = std::make_shared<TOpenTrash>();
        result.Trash->Error = TrashFault(errno);
      } else {
        auto& trash = Tops[TKey{topSt.st_dev, topSt.st_ino}];
        if (!trash) {
          trash = std::make_shared<TOpenTrash>();
          OpenTopTrash(top.Get(), topPath, *trash);
        }
        result.Trash = trash;
      }
    }
  }
  return Folders.emplace(key, std::move(result)).first->second;
}

TTrashBatch::TTrashBatch() : Impl_(std::make_unique<TImpl>()) {}
TTrashBatch::~TTrashBatch() = default;

int TTrashBatch::Trash(int dir, const std::string& entry, const std::string& path,
                       const TActGuard& guard) {
  struct stat st, dirSt;
  if (fstatat(dir, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (fstat(dir, &dirSt) != 0) return errno;
  const std::string parent = Parent(path);
  const TFolderTrash& where = Impl_->TrashOf(dir, dirSt, parent);
  const TOpenTrash& trash = *where.Trash;
  if (trash.Error) return trash.Error;
  std::string name = BaseName(path);
  std::string recorded = path;
  if (!trash.Home && !where.Relative.empty())
    recorded = where.Relative == "." ? name : where.Relative + "/" + name;
  // NAME.trashinfo must fit in a file name (255 bytes): a very long name is cut short
  // (the info file keeps the whole path), at a character boundary.
  if (name.size() > 200) {
    size_t cut = 200;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
      --cut;
    name.resize(cut);
  }
  // The entry that goes is the entry checked: it is claimed under a private name first.
  std::string claimed;
  if (int err = ClaimEntryAt(dir, entry, guard, claimed)) return err;
  const std::string content = "[Trash Info]\nPath=" + TrashPathEncode(recorded) +
                              "\nDeletionDate=" + LocalTimestamp() + "\n";
  const int info = trash.Info.Get(), files = trash.Files.Get();
  for (int n = 1; n < 100000; ++n) {
    const std::string candidate = n == 1 ? name : NumberedName(name, n);
    const std::string infoName = candidate + ".trashinfo";
    struct stat taken;
    if (fstatat(info, infoName.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) continue;
    // Noted before it is made: a run killed at any point after leaves no info file the
    // next run does not know of.
    if (guard.Journal) {
      if (int err = guard.Journal->NoteTrashInfo(trash.Host + "/info/" + infoName,
                                                 trash.Host + "/files/" + candidate)) {
        ReleaseEntryAt(dir, claimed, entry, guard);
        return err;
      }
    }
    // The info file is the claim on the name.
    const int fd =
        openat(info, infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      const int err = errno;
      ReleaseEntryAt(dir, claimed, entry, guard);
      return TrashFault(err);
    }
    // Noted with its identity before anything is written: a replay removes only this file.
    TFileIdentity made;
    int err = guard.Journal ? EntryIdentityAt(fd, "", made) : 0;
    if (!err && guard.Journal)
      err = guard.Journal->NoteTrashInfoMade(trash.Host + "/info/" + infoName,
                                             trash.Host + "/files/" + candidate, made);
    if (!err) err = WriteAllBytes(fd, content.data(), content.size());
    if (!err && fsync(fd) != 0) err = errno;
    if (close(fd) != 0 && !err) err = errno;
    if (err) {
      unlinkat(info, infoName.c_str(), 0);
      ReleaseEntryAt(dir, claimed, entry, guard);
      return TrashFault(err);
    }
    // A program that opened the file since the claim holds it: in use, not moved.
    if (int inUse = LeaseHolds(guard)) {
      unlinkat(info, infoName.c_str(), 0);
      ReleaseEntryAt(dir, claimed, entry, guard);
      return inUse;
    }
    // Renamed out of the open folder into the open files/ folder: whatever holds the name
    // is moved itself, never anything a link points to.
    if (renameat2(dir, claimed.c_str(), files, candidate.c_str(), RENAME_NOREPLACE) != 0) {
      err = errno;
      if (err == EINVAL || err == ENOSYS) {
        struct stat dst;
        err = fstatat(files, candidate.c_str(), &dst, AT_SYMLINK_NOFOLLOW) == 0 ? EEXIST
              : renameat(dir, claimed.c_str(), files, candidate.c_str()) == 0   ? 0
                                                                                : errno;
      }
    }
    if (err == 0) return 0;
    unlinkat(info, infoName.c_str(), 0);
    if (err == EEXIST) continue;  // a file without an info file took this name
    struct stat src;
    if (err == ENOENT && fstatat(dir, claimed.c_str(), &src, AT_SYMLINK_NOFOLLOW) != 0)
      return ENOENT;  // the claimed file itself went
    ReleaseEntryAt(dir, claimed, entry, guard);
    return TrashFault(err);  // EXDEV included: a trash never receives a copy
  }
  ReleaseEntryAt(dir, claimed, entry, guard);
  return TrashFault(EEXIST);
}

std::string HomeTrash() {
  // The trash of the user the process runs as, never one another user's HOME names.
  const std::string data = UserFolders().DataHome;
  return data.empty() ? "/.local/share/Trash" : data + "/Trash";
}

std::string TrashPathEncode(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
        c == '-' || c == '_' || c == '.' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string TrashPathDecode(const std::string& encoded) {
  auto val = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] == '%' && i + 2 < encoded.size() && val(encoded[i + 1]) >= 0 &&
        val(encoded[i + 2]) >= 0) {
      out += char(val(encoded[i + 1]) * 16 + val(encoded[i + 2]));
      i += 2;
    } else {
      out += encoded[i];
    }
  }
  return out;
}

}  // namespace tidro
