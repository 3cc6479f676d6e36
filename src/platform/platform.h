// The platform interface: the only road from the core to the operating system.
//
// The core speaks Windows-shaped paths ("drive paths": C:\Users\x\a.tmp, roots C:\,
// backslashes). The platform keeps a drive table that maps each drive letter to a host
// directory and carries out every operation on the host. Program files beside the
// executable (the list, the logs, the settings file) are addressed by host paths.
//
// Three backends implement it: the posix backend (CreatePosixPlatform) used by the programs
// on Linux, the Windows backend (CreateWindowsPlatform) used by them on Windows, and the fake
// backend (fakeplatform.h) used by tests, which keeps file content in a real sandbox folder
// but lets a test set drives, serials, short names, clock, time zone and locale.
// CreateSystemPlatform gives the real one of the system the program is built for.
//
// Error codes are errno values (0 = success). Every member may be called from any thread
// unless it says otherwise.
#pragma once

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/stopevent.h"

namespace tidro {

// Windows drive types (values of GetDriveType).
enum class TDriveType : int {
  Unknown = 0,
  NoRootDir = 1,
  Removable = 2,
  Fixed = 3,
  Remote = 4,
  CdRom = 5,
  RamDisk = 6,
};

// File attribute bits of a find record (the Windows values).
constexpr uint32_t faReadOnly = 0x0001;
constexpr uint32_t faHidden = 0x0002;
constexpr uint32_t faSystem = 0x0004;
constexpr uint32_t faDirectory = 0x0010;
constexpr uint32_t faArchive = 0x0020;
// Sockets, pipes and device nodes: entries of a folder that are no files to clean up.
constexpr uint32_t faDevice = 0x0040;
constexpr uint32_t faNormal = 0x0080;
constexpr uint32_t faReparsePoint = 0x0400;

// Which entry of a file system a record stands for: device and inode on Linux (volume serial
// and file index on Windows). Two roads to one file give one identity. An inode number freed
// by a deleted file may be given to the next new one at once, so the kind of entry and its
// birth time (where the file system keeps one) tell such a newcomer apart. Zero: not known.
struct TFileIdentity {
  uint64_t Device = 0;
  uint64_t Inode = 0;
  uint32_t Kind = 0;     // file type bits of the mode
  uint64_t Created = 0;  // birth time in ns since 1970
  // What its type judged it by (size, last write time as in TFindData): a removal that
  // finds either changed at the moment it acts refuses with kErrFileRewritten. -1: not asked.
  int64_t Size = -1;
  uint64_t WriteTime = 0;

