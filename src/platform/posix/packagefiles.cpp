#include "platform/posix/packagefiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/posix/atomicfile.h"
#include "platform/posix/ownfile.h"
#include "platform/programlocation.h"

namespace tidro {

namespace {

// Appends the whole content of the file `Name` in the open folder `DirFd`; false when it
// cannot be read (what was read of it is taken back).
bool AppendFile(int DirFd, const char* Name, std::string& Out) {
  const int fd = openat(DirFd, Name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  const size_t start = Out.size();
  Out.resize(start + size_t(st.st_size) + 1);
  size_t got = 0;
  for (;;) {
    if (start + got == Out.size()) Out.resize(Out.size() + 4096);
    const ssize_t n = read(fd, Out.data() + start + got, Out.size() - start - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      Out.resize(start);
      return false;
    }
    if (n == 0) break;
    got += size_t(n);
  }
  close(fd);
  Out.resize(start + got);
  if (got > 0 && Out.back() != '\n') Out += '\n';
  return true;
}

bool EndsWith(std::string_view Text, std::string_view End) {
  return Text.size() >= End.size() && Text.substr(Text.size() - End.size()) == End;
}

// The paths of the files of one list, added to `Paths`: absolute paths, one a line. A line
// of the conffiles may begin with flags ("remove-on-upgrade /etc/x"): the path is what
// follows them.
void TakePaths(std::string_view Text, std::vector<std::string_view>& Paths) {
  size_t pos = 0;
  while (pos < Text.size()) {
    size_t end = Text.find('\n', pos);
    if (end == std::string_view::npos) end = Text.size();
    std::string_view line = Text.substr(pos, end - pos);
    pos = end + 1;
    const size_t slash = line.find('/');
    if (slash == std::string_view::npos) continue;
    if (slash > 0 && line[slash - 1] != ' ') continue;
    line.remove_prefix(slash);
    // The root itself ("/.") and folders given with a final slash name no file.
    if (line.size() < 2 || line.back() == '/' || line == "/.") continue;
    Paths.push_back(line);
  }
}

// A summary: a heading, a mark that tells the byte order, the state's size and bytes, the
// number of hashes and the hashes, then a check sum of all that comes before it.
constexpr std::string_view kSummaryHeading = "tidro package names 1\n";
constexpr uint64_t kByteOrderMark = 0x0102030405060708u;
// A summary is a few hundred kilobytes; anything much larger is no summary of ours.
constexpr uint64_t kSummaryBound = uint64_t(256) << 20;

uint64_t CheckSum(std::string_view Bytes) {
  uint64_t h = 0x9e3779b97f4a7c15u;
  size_t i = 0;
  for (; i + 8 <= Bytes.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, Bytes.data() + i, 8);
    h = (h ^ word) * 0xff51afd7ed558ccdu;
    h ^= h >> 29;
  }
  for (; i < Bytes.size(); ++i)
    h = (h ^ uint8_t(Bytes[i])) * 0x100000001b3u;
  return h ^ (h >> 31);
}

void PutWord(std::string& Out, uint64_t Value) {
  Out.append(reinterpret_cast<const char*>(&Value), sizeof Value);
}

bool TakeWord(std::string_view& In, uint64_t& Value) {
  if (In.size() < sizeof Value) return false;
  std::memcpy(&Value, In.data(), sizeof Value);
  In.remove_prefix(sizeof Value);
  return true;
}

bool Stopped(const std::function<bool()>& Stopping) {
  return Stopping && Stopping();
}

// Threads that read the database beside the calling thread. On a cold cache each list and
// folder is a wait for the disk, so a dozen reads in flight pay even on one CPU (the threads
// mostly sleep); on a warm cache they cost no more than one thread.
constexpr unsigned kReadHelpers = 11;

// Runs Work(chunk, first, last) over [0, Count) in chunks of `Chunk` items, on the calling
// thread and a few more. The calling thread asks Stopping once before each chunk, in order,
// whichever thread does it: a stop is heard at the same points of every read, and no chunk
// is begun after it. False when stopped. An exception of Work ends the others' work and is
// thrown here once they are done.
bool ForChunks(size_t Count, size_t Chunk, const std::function<bool()>& Stopping,
               const std::function<void(size_t, size_t, size_t)>& Work) {
  const size_t chunks = (Count + Chunk - 1) / Chunk;
  std::atomic<size_t> next{0};
  std::atomic<bool> stop{false};
  std::unique_ptr<std::atomic<bool>[]> done(new std::atomic<bool>[chunks]);
  for (size_t c = 0; c < chunks; ++c)
    done[c].store(false, std::memory_order_relaxed);
  std::mutex mutex;
  std::condition_variable finished;
  std::exception_ptr error;
  // Takes the next chunk nobody has taken; false when none is left.
  const auto take = [&]() -> bool {
    const size_t c = next.fetch_add(1);
    if (c >= chunks) return false;
    if (!stop.load()) {
      try {
        Work(c, c * Chunk, std::min(Count, (c + 1) * Chunk));
      } catch (...) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!error) error = std::current_exception();
        stop.store(true);
      }
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      done[c].store(true);
    }
    finished.notify_all();
    return true;
  };
  std::vector<std::thread> helpers;
  const size_t helperCount = std::min<size_t>(kReadHelpers, chunks > 0 ? chunks - 1 : 0);
  for (size_t i = 0; i < helperCount; ++i) {
    try {
      helpers.emplace_back([&] {
        while (!stop.load() && take()) {
        }
      });
    } catch (const std::system_error&) {
      break;  // fewer threads: the calling one does the rest
    }
  }
  bool stopped = false;
  for (size_t c = 0; c < chunks && !stop.load(); ++c) {
    if (Stopped(Stopping)) {
      stopped = true;
      stop.store(true);
      break;
    }
    while (!done[c].load()) {
      if (take()) continue;
      std::unique_lock<std::mutex> lock(mutex);
      finished.wait(lock, [&] { return done[c].load(); });
    }
  }
  for (std::thread& t : helpers)
    t.join();
  if (error) std::rethrow_exception(error);
  return !stopped;
}

