#include "platform/posix/freedesktoptrash.h"

#include <fcntl.h>
#include <linux/limits.h>
#include <linux/magic.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <map>
#include <set>
#include <utility>

#include "platform/posix/atomicfile.h"
#include "platform/posix/beneath.h"
#include "platform/posix/fileops.h"
#include "platform/posix/userhome.h"

namespace tidro {

namespace {

std::string Parent(const std::string& Path) {
  size_t slash = Path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return Path.substr(0, slash);
}

std::string BaseName(const std::string& Path) {
  size_t slash = Path.rfind('/');
  return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

// File systems the desktop's trash does not serve: those held in memory (tmpfs, which is
// also what devtmpfs reports, and ramfs), gone at the next reboot and never listed by the
// desktop, and the kernel's own interfaces (proc, sysfs, cgroups, debugfs, tracefs,
// securityfs, pstore, bpf, efivarfs, configfs, fusectl, binfmt_misc, devpts, mqueue,
// hugetlbfs, autofs, SELinux's file system). A trash there would hold files where nobody
// looks for them.
bool TrashRefusesFileSystem(int64_t Type) {
  switch (Type) {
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
int EnsureDataHome(const std::string& Path) {
  struct stat st;
  if (stat(Path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  if (Path == "/" || Path.empty()) return ENOENT;
  if (int err = EnsureDataHome(Parent(Path))) return err;
  if (mkdir(Path.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  return 0;
}

enum class TRule { Own, Private };

// Opens (making it, mode 0700, where it is missing) the folder `Name` of the open folder
// `Parent`, never through a link, and checks it on the open descriptor: the user's own, and
// with `Private` closed to everybody else. Returns 0, kErrTrashUnsafe, or errno.
int OpenTrashFolder(int Parent, const char* Name, TRule Rule, TFd& Out) {
  constexpr int kFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  TFd fd(openat(Parent, Name, kFlags));
  if (!fd && errno == ENOENT) {
    if (mkdirat(Parent, Name, 0700) != 0 && errno != EEXIST) return errno;
    fd = TFd(openat(Parent, Name, kFlags));
  }
  if (!fd) {
    const int err = errno;
    struct stat st;
    // A link in the folder's place is refused as unsafe; anything else is a plain failure.
    if ((err == ELOOP || err == ENOTDIR) && fstatat(Parent, Name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(st.st_mode))
      return kErrTrashUnsafe;
    return err;
  }
  struct stat st;
  if (fstat(fd.Get(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return kErrTrashUnsafe;
  if (Rule == TRule::Private && (st.st_mode & 077) != 0) return kErrTrashUnsafe;
  Out = std::move(fd);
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

// files/ and info/ of the open trash folder `Trash`.
int OpenTrashInside(int Trash, TOpenTrash& Out) {
  if (int err = OpenTrashFolder(Trash, "files", TRule::Own, Out.Files)) return err;
  return OpenTrashFolder(Trash, "info", TRule::Own, Out.Info);
}

int AsTrashError(int Err) {
  return Err == 0 || Err == kErrTrashUnsafe || IsTrashFault(Err) ? Err : TrashFault(Err);
}

void OpenHomeTrash(TOpenTrash& Out) {
  Out.Home = true;
  Out.Host = HomeTrash();
  const std::string dataHome = Parent(Out.Host);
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
      if (err == 0) err = OpenTrashInside(trash.Get(), Out);
    }
  }
  Out.Error = AsTrashError(err);
}

// The trash of the top folder `Top` (host path `TopPath`): the user's folder in a shared
// sticky .Trash, else .Trash-$uid.
void OpenTopTrash(int Top, const std::string& TopPath, TOpenTrash& Out) {
  struct statfs fs;
  if (fstatfs(Top, &fs) == 0 && TrashRefusesFileSystem(int64_t(fs.f_type))) {
    Out.Error = kErrNoRecycleBin;
    return;
  }
  const std::string uid = std::to_string(getuid());
  const std::string base = TopPath == "/" ? "" : TopPath;
  // .Trash counts only as a real folder (not a link) with the sticky bit, and the user's
  // folder in it only when it is the user's own with no access for anybody else: one made
  // by another user would hold the files where their owner cannot protect them.
  TFd shared(openat(Top, ".Trash", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st;
  if (shared && fstat(shared.Get(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
    TFd mine;
    TOpenTrash inside;
    if (OpenTrashFolder(shared.Get(), uid.c_str(), TRule::Private, mine) == 0 &&
        OpenTrashInside(mine.Get(), inside) == 0) {
      Out.Files = std::move(inside.Files);
      Out.Info = std::move(inside.Info);
      Out.Host = base + "/.Trash/" + uid;
      return;
    }
  }
  Out.Host = base + "/.Trash-" + uid;
  TFd mine;
  int err = OpenTrashFolder(Top, (".Trash-" + uid).c_str(), TRule::Private, mine);
  if (err == 0) err = OpenTrashInside(mine.Get(), Out);
  Out.Error = AsTrashError(err);
}

// The top folder of the file system that holds the open folder `Dir` (on device `Dev`),
// found by going up through "..": returns its descriptor (or -errno) and in `Depth` how
// many folders up it is.
int FindTopFolder(int Dir, dev_t Dev, int& Depth) {
  TFd cur(openat(Dir, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!cur) return -errno;
  Depth = 0;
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
    if (st.st_dev != Dev ||
        (st.st_ino == sx.stx_ino && Dev == makedev(sx.stx_dev_major, sx.stx_dev_minor)))
      return cur.Release();  // the parent is another file system, or the root itself
    cur = std::move(up);
    if (++Depth > 1 << 16) return -ELOOP;
  }
}

bool SameFolder(const struct stat& A, const struct stat& B) {
  return A.st_dev == B.st_dev && A.st_ino == B.st_ino;
}

// The host path of the top folder `Top`, `Depth` folders above `Folder`: the path of the
// folder cut short (below a drive root nothing is a link), confirmed by looking it up;
// where a link above the drive root makes that path another folder, the kernel's own path
// of the descriptor. `Relative` receives the folder's path below the top folder, empty when
// it is not known (Path= is then the full path).
std::string TopFolderPath(int Top, const std::string& Folder, int Depth, std::string& Relative) {
  std::string path = Folder;
  for (int i = 0; i < Depth; ++i)
    path = Parent(path);
  struct stat want, got;
  Relative.clear();
  if (fstat(Top, &want) != 0) return path;
  const int rc = stat(path.c_str(), &got);
  if ((rc == 0 && SameFolder(want, got)) || (rc != 0 && errno == ENAMETOOLONG)) {
    Relative = Folder.size() > path.size() ? Folder.substr(path == "/" ? 1 : path.size() + 1) : "";
    if (Relative.empty()) Relative = ".";
    return path;
  }
  char buf[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(Top);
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

// The name a file takes in the trash (NAME.trashinfo must fit in a file name of 255 bytes:
// a very long name is cut short at a character boundary, the info file keeps the whole
// path) and the content of its info file.
void NameAndInfo(const TFolderTrash& Where, const std::string& Path, const std::string& Date,
                 std::string& Name, std::string& Content) {
  Name = BaseName(Path);
  std::string recorded = Path;
  if (!Where.Trash->Home && !Where.Relative.empty())
    recorded = Where.Relative == "." ? Name : Where.Relative + "/" + Name;
  if (Name.size() > 200) {
    size_t cut = 200;
    while (cut > 0 && (static_cast<unsigned char>(Name[cut]) & 0xC0) == 0x80)
      --cut;
    Name.resize(cut);
  }
  Content = "[Trash Info]\nPath=" + TrashPathEncode(recorded) + "\nDeletionDate=" + Date + "\n";
}

// Moves the claimed entry into the open files/ folder under `Candidate`: whatever holds the
// name is moved itself, never anything a link points to. Returns errno.
int MoveIntoTrash(int Dir, const std::string& Claimed, int Files, const std::string& Candidate) {
  if (renameat2(Dir, Claimed.c_str(), Files, Candidate.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int err = errno;
  if (err != EINVAL && err != ENOSYS) return err;
  struct stat dst;
  if (fstatat(Files, Candidate.c_str(), &dst, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  return renameat(Dir, Claimed.c_str(), Files, Candidate.c_str()) == 0 ? 0 : errno;
}

}  // namespace

struct TTrashBatch::TImpl {
  bool HomeKnown = false;
  bool HomeDevKnown = false;
  dev_t HomeDev = 0;
  std::shared_ptr<TOpenTrash> Home;
  std::map<TKey, std::shared_ptr<TOpenTrash>> Tops;
  std::map<TKey, TFolderTrash> Folders;
  // For a name and a trash: the number from which its numbered forms may be free.
  std::map<std::pair<const TOpenTrash*, std::string>, int> NextNumber;

  const TFolderTrash& TrashOf(int Dir, const struct stat& DirSt, const std::string& Folder);
};

const TFolderTrash& TTrashBatch::TImpl::TrashOf(int Dir, const struct stat& DirSt,
                                                const std::string& Folder) {
  const TKey key{DirSt.st_dev, DirSt.st_ino};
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
  if (HomeDevKnown && HomeDev == DirSt.st_dev) {
    if (!Home) {
      Home = std::make_shared<TOpenTrash>();
      OpenHomeTrash(*Home);
    }
    result.Trash = Home;
  } else {
    int depth = 0;
    const int topFd = FindTopFolder(Dir, DirSt.st_dev, depth);
    if (topFd < 0) {
      result.Trash = std::make_shared<TOpenTrash>();
      result.Trash->Error = TrashFault(-topFd);
    } else {
      const TFd top(topFd);
      struct stat topSt;
      const std::string topPath = TopFolderPath(top.Get(), Folder, depth, result.Relative);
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

int TTrashBatch::Trash(int Dir, const std::string& Entry, const std::string& Path,
                       const TActGuard& Guard) {
  struct stat st, dirSt;
  if (fstatat(Dir, Entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (fstat(Dir, &dirSt) != 0) return errno;
  const TFolderTrash& where = Impl_->TrashOf(Dir, dirSt, Parent(Path));
  const TOpenTrash& trash = *where.Trash;
  if (trash.Error) return trash.Error;
  std::string name, content;
  NameAndInfo(where, Path, LocalTimestamp(), name, content);
  // The entry that goes is the entry checked: it is claimed under a private name first.
  std::string claimed;
  if (int err = ClaimEntryAt(Dir, Entry, Guard, claimed)) return err;
  const int info = trash.Info.Get(), files = trash.Files.Get();
  for (int n = 1; n < 100000; ++n) {
    const std::string candidate = n == 1 ? name : NumberedName(name, n);
    const std::string infoName = candidate + ".trashinfo";
    struct stat taken;
    if (fstatat(info, infoName.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) continue;
    // Noted before it is made: a run killed at any point after leaves no info file the
    // next run does not know of.
    if (Guard.Journal) {
      if (int err = Guard.Journal->NoteTrashInfo(trash.Host + "/info/" + infoName,
                                                 trash.Host + "/files/" + candidate)) {
        ReleaseEntryAt(Dir, claimed, Entry, Guard);
        return err;
      }
    }
    // The info file is the claim on the name.
    const int fd =
        openat(info, infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      const int err = errno;
      ReleaseEntryAt(Dir, claimed, Entry, Guard);
      return TrashFault(err);
    }
    // Noted with its identity before anything is written: a replay removes only this file.
    TFileIdentity made;
    int err = Guard.Journal ? EntryIdentityAt(fd, "", made) : 0;
    if (!err && Guard.Journal)
      err = Guard.Journal->NoteTrashInfoMade(trash.Host + "/info/" + infoName,
                                             trash.Host + "/files/" + candidate, made);
    if (!err) err = WriteAllBytes(fd, content.data(), content.size());
    if (!err && fsync(fd) != 0) err = errno;
    if (close(fd) != 0 && !err) err = errno;
    if (err) {
      unlinkat(info, infoName.c_str(), 0);
      ReleaseEntryAt(Dir, claimed, Entry, Guard);
      return TrashFault(err);
    }
    // A program that opened the file since the claim holds it: in use, not moved.
    if (int inUse = LeaseHolds(Guard)) {
      unlinkat(info, infoName.c_str(), 0);
      ReleaseEntryAt(Dir, claimed, Entry, Guard);
      return inUse;
    }
    err = MoveIntoTrash(Dir, claimed, files, candidate);
    if (err == 0) return 0;
    unlinkat(info, infoName.c_str(), 0);
    if (err == EEXIST) continue;  // a file without an info file took this name
    struct stat src;
    if (err == ENOENT && fstatat(Dir, claimed.c_str(), &src, AT_SYMLINK_NOFOLLOW) != 0)
      return ENOENT;  // the claimed file itself went
    ReleaseEntryAt(Dir, claimed, Entry, Guard);
    return TrashFault(err);  // EXDEV included: a trash never receives a copy
  }
  ReleaseEntryAt(Dir, claimed, Entry, Guard);
  return TrashFault(EEXIST);
}

namespace {

// The files whose info files are made together and made durable by one flush. Bounds the
// descriptors a group keeps open (an info file each, besides the folders of its files).
constexpr size_t kInfoGroup = 128;

}  // namespace

void TTrashBatch::TrashAll(std::vector<TFile>& Files) {
  for (size_t start = 0; start < Files.size(); start += kInfoGroup)
    TrashGroup(Files.data() + start, Files.data() + std::min(Files.size(), start + kInfoGroup));
}

void TTrashBatch::TrashGroup(TFile* Begin, TFile* End) {
  // A file of the group on its way: its trash, the names it takes there, its info file.
  struct TPending {
    TFile* File;
    const TOpenTrash* Trash;
    std::string Candidate, Info, Content;
    TFd InfoFd;
    bool Alone = false;  // its name was taken meanwhile: it goes on its own (Trash)
  };
  std::vector<TPending> group;
  group.reserve(size_t(End - Begin));
  std::set<std::pair<const TOpenTrash*, std::string>> taken;
  const std::string date = LocalTimestamp();
  TClaimJournal* journal = nullptr;
  int lastDir = -1;
  struct stat dirSt;
  // Where each file goes and the first name free there (in the trash and in this group).
  for (TFile* f = Begin; f != End; ++f) {
    if (f->Dir != lastDir) {
      lastDir = -1;
      if (fstat(f->Dir, &dirSt) != 0) {
        f->Result = errno;
        continue;
      }
      lastDir = f->Dir;  // the folders stay open: one descriptor is one folder here
    }
    const TFolderTrash& where = Impl_->TrashOf(f->Dir, dirSt, Parent(f->HostPath));
    if (where.Trash->Error) {
      f->Result = where.Trash->Error;
      continue;
    }
    TPending p{f, where.Trash.get(), "", "", "", TFd(), false};
    std::string name;
    NameAndInfo(where, f->HostPath, date, name, p.Content);
    // Names of the batch taken already are not tried again: many files of one name (one in
    // every folder) would each try all the names before them.
    int& next = Impl_->NextNumber[{p.Trash, name}];
    int n = std::max(next, 1);
    for (; n < 100000; ++n) {
      p.Candidate = n == 1 ? name : NumberedName(name, n);
      p.Info = p.Candidate + ".trashinfo";
      struct stat st;
      if (taken.count({p.Trash, p.Info}) ||
          fstatat(p.Trash->Info.Get(), p.Info.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        continue;
      break;
    }
    if (n == 100000) {
      f->Result = TrashFault(EEXIST);
      continue;
    }
    taken.insert({p.Trash, p.Info});
    next = n + 1;
    if (f->Guard.Journal) journal = f->Guard.Journal;
    group.push_back(std::move(p));
  }
  auto notes = [&](bool Made) {
    std::vector<TClaimJournal::TInfoNote> list;
    for (const TPending& p : group)
      if (!p.File->Result && !p.Alone && (!Made || p.InfoFd)) {
        TClaimJournal::TInfoNote note{
            p.Trash->Host + "/info/" + p.Info, p.Trash->Host + "/files/" + p.Candidate, {}};
        if (Made && EntryIdentityAt(p.InfoFd.Get(), "", note.Id) != 0) note.Id = {};
        list.push_back(std::move(note));
      }
    return list;
  };
  // Info files made by this group that are not to be used: they go again.
  auto dropInfo = [](TPending& P, int Result) {
    P.InfoFd = TFd();
    unlinkat(P.Trash->Info.Get(), P.Info.c_str(), 0);
    P.File->Result = Result;
  };
  // Noted before any is made: a run killed at any point after leaves no info file the next
  // run does not know of.
  if (journal) {
    if (int err = journal->NoteTrashInfos(notes(false), false)) {
      for (TPending& p : group)
        p.File->Result = err;
      return;
    }
  }
  // Each info file is the claim on its name.
  for (TPending& p : group) {
    p.InfoFd = TFd(openat(p.Trash->Info.Get(), p.Info.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!p.InfoFd) {
      if (errno == EEXIST)
        p.Alone = true;
      else
        p.File->Result = TrashFault(errno);
    }
  }
  // Noted with their identities before anything is written: a replay removes only these.
  if (journal) {
    std::vector<TClaimJournal::TInfoNote> made = notes(true);
    bool known = true;
    for (const auto& note : made)
      known = known && note.Id.Known();
    const int err = known ? journal->NoteTrashInfos(made, true) : EIO;
    if (err) {
      for (TPending& p : group)
        if (p.InfoFd) dropInfo(p, TrashFault(err));
      return;
    }
  }
  for (TPending& p : group) {
    if (!p.InfoFd) continue;
    if (int err = WriteAllBytes(p.InfoFd.Get(), p.Content.data(), p.Content.size()))
      dropInfo(p, TrashFault(err));
  }
  // Every info file of the group is on the disk before any file of the group is moved: a
  // file never lies in the trash without the record of where it came from, even after a
  // power cut. Their writes go out together and are waited for together; the file system's
  // journal records each info file's size before the move that follows it. (A kill needs no
  // flush: what was written is in the page cache whatever happens to the process.) A flush
  // of the whole file system would also wait for every other program's writes.
  for (TPending& p : group)
    if (p.InfoFd) sync_file_range(p.InfoFd.Get(), 0, 0, SYNC_FILE_RANGE_WRITE);
  for (TPending& p : group) {
    if (!p.InfoFd) continue;
    const unsigned kWait =
        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
    int err = sync_file_range(p.InfoFd.Get(), 0, 0, kWait) == 0 ? 0 : errno;
    // A file system without it: the file's own flush.
    if ((err == ENOSYS || err == EINVAL || err == EOPNOTSUPP) && fdatasync(p.InfoFd.Get()) == 0)
      err = 0;
    else if (err == ENOSYS || err == EINVAL || err == EOPNOTSUPP)
      err = errno;
    if (err) dropInfo(p, TrashFault(err));
  }
  for (TPending& p : group) {
    if (p.InfoFd && close(p.InfoFd.Release()) != 0) dropInfo(p, TrashFault(errno));
  }
  // Each file in turn: claimed, checked at this moment, moved.
  for (TPending& p : group) {
    TFile& f = *p.File;
    if (f.Result) continue;
    if (p.Alone) {
      f.Result = Trash(f.Dir, f.Name, f.HostPath, f.Guard);
      continue;
    }
    std::string claimed;
    if (int err = ClaimEntryAt(f.Dir, f.Name, f.Guard, claimed)) {
      dropInfo(p, err);
      continue;
    }
    // A program that opened the file since the claim holds it: in use, not moved.
    if (int inUse = LeaseHolds(f.Guard)) {
      dropInfo(p, inUse);
      ReleaseEntryAt(f.Dir, claimed, f.Name, f.Guard);
      continue;
    }
    const int err = MoveIntoTrash(f.Dir, claimed, p.Trash->Files.Get(), p.Candidate);
    if (err == 0) {
      f.Guard.Lease = TFd();
      continue;
    }
    dropInfo(p, 0);
    struct stat src;
    if (err == ENOENT && fstatat(f.Dir, claimed.c_str(), &src, AT_SYMLINK_NOFOLLOW) != 0) {
      f.Result = ENOENT;  // the claimed file itself went
      continue;
    }
    ReleaseEntryAt(f.Dir, claimed, f.Name, f.Guard);
    // A file without an info file took the name: another name, on its own.
    f.Result = err == EEXIST ? Trash(f.Dir, f.Name, f.HostPath, f.Guard) : TrashFault(err);
  }
}

std::string HomeTrash() {
  // The trash of the user the process runs as, never one another user's HOME names.
  const std::string data = UserFolders().DataHome;
  return data.empty() ? "/.local/share/Trash" : data + "/Trash";
}

std::string TrashPathEncode(const std::string& Path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : Path) {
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

std::string TrashPathDecode(const std::string& Encoded) {
  auto val = [](char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < Encoded.size(); ++i) {
    if (Encoded[i] == '%' && i + 2 < Encoded.size() && val(Encoded[i + 1]) >= 0 &&
        val(Encoded[i + 2]) >= 0) {
      out += char(val(Encoded[i + 1]) * 16 + val(Encoded[i + 2]));
      i += 2;
    } else {
      out += Encoded[i];
    }
  }
  return out;
}

}  // namespace tidro