  bool Known() const { return Device != 0 || Inode != 0; }
  // The same entry of the same file system, by whatever road (folders are compared so).
  bool SameEntry(const TFileIdentity& Other) const {
    return Device == Other.Device && Inode == Other.Inode;
  }
  // Still the very file that was found: what is known on both sides agrees.
  bool Matches(const TFileIdentity& Other) const {
    return SameEntry(Other) && (Kind == 0 || Other.Kind == 0 || Kind == Other.Kind) &&
           (Created == 0 || Other.Created == 0 || Created == Other.Created);
  }
};

// What a replay of the claim journals did: the files put back under their own names, and
// the files named like journals that were left alone, each with why ("it belongs to
// another user").
struct TLeftJournal {
  std::string Path;
  std::string Why;
};
struct TClaimRecovery {
  int Restored = 0;
  std::vector<TLeftJournal> LeftAlone;
};

// Results of the file operations besides errno values: the Windows sharing violation (a
// running program holds the file open), and an entry that is no longer the one the search
// found (replaced by another file or a folder since), and a file on a drive without a Recycle
// Bin, which the trash refuses rather than delete it for good; so too a file on a drive whose
// Recycle Bin is set to delete files at once (or to hold nothing), or is smaller than the file.
constexpr int kErrFileInUse = 0x10020;
constexpr int kErrFileChanged = 0x10021;
constexpr int kErrNoRecycleBin = 0x10022;
constexpr int kErrBinDeletesAtOnce = 0x10023;
constexpr int kErrFileLargerThanBin = 0x10024;
// A holding folder, or a folder in it, that another user made or that others can write.
constexpr int kErrHoldingNotOwned = 0x10030;
// A held file of another user that a restore would put into a folder not his.
constexpr int kErrNotOwnFile = 0x10031;
// The trash itself failed, not the file: a trash folder that is a link, another user's or
// open to other users (kErrTrashUnsafe), or an errno value from the trash's own folders
// (gone, full, not writable) marked with kErrTrashFault, so that a missing trash folder
// never reads as a file that vanished.
constexpr int kErrTrashUnsafe = 0x10025;
// The file was written to (grew, shrank, got a new write time) after its type judged it: the
// run leaves it where it is, as a file its type no longer took.
constexpr int kErrFileRewritten = 0x10026;
constexpr int kErrTrashFault = 0x20000;
constexpr int TrashFault(int Err) {
  return kErrTrashFault + (Err & 0xFFFF);
}
constexpr bool IsTrashFault(int Code) {
  return Code >= kErrTrashFault && Code < kErrTrashFault + 0x10000;
}
// Windows: a name (of the file or of a folder on its path) that ends in a period or a space,
// which the shell's path parsing would cut off and so reach another file; and a target that
// holds another file whose name differs only in case, which a replacing move would destroy.
constexpr int kErrNameEndsInDotOrSpace = 0x10032;
constexpr int kErrOtherCaseInTheWay = 0x10033;

// A directory entry as the directory search reports it (the Windows find-data record).
// Times are 100-ns ticks since 1 January 1601 UTC.
// The file time of a date before the year 1, which a file system may hold (tmpfs, btrfs)
// but no calendar date expresses: its top bit is set, so the conversion to local time is
// refused, as the system refuses it, and the file has no date.
constexpr uint64_t kNoFileTime = ~uint64_t(0);

struct TFindData {
  uint32_t Attributes = 0;
  uint64_t CreationTime = 0;
  uint64_t LastAccessTime = 0;
  uint64_t LastWriteTime = 0;
  uint32_t FileSizeHigh = 0;
  uint32_t FileSizeLow = 0;
  std::string FileName;       // long name
  std::string AlternateName;  // short (8.3) name; equals FileName on Linux
  TFileIdentity Identity;

  uint64_t Size() const { return (uint64_t(FileSizeHigh) << 32) | FileSizeLow; }
  bool IsDirectory() const { return (Attributes & faDirectory) != 0; }
};

// Local calendar time broken into fields.
struct TCivilTime {
  int Year = 0, Month = 0, Day = 0;  // Month 1..12, Day 1..31
  int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
  int DayOfWeek = 0;  // 0 = Sunday
};

// Day and month names in the user's language, as its dates write them (Sunday and January
// first).
struct TDateNames {
  std::array<std::string, 7> Days = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};
  std::array<std::string, 7> ShortDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::array<std::string, 12> Months = {"January",   "February", "March",    "April",
                                        "May",       "June",     "July",     "August",
                                        "September", "October",  "November", "December"};
  std::array<std::string, 12> ShortMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
};

// The user's locale settings used by size texts, dates and the logs.
struct TLocaleInfo {
  std::string ThousandSeparator;  // "" when the locale has none
  std::string DecimalSeparator = ".";
  std::string DateSeparator = "/";
  // Long date form in the Windows picture language (dddd, d MMMM yyyy ...).
  std::string LongDateFormat = "dddd, MMMM d, yyyy";
  // The names the long date form writes, in the same language as its order.
  TDateNames DateNames;
};

// One read of a directory. The names come in the order the file system returns them;
// Stat fills the whole record of one entry (only entries a caller wants are stat'ed).
// One thread at a time uses a listing, except that once it is no longer read otherwise,
// several threads may open its subfolders (ListSubfolder) at once.
class IFolderListing {
 public:
  virtual ~IFolderListing() = default;
  virtual size_t Count() const = 0;
  virtual const std::string& Name(size_t Index) const = 0;
  // Quick test from the directory read itself (no stat); may be conservative: true means
  // "is or may be a directory", false means certainly not a directory.
  virtual bool MayBeDirectory(size_t Index) const = 0;
  // Full record of entry `Index`; false when the entry has vanished or cannot be read.
  virtual bool Stat(size_t Index, TFindData& Out) = 0;
  // The identity of the folder that was read.
  virtual TFileIdentity FolderIdentity() const { return {}; }
  // True when the folder is the top folder of a file system (where its trash folders lie).
  virtual bool IsFileSystemTop() const { return false; }
  // True when ListSubfolder reads subfolders through this open folder; else a walk lists
  // them by their path.
  virtual bool OpensSubfolders() const { return false; }
  // One read of the subfolder `Index`, opened through this folder and never through a link;
  // nullptr when it cannot be read or is no folder (any more).
  virtual std::unique_ptr<IFolderListing> ListSubfolder(size_t Index) {
    (void)Index;
    return nullptr;
  }
};

