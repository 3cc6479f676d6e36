#include "platform/posix/packagefiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>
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
  DIR* info = fdopendir(infoFd);
  if (!info) {
    close(infoFd);
    return "";
  }
  std::string state = Root;
  state += '\0';
  const auto add = [&state](int DirFd, const char* Name) {
    struct stat st;
    state += Name;
    state += '\0';
    if (fstatat(DirFd, Name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    const uint64_t fields[] = {uint64_t(st.st_dev),          uint64_t(st.st_ino),
                               uint64_t(st.st_size),         uint64_t(st.st_mtim.tv_sec),
                               uint64_t(st.st_mtim.tv_nsec), uint64_t(st.st_ctim.tv_sec),
                               uint64_t(st.st_ctim.tv_nsec)};
    state.append(reinterpret_cast<const char*>(fields), sizeof fields);
  };
  std::vector<std::string> names;
  while (struct dirent* e = readdir(info)) {
    const std::string_view name = e->d_name;
    if (EndsWith(name, ".list") || EndsWith(name, ".conffiles")) names.emplace_back(name);
  }
  // The order of a folder read may change while its content does not.
  std::sort(names.begin(), names.end());
  for (size_t i = 0; i < names.size(); ++i) {
    if (i % 256 == 255 && Stopping && Stopping()) {
      closedir(info);
      return "";
    }
    add(infoFd, names[i].c_str());
  }
  closedir(info);
  const int rootFd = open(Root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rootFd >= 0) {
    add(rootFd, "diversions");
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
  DIR* info = fdopendir(infoFd);
  if (!info) {
    close(infoFd);
    return nullptr;
  }
  // Every list's text in one buffer; the paths are views into it.
  std::string text;
  std::vector<std::pair<size_t, size_t>> parts;
  errno = 0;
  while (struct dirent* e = readdir(info)) {
    const std::string_view name = e->d_name;
    if (!EndsWith(name, ".list") && !EndsWith(name, ".conffiles")) continue;
    // On a cold cache the lists take seconds to read.
    if (parts.size() % 32 == 31 && Stopping && Stopping()) {
      closedir(info);
      return nullptr;
    }
    const size_t start = text.size();
    if (AppendFile(infoFd, e->d_name, text)) parts.emplace_back(start, text.size() - start);
  }
  closedir(info);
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
  paths.reserve(text.size() / 48);
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i % 32 == 31 && Stopped(Stopping)) return nullptr;
    TakePaths(std::string_view(text).substr(parts[i].first, parts[i].second), paths);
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
  std::vector<TFileIdentity> ids(folderPaths.size());
  std::string scratch;
  for (size_t i = 0; i < folderPaths.size(); ++i) {
    if (i % 512 == 511 && Stopping && Stopping()) return nullptr;
    scratch.assign(folderPaths[i]);
    struct stat st;
    if (stat(scratch.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      ids[i] = TFileIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino)};
  }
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
  return out;
}

}  // namespace tidro
