#include "platform/posix/drivetable.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>

namespace tidro {

namespace {

// mountinfo writes space, tab, line feed and backslash in paths as \ooo.
std::string DecodeOctal(std::string_view s) {
  auto isOct = [](char c) { return c >= '0' && c <= '7'; };
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && isOct(s[i + 1]) && isOct(s[i + 2]) && isOct(s[i + 3])) {
      out.push_back(char(((s[i + 1] - '0') << 6) | ((s[i + 2] - '0') << 3) | (s[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ')
      ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ')
      ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

bool ParseInt(std::string_view s, long long& out) {
  if (s.empty() || s.size() > 18) return false;
  long long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

// True when `prefix` is `path` or a whole-component prefix of it.
bool IsComponentPrefix(std::string_view prefix, std::string_view path) {
  if (prefix == "/") return !path.empty() && path[0] == '/';
  if (path.size() < prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return false;
  return path.size() == prefix.size() || path[prefix.size()] == '/';
}

const std::set<std::string, std::less<>> kPseudoTypes = {
    "proc",   "sysfs",       "cgroup",    "cgroup2",         "devpts",      "devtmpfs",
    "mqueue", "debugfs",     "tracefs",   "securityfs",      "pstore",      "bpf",
    "autofs", "configfs",    "fusectl",   "hugetlbfs",       "binfmt_misc", "efivarfs",
    "nsfs",   "rpc_pipefs",  "selinuxfs", "fuse.gvfsd-fuse", "fuse.portal", "nfsd",
    "rootfs", "ramfs-pseudo"};
const std::set<std::string, std::less<>> kFixedTypes = {
    "ext2",  "ext3",     "ext4", "xfs",     "btrfs",   "f2fs",  "vfat",
    "msdos", "exfat",    "ntfs", "ntfs3",   "fuseblk", "jfs",   "reiserfs",
    "zfs",   "bcachefs", "hfs",  "hfsplus", "nilfs2",  "minix", "ufs"};
const std::set<std::string, std::less<>> kRemoteTypes = {"nfs",
                                                         "nfs4",
                                                         "cifs",
                                                         "smb3",
                                                         "smbfs",
                                                         "9p",
                                                         "ceph",
                                                         "afs",
                                                         "coda",
                                                         "ncpfs",
                                                         "glusterfs",
                                                         "lustre",
                                                         "davfs",
                                                         "virtiofs",
                                                         "sshfs",
                                                         "fuse.sshfs",
                                                         "fuse.rclone",
                                                         "fuse.s3fs",
                                                         "fuse.davfs2",
                                                         "fuse.glusterfs",
                                                         "fuse.curlftpfs",
                                                         "fuse.cephfs"};
const std::set<std::string, std::less<>> kCdRomTypes = {"iso9660", "udf", "squashfs"};
const std::set<std::string, std::less<>> kRamTypes = {"tmpfs", "ramfs"};

// The drive type of a mount; nullopt when it is no drive.
std::optional<TDriveType> ClassifyMount(const TMountEntry& m, const TMountProbe& probe) {
  const std::string& t = m.FsType;
  if (kPseudoTypes.count(t)) return std::nullopt;
  if (kRamTypes.count(t)) return TDriveType::RamDisk;
  if (kRemoteTypes.count(t)) return TDriveType::Remote;
  if (kCdRomTypes.count(t)) return TDriveType::CdRom;
  bool disk = kFixedTypes.count(t) != 0;
  // An overlay is a disk only as a container's root; elsewhere it is some program's view
  // of folders that are drives already.
  if (t == "overlay") disk = m.MountPoint == "/";
  // An unknown file system on a block device is a disk too.
  if (!disk && m.Major != 0 && t.rfind("fuse", 0) != 0) disk = true;
  if (!disk) return std::nullopt;
  if (m.Major != 0 && probe.IsRemovable && probe.IsRemovable(m.Major, m.Minor))
    return TDriveType::Removable;
  return TDriveType::Fixed;
}

std::string OptionValue(const std::string& options, std::string_view name) {
  size_t i = 0;
  while (i <= options.size()) {
    size_t end = options.find(',', i);
    if (end == std::string::npos) end = options.size();
    std::string_view item(options.data() + i, end - i);
    if (item.size() > name.size() && item.compare(0, name.size(), name) == 0 &&
        item[name.size()] == '=')
      return std::string(item.substr(name.size() + 1));
    i = end + 1;
  }
  return "";
}

// A btrfs subvolume mounted on its own is a volume, not a folder of another drive.
bool IsSubvolumeMount(const TMountEntry& m) {
  return m.FsType == "btrfs" && OptionValue(m.SuperOptions, "subvol") == m.Root;
}

std::string DeviceName(const std::string& source) {
  std::string name = source;
  if (name.rfind("/dev/", 0) == 0) name = name.substr(name.rfind('/') + 1);
  std::replace(name.begin(), name.end(), '/', '\\');
  return name.empty() ? "none" : name;
}

bool IsFolderOnHost(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ReadSmallFile(const std::string& path) {
  std::ifstream in(path);
  std::string s;
  std::getline(in, s);
  return s;
}

std::string AbsoluteRoot(const std::string& root) {
  if (!root.empty() && root[0] == '/') return NormalizeHostPath(root);
  char buf[4096];
  std::string cwd = getcwd(buf, sizeof buf) ? buf : "/";
  return NormalizeHostPath(cwd + "/" + root);
}

std::string FixedDosTarget(const std::string& root) {
  std::string t = "\\Device\\Tidro" + (root == "/" ? std::string() : root);
  std::replace(t.begin(), t.end(), '/', '\\');
  return t;
}

}  // namespace

std::vector<TMountEntry> ParseMountInfo(std::string_view text) {
  std::vector<TMountEntry> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    auto f = SplitFields(line);
    // id parent maj:min root mountpoint options [optional...] - type source superoptions
    if (f.size() < 10) continue;
    auto sep = std::find(f.begin() + 6, f.end(), std::string_view("-"));
    if (sep == f.end() || f.end() - sep < 3) continue;
    TMountEntry m;
    long long id, parent, major, minor;
    size_t colon = f[2].find(':');
    if (colon == std::string_view::npos || !ParseInt(f[0], id) || !ParseInt(f[1], parent) ||
        !ParseInt(f[2].substr(0, colon), major) || !ParseInt(f[2].substr(colon + 1), minor))
      continue;
    m.MountId = int(id);
    m.ParentId = int(parent);
    m.Major = unsigned(major);
    m.Minor = unsigned(minor);
    m.Root = DecodeOctal(f[3]);
    m.MountPoint = DecodeOctal(f[4]);
    if (m.MountPoint.empty() || m.MountPoint[0] != '/') continue;
    m.FsType = DecodeOctal(sep[1]);
    m.Source = DecodeOctal(sep[2]);
    m.SuperOptions = DecodeOctal(sep[3]);
    out.push_back(std::move(m));
  }
  return out;
}

std::vector<TDrive> BuildDriveTable(const std::vector<TMountEntry>& mounts,
                                    const TMountProbe& probe) {
  struct TCandidate {
    const TMountEntry* Mount;
    TDrive Drive;
  };
  std::vector<TCandidate> cands;
  for (const auto& m : mounts) {
    // Hidden by a later mount on the same point?
    bool hidden = std::any_of(mounts.begin(), mounts.end(), [&](const TMountEntry& o) {
      return &o != &m && o.MountPoint == m.MountPoint && o.ParentId == m.MountId;
    });
    if (hidden) continue;
    auto type = ClassifyMount(m, probe);
    if (!type) continue;
    if (m.MountPoint != "/" && probe.IsFolder && !probe.IsFolder(m.MountPoint)) continue;
    // One drive per mount point (a point seen twice without a parent link keeps the last).
    cands.erase(
        std::remove_if(cands.begin(), cands.end(),
                       [&](const TCandidate& c) { return c.Mount->MountPoint == m.MountPoint; }),
        cands.end());
    TCandidate c{&m, {}};
    c.Drive.Root = NormalizeHostPath(m.MountPoint);
    c.Drive.Type = *type;
    c.Drive.DosTarget = "\\Device\\" + DeviceName(m.Source);
    cands.push_back(std::move(c));
  }
  std::sort(cands.begin(), cands.end(), [](const TCandidate& a, const TCandidate& b) {
    if ((a.Drive.Root == "/") != (b.Drive.Root == "/")) return a.Drive.Root == "/";
    return a.Drive.Root < b.Drive.Root;
  });
  std::vector<TCandidate> lettered;
  char next = 'D';
  for (auto& c : cands) {
    if (c.Drive.Root == "/") {
      c.Drive.Letter = 'C';
    } else {
      if (next > 'Z') break;
      c.Drive.Letter = next++;
    }
    lettered.push_back(std::move(c));
  }

  // M is a folder of N: same device, N's mounted folder holds M's (equal folders: the
  // earlier letter is the volume, the later the substitute).
  auto covers = [](const TCandidate& n, const TCandidate& m) {
    if (&n == &m || n.Mount->Major != m.Mount->Major || n.Mount->Minor != m.Mount->Minor)
      return false;
    if (IsSubvolumeMount(*m.Mount)) return false;
    if (!IsComponentPrefix(n.Mount->Root, m.Mount->Root)) return false;
    return n.Mount->Root != m.Mount->Root || n.Drive.Letter < m.Drive.Letter;
  };
  for (auto& m : lettered) {
    for (const auto& n : lettered)
      if (covers(n, m)) m.Drive.Substitute = true;
  }
  for (auto& m : lettered) {
    if (!m.Drive.Substitute) continue;
    const TCandidate* best = nullptr;
    for (const auto& n : lettered) {
      if (n.Drive.Substitute || !covers(n, m)) continue;
      if (!best || n.Mount->Root.size() > best->Mount->Root.size()) best = &n;
    }
    if (!best) {  // cannot happen: the chain of covering mounts ends at a volume
      m.Drive.Substitute = false;
      continue;
    }
    std::string rest =
        m.Mount->Root.substr(best->Mount->Root == "/" ? 0 : best->Mount->Root.size());
    std::string target = std::string("\\??\\") + best->Drive.Letter + ":";
    std::replace(rest.begin(), rest.end(), '/', '\\');
    target += rest.empty() ? "\\" : rest;
    m.Drive.DosTarget = target;
  }
  std::vector<TDrive> out;
  for (auto& c : lettered)
    out.push_back(std::move(c.Drive));
  std::sort(out.begin(), out.end(),
            [](const TDrive& a, const TDrive& b) { return a.Letter < b.Letter; });
  return out;
}

TMountProbe SystemMountProbe() {
  TMountProbe p;
  p.IsRemovable = [](unsigned major, unsigned minor) {
    std::string base = "/sys/dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
    std::string v = ReadSmallFile(base + "/removable");
    // A partition has no flag of its own: its disk has.
    if (v.empty()) v = ReadSmallFile(base + "/../removable");
    return v == "1";
  };
  p.IsFolder = IsFolderOnHost;
  return p;
}

std::vector<TDrive> ParseDriveOverride(const std::string& value) {
  const std::string example = " (expected LETTER=/folder;..., for example C=/tmp/c;D=/tmp/d)";
  std::vector<std::pair<char, std::string>> pairs;
  size_t i = 0;
  while (i <= value.size()) {
    size_t end = value.find(';', i);
    if (end == std::string::npos) end = value.size();
    std::string item = value.substr(i, end - i);
    i = end + 1;
    if (item.empty()) continue;
    if (item.size() < 3 || !std::isalpha(static_cast<unsigned char>(item[0])) || item[1] != '=')
      throw std::runtime_error("TIDRO_DRIVES: malformed entry '" + item + "'" + example);
    char letter = char(std::toupper(static_cast<unsigned char>(item[0])));
    for (const auto& p : pairs)
      if (p.first == letter)
        throw std::runtime_error(std::string("TIDRO_DRIVES: drive ") + letter + ": is given twice");
    std::string root = item.substr(2);
    if (!IsFolderOnHost(root))
      throw std::runtime_error("TIDRO_DRIVES: the root of drive " + std::string(1, letter) + ": '" +
                               root + "' is not an existing folder");
    pairs.emplace_back(letter, root);
  }
  if (pairs.empty()) throw std::runtime_error("TIDRO_DRIVES: no drive is given" + example);
  return FixedDriveTable(pairs);
}

std::vector<TDrive> FixedDriveTable(const std::vector<std::pair<char, std::string>>& drives) {
  std::vector<TDrive> out;
  for (const auto& [letter, root] : drives) {
    TDrive d;
    d.Letter = char(std::toupper(static_cast<unsigned char>(letter)));
    d.Root = AbsoluteRoot(root);
    d.Type = TDriveType::Fixed;
    d.DosTarget = FixedDosTarget(d.Root);
    out.push_back(std::move(d));
  }
  std::sort(out.begin(), out.end(),
            [](const TDrive& a, const TDrive& b) { return a.Letter < b.Letter; });
  return out;
}

std::string NormalizeHostPath(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/')
      ++i;
    size_t start = i;
    while (i < path.size() && path[i] != '/')
      ++i;
    std::string_view c = path.substr(start, i - start);
    if (c.empty() || c == ".") continue;
    if (c == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(c);
  }
  if (parts.empty()) return "/";
  std::string out;
  for (auto c : parts) {
    out += '/';
    out += c;
  }
  return out;
}

TDriveTable::TDriveTable(std::vector<TDrive> drives) : Drives_(std::move(drives)) {
  for (auto& d : Drives_)
    d.Letter = char(std::toupper(static_cast<unsigned char>(d.Letter)));
}

const TDrive* TDriveTable::Find(char letter) const {
  char up = char(std::toupper(static_cast<unsigned char>(letter)));
  for (const auto& d : Drives_)
    if (d.Letter == up) return &d;
  return nullptr;
}

std::optional<std::string> TDriveTable::ToHostPath(std::string_view drivePath) const {
  if (drivePath.size() < 2 || drivePath[1] != ':') return std::nullopt;
  if (drivePath.find('\0') != std::string_view::npos) return std::nullopt;
  const TDrive* d = Find(drivePath[0]);
  if (!d) return std::nullopt;
  std::string_view rest = drivePath.substr(2);
  if (!rest.empty() && rest[0] != '\\' && rest[0] != '/') return std::nullopt;  // "C:a"
  std::vector<std::string_view> parts;
  size_t i = 0;
  auto isSep = [](char c) { return c == '\\' || c == '/'; };
  while (i < rest.size()) {
    while (i < rest.size() && isSep(rest[i]))
      ++i;
    size_t start = i;
    while (i < rest.size() && !isSep(rest[i]))
      ++i;
    std::string_view c = rest.substr(start, i - start);
    if (c.empty() || c == ".") continue;
    if (c == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(c);
  }
  std::string out = d->Root == "/" ? std::string() : d->Root;
  for (auto c : parts) {
    out += '/';
    out += c;
  }
  if (out.empty()) out = "/";
  return out;
}

std::optional<std::string> TDriveTable::ToDrivePath(std::string_view hostPath) const {
  if (hostPath.empty() || hostPath[0] != '/') return std::nullopt;
  std::string path = NormalizeHostPath(hostPath);
  const TDrive* best = nullptr;
  for (const auto& d : Drives_) {
    if (!IsComponentPrefix(d.Root, path)) continue;
    if (!best || d.Root.size() > best->Root.size()) best = &d;
  }
  if (!best) return std::nullopt;
  std::string rest =
      path.substr(best->Root == "/" ? 1 : std::min(path.size(), best->Root.size() + 1));
  if (rest.find('\\') != std::string::npos) return std::nullopt;
  std::replace(rest.begin(), rest.end(), '/', '\\');
  return std::string(1, best->Letter) + ":\\" + rest;
}

bool TDriveTable::IsDriveRoot(std::string_view hostPath) const {
  for (const auto& d : Drives_)
    if (d.Root == hostPath) return true;
  return false;
}

}  // namespace tidro