// A folder held open for looking at several of its entries (the files a search found in it),
// each look made afresh at the moment it is asked. Several threads may look at once.
class IFolderLookup {
 public:
  virtual ~IFolderLookup() = default;
  // The find record of the entry `Name` of the folder (a link is reported itself); nullopt
  // when it does not exist or cannot be read.
  virtual std::optional<TFindData> Find(const std::string& Name) = 0;
  // The identity of the folder held (unknown where the backend holds none).
  virtual TFileIdentity FolderIdentity() const { return {}; }
};

// A file to be moved to the Recycle Bin, with the identity the search found it with
// (unknown: any file that holds the name).
struct TTrashItem {
  std::string Path;
  TFileIdentity Identity;
};

// An output text file of the program (a run log). Write throws std::runtime_error with an
// input/output error text when the file system does not take the bytes.
class IOutFile {
 public:
  virtual ~IOutFile() = default;
  virtual void Write(const std::string& Bytes) = 0;
  virtual void Flush() = 0;
  virtual void Close() = 0;
};

// A program file that cannot be written: what() is "Stream write error: FILE: REASON".
class THostFileError : public std::runtime_error {
 public:
  THostFileError(std::string File, std::string Reason)
      : std::runtime_error("Stream write error: " + File + ": " + Reason),
        File(std::move(File)),
        Reason(std::move(Reason)) {}
  std::string File;    // host path
  std::string Reason;  // the system's text
};

// A file of the program (its list, recovery copy, settings, a log, a lock, the journal
// folder) that the program refuses to use because another user could replace it: it, or the
// folder it lies in, is not the running user's (or root's), or others may write it. what()
// names the file, its owner and the rule, in the manner of ssh's "Bad owner or permissions".
// The front ends end the command as for a list that cannot be read.
class TUnsafeFileError : public std::runtime_error {
 public:
  TUnsafeFileError(std::string File, std::string Owner, const std::string& Text)
      : std::runtime_error(Text), File(std::move(File)), Owner(std::move(Owner)) {}
  std::string File;   // host path of the file or folder found wanting
  std::string Owner;  // the name of its owner
};

// A file without a name for what a run keeps aside while it runs: only this process reaches
// it, and it is gone once the object goes (also when the process dies).
class IScratchFile {
 public:
  virtual ~IScratchFile() = default;
  // Adds the bytes at the end. Returns errno; after a failure the file takes nothing more,
  // and what earlier appends wrote stays readable.
  virtual int Append(std::string_view Bytes) = 0;
  // Reads `Size` bytes written earlier from `Offset`. Returns errno.
  virtual int ReadAt(uint64_t Offset, size_t Size, std::string& Out) = 0;
};

// An exclusive lock held until the object goes.
class IHeldLock {
 public:
  virtual ~IHeldLock() = default;
};

// The names (hashed) of the files that the installed packages put in place. A name whose hash
// is not among them is no package file's name; one whose hash is may be (or may share its
// hash with one), and only the whole database tells.
struct TPackageNames {
  std::vector<uint64_t> Hashes;  // sorted, each once

  bool MayHold(std::string_view Name) const {
    return std::binary_search(Hashes.begin(), Hashes.end(), Hash(Name));
  }
  // Stable across builds and machines: the hashes are kept on disk.
  static uint64_t Hash(std::string_view Name) {
    uint64_t h = 0xcbf29ce484222325u;  // FNV-1a, then a final mix of its bits
    for (const unsigned char c : Name)
      h = (h ^ c) * 0x100000001b3u;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdu;
    h ^= h >> 33;
    return h;
  }
};

