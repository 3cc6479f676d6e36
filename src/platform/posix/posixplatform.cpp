// The posix backend of the platform interface.
#include <fcntl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "platform/casefolding.h"
#include "platform/platform.h"
#include "platform/posix/atomicfile.h"
#include "platform/posix/beneath.h"
#include "platform/posix/deferredclose.h"
#include "platform/posix/drivetable.h"
#include "platform/posix/elfsection.h"
#include "platform/posix/filelock.h"
#include "platform/posix/fileops.h"
#include "platform/posix/folderlisting.h"
#include "platform/posix/freedesktoptrash.h"
#include "platform/posix/holdingwalk.h"
#include "platform/posix/localeclock.h"
#include "platform/posix/ownfile.h"
#include "platform/posix/packagefiles.h"
#include "platform/posix/regstore.h"
#include "platform/posix/scratchfile.h"
#include "platform/posix/usablecpus.h"
#include "platform/posix/userhome.h"
#include "platform/syserror.h"
#include "util/threadcount.h"

namespace tidro {

namespace {

std::vector<TDrive> DefaultDriveTable() {
  if (const char* v = std::getenv("TIDRO_DRIVES")) return ParseDriveOverride(v);
  std::ifstream in("/proc/self/mountinfo");
  std::stringstream text;
  text << in.rdbuf();
  return BuildDriveTable(ParseMountInfo(text.str()), SystemMountProbe());
}

// A run log: every Write goes to the file at once, so a full disk is noticed at the line
// that did not fit.
class TPosixOutFile : public IOutFile {
 public:
  explicit TPosixOutFile(int Fd) : Fd_(Fd) {}
  ~TPosixOutFile() override {
    if (Fd_ >= 0) close(Fd_);
  }
  // A write that the file system takes only in part (a full disk) is taken back, so that a
  // log never holds a cut line that the next write would complete into a wrong one.
  void Write(const std::string& Bytes) override {
    if (Fd_ < 0) throw std::runtime_error(SysErrorText(EBADF));
    // Where the file ends is asked once (a clean-up writes a line per file); an appended
    // log ends past what earlier runs wrote, not at the position an open gives it.
    if (End_ < 0) End_ = lseek(Fd_, 0, SEEK_END);
    const off_t start = End_;
    if (int err = WriteAllBytes(Fd_, Bytes.data(), Bytes.size())) {
      if (start >= 0 && ftruncate(Fd_, start) == 0) lseek(Fd_, start, SEEK_SET);
      throw std::runtime_error(SysErrorText(err));
    }
    if (End_ >= 0) End_ += off_t(Bytes.size());
  }
  void Flush() override {}
  void Close() override {
    if (Fd_ < 0) return;
    int fd = Fd_;
    Fd_ = -1;
    if (close(fd) != 0 && errno != EINTR) throw std::runtime_error(SysErrorText(errno));
  }

