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
  explicit TPosixOutFile(int fd) : Fd_(fd) {}
  ~TPosixOutFile() override {
    if (Fd_ >= 0) close(Fd_);
  }
  // A write that the file system takes only in part (a full disk) is taken back, so that a
  // log never holds a cut line that the next write would complete into a wrong one.
  void Write(const std::string& bytes) override {
    if (Fd_ < 0) throw std::runtime_error(SysErrorText(EBADF));
    // Where the file ends is asked once (a clean-up writes a line per file); an appended
    // log ends past what earlier runs wrote, not at the position an open gives it.
    if (End_ < 0) End_ = lseek(Fd_, 0, SEEK_END);
    const off_t start = End_;
    if (int err = WriteAllBytes(Fd_, bytes.data(), bytes.size())) {
      if (start >= 0 && ftruncate(Fd_, start) == 0) lseek(Fd_, start, SEEK_SET);
      throw std::runtime_error(SysErrorText(err));
    }
    if (End_ >= 0) End_ += off_t(bytes.size());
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
std::string ReadWholeFile(int fd) {
  if (fd < 0) throw std::runtime_error(SysErrorText(errno));
  const TFd held(fd);
  struct stat st;
  if (fstat(fd, &st) != 0) throw std::runtime_error(SysErrorText(errno));
  if (!S_ISREG(st.st_mode))
    throw std::runtime_error(S_ISDIR(st.st_mode) ? SysErrorText(EISDIR)
                                                 : std::string("Not a regular file"));
  std::string out;
  char buf[65536];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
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
int SpawnDetached(const char* program, const std::string& argument) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  std::string prog = program;
  std::string arg = argument;
  char* argv[] = {prog.data(), arg.data(), nullptr};
  pid_t pid;
  int err = posix_spawnp(&pid, program, &actions, &attr, argv, environ);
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
  explicit TPosixPlatform(std::vector<TDrive> drives) : Table_(std::move(drives)) {
    LimitThreadHeaps();
  }

  // ---- Drives
  uint32_t LogicalDrives() override {
    uint32_t mask = 0;
    for (const auto& d : Table_.Drives())
      mask |= 1u << (d.Letter - 'A');
    return mask;
  }
  TDriveType DriveType(char letter) override {
    const TDrive* d = Table_.Find(letter);
    return d ? d->Type : TDriveType::NoRootDir;
  }
  std::string QueryDosDevice(char letter, int& error) override {
    const TDrive* d = Table_.Find(letter);
    error = d ? 0 : ENOENT;
    return d ? d->DosTarget : std::string();
  }
  std::optional<uint32_t> VolumeSerial(char letter) override {
    const TDrive* d = Table_.Find(letter);
    struct statvfs sv;
    if (!d || statvfs(d->Root.c_str(), &sv) != 0) return std::nullopt;
    uint64_t id = sv.f_fsid;
    return uint32_t(id ^ (id >> 32));
  }
  std::optional<uint64_t> DriveTotalSize(char letter) override {
    const TDrive* d = Table_.Find(letter);
    struct statvfs sv;
    if (!d || statvfs(d->Root.c_str(), &sv) != 0) return std::nullopt;
    return uint64_t(sv.f_blocks) * sv.f_frsize;
  }
  bool IsNTPlatform() override { return true; }

  // ---- Paths
  std::optional<std::string> ToHostPath(const std::string& drivePath) override {
    return Table_.ToHostPath(drivePath);
  }
  std::optional<std::string> ToDrivePath(const std::string& hostPath) override {
    return Table_.ToDrivePath(hostPath);
  }

  // ---- Directory search
  // Everything below a drive root is reached only through real folders (see beneath.h).
  std::unique_ptr<IFolderListing> ListFolder(const std::string& folder) override {
    TDriveRef ref;
    if (!Resolve(folder, ref)) return nullptr;
    const TFd root = OpenRoot(ref);
    if (!root) return nullptr;
    return ListOpenFolder(OpenFolderBeneath(root.Get(), ref.Rel, true), ref.Rel.empty());
  }
  std::optional<TFindData> FindFile(const std::string& path) override {
    TEntryRef entry;
    bool parentIsRoot = false;
    if (OpenEntry(path, entry, &parentIsRoot) != 0) return std::nullopt;  // a root has none
    return FindEntryAt(entry.Folder.Get(), entry.Name, parentIsRoot);
  }

  // The folder is opened once, from the drive root down and never through a link, as
  // FindFile opens it; each look is then one statx relative to it.
  std::unique_ptr<IFolderLookup> HoldFolderForLookups(const std::string& folder) override {
    TDriveRef ref;
    int fd = -1;
    if (Resolve(folder, ref)) {
      const TFd root = OpenRoot(ref);
      if (root) fd = OpenFolderBeneath(root.Get(), ref.Rel, false);
    }
    return LookupInOpenFolder(fd, ref.Rel.empty());
  }

  // ---- File operations
  int DeleteFile(const std::string& path, const TFileIdentity& expect) override {
    std::lock_guard<std::mutex> lock(RunMutex_);
    int dir = -1;
    std::string name, host;
    if (int err = RemovalEntry(path, dir, name, host)) return err;
    return DeleteEntryAt(dir, name, Guard(expect, host));
  }
  int MoveFile(const std::string& from, const std::string& to, const TFileIdentity& expect,
               bool replaceFile) override {
    TEntryRef source, target;
    std::string fromHost, toHost;
    if (int err = OpenEntry(from, source, nullptr, &fromHost)) return err;
    if (int err = OpenEntry(to, target, nullptr, &toHost)) return err;
    std::lock_guard<std::mutex> lock(RunMutex_);
    return MoveEntryAt(source.Folder.Get(), source.Name, target.Folder.Get(), target.Name,
                       Guard(expect, fromHost, toHost), replaceFile);
  }
  // The target's folder is opened, made and checked from the drive root down, and the file
  // is moved relative to that descriptor: no folder swapped in meanwhile can receive it.
  int HoldFile(const std::string& from, const std::string& to,
               const TFileIdentity& expect) override {
    std::lock_guard<std::mutex> lock(RunMutex_);
    int dir = -1;
    std::string name, fromHost;
    if (int err = RemovalEntry(from, dir, name, fromHost)) return err;
    TDriveRef target;
    if (!Resolve(to, target) || target.Rel.empty()) return ENOENT;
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
                                Guard(expect, fromHost, target.Host), true);
    // A held folder taken away meanwhile (as empty, by another run or a restore) is made
    // again by the next try.
    if (err != 0 || !Removing_) {
      LastHeld_ = TFd();
      LastHeldKey_.clear();
    }
    return err;
  }
  int MoveBack(const std::string& from, const std::string& to, const TFileIdentity& expect,
               bool dryRun) override {
    TEntryRef source;
    TDriveRef target;
    std::string fromHost;
    if (int err = OpenEntry(from, source, nullptr, &fromHost)) return err;
    struct stat held;
    if (fstatat(source.Folder.Get(), source.Name.c_str(), &held, AT_SYMLINK_NOFOLLOW) != 0)
      return errno;
    if (!Resolve(to, target) || target.Rel.empty()) return ENOENT;
    const size_t slash = target.Rel.rfind('/');
    const TFd root = OpenRoot(target);
    if (!root) return ENOENT;
    TFd folder;
    bool made = false;
    if (int err = OpenWayBack(root.Get(), target.Root,
                              slash == std::string::npos ? "" : target.Rel.substr(0, slash), dryRun,
                              folder, made))
      return err;
    const std::string name = slash == std::string::npos ? target.Rel : target.Rel.substr(slash + 1);
    struct stat fst;
    if (folder && fstat(folder.Get(), &fst) != 0) return errno;
    // Another user's file never lands in a folder that is not his.
    if (!MayMoveBack(held.st_uid, made ? nullptr : &fst)) return kErrNotOwnFile;
    struct stat st;
    if (folder && fstatat(folder.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    if (dryRun) return 0;
    std::lock_guard<std::mutex> lock(RunMutex_);
    return MoveEntryAt(source.Folder.Get(), source.Name, folder.Get(), name,
                       Guard(expect, fromHost, target.Host), false);
  }
  int SetFileAttributes(const std::string& path, uint32_t attributes) override {
    TEntryRef entry;
    if (int err = OpenEntry(path, entry)) return err;
    return SetAttributesAt(entry.Folder.Get(), entry.Name, attributes);
  }
  int ForceDirectories(const std::string& folder) override {
    TDriveRef ref;
    if (!Resolve(folder, ref)) return ENOENT;
    const TFd root = OpenRoot(ref);
    if (!root) return ENOENT;
    return ForceFoldersBeneath(root.Get(), ref.Rel);
  }
  int RemoveEmptyFolder(const std::string& folder) override {
    TEntryRef entry;
    if (int err = OpenEntry(folder, entry)) return err;
    // unlinkat removes only an empty folder and never follows a link in its place.
    return unlinkat(entry.Folder.Get(), entry.Name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
  }
  bool FileExists(const std::string& path) override {
    std::lock_guard<std::mutex> lock(RunMutex_);
    int dir = -1;
    std::string name, host;
    return RemovalEntry(path, dir, name, host) == 0 && EntryIsFileAt(dir, name);
  }
  std::optional<std::string> GetShortPathName(const std::string& path) override {
    // Linux names have no short form: a path that exists is its own short path. Asked for
    // every matched file of a search that has protections, so it stays one lstat; it only
    // reports, it never acts on a file.
    auto host = Table_.ToHostPath(path);
    if (!host || !HostEntryExists(*host)) return std::nullopt;
    return path;
  }
  bool SameEntry(const std::string& a, const std::string& b) override {
    TEntryRef ea, eb;
    if (OpenEntry(a, ea) != 0 || OpenEntry(b, eb) != 0 || ea.Name != eb.Name) return false;
    struct stat fa, fb, sa, sb;
    return fstat(ea.Folder.Get(), &fa) == 0 && fstat(eb.Folder.Get(), &fb) == 0 &&
           fa.st_dev == fb.st_dev && fa.st_ino == fb.st_ino &&
           fstatat(ea.Folder.Get(), ea.Name.c_str(), &sa, AT_SYMLINK_NOFOLLOW) == 0 &&
           fstatat(eb.Folder.Get(), eb.Name.c_str(), &sb, AT_SYMLINK_NOFOLLOW) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }
  std::vector<int> TrashFiles(const std::vector<TTrashItem>& items) override {
    std::vector<int> results(items.size(), 0);
    // The trash folders are opened and checked once for the batch, and each folder of its
    // files once: the files of one folder are acted on beneath the folder opened for them.
    TTrashBatch batch;
    std::map<std::string, TFd> folders;
    std::vector<TTrashBatch::TFile> files;
    std::vector<size_t> at;
    std::unique_lock<std::mutex> lock(RunMutex_);
    for (size_t i = 0; i < items.size(); ++i) {
      TDriveRef ref;
      std::string folder, name;
      int err = Resolve(items[i].Path, ref) ? 0 : ENOENT;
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
              {found->second.Get(), name, ref.Host, Guard(items[i].Identity, ref.Host)});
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
  std::string SysErrorMessage(int code) override { return SysErrorText(code); }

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
  std::optional<TFileIdentity> HostIdentity(const std::string& hostPath) override {
    struct stat st;
    if (hostPath.empty() || stat(hostPath.c_str(), &st) != 0) return std::nullopt;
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
  TClaimRecovery RecoverClaims(const std::string& journalFolder) override {
    // The journals and their folder are this user's own: another user's folder is refused
    // before anything in it is read (one not made yet is made by the first journal).
    const size_t slash = journalFolder.rfind('/');
    if (slash != std::string::npos && slash > 0) {
      const std::string above = journalFolder.substr(0, slash);
      if (!OpenOwnFolder(above, journalFolder) && errno != ENOENT)
        throw std::runtime_error(SysErrorText(errno));
    }
    if (!OpenOwnFolder(journalFolder) && errno != ENOENT && errno != ENOTDIR)
      throw std::runtime_error(SysErrorText(errno));
    Journal_.SetFolder(journalFolder);
    return RecoverClaimJournals(journalFolder);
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
  bool HostFileExists(const std::string& hostPath) override {
    struct stat st;
    return stat(hostPath.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
  }
  bool HostEntryExists(const std::string& hostPath) override {
    struct stat st;
    return lstat(hostPath.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
  }
  std::string ReadHostFile(const std::string& hostPath) override {
    // Not blocking on the open: a pipe in the file's place is refused, not waited for.
    return ReadWholeFile(OpenOwnFile(hostPath, O_RDONLY | O_NONBLOCK));
  }
  std::string ReadNamedHostFile(const std::string& hostPath) override {
    return ReadWholeFile(open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  }
  void WriteHostFileAtomic(const std::string& hostPath, const std::string& bytes) override {
    if (int err = WriteFileAtomic(hostPath, bytes))
      throw THostFileError(hostPath, SysErrorText(err));
  }
  int DeleteHostFile(const std::string& hostPath) override {
    if (unlink(hostPath.c_str()) != 0 && errno != ENOENT) return errno;
    return 0;
  }
  std::unique_ptr<IOutFile> OpenOutFile(const std::string& hostPath, bool append) override {
    const int fd = OpenOwnFile(hostPath, O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC), 0666);
    if (fd < 0) throw std::runtime_error(SysErrorText(errno));
    return std::make_unique<TPosixOutFile>(fd);
  }
  std::unique_ptr<IHeldLock> TryLockHostFile(const std::string& hostPath, int& error) override {
    return TryLockFile(hostPath, error);
  }
  std::unique_ptr<IScratchFile> CreateScratchFile(const std::string& hostFolder,
                                                  int& error) override {
    return CreateHostScratchFile(hostFolder, error);
  }
  std::string ReadVersionBlock(const std::string& hostPath) override {
    return ReadElfSection(hostPath, ".tidro_version");
  }

  // ---- Registry
  bool RegKeyExists(TRegRoot root, const std::string& key) override {
    return Registry_.KeyExists(root, key);
  }
  void RegCreateKey(TRegRoot root, const std::string& key) override {
    Registry_.CreateKey(root, key);
  }
  void RegDeleteKey(TRegRoot root, const std::string& key) override {
    Registry_.DeleteKey(root, key);
  }
  bool RegValueExists(TRegRoot root, const std::string& key, const std::string& name) override {
    return Registry_.ValueExists(root, key, name);
  }
  std::optional<std::string> RegReadBinary(TRegRoot root, const std::string& key,
                                           const std::string& name, size_t maxSize) override {
    return Registry_.ReadBinary(root, key, name, maxSize);
  }
  void RegWriteBinary(TRegRoot root, const std::string& key, const std::string& name,
                      const std::string& bytes) override {
    Registry_.WriteBinary(root, key, name, bytes);
  }

  // ---- Clock, time zone and locale
  std::optional<TCivilTime> FileTimeToLocal(uint64_t fileTime) override {
    return FileTimeToLocalFields(fileTime);
  }
  TCivilTime Now() override { return LocalNow(); }
  TLocaleInfo Locale() override { return UserLocaleInfo(); }

  // ---- Shell and threads
  int ShellOpen(const std::string& hostPath) override {
    return SpawnDetached("xdg-open", hostPath);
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
  bool Resolve(const std::string& drivePath, TDriveRef& out) {
    auto host = Table_.ToHostPath(drivePath);
    const TDrive* drive = drivePath.empty() ? nullptr : Table_.Find(drivePath[0]);
    if (!host || !drive || host->compare(0, drive->Root.size(), drive->Root) != 0) return false;
    out.Root = drive->Root;
    out.Host = *host;
    const size_t skip = drive->Root.size() + (drive->Root == "/" ? 0 : 1);
    out.Rel = host->size() > skip ? host->substr(skip) : std::string();
    return true;
  }
  // The open folder that holds the entry of a drive path; errno (ENOENT for no drive path,
  // EINVAL for a drive root).
  int OpenEntry(const std::string& path, TEntryRef& out, bool* parentIsRoot = nullptr,
                std::string* hostPath = nullptr) {
    TDriveRef ref;
    if (!Resolve(path, ref)) return ENOENT;
    if (ref.Rel.empty()) return EINVAL;
    if (hostPath) *hostPath = ref.Host;
    const TFd root = OpenRoot(ref);
    if (!root) return ENOENT;
    if (parentIsRoot) *parentIsRoot = ref.Rel.find('/') == std::string::npos;
    return OpenParentBeneath(root.Get(), ref.Rel, out);
  }

  // The open folder that holds the entry of `ref` (not a drive root), with RunMutex_ held:
  // beneath the root held for the run, else the root opened by its path now.
  int OpenEntryLocked(const TDriveRef& ref, TEntryRef& out) {
    auto it = HeldRoots_.find(ref.Root);
    if (it != HeldRoots_.end()) {
      if (!it->second) return ENOENT;
      return OpenParentBeneath(it->second.Get(), ref.Rel, out);
    }
    const TFd root(OpenHostFolder(ref.Root));
    if (!root) return ENOENT;
    return OpenParentBeneath(root.Get(), ref.Rel, out);
  }
  // The open folder that holds the entry of a drive path for a removal, with RunMutex_ held;
  // `dir` stays open until the lock is released. While removals go on the folder opened last
  // is kept and serves the files of that folder that follow (a search hands them on one
  // after another): each of them is acted on beneath the folder that was opened, never
  // through a link, for the first.
  int RemovalEntry(const std::string& path, int& dir, std::string& name, std::string& host) {
    TDriveRef ref;
    if (!Resolve(path, ref)) return ENOENT;
    if (ref.Rel.empty()) return EINVAL;
    host = ref.Host;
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
    dir = LastFolder_.Get();
    name = LastName_;
    return 0;
  }
  // The drive root: the folder held for the run, else opened by its path now.
  TFd OpenRoot(const TDriveRef& ref) {
    {
      std::lock_guard<std::mutex> lock(RunMutex_);
      auto it = HeldRoots_.find(ref.Root);
      if (it != HeldRoots_.end())
        return TFd(it->second ? fcntl(it->second.Get(), F_DUPFD_CLOEXEC, 0) : -1);
    }
    return TFd(OpenHostFolder(ref.Root));
  }
  // Called with RunMutex_ held. A clean-up notes its claims in the journal; the host paths
  // are those of the entries acted on.
  TActGuard Guard(const TFileIdentity& expect, const std::string& host,
                  const std::string& targetHost = {}) {
    return TActGuard{expect, Removing_, Removing_ ? &Journal_ : nullptr, ParentOf(host),
                     ParentOf(targetHost)};
  }
  static std::string ParentOf(const std::string& host) {
    const size_t slash = host.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? "/" : host.substr(0, slash);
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
    const std::vector<std::pair<char, std::string>>& fixedDrives) {
  return std::make_unique<TPosixPlatform>(FixedDriveTable(fixedDrives));
}

std::unique_ptr<IPlatform> CreateSystemPlatform() {
  return CreatePosixPlatform();
}

std::unique_ptr<IPlatform> CreateSystemPlatform(
    const std::vector<std::pair<char, std::string>>& fixedDrives) {
  return CreatePosixPlatform(fixedDrives);
}

}  // namespace tidro