// The files that the installed packages of the system put in place, as its package
// database lists them, grouped by the folder that holds them. A folder is known by its
// identity (links followed), so that a file listed as /lib/x/a is found when the walk reaches
// it as /usr/lib/x/a, or the reverse. Names are the exact bytes of the file names.
struct TPackageFiles {
  struct TFolder {
    TFileIdentity Identity;  // Device and Inode only
    uint32_t First = 0;      // its names: Names[First, First + Count), sorted bytewise
    uint32_t Count = 0;
  };
  std::vector<TFolder> Folders;  // sorted by (Device, Inode), each folder once
  std::vector<uint32_t> Names;   // offsets into Text of names, each ended by a NUL
  std::string Text;
  size_t PathsRead = 0;  // the lines the database gave (before folders were merged)
};

// How a read of the package database goes. Stopping (when set) is asked now and then on the
// reading thread; once it says yes the read ends and gives nothing. SummaryFile (a program
// file of this user; "" for none) receives the names of what was read, for a later run.
struct TPackageRead {
  std::function<bool()> Stopping;
  std::string SummaryFile;
};

// Roots of the registry.
enum class TRegRoot { CurrentUser, LocalMachine };

class IPlatform {
 public:
  virtual ~IPlatform() = default;

  // ---- Drives ------------------------------------------------------------------------
  // Bit mask of existing drive letters, bit 0 = A.
  virtual uint32_t LogicalDrives() = 0;
  // Type of the drive of `Letter` (either case).
  virtual TDriveType DriveType(char Letter) = 0;
  // DOS device target of the drive name ("C:"); `Error` receives the last-error code of the
  // query (0 on success). An empty result means the query failed.
  virtual std::string QueryDosDevice(char Letter, int& Error) = 0;
  // Volume serial number of a drive root; nullopt when it cannot be read.
  virtual std::optional<uint32_t> VolumeSerial(char Letter) = 0;
  // Total size in bytes of a drive; nullopt when it cannot be measured.
  virtual std::optional<uint64_t> DriveTotalSize(char Letter) = 0;
  // True on the NT platform family (Linux: true).
  virtual bool IsNTPlatform() = 0;

  // ---- Paths --------------------------------------------------------------------------
  // Drive path -> host path; nullopt when the drive is not in the table or the path is not
  // a drive path.
  virtual std::optional<std::string> ToHostPath(const std::string& DrivePath) = 0;
  // Host path -> drive path (the drive whose root is the longest whole-component prefix);
  // nullopt when no drive holds it or a component holds a backslash.
  virtual std::optional<std::string> ToDrivePath(const std::string& HostPath) = 0;

  // ---- Directory search (drive paths) -------------------------------------------------
  // One read of the folder; nullptr when it does not exist, is no folder or cannot be read.
  // Names holding a backslash are never reported.
  virtual std::unique_ptr<IFolderListing> ListFolder(const std::string& Folder) = 0;
  // The find record of exactly `Path` (a link is reported itself, never its target).
  virtual std::optional<TFindData> FindFile(const std::string& Path) = 0;
  // The folder `Folder` held for looking at its entries: each look then asks only for the
  // entry, where FindFile finds the way to the folder again every time. The folder is
  // reached as FindFile reaches it (below a drive root never through a link), once, when
  // this is called; never nullptr (looks into a folder that cannot be reached find nothing).
  virtual std::unique_ptr<IFolderLookup> HoldFolderForLookups(const std::string& Folder);

