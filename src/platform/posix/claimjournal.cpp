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

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

int EnsureOwnFolder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    if (int err = ForceHostDirectories(path.substr(0, slash))) return err;
  }
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  if (st.st_uid != getuid()) return EACCES;
  return 0;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  std::string field;
  while (in >> field)
    out.push_back(field);
  return out;
}

bool AllDigits(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// ".tidro-<pid>-<n>.claim": the only names a run gives the entries it claims or copies.
bool IsPrivateName(const std::string& name) {
  static const std::string head = ".tidro-", tail = ".claim";
  if (name.size() <= head.size() + tail.size() || name.compare(0, head.size(), head) != 0 ||
      !EndsWith(name, tail))
    return false;
  const std::string middle = name.substr(head.size(), name.size() - head.size() - tail.size());
  const size_t dash = middle.find('-');
  return dash != std::string::npos && AllDigits(middle.substr(0, dash)) &&
         AllDigits(middle.substr(dash + 1));
}

// "<trash>/info/N.trashinfo" for "<trash>/files/N": the pair a trash entry is made of.
bool IsTrashEntryPair(const std::string& info, const std::string& file) {
  static const std::string suffix = ".trashinfo";
  const size_t infoSlash = info.rfind("/info/"), fileSlash = file.rfind("/files/");
  if (infoSlash == std::string::npos || fileSlash == std::string::npos ||
      info.compare(0, infoSlash, file, 0, fileSlash) != 0 || !EndsWith(info, suffix))
    return false;
  const std::string name = file.substr(fileSlash + 7);
  return !name.empty() && name.find('/') == std::string::npos && name != "." && name != ".." &&
         info.substr(infoSlash + 6) == name + suffix;
}

bool StatAt(int dir, const std::string& name, struct statx& sx) {
  return statx(dir, name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
               STATX_BASIC_STATS | STATX_BTIME, &sx) == 0;
}

// The four numbers from field `at` on; nullopt when one is no number that fits.
std::optional<TFileIdentity> IdentityFields(const std::vector<std::string>& f, size_t at) {
  uint64_t n[4];
  for (size_t i = 0; i < 4; ++i) {
    const std::string& s = f[at + i];
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n[i]);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  }
  if (n[2] > UINT32_MAX) return std::nullopt;
  return TFileIdentity{n[0], n[1], uint32_t(n[2]), n[3]};
}

TFd OpenFolder(const std::string& folder) {
  return TFd(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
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

TJournalRecords ParseJournal(const std::string& text) {
  TJournalRecords records;
  std::istringstream lines(text);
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
bool MadeButNotNoted(const struct statx& sx) {
  return (S_ISREG(sx.stx_mode) && sx.stx_size == 0 && sx.stx_uid == getuid()) ||
         S_ISLNK(sx.stx_mode);
}

// A copy left under its private name goes; one that has taken its name already is the moved
// file: the move is finished by removing the original, still claimed (or, where that fails,
// undone by removing the copy, so that the claim puts the original back).
void ReplayCopy(const TCopyRecord& copy, const TJournalRecords& records) {
  if (!IsPrivateName(copy.Temp)) return;
  const TFd dir = OpenFolder(copy.Folder);
  if (!dir) return;
  struct statx sx;
  if (StatAt(dir.Get(), copy.Temp, sx) && !S_ISDIR(sx.stx_mode) &&
      (copy.Id ? copy.Id->Matches(IdentityOf(sx)) : MadeButNotNoted(sx)))
    unlinkat(dir.Get(), copy.Temp.c_str(), 0);
  if (!copy.Id || copy.To.empty() || copy.To == copy.Temp || copy.To.find('/') != std::string::npos)
    return;
  if (!StatAt(dir.Get(), copy.To, sx) || !copy.Id->Matches(IdentityOf(sx))) return;
  for (const TClaimRecord& claim : records.Claims) {
    if (claim.Folder != copy.FromFolder || claim.Claimed != copy.Claimed ||
        !IsPrivateName(claim.Claimed))
      continue;
    const TFd from = OpenFolder(claim.Folder);
    struct statx osx;
    if (!from || !StatAt(from.Get(), claim.Claimed, osx) || !claim.Id.Matches(IdentityOf(osx)))
      return;  // the move was finished
    if (unlinkat(from.Get(), claim.Claimed.c_str(), 0) != 0)
      unlinkat(dir.Get(), copy.To.c_str(), 0);
    return;
  }
}

// An info file whose file never reached the trash goes.
void ReplayInfo(const TInfoRecord& info) {
  if (!IsTrashEntryPair(info.Info, info.File)) return;
  const size_t slash = info.Info.rfind('/');
  const TFd dir = OpenFolder(info.Info.substr(0, slash));
  if (!dir) return;
  const std::string name = info.Info.substr(slash + 1);
  struct statx sx;
  if (!StatAt(dir.Get(), name, sx) || !S_ISREG(sx.stx_mode)) return;
  if (info.Id ? !info.Id->Matches(IdentityOf(sx)) : !MadeButNotNoted(sx)) return;
  struct stat st;
  if (lstat(info.File.c_str(), &st) == 0 || errno != ENOENT) return;
  unlinkat(dir.Get(), name.c_str(), 0);
}

// The entry `claimed` of the host folder `folder`, still the file that was claimed, gets
// its name back. False when it is still there under its private name.
bool ReplayClaim(const TClaimRecord& claim, int& recovered) {
  if (claim.Claimed == claim.Name || !IsPrivateName(claim.Claimed) ||
      claim.Name.find('/') != std::string::npos || claim.Name.empty())
    return true;
  const TFd dir = OpenFolder(claim.Folder);
  if (!dir) return true;
  struct statx sx;
  if (!StatAt(dir.Get(), claim.Claimed, sx) || !claim.Id.Matches(IdentityOf(sx))) return true;
  if (RestoreClaimedAt(dir.Get(), claim.Claimed, claim.Name) == 0) {
    ++recovered;
    return true;
  }
  // Something stood in the way: try again next time.
  return false;
}

std::string ReadAll(int fd) {
  std::string text;
  char buf[65536];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, size_t(n));
  }
  return text;
}

// Replays one journal; true when nothing in it is left to put back. Copies and info files
// come first: finishing a move removes the original its claim would put back.
bool ReplayJournal(int fd, int& recovered) {
  const TJournalRecords records = ParseJournal(ReadAll(fd));
  for (const auto& [key, copy] : records.Copies)
    ReplayCopy(copy, records);
  for (const auto& [key, info] : records.Infos)
    ReplayInfo(info);
  bool done = true;
  for (const TClaimRecord& claim : records.Claims)
    done = ReplayClaim(claim, recovered) && done;
  return done;
}

}  // namespace

