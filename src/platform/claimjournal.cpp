#include "platform/claimjournal.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <sstream>
#include <vector>

#include "platform/atomicfile.h"
#include "platform/fileops.h"
#include "platform/folderlisting.h"
#include "platform/freedesktoptrash.h"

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

// The entry `claimed` of the host folder `folder`, still the file that was claimed, gets
// its name back.
bool RecoverClaim(const std::string& folder, const std::string& claimed, const std::string& name,
                  const TFileIdentity& id) {
  const TFd dir(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return false;
  struct statx sx;
  if (statx(dir.Get(), claimed.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
            STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
    return false;
  if (!id.Matches(IdentityOf(sx))) return false;
  return RestoreClaimedAt(dir.Get(), claimed, name) == 0;
}

// Replays one journal; true when nothing in it is left to put back.
bool ReplayJournal(int fd, int& recovered) {
  std::string text;
  char buf[65536];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, size_t(n));
  }
  bool done = true;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const std::vector<std::string> f = Fields(line);
    bool numbers = true;
    for (size_t i = 4; f.size() == 8 && i < 8; ++i)
      numbers =
          numbers && !f[i].empty() && f[i].find_first_not_of("0123456789") == std::string::npos;
    if (!numbers) continue;
    if (f.size() == 8 && f[0] == "C") {
      const std::string folder = TrashPathDecode(f[1]), claimed = TrashPathDecode(f[2]);
      const TFileIdentity id{std::stoull(f[4]), std::stoull(f[5]), uint32_t(std::stoul(f[6])),
                             std::stoull(f[7])};
      if (RecoverClaim(folder, claimed, TrashPathDecode(f[3]), id)) {
        ++recovered;
      } else {
        // Still there under its private name: something stood in the way; try again later.
        const std::string path = folder + "/" + claimed;
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && uint64_t(st.st_ino) == std::stoull(f[5])) done = false;
      }
    } else if (f.size() == 3 && f[0] == "T") {
      const std::string path = TrashPathDecode(f[1]) + "/" + TrashPathDecode(f[2]);
      struct stat st;
      if (lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) unlink(path.c_str());
    } else if (f.size() == 3 && f[0] == "I") {
      const std::string info = TrashPathDecode(f[1]), file = TrashPathDecode(f[2]);
      struct stat st;
      if (lstat(file.c_str(), &st) != 0 && errno == ENOENT) unlink(info.c_str());
    }
    // Anything else is the cut last line of a journal whose run died while writing it:
    // its entry was not renamed yet.
  }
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

int TClaimJournal::NoteTemp(const std::string& folder, const std::string& temp) {
  return Append("T " + TrashPathEncode(folder) + " " + TrashPathEncode(temp) + "\n");
}

int TClaimJournal::NoteTrashInfo(const std::string& info, const std::string& file) {
  return Append("I " + TrashPathEncode(info) + " " + TrashPathEncode(file) + "\n");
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

int RecoverClaimJournals(const std::string& folder) {
  int recovered = 0;
  if (folder.empty()) return 0;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return 0;
  std::vector<std::string> names;
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (EndsWith(name, kJournalSuffix) || EndsWith(name, ".new")) names.push_back(name);
  }
  closedir(dir);
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    const TFd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) continue;
    struct stat st;
    if (fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) continue;
    if (flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) continue;  // its run is alive
    if (EndsWith(name, ".new") || ReplayJournal(fd.Get(), recovered)) unlink(path.c_str());
  }
  return recovered;
}

}  // namespace tidro