  // ---- File operations (drive paths); results are errno values, 0 = success ----------
  // Deleting, moving and trashing act only on a file (never a folder) that still has the
  // `Expect`ed identity when that is known (else kErrFileChanged), and never on a file that
  // a running program holds open (kErrFileInUse).
  virtual int DeleteFile(const std::string& Path, const TFileIdentity& Expect = {}) = 0;
  // Never replaces an existing target unless `ReplaceExisting`: then a file (never a folder) at
  // the target gives way in one atomic step, and only once the source is known to be the
  // expected file; a source that is gone leaves the target as it was.
  virtual int MoveFile(const std::string& From, const std::string& To,
                       const TFileIdentity& Expect = {}, bool ReplaceExisting = false) = 0;
  virtual int SetFileAttributes(const std::string& Path, uint32_t Attributes) = 0;
  virtual int ForceDirectories(const std::string& Folder) = 0;
  // Removes the folder when it is empty and a real folder: a link in its place, a file or
  // a folder that holds anything stays (ENOTDIR, ENOTEMPTY, ...).
  virtual int RemoveEmptyFolder(const std::string& Folder) = 0;
  virtual bool FileExists(const std::string& Path) = 0;  // a file, not a folder
  // Moves a found file to `To` in the holding folder of its drive, making the folders that
  // are missing there, as MoveFile does with `ReplaceExisting` (an older held copy gives way).
  // A backend that can checks the holding folder and every folder in it (the user's or
  // root's, writable by nobody else; else kErrHoldingNotOwned) and makes each folder no
  // wider than the folder it mirrors.
  virtual int HoldFile(const std::string& From, const std::string& To,
                       const TFileIdentity& Expect) {
    const size_t slash = To.rfind('\\');
    if (slash == std::string::npos) return EINVAL;
    if (int err = ForceDirectories(To.substr(0, slash))) return err;
    return MoveFile(From, To, Expect, true);
  }
  // Moves a held file back to `To`, making the folders that are missing on the way and never
  // replacing anything there (EEXIST). `DryRun` checks the same way back and acts on
  // nothing. A backend that knows owners refuses another user's file that would land in a
  // folder not his (kErrNotOwnFile).
  virtual int MoveBack(const std::string& From, const std::string& To, const TFileIdentity& Expect,
                       bool DryRun) {
    if (DryRun) return FindFile(To) ? EEXIST : (FindFile(From) ? 0 : ENOENT);
    const size_t slash = To.rfind('\\');
    if (slash != std::string::npos && slash > 2) {
      if (int err = ForceDirectories(To.substr(0, slash))) return err;
    }
    return MoveFile(From, To, Expect, false);
  }
  // Short (8.3) form of a path; nullopt when it cannot be had.
  virtual std::optional<std::string> GetShortPathName(const std::string& Path) = 0;
  // Moves the files into the trash of their own file system, in order. Every item is tried;
  // the result holds one code per item: 0 moved by this call, ENOENT the file was gone before
  // it could be moved (never a trash folder that is missing: a failure of the trash itself is
  // kErrTrashUnsafe or TrashFault(errno)), else why it stayed.
  virtual std::vector<int> TrashFiles(const std::vector<TTrashItem>& Items) = 0;
  // True when both paths reach one and the same directory entry (one folder mounted on
  // another makes two roads to it); false when either is missing or they differ. A backend
  // without such roads keeps the default.
  virtual bool SameEntry(const std::string& A, const std::string& B) {
    (void)A, (void)B;
    return false;
  }
  // The system's message text for an error code, without trailing spaces, periods or
  // line breaks.
  virtual std::string SysErrorMessage(int Code) = 0;

  // ---- Special folders (drive form, final backslash) ---------------------------------
  virtual std::optional<std::string> TempPath() = 0;
  virtual std::optional<std::string> InternetCachePath() = 0;  // Linux: none
  virtual std::optional<std::string> WindowsPath() = 0;        // Linux: none
  // The user's thumbnail cache ($XDG_CACHE_HOME/thumbnails, else ~/.cache/thumbnails);
  // nullopt when no drive holds it.
  virtual std::optional<std::string> ThumbnailCachePath() { return std::nullopt; }
  // The user's home trash folder in drive form (no final backslash); nullopt when no drive
  // holds it. Searches never enter it, so files already in the trash are left alone.
  virtual std::optional<std::string> HomeTrashFolder() = 0;
  // Identity of a host folder or file (links followed); nullopt when it cannot be read.
  // Searches recognise the home trash and the program's folders by it, whatever road leads
  // to them.
  virtual std::optional<TFileIdentity> HostIdentity(const std::string& HostPath) {
    (void)HostPath;
    return std::nullopt;
  }
  // Identity of the home trash folder; nullopt when it does not exist.
  virtual std::optional<TFileIdentity> HomeTrashIdentity() { return std::nullopt; }