std::string NumberedName(const std::string& name, int n) {
  size_t dot = name.rfind('.');
  std::string num = "." + std::to_string(n);
  if (dot == std::string::npos || dot == 0) return name + num;
  return name.substr(0, dot) + num + name.substr(dot);
}

int RestoreClaimedAt(int dir, const std::string& claimed, const std::string& name) {
  if (claimed == name) return 0;
  for (int n = 1; n < 1000; ++n) {
    const std::string target = n == 1 ? name : NumberedName(name, n);
    if (renameat2(dir, claimed.c_str(), dir, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
    const int err = errno;
    if (err == EINVAL || err == ENOSYS || err == EOPNOTSUPP) {
      // No rename that refuses a taken name here: a hard link never replaces.
      if (linkat(dir, claimed.c_str(), dir, target.c_str(), 0) == 0) {
        unlinkat(dir, claimed.c_str(), 0);
        return 0;
      }
      if (errno != EEXIST) return errno;
      continue;
    }
    if (err != EEXIST) return err;
  }
  return EEXIST;
}

void TClaimJournal::SetFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(Mutex_);
  Folder_ = folder;
}

int TClaimJournal::Append(const std::string& record) {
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
  // One write per record: a process that is killed leaves whole records (and at most the
  // record of an entry it had not renamed yet cut short). The page cache keeps them; a
  // power cut is not what this guards against.
  return WriteAllBytes(Fd_.Get(), record.data(), record.size());
}

int TClaimJournal::NoteClaim(const std::string& folder, const std::string& claimed,
                             const std::string& name, const TFileIdentity& id) {
  return Append("C " + TrashPathEncode(folder) + " " + TrashPathEncode(claimed) + " " +
                TrashPathEncode(name) + " " + std::to_string(id.Device) + " " +
                std::to_string(id.Inode) + " " + std::to_string(id.Kind) + " " +
                std::to_string(id.Created) + "\n");
}

namespace {

std::string IdentityText(const TFileIdentity& id) {
  return std::to_string(id.Device) + " " + std::to_string(id.Inode) + " " +
         std::to_string(id.Kind) + " " + std::to_string(id.Created);
}

}  // namespace

int TClaimJournal::NoteTemp(const std::string& folder, const std::string& temp) {
  return Append("T " + TrashPathEncode(folder) + " " + TrashPathEncode(temp) + "\n");
}

int TClaimJournal::NoteTempMade(const std::string& folder, const std::string& temp,
                                const std::string& to, const std::string& fromFolder,
                                const std::string& claimed, const TFileIdentity& id) {
  return Append("T " + TrashPathEncode(folder) + " " + TrashPathEncode(temp) + " " +
                TrashPathEncode(to) + " " + TrashPathEncode(fromFolder) + " " +
                TrashPathEncode(claimed) + " " + IdentityText(id) + "\n");
}

int TClaimJournal::NoteTrashInfo(const std::string& info, const std::string& file) {
  return Append("I " + TrashPathEncode(info) + " " + TrashPathEncode(file) + "\n");
}

int TClaimJournal::NoteTrashInfoMade(const std::string& info, const std::string& file,
                                     const TFileIdentity& id) {
  return Append("I " + TrashPathEncode(info) + " " + TrashPathEncode(file) + " " +
                IdentityText(id) + "\n");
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

int EntryIdentityAt(int dir, const std::string& name, TFileIdentity& id) {
  struct statx sx;
  const int flags = name.empty() ? AT_EMPTY_PATH : AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;
  if (statx(dir, name.c_str(), flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return errno;
  id = IdentityOf(sx);
  return 0;
}

TClaimRecovery RecoverClaimJournals(const std::string& folder) {
  TClaimRecovery result;
  if (folder.empty()) return result;
  const TFd dirFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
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
    const std::string path = folder + "/" + name;
    auto leave = [&](const std::string& why) { result.LeftAlone.push_back({path, why}); };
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