 private:
  int Fd_;
  off_t End_ = -1;  // the end of what this log wrote; -1 until first asked
};

// The whole content of an open file (closed here); throws with the system's text.
std::string ReadWholeFile(int Fd) {
  if (Fd < 0) throw std::runtime_error(SysErrorText(errno));
  const TFd held(Fd);
  struct stat st;
  if (fstat(Fd, &st) != 0) throw std::runtime_error(SysErrorText(errno));
  if (!S_ISREG(st.st_mode))
    throw std::runtime_error(S_ISDIR(st.st_mode) ? SysErrorText(EISDIR)
                                                 : std::string("Not a regular file"));
  std::string out;
  char buf[65536];
  for (;;) {
    const ssize_t n = read(Fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(SysErrorText(errno));
    }
    if (n == 0) break;
    out.append(buf, size_t(n));
  }
  return out;
}

// Starts a program with one argument, without a shell, in a session of its own; it is
// reaped by a thread of its own so that it never stays a zombie.
int SpawnDetached(const char* Program, const std::string& Argument) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  std::string prog = Program;
  std::string arg = Argument;
  char* argv[] = {prog.data(), arg.data(), nullptr};
  pid_t pid;
  int err = posix_spawnp(&pid, Program, &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (err) return err;
  std::thread([pid] {
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return 0;
}

// The C library gives each thread a heap of its own, which keeps what the thread once used:
// with a reader per core a walk's memory grew with the machine's cores. Two heaps serve the
// threads of a walk without waiting on each other much; a limit the user set stays.
void LimitThreadHeaps() {
#if defined(__GLIBC__) && defined(M_ARENA_MAX)
  static std::once_flag once;
  std::call_once(once, [] {
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (!std::getenv("MALLOC_ARENA_MAX") &&
        !(tunables && std::string_view(tunables).find("arena_max") != std::string_view::npos))
      mallopt(M_ARENA_MAX, 2);
  });
#endif
}

class TPosixPlatform : public IPlatform {
 public:
  explicit TPosixPlatform(std::vector<TDrive> Drives) : Table_(std::move(Drives)) {
    LimitThreadHeaps();
    UseSystemCaseFolding();
  }

  // ---- Drives
  uint32_t LogicalDrives() override {
    uint32_t mask = 0;
    for (const auto& d : Table_.Drives())
      mask |= 1u << (d.Letter - 'A');
    return mask;
  }
  TDriveType DriveType(char Letter) override {
    const TDrive* d = Table_.Find(Letter);
    return d ? d->Type : TDriveType::NoRootDir;
  }
  std::string QueryDosDevice(char Letter, int& Error) override {
    const TDrive* d = Table_.Find(Letter);
    Error = d ? 0 : ENOENT;
    return d ? d->DosTarget : std::string();
  }
  std::optional<uint32_t> VolumeSerial(char Letter) override {
    const TDrive* d = Table_.Find(Letter);
    struct statvfs sv;
    if (!d || statvfs(d->Root.c_str(), &sv) != 0) return std::nullopt;
    uint64_t id = sv.f_fsid;
    return uint32_t(id ^ (id >> 32));
  }
  std::optional<uint64_t> DriveTotalSize(char Letter) override {
    const TDrive* d = Table_.Find(Letter);
    struct statvfs sv;
    if (!d || statvfs(d->Root.c_str(), &sv) != 0) return std::nullopt;
    return uint64_t(sv.f_blocks) * sv.f_frsize;
  }
  bool IsNTPlatform() override { return true; }

  // ---- Paths
  std::optional<std::string> ToHostPath(const std::string& DrivePath) override {
    return Table_.ToHostPath(DrivePath);
  }
  std::optional<std::string> ToDrivePath(const std::string& HostPath) override {
    return Table_.ToDrivePath(HostPath);
  }

  // ---- Directory search
  // Everything below a drive root is reached only through real folders (see beneath.h).
  std::unique_ptr<IFolderListing> ListFolder(const std::string& Folder) override {
    TDriveRef ref;
    if (!Resolve(Folder, ref)) return nullptr;
    const TFd root = OpenRoot(ref);
    if (!root) return nullptr;
    return ListOpenFolder(OpenFolderBeneath(root.Get(), ref.Rel, true), ref.Rel.empty());
  }
  std::optional<TFindData> FindFile(const std::string& Path) override {
    TEntryRef entry;
    bool parentIsRoot = false;
    if (OpenEntry(Path, entry, &parentIsRoot) != 0) return std::nullopt;  // a root has none
    return FindEntryAt(entry.Folder.Get(), entry.Name, parentIsRoot);
  }

  // The folder is opened once, from the drive root down and never through a link, as
  // FindFile opens it; each look is then one statx relative to it.
  std::unique_ptr<IFolderLookup> HoldFolderForLookups(const std::string& Folder) override {
    TDriveRef ref;
    int fd = -1;
    if (Resolve(Folder, ref)) {
      const TFd root = OpenRoot(ref);
      if (root) fd = OpenFolderBeneath(root.Get(), ref.Rel, false);
    }
    return LookupInOpenFolder(fd, ref.Rel.empty());
  }

  // ---- File operations
  int DeleteFile(const std::string& Path, const TFileIdentity& Expect) override {
    std::lock_guard<std::mutex> lock(RunMutex_);
    int dir = -1;
    std::string name, host;
    if (int err = RemovalEntry(Path, dir, name, host)) return err;
    return DeleteEntryAt(dir, name, Guard(Expect, host));
  }
  int MoveFile(const std::string& From, const std::string& To, const TFileIdentity& Expect,
               bool ReplaceExisting) override {
    TEntryRef source, target;
    std::string fromHost, toHost;
    if (int err = OpenEntry(From, source, nullptr, &fromHost)) return err;
    if (int err = OpenEntry(To, target, nullptr, &toHost)) return err;
    std::lock_guard<std::mutex> lock(RunMutex_);
    return MoveEntryAt(source.Folder.Get(), source.Name, target.Folder.Get(), target.Name,
                       Guard(Expect, fromHost, toHost), ReplaceExisting);
  }
  // The target's folder is opened, made and checked from the drive root down, and the file
  // is moved relative to that descriptor: no folder swapped in meanwhile can receive it.
  int HoldFile(const std::string& From, const std::string& To,
               const TFileIdentity& Expect) override {
    std::lock_guard<std::mutex> lock(RunMutex_);
    int dir = -1;
    std::string name, fromHost;
    if (int err = RemovalEntry(From, dir, name, fromHost)) return err;
    TDriveRef target;
    if (!Resolve(To, target) || target.Rel.empty()) return ENOENT;
    const size_t slash = target.Rel.rfind('/');
    if (slash == std::string::npos) return EINVAL;  // the holding folder is a folder
    // The held folder of the last hold serves the files that follow it there: it was made
    // and checked, from the drive root down, for the first of them.
    const std::string heldKey = target.Root + '\0' + target.Rel.substr(0, slash);
    const bool reuse = Removing_ && LastHeld_ && LastHeldKey_ == heldKey;
    if (!reuse) {
      LastHeld_ = TFd();
      LastHeldKey_.clear();
      TFd opened;
      auto heldRoot = HeldRoots_.find(target.Root);
      const int root = heldRoot != HeldRoots_.end()
                           ? heldRoot->second.Get()
                           : (opened = TFd(OpenHostFolder(target.Root))).Get();
      if (root < 0) return ENOENT;
      if (int err = OpenHoldingFolder(root, target.Rel.substr(0, slash), true, LastHeld_))
        return err;
      if (Removing_) LastHeldKey_ = heldKey;
    }
    const int err = MoveEntryAt(dir, name, LastHeld_.Get(), target.Rel.substr(slash + 1),
                                Guard(Expect, fromHost, target.Host), true);
    // A held folder taken away meanwhile (as empty, by another run or a restore) is made
    // again by the next try.
    if (err != 0 || !Removing_) {
      LastHeld_ = TFd();
      LastHeldKey_.clear();
    }
    return err;
  }
  int MoveBack(const std::string& From, const std::string& To, const TFileIdentity& Expect,
               bool DryRun) override {
    TEntryRef source;
    TDriveRef target;
    std::string fromHost;
    if (int err = OpenEntry(From, source, nullptr, &fromHost)) return err;
    struct stat held;
    if (fstatat(source.Folder.Get(), source.Name.c_str(), &held, AT_SYMLINK_NOFOLLOW) != 0)
      return errno;
    if (!Resolve(To, target) || target.Rel.empty()) return ENOENT;
    const size_t slash = target.Rel.rfind('/');
    const TFd root = OpenRoot(target);
    if (!root) return ENOENT;
    TFd folder;
    bool made = false;
    if (int err = OpenWayBack(root.Get(), target.Root,
                              slash == std::string::npos ? "" : target.Rel.substr(0, slash), DryRun,
                              folder, made))
      return err;
    const std::string name = slash == std::string::npos ? target.Rel : target.Rel.substr(slash + 1);
    struct stat fst;
    if (folder && fstat(folder.Get(), &fst) != 0) return errno;
    // Another user's file never lands in a folder that is not his.
    if (!MayMoveBack(held.st_uid, made ? nullptr : &fst)) return kErrNotOwnFile;
    struct stat st;
    if (folder && fstatat(folder.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    if (DryRun) return 0;
    std::lock_guard<std::mutex> lock(RunMutex_);
    return MoveEntryAt(source.Folder.Get(), source.Name, folder.Get(), name,
                       Guard(Expect, fromHost, target.Host), false);
  }
  int SetFileAttributes(const std::string& Path, uint32_t Attributes) override {
    TEntryRef entry;
    if (int err = OpenEntry(Path, entry)) return err;
    return SetAttributesAt(entry.Folder.Get(), entry.Name, Attributes);
  }
  int ForceDirectories(const std::string& Folder) override {
    TDriveRef ref;
    if (!Resolve(Folder, ref)) return ENOENT;
    const TFd root = OpenRoot(ref);
    if (!root) return ENOENT;
    return ForceFoldersBeneath(root.Get(), ref.Rel);
  }
  int RemoveEmptyFolder(const std::string& Folder) override {
    TEntryRef entry;
    if (int err = OpenEntry(Folder, entry)) return err;
    // unlinkat removes only an empty folder and never follows a link in its place.
    return unlinkat(entry.Folder.Get(), entry.Name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
  }
  bool FileExists(const std::string& Path) override {
    std::lock_guard<std::mutex> lock(RunMutex_);
    int dir = -1;
    std::string name, host;
    return RemovalEntry(Path, dir, name, host) == 0 && EntryIsFileAt(dir, name);
  }
  std::optional<std::string> GetShortPathName(const std::string& Path) override {
    // Linux names have no short form: a path that exists is its own short path. Asked for
    // every matched file of a search that has protections, so it stays one lstat; it only
    // reports, it never acts on a file.
    auto host = Table_.ToHostPath(Path);
    if (!host || !HostEntryExists(*host)) return std::nullopt;
    return Path;
  }
  bool SameEntry(const std::string& A, const std::string& B) override {
    TEntryRef ea, eb;
    if (OpenEntry(A, ea) != 0 || OpenEntry(B, eb) != 0 || ea.Name != eb.Name) return false;
    struct stat fa, fb, sa, sb;
    return fstat(ea.Folder.Get(), &fa) == 0 && fstat(eb.Folder.Get(), &fb) == 0 &&
           fa.st_dev == fb.st_dev && fa.st_ino == fb.st_ino &&
           fstatat(ea.Folder.Get(), ea.Name.c_str(), &sa, AT_SYMLINK_NOFOLLOW) == 0 &&
           fstatat(eb.Folder.Get(), eb.Name.c_str(), &sb, AT_SYMLINK_NOFOLLOW) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }
  std::vector<int> TrashFiles(const std::vector<TTrashItem>& Items) override {
    std::vector<int> results(Items.size(), 0);
    // The trash folders are opened and checked once for the batch, and each folder of its
    // files once: the files of one folder are acted on beneath the folder opened for them.
    TTrashBatch batch;
    std::map<std::string, TFd> folders;
    std::vector<TTrashBatch::TFile> files;
    std::vector<size_t> at;
    std::unique_lock<std::mutex> lock(RunMutex_);
    for (size_t i = 0; i < Items.size(); ++i) {
      TDriveRef ref;
      std::string folder, name;
      int err = Resolve(Items[i].Path, ref) ? 0 : ENOENT;
      if (err == 0 && ref.Rel.empty()) err = EINVAL;
      if (err == 0) {
        folder = ref.Root + '\0' + ParentOf(ref.Host);
        auto found = folders.find(folder);
        if (found == folders.end()) {
          TEntryRef entry;
          err = OpenEntryLocked(ref, entry);
          if (err == 0) found = folders.emplace(folder, std::move(entry.Folder)).first;
        }
        if (err == 0) {
          const size_t slash = ref.Rel.rfind('/');
          name = slash == std::string::npos ? ref.Rel : ref.Rel.substr(slash + 1);
          files.push_back(
              {found->second.Get(), name, ref.Host, Guard(Items[i].Identity, ref.Host)});
          at.push_back(i);
        }
      }
      results[i] = err;
    }
    // The folders are the batch's own: the run's lock is not needed while it moves files.
    lock.unlock();
    batch.TrashAll(files);
    for (size_t k = 0; k < files.size(); ++k)
      results[at[k]] = files[k].Result;
    return results;
  }
  std::string SysErrorMessage(int Code) override { return SysErrorText(Code); }

  // ---- Special folders
  std::optional<std::string> TempPath() override {
    std::string tmp = "/tmp";
    struct stat st;
    if (const char* t = std::getenv("TMPDIR");
        t && *t == '/' && stat(t, &st) == 0 && S_ISDIR(st.st_mode))
      tmp = t;
    auto drive = Table_.ToDrivePath(tmp);
    if (!drive) return std::nullopt;
    if (drive->back() != '\\') *drive += '\\';
    return drive;
  }
  std::optional<std::string> HomeTrashFolder() override { return Table_.ToDrivePath(HomeTrash()); }
  std::optional<TFileIdentity> HostIdentity(const std::string& HostPath) override {
    struct stat st;
    if (HostPath.empty() || stat(HostPath.c_str(), &st) != 0) return std::nullopt;
    return TFileIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino)};
  }
  std::optional<TFileIdentity> HomeTrashIdentity() override { return HostIdentity(HomeTrash()); }
  std::shared_ptr<const TPackageFiles> ReadPackageFiles(const TPackageRead& How) override {
    return PackageFiles_.Get(PackageDatabaseRoot(), How);
  }
  std::shared_ptr<const TPackageNames> ReadPackageNames(const TPackageRead& How) override {
    return PackageFiles_.Names(PackageDatabaseRoot(), How);
  }

  // ---- Runs
  void BeginRemovals() override {
    std::lock_guard<std::mutex> lock(RunMutex_);
    if (HeldRoots_.empty()) {
      for (const auto& d : Table_.Drives())
        HeldRoots_.emplace(d.Root, TFd(OpenHostFolder(d.Root)));
      LastFolder_ = TFd();
      LastFolderHost_.clear();
      LastHeld_ = TFd();
      LastHeldKey_.clear();
    }
    Removing_ = true;
  }
  void EndRemovals() override {
    std::lock_guard<std::mutex> lock(RunMutex_);
    HeldRoots_.clear();
    LastFolder_ = TFd();
    LastFolderHost_.clear();
    LastHeld_ = TFd();
    LastHeldKey_.clear();
    Removing_ = false;
    CloseDeletedNow();
    Journal_.Close();
  }
  TClaimRecovery RecoverClaims(const std::string& JournalFolder) override {
    // The journals and their folder are this user's own: another user's folder is refused
    // before anything in it is read (one not made yet is made by the first journal).
    const size_t slash = JournalFolder.rfind('/');
    if (slash != std::string::npos && slash > 0) {
      const std::string above = JournalFolder.substr(0, slash);
      if (!OpenOwnFolder(above, JournalFolder) && errno != ENOENT)
        throw std::runtime_error(SysErrorText(errno));
    }
    if (!OpenOwnFolder(JournalFolder) && errno != ENOENT && errno != ENOTDIR)
      throw std::runtime_error(SysErrorText(errno));
    Journal_.SetFolder(JournalFolder);
    return RecoverClaimJournals(JournalFolder);
  }
  std::optional<std::string> InternetCachePath() override { return std::nullopt; }
  std::optional<std::string> WindowsPath() override { return std::nullopt; }
  std::optional<std::string> ThumbnailCachePath() override {
    const std::string cache = UserFolders().CacheHome;
    if (cache.empty() || cache[0] != '/') return std::nullopt;
    auto drive = Table_.ToDrivePath(cache + "/thumbnails");
    if (!drive) return std::nullopt;
    if (drive->back() != '\\') *drive += '\\';
    return drive;
  }

  // ---- Program files
  std::string ExePath() override {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
    return n > 0 && size_t(n) < sizeof buf ? std::string(buf, size_t(n)) : std::string();
  }
  bool HostFileExists(const std::string& HostPath) override {
    struct stat st;
    return stat(HostPath.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
  }
  bool HostEntryExists(const std::string& HostPath) override {
    struct stat st;
    return lstat(HostPath.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
  }
  std::string ReadHostFile(const std::string& HostPath) override {
    // Not blocking on the open: a pipe in the file's place is refused, not waited for.
    return ReadWholeFile(OpenOwnFile(HostPath, O_RDONLY | O_NONBLOCK));
  }
  std::string ReadNamedHostFile(const std::string& HostPath) override {
    return ReadWholeFile(open(HostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  }
  void WriteHostFileAtomic(const std::string& HostPath, const std::string& Bytes) override {
    if (int err = WriteFileAtomic(HostPath, Bytes))
      throw THostFileError(HostPath, SysErrorText(err));
  }
  int DeleteHostFile(const std::string& HostPath) override {
    if (unlink(HostPath.c_str()) != 0 && errno != ENOENT) return errno;
    return 0;
  }
  std::unique_ptr<IOutFile> OpenOutFile(const std::string& HostPath, bool Append) override {
    const int fd = OpenOwnFile(HostPath, O_WRONLY | O_CREAT | (Append ? O_APPEND : O_TRUNC), 0666);
    if (fd < 0) throw std::runtime_error(SysErrorText(errno));
    return std::make_unique<TPosixOutFile>(fd);
  }
  std::unique_ptr<IHeldLock> TryLockHostFile(const std::string& HostPath, int& Error) override {
    return TryLockFile(HostPath, Error);
  }
  std::unique_ptr<IScratchFile> CreateScratchFile(const std::string& HostFolder,
                                                  int& Error) override {
    return CreateHostScratchFile(HostFolder, Error);
  }
  std::string ReadVersionBlock(const std::string& HostPath) override {
    return ReadElfSection(HostPath, ".tidro_version");
  }

  // ---- Registry
  bool RegKeyExists(TRegRoot Root, const std::string& Key) override {
    return Registry_.KeyExists(Root, Key);
  }
  void RegCreateKey(TRegRoot Root, const std::string& Key) override {
    Registry_.CreateKey(Root, Key);
  }
  void RegDeleteKey(TRegRoot Root, const std::string& Key) override {
    Registry_.DeleteKey(Root, Key);
  }
  bool RegValueExists(TRegRoot Root, const std::string& Key, const std::string& Name) override {
    return Registry_.ValueExists(Root, Key, Name);
  }
  std::optional<std::string> RegReadBinary(TRegRoot Root, const std::string& Key,
                                           const std::string& Name, size_t MaxSize) override {
    return Registry_.ReadBinary(Root, Key, Name, MaxSize);
  }
  void RegWriteBinary(TRegRoot Root, const std::string& Key, const std::string& Name,
                      const std::string& Bytes) override {
    Registry_.WriteBinary(Root, Key, Name, Bytes);
  }

  // ---- Clock, time zone and locale
  std::optional<TCivilTime> FileTimeToLocal(uint64_t FileTime) override {
    return FileTimeToLocalFields(FileTime);
  }
  TCivilTime Now() override { return LocalNow(); }
  TLocaleInfo Locale() override { return UserLocaleInfo(); }

  // ---- Shell and threads
  int ShellOpen(const std::string& HostPath) override {
    return SpawnDetached("xdg-open", HostPath);
  }
  void LowerThreadPriority() override {
    const id_t tid = id_t(syscall(SYS_gettid));
    errno = 0;
    int nice = getpriority(PRIO_PROCESS, tid);
    if (nice == -1 && errno != 0) return;
    setpriority(PRIO_PROCESS, tid, nice + 1);
  }
  unsigned WalkThreads() override {
    return WalkThreadCount(std::getenv("TIDRO_THREADS"), UsableCpus());
  }

 private:
  // A drive path as the root of its drive and the rest below it ("" for the root itself).
  struct TDriveRef {
    std::string Root, Rel, Host;
  };
  bool Resolve(const std::string& DrivePath, TDriveRef& Out) {
    auto host = Table_.ToHostPath(DrivePath);
    const TDrive* drive = DrivePath.empty() ? nullptr : Table_.Find(DrivePath[0]);
    if (!host || !drive || host->compare(0, drive->Root.size(), drive->Root) != 0) return false;
    Out.Root = drive->Root;
    Out.Host = *host;
    const size_t skip = drive->Root.size() + (drive->Root == "/" ? 0 : 1);
    Out.Rel = host->size() > skip ? host->substr(skip) : std::string();
    return true;
  }
  // The open folder that holds the entry of a drive path; errno (ENOENT for no drive path,
  // EINVAL for a drive root).
  int OpenEntry(const std::string& Path, TEntryRef& Out, bool* ParentIsRoot = nullptr,
                std::string* HostPath = nullptr) {
    TDriveRef ref;
    if (!Resolve(Path, ref)) return ENOENT;
    if (ref.Rel.empty()) return EINVAL;
    if (HostPath) *HostPath = ref.Host;
    const TFd root = OpenRoot(ref);
    if (!root) return ENOENT;
    if (ParentIsRoot) *ParentIsRoot = ref.Rel.find('/') == std::string::npos;
    return OpenParentBeneath(root.Get(), ref.Rel, Out);
  }

  // The open folder that holds the entry of `ref` (not a drive root), with RunMutex_ held:
  // beneath the root held for the run, else the root opened by its path now.
  int OpenEntryLocked(const TDriveRef& Ref, TEntryRef& Out) {
    auto it = HeldRoots_.find(Ref.Root);
    if (it != HeldRoots_.end()) {
      if (!it->second) return ENOENT;
      return OpenParentBeneath(it->second.Get(), Ref.Rel, Out);
    }
    const TFd root(OpenHostFolder(Ref.Root));
    if (!root) return ENOENT;
    return OpenParentBeneath(root.Get(), Ref.Rel, Out);
  }
  // The open folder that holds the entry of a drive path for a removal, with RunMutex_ held;
  // `dir` stays open until the lock is released. While removals go on the folder opened last
  // is kept and serves the files of that folder that follow (a search hands them on one
  // after another): each of them is acted on beneath the folder that was opened, never
  // through a link, for the first.
  int RemovalEntry(const std::string& Path, int& Dir, std::string& Name, std::string& Host) {
    TDriveRef ref;
    if (!Resolve(Path, ref)) return ENOENT;
    if (ref.Rel.empty()) return EINVAL;
    Host = ref.Host;
    const std::string folder = ref.Root + '\0' + ParentOf(ref.Host);
    if (!Removing_ || !LastFolder_ || LastFolderHost_ != folder) {
      TEntryRef entry;
      if (int err = OpenEntryLocked(ref, entry)) return err;
      LastFolder_ = std::move(entry.Folder);
      LastFolderHost_ = Removing_ ? folder : std::string();
      LastName_ = std::move(entry.Name);
    } else {
      const size_t slash = ref.Rel.rfind('/');
      LastName_ = slash == std::string::npos ? ref.Rel : ref.Rel.substr(slash + 1);
      if (LastName_ == "." || LastName_ == "..") return EINVAL;
    }
    Dir = LastFolder_.Get();
    Name = LastName_;
    return 0;
  }
  // The drive root: the folder held for the run, else opened by its path now.
  TFd OpenRoot(const TDriveRef& Ref) {
    {
      std::lock_guard<std::mutex> lock(RunMutex_);
      auto it = HeldRoots_.find(Ref.Root);
      if (it != HeldRoots_.end())
        return TFd(it->second ? fcntl(it->second.Get(), F_DUPFD_CLOEXEC, 0) : -1);
    }
    return TFd(OpenHostFolder(Ref.Root));
  }
  // Called with RunMutex_ held. A clean-up notes its claims in the journal; the host paths
  // are those of the entries acted on.
  TActGuard Guard(const TFileIdentity& Expect, const std::string& Host,
                  const std::string& TargetHost = {}) {
    return TActGuard{Expect, Removing_, Removing_ ? &Journal_ : nullptr, ParentOf(Host),
                     ParentOf(TargetHost)};
  }
  static std::string ParentOf(const std::string& Host) {
    const size_t slash = Host.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? "/" : Host.substr(0, slash);
  }

  TDriveTable Table_;
  TRegStore Registry_{TRegStore::DefaultFolder()};
  // A clean-up run's state: the drive roots it holds; its removals refuse files in use.
  std::mutex RunMutex_;
  std::map<std::string, TFd> HeldRoots_;
  TFd LastFolder_;  // the folder of the last removal (see RemovalEntry)
  std::string LastFolderHost_, LastName_;
  TFd LastHeld_;  // the held folder of the last hold (see HoldFile)
  std::string LastHeldKey_;
  TClaimJournal Journal_;
  bool Removing_ = false;
  TPackageFilesCache PackageFiles_;
};

}  // namespace

std::unique_ptr<IPlatform> CreatePosixPlatform() {
  return std::make_unique<TPosixPlatform>(DefaultDriveTable());
}

std::unique_ptr<IPlatform> CreatePosixPlatform(
    const std::vector<std::pair<char, std::string>>& FixedDrives) {
  return std::make_unique<TPosixPlatform>(FixedDriveTable(FixedDrives));
}

std::unique_ptr<IPlatform> CreateSystemPlatform() {
  return CreatePosixPlatform();
}

std::unique_ptr<IPlatform> CreateSystemPlatform(
    const std::vector<std::pair<char, std::string>>& FixedDrives) {
  return CreatePosixPlatform(FixedDrives);
}

}  // namespace tidro