  // ---- Runs ---------------------------------------------------------------------------
  // Called before each junk file type of a clean-up run is searched: the drive roots are
  // held open until EndRemovals, so that every operation resolves beneath the folder that
  // was the root when the run began, and until then every removal refuses a file that a
  // running program holds at the moment it would act (kErrFileInUse).
  virtual void BeginRemovals() {}
  virtual void EndRemovals() {}
  // The stop event of one search owner (a window's run, the wizard's count), unsignalled.
  // Each call makes an event of its own that no other owner, window or program shares, so
  // that one owner's Stop never halts another's search; the owner drops it when its run
  // ends. The default is a flag of this process (the posix and fake backends).
  virtual std::unique_ptr<IStopEvent> CreateStopEvent() { return std::make_unique<TStopEvent>(); }
  // Called once a run holds the run lock: puts back under their own names the files that a
  // run of this user left claimed when it was killed mid-removal, as the journals in the
  // host folder `JournalFolder` record them; that folder also receives the journal of this
  // run's clean-up. Throws TUnsafeFileError when that folder, or the folder it lies in,
  // could be replaced by another user.
  virtual TClaimRecovery RecoverClaims(const std::string& JournalFolder) {
    (void)JournalFolder;
    return {};
  }

  // The files of the installed packages as the package database lists them now (a search
  // asks once, when it first needs them; a backend may give the last read again while the
  // database has not changed); nullptr when the system keeps no such database, it cannot
  // be read or the read was stopped.
  virtual std::shared_ptr<const TPackageFiles> ReadPackageFiles(const TPackageRead& How) {
    (void)How;
    return nullptr;
  }
  std::shared_ptr<const TPackageFiles> ReadPackageFiles() { return ReadPackageFiles({}); }
  // The names of the package files from the summary that an earlier read left in
  // How.SummaryFile, when it still tells the database as it is now: a search that meets only
  // other names then reads nothing more. nullptr when there is none that may be trusted (it
  // is missing, stale, damaged, or another user wrote it or could replace it): then only a
  // read of the database tells.
  virtual std::shared_ptr<const TPackageNames> ReadPackageNames(const TPackageRead& How) {
    (void)How;
    return nullptr;
  }

  // ---- Program files (host paths) -----------------------------------------------------
  // Host path of the running executable.
  virtual std::string ExePath() = 0;
  virtual bool HostFileExists(const std::string& HostPath) = 0;
  // True when anything at all has that name: a file, a folder, a link (also one whose
  // target is missing), an entry this user may not read.
  virtual bool HostEntryExists(const std::string& HostPath) { return HostFileExists(HostPath); }
  // The members below act on the program's own files. Each throws TUnsafeFileError when the
  // file, or the folder it lies in, could be replaced by another user (also those that
  // otherwise report failures by `Error`).
  // Whole content; throws std::runtime_error with the system's text when it cannot be read.
  virtual std::string ReadHostFile(const std::string& HostPath) = 0;
  // Whole content of a file the user named only to copy from it (import): read as any file
  // she may read, wherever it lies and whoever owns it.
  virtual std::string ReadNamedHostFile(const std::string& HostPath) {
    return ReadHostFile(HostPath);
  }
  // Replaces the file only once the new content is complete on disk (write beside, flush,
  // rename over); a link is written through to its target. Throws THostFileError when it
  // fails (a file this user may not write fails too); the old file then stays as it was.
  virtual void WriteHostFileAtomic(const std::string& HostPath, const std::string& Bytes) = 0;
  // Deletes a program file; a missing file is no error. Returns errno.
  virtual int DeleteHostFile(const std::string& HostPath) = 0;
  // Opens a text file for writing: appended when `Append` and it exists, else created
  // empty. Throws std::runtime_error with the system's text when it cannot be opened.
  virtual std::unique_ptr<IOutFile> OpenOutFile(const std::string& HostPath, bool Append) = 0;
  // Takes the exclusive lock of a lock file (made, with its folder, when missing) without
  // waiting. nullptr when it cannot: `Error` is EWOULDBLOCK while another holder has it,
  // else the errno of the failure. A process that ends lets its locks go.
  virtual std::unique_ptr<IHeldLock> TryLockHostFile(const std::string& HostPath, int& Error) = 0;
  // A scratch file of this user in the host folder (made, for this user only, when
  // missing), readable and writable by this user only. nullptr when it cannot be made;
  // `Error` tells why.
  virtual std::unique_ptr<IScratchFile> CreateScratchFile(const std::string& HostFolder,
                                                          int& Error) {
    (void)HostFolder;
    Error = ENOSYS;
    return nullptr;
  }
  // The raw version block embedded in an executable file; empty when it has none.
  virtual std::string ReadVersionBlock(const std::string& HostPath) = 0;