// The names of the lists in the info folder `InfoFd` (consumed); false when it cannot be
// read.
bool ListNames(int InfoFd, std::vector<std::string>& Names) {
  DIR* info = fdopendir(InfoFd);
  if (!info) {
    close(InfoFd);
    return false;
  }
  while (struct dirent* e = readdir(info)) {
    const std::string_view name = e->d_name;
    if (EndsWith(name, ".list") || EndsWith(name, ".conffiles")) Names.emplace_back(name);
  }
  closedir(info);
  return true;
}

// The summary in `Path` when it is this user's own file and tells `State`. A file another
// user owns or could replace, or one that cannot be read, is not used: the database is read
// instead, which costs time but spares every package file.
std::shared_ptr<const TPackageNames> ReadSummary(const std::string& Path,
                                                 const std::string& State) {
  int fd = -1;
  try {
    fd = OpenOwnFile(Path, O_RDONLY);
  } catch (const std::exception&) {
    return nullptr;
  }
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) > kSummaryBound) {
    close(fd);
    return nullptr;
  }
  std::string bytes(size_t(st.st_size), '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += size_t(n);
  }
  close(fd);
  if (got != bytes.size()) return nullptr;
  return DecodePackageSummary(bytes, State);
}

// Leaves the summary for the next run; a summary that cannot be written is not needed. Its
// folder is the one the runs that write make: a command that writes nothing makes none.
void WriteSummary(const std::string& Path, const std::string& State, const TPackageNames& Names) {
  try {
    WriteFileAtomic(Path, EncodePackageSummary(State, Names));
  } catch (const std::exception&) {
  }
}

}  // namespace

std::string EncodePackageSummary(const std::string& State, const TPackageNames& Names) {
  std::string out;
  out.reserve(kSummaryHeading.size() + State.size() + 8 * (Names.Hashes.size() + 4));
  out += kSummaryHeading;
  PutWord(out, kByteOrderMark);
  PutWord(out, State.size());
  out += State;
  PutWord(out, Names.Hashes.size());
  out.append(reinterpret_cast<const char*>(Names.Hashes.data()), 8 * Names.Hashes.size());
  PutWord(out, CheckSum(out));
  return out;
}

std::shared_ptr<const TPackageNames> DecodePackageSummary(std::string_view Bytes,
                                                          const std::string& State) {
  if (Bytes.size() < kSummaryHeading.size() + 8 ||
      Bytes.substr(0, kSummaryHeading.size()) != kSummaryHeading)
    return nullptr;
  uint64_t sum = 0;
  std::string_view tail = Bytes.substr(Bytes.size() - 8);
  if (!TakeWord(tail, sum) || sum != CheckSum(Bytes.substr(0, Bytes.size() - 8))) return nullptr;
  std::string_view in =
      Bytes.substr(kSummaryHeading.size(), Bytes.size() - 8 - kSummaryHeading.size());
  uint64_t mark = 0, stateSize = 0, count = 0;
  if (!TakeWord(in, mark) || mark != kByteOrderMark || !TakeWord(in, stateSize) ||
      stateSize > in.size() || in.substr(0, stateSize) != State)
    return nullptr;
  in.remove_prefix(stateSize);
  if (!TakeWord(in, count) || count > in.size() / 8 || in.size() != count * 8) return nullptr;
  auto names = std::make_shared<TPackageNames>();
  names->Hashes.resize(count);
  if (count > 0) std::memcpy(names->Hashes.data(), in.data(), in.size());
  // A look-up halves a sorted range: in any other order it would miss names that are there.
  if (std::adjacent_find(names->Hashes.begin(), names->Hashes.end(),
                         [](uint64_t A, uint64_t B) { return A >= B; }) != names->Hashes.end())
    return nullptr;
  return names;
}

