#include "platform/posix/packagefiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tidro {

namespace {

// Appends the whole content of the file `name` in the open folder `dirFd`; false when it
// cannot be read (what was read of it is taken back).
bool AppendFile(int dirFd, const char* name, std::string& out) {
  const int fd = openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  const size_t start = out.size();
  out.resize(start + size_t(st.st_size) + 1);
  size_t got = 0;
  for (;;) {
    if (start + got == out.size()) out.resize(out.size() + 4096);
    const ssize_t n = read(fd, out.data() + start + got, out.size() - start - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      out.resize(start);
      return false;
    }
    if (n == 0) break;
    got += size_t(n);
  }
  close(fd);
  out.resize(start + got);
  if (got > 0 && out.back() != '\n') out += '\n';
  return true;
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The paths of the files of one list, added to `paths`: absolute paths, one a line. A line
// of the conffiles may begin with flags ("remove-on-upgrade /etc/x"): the path is what
// follows them.
void TakePaths(std::string_view text, std::vector<std::string_view>& paths) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    const size_t slash = line.find('/');
    if (slash == std::string_view::npos) continue;
    if (slash > 0 && line[slash - 1] != ' ') continue;
    line.remove_prefix(slash);
    // The root itself ("/.") and folders given with a final slash name no file.
    if (line.size() < 2 || line.back() == '/' || line == "/.") continue;
    paths.push_back(line);
  }
}

// What the database looks like without reading its lists: the root, then per list and for
// the diversions file its name, inode, size and change times. "" when it has no info folder.
std::string DatabaseState(const std::string& root) {
  const std::string infoPath = root + "/info";
  const int infoFd = open(infoPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (infoFd < 0) return "";
  DIR* info = fdopendir(infoFd);
  if (!info) {
    close(infoFd);
    return "";
  }
  std::string state = root;
  state += '\0';
  const auto add = [&state](int dirFd, const char* name) {
    struct stat st;
    state += name;
    state += '\0';
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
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
  for (const auto& name : names)
    add(infoFd, name.c_str());
  closedir(info);
  const int rootFd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rootFd >= 0) {
    add(rootFd, "diversions");
    close(rootFd);
  }
  return state;
}

}  // namespace

std::shared_ptr<const TPackageFiles> TPackageFilesCache::Get(const std::string& root) {
  std::lock_guard<std::mutex> lock(Mutex_);
  std::string state = DatabaseState(root);
  if (state.empty()) {
    State_.clear();
    Files_.reset();
    return nullptr;
  }
  if (state != State_) {
    // A list that changes while it is read changes the state again: the next call reads
    // once more.
    Files_ = ReadDpkgFiles(root);
    State_ = Files_ ? std::move(state) : std::string();
  }
  return Files_;
}

std::string PackageDatabaseRoot() {
  if (const char* v = std::getenv("TIDRO_PACKAGE_DB"); v && *v) return v;
  return "/var/lib/dpkg";
}

std::shared_ptr<const TPackageFiles> ReadDpkgFiles(const std::string& root) {
  const std::string infoPath = root + "/info";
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
    const size_t start = text.size();
    if (AppendFile(infoFd, e->d_name, text)) parts.emplace_back(start, text.size() - start);
  }
  closedir(info);
  // A diversion puts a package's file under another name: both names may hold a package's
  // file, whichever package shipped it. Its records are three lines: the path, the path it
  // is diverted to, the package.
  std::string diversions;
  {
    const int rootFd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd >= 0) {
      if (!AppendFile(rootFd, "diversions", diversions)) diversions.clear();
      close(rootFd);
    }
  }

  std::vector<std::string_view> paths;
  paths.reserve(text.size() / 48);
  for (const auto& [start, size] : parts)
    TakePaths(std::string_view(text).substr(start, size), paths);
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
  for (std::string_view path : paths) {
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
    scratch.assign(folderPaths[i]);
    struct stat st;
    if (stat(scratch.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      ids[i] = TFileIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino)};
  }
  const auto idLess = [](const TFileIdentity& a, const TFileIdentity& b) {
    return a.Device != b.Device ? a.Device < b.Device : a.Inode < b.Inode;
  };
  auto out = std::make_shared<TPackageFiles>();
  out->PathsRead = paths.size();
  for (const TFileIdentity& id : ids)
    if (id.Known()) out->Folders.push_back({id, 0, 0});
  std::sort(out->Folders.begin(), out->Folders.end(),
            [&](const auto& a, const auto& b) { return idLess(a.Identity, b.Identity); });
  out->Folders.erase(
      std::unique(out->Folders.begin(), out->Folders.end(),
                  [](const auto& a, const auto& b) { return a.Identity.SameEntry(b.Identity); }),
      out->Folders.end());
  constexpr uint32_t kGone = UINT32_MAX;
  std::vector<uint32_t> group(folderPaths.size(), kGone);
  for (size_t i = 0; i < ids.size(); ++i) {
    if (!ids[i].Known()) continue;
    const auto at = std::lower_bound(out->Folders.begin(), out->Folders.end(), ids[i],
                                     [&](const TPackageFiles::TFolder& f, const TFileIdentity& id) {
                                       return idLess(f.Identity, id);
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