  // ---- Registry -----------------------------------------------------------------------
  virtual bool RegKeyExists(TRegRoot Root, const std::string& Key) = 0;
  virtual void RegCreateKey(TRegRoot Root, const std::string& Key) = 0;  // throws on failure
  virtual void RegDeleteKey(TRegRoot Root, const std::string& Key) = 0;  // missing: no error
  virtual bool RegValueExists(TRegRoot Root, const std::string& Key, const std::string& Name) = 0;
  // Binary value of at most maxSize bytes; nullopt when the key or value is missing. Throws
  // std::runtime_error("Invalid data type for '<name>'") when the value is not binary or
  // is longer than maxSize.
  virtual std::optional<std::string> RegReadBinary(TRegRoot Root, const std::string& Key,
                                                   const std::string& Name, size_t MaxSize) = 0;
  virtual void RegWriteBinary(TRegRoot Root, const std::string& Key, const std::string& Name,
                              const std::string& Bytes) = 0;

  // ---- Clock, time zone and locale ----------------------------------------------------
  // File time (100-ns ticks since 1601 UTC) to local calendar fields; nullopt when the
  // conversion fails.
  virtual std::optional<TCivilTime> FileTimeToLocal(uint64_t FileTime) = 0;
  // The current local time.
  virtual TCivilTime Now() = 0;
  virtual TLocaleInfo Locale() = 0;

  // ---- Shell and threads --------------------------------------------------------------
  // Opens a file with the desktop's default application (detached). Returns errno.
  virtual int ShellOpen(const std::string& HostPath) = 0;
  // Opens the HTML help file in the system's browser at an anchor ("" for its start).
  // Returns errno. A backend that cannot hand over an anchor opens the file at its start.
  virtual int OpenHelpTopic(const std::string& HostPath, const std::string& Anchor) {
    (void)Anchor;
    return ShellOpen(HostPath);
  }
  // Lowers the calling thread's priority one step below normal.
  virtual void LowerThreadPriority() = 0;
  // The threads a run's walk takes: TIDRO_THREADS when it holds a whole number from 1 to
  // 256, else the CPUs this process may run on (its affinity mask, bounded by its CPU quota).
  virtual unsigned WalkThreads() { return 1; }
};

// Looks into a folder by the path of each entry: the backends that have no quicker way.
class TPathFolderLookup : public IFolderLookup {
 public:
  TPathFolderLookup(IPlatform& Platform, std::string Folder)
      : Platform_(Platform), Folder_(std::move(Folder)) {}
  std::optional<TFindData> Find(const std::string& Name) override {
    return Platform_.FindFile(Folder_ + '\\' + Name);
  }

 private:
  IPlatform& Platform_;
  std::string Folder_;
};

inline std::unique_ptr<IFolderLookup> IPlatform::HoldFolderForLookups(const std::string& Folder) {
  return std::make_unique<TPathFolderLookup>(*this, Folder);
}

// The real backend. Reads the drive table from TIDRO_DRIVES when it is set (throws
// std::runtime_error with a clear text when its value is malformed), else from the mounts.
std::unique_ptr<IPlatform> CreatePosixPlatform();
// The real backend over an explicit table of fixed drives (letter, host root); the fake
// backend and the benchmarks build on it.
std::unique_ptr<IPlatform> CreatePosixPlatform(
    const std::vector<std::pair<char, std::string>>& FixedDrives);

// The Windows backend: the system's own drives, paths and services. Drive paths are its host
// paths.
std::unique_ptr<IPlatform> CreateWindowsPlatform();
// The Windows backend over an explicit table of fixed drives (letter, host folder): drive
// paths are mapped onto the folders as the posix backend maps them.
std::unique_ptr<IPlatform> CreateWindowsPlatform(
    const std::vector<std::pair<char, std::string>>& FixedDrives);

// The real backend of the system the program is built for (posix or Windows).
std::unique_ptr<IPlatform> CreateSystemPlatform();
std::unique_ptr<IPlatform> CreateSystemPlatform(
    const std::vector<std::pair<char, std::string>>& FixedDrives);

}  // namespace tidro
