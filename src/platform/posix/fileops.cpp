#include "platform/posix/fileops.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/beneath.h"
#include "platform/posix/deferredclose.h"
#include "platform/posix/folderlisting.h"
#include "platform/posix/openfiles.h"

namespace tidro {

namespace {

int WriteAll(int Fd, const char* Data, size_t Size) {
  while (Size > 0) {
    ssize_t n = write(Fd, Data, Size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    Data += n;
    Size -= size_t(n);
  }
  return 0;
}

// Copies the extended attributes of `In` to `Out` (ACLs and security labels among them).
// A source file system without them has none to keep; a target that cannot take one that
// is there fails the copy.
int CopyXattrs(int In, int Out) {
  ssize_t size = flistxattr(In, nullptr, 0);
  if (size < 0) return errno == ENOTSUP ? 0 : errno;
  std::vector<char> names;
  for (;;) {
    names.resize(size_t(size));
    size = size > 0 ? flistxattr(In, names.data(), names.size()) : 0;
    if (size >= 0) break;
    if (errno != ERANGE) return errno;
    size = flistxattr(In, nullptr, 0);  // grew meanwhile
    if (size < 0) return errno;
  }
  names.resize(size_t(size));
  std::vector<char> value;
  for (size_t pos = 0; pos < names.size(); pos += std::char_traits<char>::length(&names[pos]) + 1) {
    const char* name = &names[pos];
    ssize_t n = fgetxattr(In, name, nullptr, 0);
    if (n < 0) {
      if (errno == ENODATA) continue;  // taken away meanwhile
      return errno;
    }
    value.resize(size_t(n));
    n = n > 0 ? fgetxattr(In, name, value.data(), value.size()) : 0;
    if (n < 0) return errno;
    if (fsetxattr(Out, name, value.data(), size_t(n), 0) != 0) return errno;
  }
  return 0;
}

// Copies a regular file to a new entry (never replacing one), keeping owner, group, mode,
// times and extended attributes: a held copy is the file its owner had. Whatever cannot be
// kept fails the copy (and the original stays). A file held under the claim's lease is read
// through it: an open of its own would break the lease. `OnMade` is told of the new file the
// moment it exists, before anything is written into it; a failure there ends the copy.
int CopyFileExclusive(int FromDir, const std::string& From, int ToDir, const std::string& To,
                      const struct stat& St, const TActGuard& Guard,
                      const std::function<int(int Fd)>& OnMade = {}) {
  int in = Guard.Lease ? fcntl(Guard.Lease.Get(), F_DUPFD_CLOEXEC, 0)
                       : openat(FromDir, From.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return errno;
  int out = openat(ToDir, To.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) {
    int e = errno;
    close(in);
    return e;
  }
  int err = OnMade ? OnMade(out) : 0;
  std::vector<char> buf(1 << 16);
  while (!err) {
    ssize_t n = read(in, buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    if (n == 0) break;
    if ((err = WriteAll(out, buf.data(), size_t(n))) != 0) break;
  }
  // Owner and group first: a change of owner clears the set-user-ID and set-group-ID bits.
  struct stat made;
  if (!err && fstat(out, &made) != 0) err = errno;
  if (!err && (made.st_uid != St.st_uid || made.st_gid != St.st_gid) &&
      fchown(out, St.st_uid, St.st_gid) != 0)
    err = errno;
  if (!err) err = CopyXattrs(in, out);
  if (!err && fchmod(out, St.st_mode & 07777) != 0) err = errno;
  struct timespec times[2] = {St.st_atim, St.st_mtim};
  if (!err && futimens(out, times) != 0) err = errno;
  if (!err && fsync(out) != 0) err = errno;
  if (close(out) != 0 && !err) err = errno;
  close(in);
  if (err) unlinkat(ToDir, To.c_str(), 0);
  return err;
}

int CopyLinkExclusive(int FromDir, const std::string& From, int ToDir, const std::string& To,
                      const struct stat& St) {
  std::vector<char> target(size_t(St.st_size > 0 ? St.st_size : 255) + 1);
  ssize_t n = readlinkat(FromDir, From.c_str(), target.data(), target.size());
  if (n < 0) return errno;
  if (size_t(n) >= target.size()) return ENAMETOOLONG;  // changed under us
  if (symlinkat(std::string(target.data(), size_t(n)).c_str(), ToDir, To.c_str()) != 0)
    return errno;
  struct stat made;
  if (fstatat(ToDir, To.c_str(), &made, AT_SYMLINK_NOFOLLOW) == 0 &&
      (made.st_uid != St.st_uid || made.st_gid != St.st_gid) &&
      fchownat(ToDir, To.c_str(), St.st_uid, St.st_gid, AT_SYMLINK_NOFOLLOW) != 0) {
    const int err = errno;
    unlinkat(ToDir, To.c_str(), 0);
    return err;
  }
  struct timespec times[2] = {St.st_atim, St.st_mtim};
  utimensat(ToDir, To.c_str(), times, AT_SYMLINK_NOFOLLOW);
  return 0;
}

// A name of this process's own beside the entries of a folder; nobody else makes it. The
// process id is read once: a removal names one entry per file, and a fork never removes.
std::string PrivateName() {
  static std::atomic<uint64_t> counter{0};
  static const std::string head = ".tidro-" + std::to_string(getpid()) + "-";
  return head + std::to_string(++counter) + ".claim";
}

// The entry's own record (never a link's target), with its birth time where there is one.
int StatEntry(int Dir, const std::string& Name, struct statx& Sx) {
  if (statx(Dir, Name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
            STATX_BASIC_STATS | STATX_BTIME, &Sx) != 0)
    return errno;
  return 0;
}

int CheckEntry(const struct statx& Sx, const TActGuard& Guard) {
  const TFileIdentity id = IdentityOf(Sx);
  if (Guard.Expect.Known() && !Guard.Expect.Matches(id)) return kErrFileChanged;
  if (S_ISDIR(Sx.stx_mode)) return EISDIR;
  return 0;
}

// The size and write time the type judged the file by, where the caller gave them.
int CheckJudgedState(const struct statx& Sx, const TActGuard& Guard) {
  const TFileIdentity& want = Guard.Expect;
  if (want.Size < 0) return 0;
  if (int64_t(Sx.stx_size) != want.Size ||
      UnixToFileTime(Sx.stx_mtime.tv_sec, Sx.stx_mtime.tv_nsec) != want.WriteTime)
    return kErrFileRewritten;
  return 0;
}

// A lease that another process breaks sends its taker a signal (SIGIO), whose default action
// would end the program, until the lease is told to send none; the break is read from the
// lease itself (LeaseHolds).
void NoteLeaseBreaks(int) {}
void KeepLeaseBreaksHarmless() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction old;
    if (sigaction(SIGIO, nullptr, &old) != 0 || old.sa_handler != SIG_DFL ||
        (old.sa_flags & SA_SIGINFO))
      return;
    struct sigaction action = {};
    action.sa_handler = NoteLeaseBreaks;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGIO, &action, nullptr);
  });
}

// The in-use test on the claimed entry (see ClaimEntryAt). Where it takes the lease, `Held`
// tells that `Sx` was read from the leased file once the lease held.
int HoldUnused(int Dir, const std::string& Claimed, struct statx& Sx, const TActGuard& Guard,
               bool& Held) {
  Held = false;
  // A link is never open itself; other entries than files and links are never acted on.
  if (!Guard.RefuseInUse || !S_ISREG(Sx.stx_mode)) return 0;
  const TFileIdentity id = IdentityOf(Sx);
  KeepLeaseBreaksHarmless();
  // Not blocking: a file under another's lease (a run of another user acting on it) is in use.
  TFd fd(openat(Dir, Claimed.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd && errno == EWOULDBLOCK) return kErrFileInUse;
  if (fd) {
    // The lease is taken before the file is looked at: one look then tells both that the
    // opened file is the claimed one and how it stands (a write from now on breaks the lease).
    const bool leased = fcntl(fd.Get(), F_SETLEASE, F_WRLCK) == 0;
    const int leaseErr = errno;
    struct statx fx;
    if (statx(fd.Get(), "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &fx) != 0 ||
        !IdentityOf(fx).Matches(id))
      return kErrFileChanged;
    if (leased) {
      // A break is read from the lease itself: no signal for it from here on.
      fcntl(fd.Get(), F_SETOWN, 0);
      // An overlay grants the lease while the file is mapped into a process's memory.
      struct statfs fs;
      if (fstatfs(fd.Get(), &fs) == 0 && fs.f_type == OVERLAYFS_SUPER_MAGIC &&
          ProcessHoldsFile(id.Device, id.Inode, TProcessHold::MapsOnly))
        return kErrFileInUse;
      Guard.Lease = std::move(fd);
      Sx = fx;
      Held = true;
      return 0;
    }
    // Another descriptor or map of the file is open somewhere.
    if (leaseErr == EAGAIN) return kErrFileInUse;
  }
  // No lease here (unreadable file, a file system without leases, another user's file): the
  // processes this one may look at, without the descriptor of this test.
  fd = TFd();
  return ProcessHoldsFile(id.Device, id.Inode) ? kErrFileInUse : 0;
}

bool RenameNoReplaceUnsupported(int Err) {
  return Err == EINVAL || Err == ENOSYS || Err == EOPNOTSUPP;
}

}  // namespace

namespace {

// The claim of an entry whose record `Sx` was read just now and passed CheckEntry.
int ClaimCheckedAt(int Dir, const std::string& Name, const TActGuard& Guard, std::string& Claimed,
                   struct statx& Sx) {
  Claimed = PrivateName();
  if (Guard.Journal) {
    if (int err = Guard.Journal->NoteClaim(Guard.Folder, Claimed, Name, IdentityOf(Sx))) return err;
  }
  if (renameat2(Dir, Name.c_str(), Dir, Claimed.c_str(), RENAME_NOREPLACE) != 0) {
    const int err = errno;
    if (!RenameNoReplaceUnsupported(err)) return err;
    // The file system cannot rename without replacing: act on the name, checked just now.
    Claimed = Name;
    bool held = false;
    return HoldUnused(Dir, Name, Sx, Guard, held);
  }
  // Another entry may have taken the name between the check and the rename.
  int err = StatEntry(Dir, Claimed, Sx);
  if (err == 0) err = CheckEntry(Sx, Guard);
  bool held = false;
  if (err == 0) err = HoldUnused(Dir, Claimed, Sx, Guard, held);
  // Written to since its type judged it? Looked at once the lease is held: a write from now
  // on needs an open, which breaks the lease. A leased file was looked at so just now.
  if (err == 0 && !held) err = StatEntry(Dir, Claimed, Sx);
  if (err == 0) err = CheckJudgedState(Sx, Guard);
  if (err) ReleaseEntryAt(Dir, Claimed, Name, Guard);
  return err;
}

}  // namespace

int ClaimEntryAt(int Dir, const std::string& Name, const TActGuard& Guard, std::string& Claimed) {
  struct statx sx;
  if (int err = StatEntry(Dir, Name, sx)) return err;
  if (int err = CheckEntry(sx, Guard)) return err;
  return ClaimCheckedAt(Dir, Name, Guard, Claimed, sx);
}

void ReleaseEntryAt(int Dir, const std::string& Claimed, const std::string& Name,
                    const TActGuard& Guard) {
  if (RestoreClaimedAt(Dir, Claimed, Name) != 0 && Guard.Journal) Guard.Journal->KeepForNextRun();
  Guard.Lease = TFd();
}

int LeaseHolds(const TActGuard& Guard) {
  if (!Guard.Lease) return 0;
  return fcntl(Guard.Lease.Get(), F_GETLEASE) == F_WRLCK ? 0 : kErrFileInUse;
}

int DeleteEntryAt(int Dir, const std::string& Name, const TActGuard& Guard) {
  struct statx sx;
  if (int err = StatEntry(Dir, Name, sx)) return err;
  if (int err = CheckEntry(sx, Guard)) return err;
  if (!S_ISLNK(sx.stx_mode) && !(sx.stx_mode & S_IWUSR)) return EACCES;
  std::string claimed;
  if (int err = ClaimCheckedAt(Dir, Name, Guard, claimed, sx)) return err;
  // Whatever holds the claimed name is removed itself: a link is removed, never its target;
  // a folder is refused by unlinkat.
  if (int err = LeaseHolds(Guard); err != 0 || unlinkat(Dir, claimed.c_str(), 0) != 0) {
    if (err == 0) err = errno;
    ReleaseEntryAt(Dir, claimed, Name, Guard);
    return err;
  }
  // The name is gone: freeing the file, at the lease's close, need not hold up a run's next
  // file.
  if (Guard.Journal) CloseDeletedLater(std::move(Guard.Lease));
  return 0;
}

namespace {

// Puts the claimed entry at the target: without replacing, or over a file in one step.
int PlaceClaimed(int FromDir, const std::string& Claimed, int ToDir, const std::string& To,
                 bool ReplaceExisting, bool IsFolder) {
  if (ReplaceExisting) {
    struct stat tst;
    if (fstatat(ToDir, To.c_str(), &tst, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(tst.st_mode))
      return EEXIST;  // a folder never gives way
    if (renameat(FromDir, Claimed.c_str(), ToDir, To.c_str()) != 0) return errno;
    return 0;
  }
  if (renameat2(FromDir, Claimed.c_str(), ToDir, To.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int err = errno;
  if (!RenameNoReplaceUnsupported(err)) return err;
  if (!IsFolder) {
    // A hard link never replaces.
    if (linkat(FromDir, Claimed.c_str(), ToDir, To.c_str(), 0) != 0) return errno;
    if (unlinkat(FromDir, Claimed.c_str(), 0) != 0) {
      const int e = errno;
      unlinkat(ToDir, To.c_str(), 0);
      return e;
    }
    return 0;
  }
  struct stat tst;
  if (fstatat(ToDir, To.c_str(), &tst, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  return renameat(FromDir, Claimed.c_str(), ToDir, To.c_str()) == 0 ? 0 : errno;
}

// Another file system: a copy under a private name beside the target, put in place, and
// then the original goes.
int MoveAcross(int FromDir, const std::string& Claimed, int ToDir, const std::string& To,
               const struct stat& St, bool ReplaceExisting, const TActGuard& Guard) {
  // A target that is taken is known before anything is read (reading sets access times).
  struct stat tst;
  if (fstatat(ToDir, To.c_str(), &tst, AT_SYMLINK_NOFOLLOW) == 0 &&
      (!ReplaceExisting || S_ISDIR(tst.st_mode)))
    return EEXIST;
  const std::string temp = PrivateName();
  if (Guard.Journal) {
    if (int err = Guard.Journal->NoteTemp(Guard.TargetFolder, temp)) return err;
  }
  // The copy is noted with its identity as soon as it exists: a replay removes it only
  // while it is that file, and once it has its name, it is the moved file.
  auto noteMade = [&](int Dir, const std::string& Name) {
    TFileIdentity id;
    if (!Guard.Journal) return 0;
    if (int e = EntryIdentityAt(Dir, Name, id)) return e;
    return Guard.Journal->NoteTempMade(Guard.TargetFolder, temp, To, Guard.Folder, Claimed, id);
  };
  int err = S_ISREG(St.st_mode)   ? CopyFileExclusive(FromDir, Claimed, ToDir, temp, St, Guard,
                                                      [&](int Fd) { return noteMade(Fd, ""); })
            : S_ISLNK(St.st_mode) ? CopyLinkExclusive(FromDir, Claimed, ToDir, temp, St)
                                  : EXDEV;
  if (!err && S_ISLNK(St.st_mode) && (err = noteMade(ToDir, temp)) != 0)
    unlinkat(ToDir, temp.c_str(), 0);
  if (err) return err;
  // A program that opened the file during the copy may have changed it.
  err = LeaseHolds(Guard);
  if (err == 0) err = PlaceClaimed(ToDir, temp, ToDir, To, ReplaceExisting, false);
  if (err) {
    unlinkat(ToDir, temp.c_str(), 0);
    return err;
  }
  if (unlinkat(FromDir, Claimed.c_str(), 0) != 0) {
    err = errno;
    // Keep the original; the copy goes unless it replaced an older one.
    if (!ReplaceExisting) unlinkat(ToDir, To.c_str(), 0);
    return err;
  }
  return 0;
}

}  // namespace

int MoveEntryAt(int FromDir, const std::string& From, int ToDir, const std::string& To,
                const TActGuard& Guard, bool ReplaceExisting) {
  struct stat st;
  if (fstatat(FromDir, From.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  // Folders may be moved by callers that name no identity; a found file never is a folder.
  if (S_ISDIR(st.st_mode) && !Guard.Expect.Known() && !ReplaceExisting)
    return PlaceClaimed(FromDir, From, ToDir, To, false, true);
  std::string claimed;
  if (int err = ClaimEntryAt(FromDir, From, Guard, claimed)) return err;
  struct stat cst;
  if (fstatat(FromDir, claimed.c_str(), &cst, AT_SYMLINK_NOFOLLOW) != 0) cst = st;
  int err = LeaseHolds(Guard);
  if (err == 0) err = PlaceClaimed(FromDir, claimed, ToDir, To, ReplaceExisting, false);
  if (err == EXDEV) err = MoveAcross(FromDir, claimed, ToDir, To, cst, ReplaceExisting, Guard);
  if (err) ReleaseEntryAt(FromDir, claimed, From, Guard);
  return err;
}

int SetAttributesAt(int Dir, const std::string& Name, uint32_t Attributes) {
  struct stat st;
  if (fstatat(Dir, Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (S_ISLNK(st.st_mode)) return 0;
  mode_t mode = st.st_mode & 07777;
  if (Attributes & faReadOnly)
    mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
  else
    mode |= S_IWUSR;
  if (mode == (st.st_mode & 07777)) return 0;
  // Never through a link, even one that took the file's place since the stat.
  if (fchmodat(Dir, Name.c_str(), mode, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  return 0;
}

bool EntryIsFileAt(int Dir, const std::string& Name) {
  struct stat st;
  return fstatat(Dir, Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode);
}

bool EntryExistsAt(int Dir, const std::string& Name) {
  struct stat st;
  return fstatat(Dir, Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

int ForceHostDirectories(const std::string& Path) {
  struct stat st;
  if (stat(Path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : EEXIST;
  size_t slash = Path.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    int err = ForceHostDirectories(Path.substr(0, slash));
    if (err) return err;
  }
  if (mkdir(Path.c_str(), 0777) != 0 && errno != EEXIST) return errno;
  if (stat(Path.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : EEXIST;
}

bool HostEntryExists(const std::string& Path) {
  struct stat st;
  return lstat(Path.c_str(), &st) == 0;
}

}  // namespace tidro
