#include "platform/posix/claimjournal.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/posix/atomicfile.h"
#include "platform/posix/fileops.h"
#include "platform/posix/folderlisting.h"
#include "platform/posix/freedesktoptrash.h"
#include "platform/syserror.h"

namespace tidro {

namespace {

constexpr const char* kJournalSuffix = ".journal";

bool EndsWith(const std::string& S, const std::string& Tail) {
  return S.size() >= Tail.size() && S.compare(S.size() - Tail.size(), Tail.size(), Tail) == 0;
}

int EnsureOwnFolder(const std::string& Path) {
  const size_t slash = Path.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    if (int err = ForceHostDirectories(Path.substr(0, slash))) return err;
  }
  if (mkdir(Path.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  struct stat st;
  if (lstat(Path.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  if (st.st_uid != getuid()) return EACCES;
  return 0;
}

std::vector<std::string> Fields(const std::string& Line) {
  std::vector<std::string> out;
  std::istringstream in(Line);
  std::string field;
  while (in >> field)
    out.push_back(field);
  return out;
}

bool AllDigits(const std::string& S) {
  return !S.empty() && S.find_first_not_of("0123456789") == std::string::npos;
}

// ".tidro-<pid>-<n>.claim": the only names a run gives the entries it claims or copies.
bool IsPrivateName(const std::string& Name) {
  static const std::string head = ".tidro-", tail = ".claim";
  if (Name.size() <= head.size() + tail.size() || Name.compare(0, head.size(), head) != 0 ||
      !EndsWith(Name, tail))
    return false;
  const std::string middle = Name.substr(head.size(), Name.size() - head.size() - tail.size());
  const size_t dash = middle.find('-');
  return dash != std::string::npos && AllDigits(middle.substr(0, dash)) &&
         AllDigits(middle.substr(dash + 1));
}

// "<trash>/info/N.trashinfo" for "<trash>/files/N": the pair a trash entry is made of.
bool IsTrashEntryPair(const std::string& Info, const std::string& File) {
  static const std::string suffix = ".trashinfo";
  const size_t infoSlash = Info.rfind("/info/"), fileSlash = File.rfind("/files/");
  if (infoSlash == std::string::npos || fileSlash == std::string::npos ||
      Info.compare(0, infoSlash, File, 0, fileSlash) != 0 || !EndsWith(Info, suffix))
    return false;
  const std::string name = File.substr(fileSlash + 7);
  return !name.empty() && name.find('/') == std::string::npos && name != "." && name != ".." &&
         Info.substr(infoSlash + 6) == name + suffix;
}

bool StatAt(int Dir, const std::string& Name, struct statx& Sx) {
  return statx(Dir, Name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
               STATX_BASIC_STATS | STATX_BTIME, &Sx) == 0;
}

// The four numbers from field `At` on; nullopt when one is no number that fits.
std::optional<TFileIdentity> IdentityFields(const std::vector<std::string>& F, size_t At) {
  uint64_t n[4];
  for (size_t i = 0; i < 4; ++i) {
    const std::string& s = F[At + i];
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n[i]);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  }
  if (n[2] > UINT32_MAX) return std::nullopt;
  return TFileIdentity{n[0], n[1], uint32_t(n[2]), n[3]};
}

TFd OpenFolder(const std::string& Folder) {
  return TFd(open(Folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// What one journal records. A copy and an info file may each have two records (before and
// once made); the later one, with the identity, is the one that counts.
struct TClaimRecord {
  std::string Folder, Claimed, Name;
  TFileIdentity Id;
};
struct TCopyRecord {
  std::string Folder, Temp, To, FromFolder, Claimed;
  std::optional<TFileIdentity> Id;  // none: noted before it was made
};
struct TInfoRecord {
  std::string Info, File;
  std::optional<TFileIdentity> Id;
};
struct TJournalRecords {
  std::vector<TClaimRecord> Claims;
  std::map<std::pair<std::string, std::string>, TCopyRecord> Copies;
  std::map<std::string, TInfoRecord> Infos;
};

TJournalRecords ParseJournal(const std::string& Text) {
  TJournalRecords records;
  std::istringstream lines(Text);
  std::string line;
  // Anything that does not parse is the cut last line of a journal whose run died while
  // writing it: what it was about to do had not begun.
  while (std::getline(lines, line)) {
    const std::vector<std::string> f = Fields(line);
    if (f.empty()) continue;
    if (f[0] == "C" && f.size() == 8) {
      if (const auto id = IdentityFields(f, 4))
        records.Claims.push_back(
            {TrashPathDecode(f[1]), TrashPathDecode(f[2]), TrashPathDecode(f[3]), *id});
    } else if (f[0] == "T" && (f.size() == 3 || f.size() == 10)) {
      TCopyRecord copy{TrashPathDecode(f[1]), TrashPathDecode(f[2]), "", "", "", std::nullopt};
      if (f.size() == 10) {
        copy.Id = IdentityFields(f, 6);
        if (!copy.Id) continue;
        copy.To = TrashPathDecode(f[3]);
        copy.FromFolder = TrashPathDecode(f[4]);
        copy.Claimed = TrashPathDecode(f[5]);
      }
      TCopyRecord& known = records.Copies[{copy.Folder, copy.Temp}];
      if (!known.Id) known = copy;
    } else if (f[0] == "I" && (f.size() == 3 || f.size() == 7)) {
      TInfoRecord info{TrashPathDecode(f[1]), TrashPathDecode(f[2]), std::nullopt};
      if (f.size() == 7 && !(info.Id = IdentityFields(f, 3))) continue;
      TInfoRecord& known = records.Infos[info.Info];
      if (!known.Id) known = info;
    }
  }
  return records;
}

// An entry a killed run made and could not note with its identity yet: an empty file of the
// user's, or a link (made in one step, and given the owner of the link it copies at once).
bool MadeButNotNoted(const struct statx& Sx) {
  return (S_ISREG(Sx.stx_mode) && Sx.stx_size == 0 && Sx.stx_uid == getuid()) ||
         S_ISLNK(Sx.stx_mode);
}

// A copy left under its private name goes; one that has taken its name already is the moved
// file: the move is finished by removing the original, still claimed (or, where that fails,
// undone by removing the copy, so that the claim puts the original back).
void ReplayCopy(const TCopyRecord& Copy, const TJournalRecords& Records) {
  if (!IsPrivateName(Copy.Temp)) return;
  const TFd dir = OpenFolder(Copy.Folder);
  if (!dir) return;
  struct statx sx;
  if (StatAt(dir.Get(), Copy.Temp, sx) && !S_ISDIR(sx.stx_mode) &&
      (Copy.Id ? Copy.Id->Matches(IdentityOf(sx)) : MadeButNotNoted(sx)))
    unlinkat(dir.Get(), Copy.Temp.c_str(), 0);
  if (!Copy.Id || Copy.To.empty() || Copy.To == Copy.Temp || Copy.To.find('/') != std::string::npos)
    return;
  if (!StatAt(dir.Get(), Copy.To, sx) || !Copy.Id->Matches(IdentityOf(sx))) return;
  for (const TClaimRecord& claim : Records.Claims) {
    if (claim.Folder != Copy.FromFolder || claim.Claimed != Copy.Claimed ||
        !IsPrivateName(claim.Claimed))
      continue;
    const TFd from = OpenFolder(claim.Folder);
    struct statx osx;
    if (!from || !StatAt(from.Get(), claim.Claimed, osx) || !claim.Id.Matches(IdentityOf(osx)))
      return;  // the move was finished
    if (unlinkat(from.Get(), claim.Claimed.c_str(), 0) != 0)
      unlinkat(dir.Get(), Copy.To.c_str(), 0);
    return;
  }
}

// An info file whose file never reached the trash goes.
void ReplayInfo(const TInfoRecord& Info) {
  if (!IsTrashEntryPair(Info.Info, Info.File)) return;
  const size_t slash = Info.Info.rfind('/');
  const TFd dir = OpenFolder(Info.Info.substr(0, slash));
  if (!dir) return;
  const std::string name = Info.Info.substr(slash + 1);
  struct statx sx;
  if (!StatAt(dir.Get(), name, sx) || !S_ISREG(sx.stx_mode)) return;
  if (Info.Id ? !Info.Id->Matches(IdentityOf(sx)) : !MadeButNotNoted(sx)) return;
  struct stat st;
  if (lstat(Info.File.c_str(), &st) == 0 || errno != ENOENT) return;
  unlinkat(dir.Get(), name.c_str(), 0);
}

// The entry `Claimed` of the host folder `Folder`, still the file that was claimed, gets
// its name back. False when it is still there under its private name.
bool ReplayClaim(const TClaimRecord& Claim, int& Recovered) {
  if (Claim.Claimed == Claim.Name || !IsPrivateName(Claim.Claimed) ||
      Claim.Name.find('/') != std::string::npos || Claim.Name.empty())
    return true;
  const TFd dir = OpenFolder(Claim.Folder);
  if (!dir) return true;
  struct statx sx;
  if (!StatAt(dir.Get(), Claim.Claimed, sx) || !Claim.Id.Matches(IdentityOf(sx))) return true;
  if (RestoreClaimedAt(dir.Get(), Claim.Claimed, Claim.Name) == 0) {
    ++Recovered;
    return true;
  }
  // Something stood in the way: try again next time.
  return false;
}

std::string ReadAll(int Fd) {
  std::string text;
  char buf[65536];
  for (;;) {
    const ssize_t n = read(Fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, size_t(n));
  }
  return text;
}

// Replays one journal; true when nothing in it is left to put back. Copies and info files
// come first: finishing a move removes the original its claim would put back.
bool ReplayJournal(int Fd, int& Recovered) {
  const TJournalRecords records = ParseJournal(ReadAll(Fd));
  for (const auto& [key, copy] : records.Copies)
    ReplayCopy(copy, records);
  for (const auto& [key, info] : records.Infos)
    ReplayInfo(info);
  bool done = true;
  for (const TClaimRecord& claim : records.Claims)
    done = ReplayClaim(claim, Recovered) && done;
  return done;
}

}  // namespace

std::string NumberedName(const std::string& Name, int N) {
  size_t dot = Name.rfind('.');
  std::string num = "." + std::to_string(N);
  if (dot == std::string::npos || dot == 0) return Name + num;
  return Name.substr(0, dot) + num + Name.substr(dot);
}

int RestoreClaimedAt(int Dir, const std::string& Claimed, const std::string& Name) {
  if (Claimed == Name) return 0;
  for (int n = 1; n < 1000; ++n) {
    const std::string target = n == 1 ? Name : NumberedName(Name, n);
    if (renameat2(Dir, Claimed.c_str(), Dir, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
    const int err = errno;
    if (err == EINVAL || err == ENOSYS || err == EOPNOTSUPP) {
      // No rename that refuses a taken name here: a hard link never replaces.
      if (linkat(Dir, Claimed.c_str(), Dir, target.c_str(), 0) == 0) {
        unlinkat(Dir, Claimed.c_str(), 0);
        return 0;
      }
      if (errno != EEXIST) return errno;
      continue;
    }
    if (err != EEXIST) return err;
  }
  return EEXIST;
}

void TClaimJournal::SetFolder(const std::string& Folder) {
  std::lock_guard<std::mutex> lock(Mutex_);
  Folder_ = Folder;
}

int TClaimJournal::Append(const std::string& Record) {
  std::lock_guard<std::mutex> lock(Mutex_);
  if (Folder_.empty()) return 0;
  if (!Fd_) {
    if (int err = EnsureOwnFolder(Folder_)) return err;
    // Made under a name no replay looks at, locked, and only then given its journal name,
    // so that a replay never takes the journal of a run that is just starting.
    static std::atomic<unsigned> counter{0};
    const std::string stem = Folder_ + "/" + std::to_string(getpid()) + "-" +
                             std::to_string(++counter) + "-" + std::to_string(time(nullptr));
    const std::string fresh = stem + ".new";
    TFd fd(open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) return errno;
    if (flock(fd.Get(), LOCK_EX | LOCK_NB) != 0 ||
        rename(fresh.c_str(), (stem + kJournalSuffix).c_str()) != 0) {
      const int err = errno;
      unlink(fresh.c_str());
      return err;
    }
    Path_ = stem + kJournalSuffix;
    Fd_ = std::move(fd);
    Keep_ = false;
  }
  // One write per call: a process that is killed leaves whole records (and at most the last
  // record of what it had not begun yet cut short). The page cache keeps them; a
  // power cut is not what this guards against.
  return WriteAllBytes(Fd_.Get(), Record.data(), Record.size());
}

int TClaimJournal::NoteClaim(const std::string& Folder, const std::string& Claimed,
                             const std::string& Name, const TFileIdentity& Id) {
  return Append("C " + TrashPathEncode(Folder) + " " + TrashPathEncode(Claimed) + " " +
                TrashPathEncode(Name) + " " + std::to_string(Id.Device) + " " +
                std::to_string(Id.Inode) + " " + std::to_string(Id.Kind) + " " +
                std::to_string(Id.Created) + "\n");
}

namespace {

std::string IdentityText(const TFileIdentity& Id) {
  return std::to_string(Id.Device) + " " + std::to_string(Id.Inode) + " " +
         std::to_string(Id.Kind) + " " + std::to_string(Id.Created);
}

}  // namespace

int TClaimJournal::NoteTemp(const std::string& Folder, const std::string& Temp) {
  return Append("T " + TrashPathEncode(Folder) + " " + TrashPathEncode(Temp) + "\n");
}

int TClaimJournal::NoteTempMade(const std::string& Folder, const std::string& Temp,
                                const std::string& To, const std::string& FromFolder,
                                const std::string& Claimed, const TFileIdentity& Id) {
  return Append("T " + TrashPathEncode(Folder) + " " + TrashPathEncode(Temp) + " " +
                TrashPathEncode(To) + " " + TrashPathEncode(FromFolder) + " " +
                TrashPathEncode(Claimed) + " " + IdentityText(Id) + "\n");
}

int TClaimJournal::NoteTrashInfo(const std::string& Info, const std::string& File) {
  return Append("I " + TrashPathEncode(Info) + " " + TrashPathEncode(File) + "\n");
}

int TClaimJournal::NoteTrashInfoMade(const std::string& Info, const std::string& File,
                                     const TFileIdentity& Id) {
  return Append("I " + TrashPathEncode(Info) + " " + TrashPathEncode(File) + " " +
                IdentityText(Id) + "\n");
}

int TClaimJournal::NoteTrashInfos(const std::vector<TInfoNote>& Notes, bool Made) {
  if (Notes.empty()) return 0;
  std::string records;
  for (const TInfoNote& note : Notes) {
    records += "I " + TrashPathEncode(note.Info) + " " + TrashPathEncode(note.File);
    if (Made) records += " " + IdentityText(note.Id);
    records += "\n";
  }
  return Append(records);
}

void TClaimJournal::KeepForNextRun() {
  std::lock_guard<std::mutex> lock(Mutex_);
  Keep_ = true;
}

void TClaimJournal::Close() {
  std::lock_guard<std::mutex> lock(Mutex_);
  if (!Fd_) return;
  if (!Keep_) unlink(Path_.c_str());
  Fd_.Reset();  // the lock goes with it: a kept journal is replayed by the next run
  Path_.clear();
  Keep_ = false;
}

int EntryIdentityAt(int Dir, const std::string& Name, TFileIdentity& Id) {
  struct statx sx;
  const int flags = Name.empty() ? AT_EMPTY_PATH : AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;
  if (statx(Dir, Name.c_str(), flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return errno;
  Id = IdentityOf(sx);
  return 0;
}

TClaimRecovery RecoverClaimJournals(const std::string& Folder) {
  TClaimRecovery result;
  if (Folder.empty()) return result;
  const TFd dirFd(open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dirFd) return result;
  std::vector<std::string> names;
  if (DIR* dir = fdopendir(dup(dirFd.Get()))) {
    while (const dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (EndsWith(name, kJournalSuffix) || EndsWith(name, ".new")) names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());  // the same order at every replay
  const int d = dirFd.Get();
  for (const std::string& name : names) {
    const std::string path = Folder + "/" + name;
    auto leave = [&](const std::string& Why) { result.LeftAlone.push_back({path, Why}); };
    // Never through a link, and never waiting on a FIFO or a device: only a regular file
    // of the user's own is a journal.
    const TFd fd(
        openat(d, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) {
      if (errno == ENOENT) continue;  // a run that ended took it meanwhile
      leave(errno == ELOOP ? "it is a symbolic link" : SysErrorText(errno));
      continue;
    }
    struct stat st;
    if (fstat(fd.Get(), &st) != 0) {
      leave(SysErrorText(errno));
      continue;
    }
    if (!S_ISREG(st.st_mode)) {
      leave(S_ISDIR(st.st_mode) ? "it is a folder" : "it is no regular file");
      continue;
    }
    if (st.st_uid != getuid()) {
      leave("it belongs to another user");
      continue;
    }
    if (flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) continue;  // its run is alive
    if (EndsWith(name, ".new") || ReplayJournal(fd.Get(), result.Restored))
      unlinkat(d, name.c_str(), 0);
  }
  return result;
}

}  // namespace tidro
