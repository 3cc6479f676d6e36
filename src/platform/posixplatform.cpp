// The posix backend of the platform interface.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/drivetable.h"
#include "platform/platform.h"
#include "platform/syserror.h"

namespace tidro {

namespace {

// A TIDRO_DRIVES that is set, even to an empty string, replaces the scan of the mount table
// altogether. Otherwise the letters come from the mounts this process sees.
std::vector<TDrive> DefaultDriveTable() {
  if (const char* v = std::getenv("TIDRO_DRIVES")) return ParseDriveOverride(v);
  std::ifstream in("/proc/self/mountinfo");
  std::stringstream text;
  text << in.rdbuf();
  return BuildDriveTable(ParseMountInfo(text.str()), SystemMountProbe());
}

// Serves drive queries and path translation from a table given at construction, and program files
// straight from the host file system. The members for folder listing, drive path operations,
// registry and clock do not touch the system: they give a failure code, an empty value or a throw,
// and callers have to be ready for each. RegDeleteKey and LowerThreadPriority return without doing
// anything.
class TPosixPlatform : public IPlatform {
 public:
  explicit TPosixPlatform(std::vector<TDrive> drives) : Table_(std::move(drives)) {}

  // ---- Drives
  uint32_t LogicalDrives() override {
    // Bit 0 stands for A: drives C and E give 4 | 16 = 20. The shift holds only for capital
    // letters A to Z, which the table has to supply.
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
    // Folds the upper half of the file system id into the lower, so both affect the 32-bit result:
    // 0x0000000500000003 gives 5 ^ 3 = 6.
    uint64_t id = sv.f_fsid;
    return uint32_t(id ^ (id >> 32));
  }
  std::optional<uint64_t> DriveTotalSize(char letter) override {
    const TDrive* d = Table_.Find(letter);
    struct statvfs sv;
    if (!d || statvfs(d->Root.c_str(), &sv) != 0) return std::nullopt;
    // statvfs counts f_blocks in units of f_frsize, not f_bsize; widening first keeps the product
    // in 64 bits.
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
  std::unique_ptr<IFolderListing> ListFolder(const std::string&) override { return nullptr; }
  std::optional<TFindData> FindFile(const std::string&) override { return std::nullopt; }

  // ---- File operations
  int DeleteFile(const std::string&) override { return ENOSYS; }
  int MoveFile(const std::string&, const std::string&) override { return ENOSYS; }
  int SetFileAttributes(const std::string&, uint32_t) override { return ENOSYS; }
  int ForceDirectories(const std::string&) override { return ENOSYS; }
  bool FileExists(const std::string&) override { return false; }
  std::optional<std::string> GetShortPathName(const std::string&) override { return std::nullopt; }
  int TrashFiles(const std::vector<std::string>&) override { return ENOSYS; }
  std::string SysErrorMessage(int code) override { return SysErrorText(code); }

  // ---- Special folders
  std::optional<std::string> TempPath() override { return std::nullopt; }
  std::optional<std::string> InternetCachePath() override { return std::nullopt; }
  std::optional<std::string> WindowsPath() override { return std::nullopt; }

  // ---- Program files
  std::string ExePath() override {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
    // readlink writes no terminating zero, so the length has to come from n; a failure, -1, gives
    // the empty string.
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
  }
  bool HostFileExists(const std::string& hostPath) override {
    struct stat st;
    // stat follows links, so a dangling link counts as missing; a folder does too, but a device or
    // pipe counts as present.
    return stat(hostPath.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
  }
  std::string ReadHostFile(const std::string& hostPath) override {
    std::ifstream in(hostPath, std::ios::binary);
    if (!in) throw std::runtime_error(SysErrorText(errno));
    std::stringstream s;
    // An empty file inserts nothing and sets the fail bit of s, but s.str() still gives the empty
    // string.
    s << in.rdbuf();
    return s.str();
  }
  void WriteHostFileAtomic(const std::string&, const std::string&) override {
    throw std::runtime_error("Stream write error");
  }
  int DeleteHostFile(const std::string& hostPath) override {
    // A file already gone counts as deleted. unlink removes a link itself, not the file it points
    // to.
    if (unlink(hostPath.c_str()) != 0 && errno != ENOENT) return errno;
    return 0;
  }
  std::unique_ptr<IOutFile> OpenOutFile(const std::string&, bool) override {
    throw std::runtime_error(SysErrorText(ENOSYS));
  }
  std::string ReadVersionBlock(const std::string&) override { return ""; }

  // ---- Registry
  bool RegKeyExists(TRegRoot, const std::string&) override { return false; }
  void RegCreateKey(TRegRoot, const std::string&) override {
    throw std::runtime_error(SysErrorText(ENOSYS));
  }
  void RegDeleteKey(TRegRoot, const std::string&) override {}
  bool RegValueExists(TRegRoot, const std::string&, const std::string&) override { return false; }
  std::optional<std::string> RegReadBinary(TRegRoot, const std::string&, const std::string&,
                                           size_t) override {
    return std::nullopt;
  }
  void RegWriteBinary(TRegRoot, const std::string&, const std::string&,
                      const std::string&) override {
    throw std::runtime_error(SysErrorText(ENOSYS));
  }

  // ---- Clock, time zone and locale
  std::optional<TCivilTime> FileTimeToLocal(uint64_t) override { return std::nullopt; }
  TCivilTime Now() override { return {}; }
  TLocaleInfo Locale() override { return {}; }

  // ---- Shell and threads
  int ShellOpen(const std::string&) override { return ENOSYS; }
  void LowerThreadPriority() override {}

 private:
  // Filled by the constructor and not refilled by any member, so a file system mounted later can
  // get a letter only in a new platform object.
  TDriveTable Table_;
};

}  // namespace

std::unique_ptr<IPlatform> CreatePosixPlatform() {
  return std::make_unique<TPosixPlatform>(DefaultDriveTable());
}

std::unique_ptr<IPlatform> CreatePosixPlatform(
    const std::vector<std::pair<char, std::string>>& fixedDrives) {
  // Bypasses DefaultDriveTable, so its TIDRO_DRIVES override and mount scan play no part.
  return std::make_unique<TPosixPlatform>(FixedDriveTable(fixedDrives));
}

}  // namespace tidro