std::shared_ptr<const TPackageFiles> TPackageFilesCache::Get(const std::string& Root,
                                                             const TPackageRead& How) {
  std::lock_guard<std::mutex> lock(Mutex_);
  // A state found a moment ago by the same search is as good as one found now: a change
  // since then makes the next state differ, and that search reads again.
  std::string state;
  if (Pending_.size() > Root.size() && Pending_.compare(0, Root.size(), Root) == 0 &&
      Pending_[Root.size()] == '\0' &&
      std::chrono::steady_clock::now() - PendingSince_ < std::chrono::seconds(1))
    state = std::move(Pending_);
  else
    state = DpkgDatabaseState(Root, How.Stopping);
  Pending_.clear();
  if (Stopped(How.Stopping)) return nullptr;
  if (state.empty()) {
    State_.clear();
    Files_.reset();
    Names_.reset();
    return nullptr;
  }
  const auto told = [&How](const std::string& Of) {
    return How.SummaryFile.empty() ? std::string() : How.SummaryFile + '\0' + Of;
  };
  if (state != State_) {
    // The names cost a few milliseconds: taken only when a summary is to be written.
    const bool wantNames = !How.SummaryFile.empty() && told(state) != SummaryTold_;
    auto names = wantNames ? std::make_shared<TPackageNames>() : nullptr;
    // A list that changes while it is read changes the state again: the next call reads
    // once more.
    auto files = ReadDpkgFiles(Root, How.Stopping, names.get());
    // A stopped read leaves the last one as it was.
    if (Stopped(How.Stopping)) return nullptr;
    Files_ = std::move(files);
    Names_ = Files_ ? std::move(names) : nullptr;
    State_ = Files_ ? std::move(state) : std::string();
    if (!Files_) return nullptr;
  }
  // A stopping search leaves the summary to the next read.
  if (Names_ && !How.SummaryFile.empty() && told(State_) != SummaryTold_ &&
      !Stopped(How.Stopping)) {
    WriteSummary(How.SummaryFile, State_, *Names_);
    SummaryTold_ = told(State_);
  }
  return Files_;
}

std::shared_ptr<const TPackageNames> TPackageFilesCache::Names(const std::string& Root,
                                                               const TPackageRead& How) {
  std::lock_guard<std::mutex> lock(Mutex_);
  std::string state = DpkgDatabaseState(Root, How.Stopping);
  if (state.empty() || Stopped(How.Stopping)) return nullptr;
  std::shared_ptr<const TPackageNames> names;
  if (Names_ && state == State_)
    names = Names_;
  else if (!How.SummaryFile.empty() && (names = ReadSummary(How.SummaryFile, state)))
    SummaryTold_ = How.SummaryFile + '\0' + state;
  Pending_ = std::move(state);
  PendingSince_ = std::chrono::steady_clock::now();
  return names;
}

std::string PackageDatabaseRoot() {
  if (const char* v = std::getenv("TIDRO_PACKAGE_DB"); v && *v) return v;
  return "/var/lib/dpkg";
}

