#include "platform/freedesktoptrash.h"

#include <fcntl.h>
#include <linux/limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/atomicfile.h"
#include "platform/beneath.h"
#include "platform/fileops.h"
#include "platform/userhome.h"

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

// Creates a folder of the user's own (0700); an existing one must be a real folder.
int EnsurePrivateDir(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  return 0;
}

// A real folder (no link) of the user's own that nobody else may enter.
bool IsPrivateDir(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
         (st.st_mode & 077) == 0;
}

int EnsurePrivateDirs(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  if (path != "/") {
    if (int err = EnsurePrivateDirs(Parent(path))) return err;
  }
  return EnsurePrivateDir(path);
}

bool IsMountRoot(const std::string& path, dev_t dev) {
  struct statx sx;
  if (statx(AT_FDCWD, path.c_str(), AT_NO_AUTOMOUNT, STATX_BASIC_STATS, &sx) != 0) return true;
  if ((sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
      (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT))
    return true;
  if (path == "/") return true;
  struct stat pst;
  return stat(Parent(path).c_str(), &pst) != 0 || pst.st_dev != dev;
}

// The top folder of the file system that holds `folder` (a folder on device `dev`).
std::string TopDir(std::string folder, dev_t dev) {
  while (!IsMountRoot(folder, dev))
    folder = Parent(folder);
  return folder;
}

// Device of the nearest existing folder on the way to `path`.
bool DeviceOfNearest(std::string path, dev_t& dev) {
  for (;;) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
      dev = st.st_dev;
      return true;
    }
    if (path == "/") return false;
    path = Parent(path);
  }
}

// The trash folder for a file on device `dev` in folder `parent`; errno on failure.
int TrashFor(const std::string& parent, dev_t dev, std::string& trash) {
  const std::string home = HomeTrash();
  dev_t homeDev;
  if (DeviceOfNearest(home, homeDev) && homeDev == dev) {
    trash = home;
    return EnsurePrivateDirs(home);
  }
  const std::string top = TopDir(parent, dev);
  const std::string base = top == "/" ? "" : top;
  const std::string uid = std::to_string(getuid());
  struct stat st;
  const std::string shared = base + "/.Trash";
  if (lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
    // The user's folder in the shared trash counts only when it is the user's own, with no
    // access for anybody else: one made by another user would hold the files where their
    // owner cannot protect them.
    trash = shared + "/" + uid;
    if (EnsurePrivateDir(trash) == 0 && IsPrivateDir(trash)) return 0;
  }
  trash = base + "/.Trash-" + uid;
  if (int err = EnsurePrivateDir(trash)) return err;
  if (lstat(trash.c_str(), &st) != 0) return errno;
  if (st.st_uid != getuid()) return EACCES;  // somebody else's folder
  return 0;
}

std::string LocalTimestamp() {
  time_t now = time(nullptr);
  struct tm tm;
  if (!localtime_r(&now, &tm)) gmtime_r(&now, &tm);
  char buf[32];
  strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  return buf;
}

int TrashOne(int dir, const std::string& entry, const std::string& path, const std::string& topHint,
             const TActGuard& guard) {
  struct stat st;
  if (fstatat(dir, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  // A folder path too long to be looked up by name is searched for its top folder from the
  // drive root instead.
  const std::string parent = Parent(path);
  std::string trash;
  if (int err = TrashFor(parent.size() < PATH_MAX || topHint.empty() ? parent : topHint, st.st_dev,
                         trash))
    return err;
  if (int err = EnsurePrivateDir(trash + "/files")) return err;
  if (int err = EnsurePrivateDir(trash + "/info")) return err;
  std::string name = BaseName(path);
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
  const std::string content =
      "[Trash Info]\nPath=" + TrashPathEncode(path) + "\nDeletionDate=" + LocalTimestamp() + "\n";
  for (int n = 1; n < 100000; ++n) {
    const std::string candidate = n == 1 ? name : NumberedName(name, n);
    const std::string info = trash + "/info/" + candidate + ".trashinfo";
    const std::string dest = trash + "/files/" + candidate;
    // The info file is the claim on the name.
    int fd = open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      const int err = errno;
      ReleaseEntryAt(dir, claimed, entry, guard);
      return err;
    }
    int err = WriteAllBytes(fd, content.data(), content.size());
    if (!err && fsync(fd) != 0) err = errno;
    if (close(fd) != 0 && !err) err = errno;
    if (!err && guard.Journal) err = guard.Journal->NoteTrashInfo(info, dest);
    if (!err) err = LeaseHolds(guard);  // opened by a program since the claim: in use
    if (err) {
      unlink(info.c_str());
      ReleaseEntryAt(dir, claimed, entry, guard);
      return err;
    }
    // Renamed out of the open folder: whatever holds the name is moved itself, never
    // anything a link points to.
    if (renameat2(dir, claimed.c_str(), AT_FDCWD, dest.c_str(), RENAME_NOREPLACE) != 0) {
      err = errno;
      if (err == EINVAL || err == ENOSYS) {
        struct stat dst;
        err = lstat(dest.c_str(), &dst) == 0                                ? EEXIST
              : renameat(dir, claimed.c_str(), AT_FDCWD, dest.c_str()) == 0 ? 0
                                                                            : errno;
      }
    }
    if (err == 0) return 0;
    unlink(info.c_str());
    if (err != EEXIST) {
      ReleaseEntryAt(dir, claimed, entry, guard);
      return err;  // EXDEV included: a trash never receives a copy
    }
    // A file without an info file took this name: try the next one.
  }
  ReleaseEntryAt(dir, claimed, entry, guard);
  return EEXIST;
}

}  // namespace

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

int TrashEntryAt(int dir, const std::string& name, const std::string& hostPath,
                 const std::string& driveRoot, const TActGuard& guard) {
  return TrashOne(dir, name, hostPath, driveRoot, guard);
}

}  // namespace tidro