std::string DpkgDatabaseState(const std::string& Root, const std::function<bool()>& Stopping) {
  const std::string infoPath = Root + "/info";
  const int infoFd = open(infoPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (infoFd < 0) return "";
  // Kept open for the stats; the listing closes its own copy.
  const int listFd = fcntl(infoFd, F_DUPFD_CLOEXEC, 0);
  std::vector<std::string> names;
  if (listFd < 0 || !ListNames(listFd, names)) {
    close(infoFd);
    return "";
  }
  // The order of a folder read may change while its content does not.
  std::sort(names.begin(), names.end());
  constexpr size_t kFields = 7;
  using TFields = std::array<uint64_t, kFields>;
  // Per list its fields; a list that cannot be stat'ed (gone meanwhile) tells only its name.
  std::vector<TFields> fields(names.size());
  std::vector<uint8_t> known(names.size(), 0);
  const auto look = [](int DirFd, const char* Name, TFields& Out) {
    struct stat st;
    if (fstatat(DirFd, Name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    Out = {uint64_t(st.st_dev),         uint64_t(st.st_ino),          uint64_t(st.st_size),
           uint64_t(st.st_mtim.tv_sec), uint64_t(st.st_mtim.tv_nsec), uint64_t(st.st_ctim.tv_sec),
           uint64_t(st.st_ctim.tv_nsec)};
    return true;
  };
  const bool whole = ForChunks(names.size(), 256, Stopping, [&](size_t, size_t First, size_t Last) {
    for (size_t i = First; i < Last; ++i)
      known[i] = look(infoFd, names[i].c_str(), fields[i]);
  });
  close(infoFd);
  if (!whole) return "";
  std::string state = Root;
  state += '\0';
  const auto add = [&state](const std::string& Name, const TFields* F) {
    state += Name;
    state += '\0';
    if (F) state.append(reinterpret_cast<const char*>(F->data()), sizeof(TFields));
  };
  for (size_t i = 0; i < names.size(); ++i)
    add(names[i], known[i] ? &fields[i] : nullptr);
  const int rootFd = open(Root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rootFd >= 0) {
    TFields f;
    const bool have = look(rootFd, "diversions", f);
    add("diversions", have ? &f : nullptr);
    close(rootFd);
  }
  return state;
}

std::shared_ptr<const TPackageFiles> ReadDpkgFiles(const std::string& Root,
                                                   const std::function<bool()>& Stopping,
                                                   TPackageNames* AllNames) {
  const std::string infoPath = Root + "/info";
  const int infoFd = open(infoPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (infoFd < 0) return nullptr;
  const int listFd = fcntl(infoFd, F_DUPFD_CLOEXEC, 0);
  std::vector<std::string> listNames;
  if (listFd < 0 || !ListNames(listFd, listNames)) {
    close(infoFd);
    return nullptr;
  }
  // The lists are read by several threads, each chunk of them into a buffer of its own; the
  // paths are views into these buffers, which stay where they are from here on.
  constexpr size_t kListsPerChunk = 32;
  struct TChunk {
    std::string Text;
    std::vector<std::string_view> Paths;
  };
  std::vector<TChunk> chunks((listNames.size() + kListsPerChunk - 1) / kListsPerChunk);
  const bool whole = ForChunks(
      listNames.size(), kListsPerChunk, Stopping, [&](size_t C, size_t First, size_t Last) {
        TChunk& chunk = chunks[C];
        std::vector<std::pair<size_t, size_t>> parts;
        for (size_t i = First; i < Last; ++i) {
          const size_t start = chunk.Text.size();
          if (AppendFile(infoFd, listNames[i].c_str(), chunk.Text))
            parts.emplace_back(start, chunk.Text.size() - start);
        }
        // Each thread keeps what it frees for itself: no room to spare is held after the read.
        chunk.Text.shrink_to_fit();
        for (const auto& [start, size] : parts)
          TakePaths(std::string_view(chunk.Text).substr(start, size), chunk.Paths);
      });
  close(infoFd);
  if (!whole) return nullptr;
  // A diversion puts a package's file under another name: both names may hold a package's
  // file, whichever package shipped it. Its records are three lines: the path, the path it
  // is diverted to, the package.
  std::string diversions;
  {
    const int rootFd = open(Root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd >= 0) {
      if (!AppendFile(rootFd, "diversions", diversions)) diversions.clear();
      close(rootFd);
    }
  }

  std::vector<std::string_view> paths;
  {
    size_t total = 0;
    for (const TChunk& chunk : chunks)
      total += chunk.Paths.size();
    paths.reserve(total);
    for (TChunk& chunk : chunks) {
      paths.insert(paths.end(), chunk.Paths.begin(), chunk.Paths.end());
      chunk.Paths = {};
    }
  }
  {
    std::string_view d = diversions;
    for (int line = 0; !d.empty(); ++line) {
      size_t end = d.find('\n');
      if (end == std::string_view::npos) end = d.size();
      const std::string_view path = d.substr(0, end);
      d.remove_prefix(std::min(d.size(), end + 1));
      if (line % 3 != 2 && path.size() >= 2 && path[0] == '/' && path.back() != '/')
        paths.push_back(path);
    }
  }

  // Folders by path first, then by identity: two roads to one folder merge into one.
  std::unordered_map<std::string_view, uint32_t> folderIndex;
  folderIndex.reserve(paths.size() / 8);
  std::vector<std::string_view> folderPaths;
  std::vector<std::pair<uint32_t, std::string_view>> files;  // (folder by path, name)
  files.reserve(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    if (i % 65536 == 65535 && Stopped(Stopping)) return nullptr;
    const std::string_view path = paths[i];
    const size_t slash = path.rfind('/');
    std::string_view folder = path.substr(0, slash == 0 ? 1 : slash);
    const std::string_view name = path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") continue;
    auto [it, added] = folderIndex.try_emplace(folder, uint32_t(folderPaths.size()));
    if (added) folderPaths.push_back(folder);
    files.emplace_back(it->second, name);
  }
  // Each folder by path gets the number of its folder by identity, in identity order.
  // On a cold cache each folder's stat may wait for the disk: several are asked at once.
  std::vector<TFileIdentity> ids(folderPaths.size());
  if (!ForChunks(folderPaths.size(), 512, Stopping, [&](size_t, size_t First, size_t Last) {
        std::string scratch;
        for (size_t i = First; i < Last; ++i) {
          scratch.assign(folderPaths[i]);
          struct stat st;
          if (stat(scratch.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            ids[i] = TFileIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino)};
        }
      }))
    return nullptr;
  const auto idLess = [](const TFileIdentity& A, const TFileIdentity& B) {
    return A.Device != B.Device ? A.Device < B.Device : A.Inode < B.Inode;
  };
  auto out = std::make_shared<TPackageFiles>();
  out->PathsRead = paths.size();
  if (AllNames) {
    if (Stopped(Stopping)) return nullptr;
    AllNames->Hashes.clear();
    AllNames->Hashes.reserve(files.size());
    for (const auto& f : files)
      AllNames->Hashes.push_back(TPackageNames::Hash(f.second));
    std::sort(AllNames->Hashes.begin(), AllNames->Hashes.end());
    AllNames->Hashes.erase(std::unique(AllNames->Hashes.begin(), AllNames->Hashes.end()),
                           AllNames->Hashes.end());
  }
  for (const TFileIdentity& id : ids)
    if (id.Known()) out->Folders.push_back({id, 0, 0});
  std::sort(out->Folders.begin(), out->Folders.end(),
            [&](const auto& A, const auto& B) { return idLess(A.Identity, B.Identity); });
  out->Folders.erase(
      std::unique(out->Folders.begin(), out->Folders.end(),
                  [](const auto& A, const auto& B) { return A.Identity.SameEntry(B.Identity); }),
      out->Folders.end());
  constexpr uint32_t kGone = UINT32_MAX;
  std::vector<uint32_t> group(folderPaths.size(), kGone);
  for (size_t i = 0; i < ids.size(); ++i) {
    if (!ids[i].Known()) continue;
    const auto at = std::lower_bound(out->Folders.begin(), out->Folders.end(), ids[i],
                                     [&](const TPackageFiles::TFolder& F, const TFileIdentity& Id) {
                                       return idLess(F.Identity, Id);
                                     });
    group[i] = uint32_t(at - out->Folders.begin());
  }
  // Names grouped by folder (a counting sort), then each folder's names sorted on their own.
  std::vector<uint32_t> start(out->Folders.size() + 1, 0);
  for (const auto& f : files)
    if (group[f.first] != kGone) ++start[group[f.first] + 1];
  for (size_t g = 1; g < start.size(); ++g)
    start[g] += start[g - 1];
  std::vector<std::string_view> names(start.back());
  {
    std::vector<uint32_t> next(start.begin(), start.end() - 1);
    for (const auto& f : files)
      if (group[f.first] != kGone) names[next[group[f.first]]++] = f.second;
  }
  files.clear();
  files.shrink_to_fit();
  size_t textSize = 0;
  for (std::string_view name : names)
    textSize += name.size() + 1;
  out->Text.reserve(textSize);
  out->Names.reserve(names.size());
  for (size_t g = 0; g < out->Folders.size(); ++g) {
    if (g % 4096 == 4095 && Stopped(Stopping)) return nullptr;
    const auto first = names.begin() + start[g], last = names.begin() + start[g + 1];
    std::sort(first, last);
    TPackageFiles::TFolder& folder = out->Folders[g];
    folder.First = uint32_t(out->Names.size());
    for (auto name = first; name != last; ++name) {
      if (name != first && *name == *(name - 1)) continue;  // listed twice
      out->Names.push_back(uint32_t(out->Text.size()));
      out->Text.append(*name);
      out->Text += '\0';
    }
    folder.Count = uint32_t(out->Names.size()) - folder.First;
  }
  // The lists' text was taken in the threads' own heaps, which keep what is freed unless
  // told: handed back here, the read leaves only its result behind.
  paths = {};
  names = {};
  chunks = {};
  malloc_trim(0);
  return out;
}

}  // namespace tidro
