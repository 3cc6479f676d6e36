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
std::string DecodeOctal(std::string_view S) {
  auto isOct = [](char C) { return C >= '0' && C <= '7'; };
  std::string out;
  out.reserve(S.size());
  for (size_t i = 0; i < S.size(); ++i) {
    if (S[i] == '\\' && i + 3 < S.size() && isOct(S[i + 1]) && isOct(S[i + 2]) && isOct(S[i + 3])) {
      out.push_back(char(((S[i + 1] - '0') << 6) | ((S[i + 2] - '0') << 3) | (S[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(S[i]);
    }
  }
  return out;
}

std::vector<std::string_view> SplitFields(std::string_view Line) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < Line.size()) {
    while (i < Line.size() && Line[i] == ' ')
      ++i;
    size_t start = i;
    while (i < Line.size() && Line[i] != ' ')
      ++i;
    if (i > start) fields.push_back(Line.substr(start, i - start));
  }
  return fields;
}

bool ParseInt(std::string_view S, long long& Out) {
  if (S.empty() || S.size() > 18) return false;
  long long v = 0;
  for (char c : S) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  Out = v;
  return true;
}

// True when `Prefix` is `Path` or a whole-component prefix of it.
bool IsComponentPrefix(std::string_view Prefix, std::string_view Path) {
  if (Prefix == "/") return !Path.empty() && Path[0] == '/';
  if (Path.size() < Prefix.size() || Path.compare(0, Prefix.size(), Prefix) != 0) return false;
  return Path.size() == Prefix.size() || Path[Prefix.size()] == '/';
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
std::optional<TDriveType> ClassifyMount(const TMountEntry& M, const TMountProbe& Probe) {
  const std::string& t = M.FsType;
  if (kPseudoTypes.count(t)) return std::nullopt;
  if (kRamTypes.count(t)) return TDriveType::RamDisk;
  if (kRemoteTypes.count(t)) return TDriveType::Remote;
  if (kCdRomTypes.count(t)) return TDriveType::CdRom;
  bool disk = kFixedTypes.count(t) != 0;
  // An overlay is a disk only as a container's root; elsewhere it is some program's view
  // of folders that are drives already.
  if (t == "overlay") disk = M.MountPoint == "/";
  // An unknown file system on a block device is a disk too.
  if (!disk && M.Major != 0 && t.rfind("fuse", 0) != 0) disk = true;
  if (!disk) return std::nullopt;
  if (M.Major != 0 && Probe.IsRemovable && Probe.IsRemovable(M.Major, M.Minor))
    return TDriveType::Removable;
  return TDriveType::Fixed;
}

std::string OptionValue(const std::string& Options, std::string_view Name) {
  size_t i = 0;
  while (i <= Options.size()) {
    size_t end = Options.find(',', i);
    if (end == std::string::npos) end = Options.size();
    std::string_view item(Options.data() + i, end - i);
    if (item.size() > Name.size() && item.compare(0, Name.size(), Name) == 0 &&
        item[Name.size()] == '=')
      return std::string(item.substr(Name.size() + 1));
    i = end + 1;
  }
  return "";
}

// A btrfs subvolume mounted on its own is a volume, not a folder of another drive.
bool IsSubvolumeMount(const TMountEntry& M) {
  return M.FsType == "btrfs" && OptionValue(M.SuperOptions, "subvol") == M.Root;
}

std::string DeviceName(const std::string& Source) {
  std::string name = Source;
  if (name.rfind("/dev/", 0) == 0) name = name.substr(name.rfind('/') + 1);
  std::replace(name.begin(), name.end(), '/', '\\');
  return name.empty() ? "none" : name;
}

bool IsFolderOnHost(const std::string& Path) {
  struct stat st;
  return stat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ReadSmallFile(const std::string& Path) {
  std::ifstream in(Path);
  std::string s;
  std::getline(in, s);
  return s;
}

std::string AbsoluteRoot(const std::string& Root) {
  if (!Root.empty() && Root[0] == '/') return NormalizeHostPath(Root);
  char buf[4096];
  std::string cwd = getcwd(buf, sizeof buf) ? buf : "/";
  return NormalizeHostPath(cwd + "/" + Root);
}

std::string FixedDosTarget(const std::string& Root) {
  std::string t = "\\Device\\Tidro" + (Root == "/" ? std::string() : Root);
  std::replace(t.begin(), t.end(), '/', '\\');
  return t;
}

}  // namespace

std::vector<TMountEntry> ParseMountInfo(std::string_view Text) {
  std::vector<TMountEntry> out;
  size_t pos = 0;
  while (pos < Text.size()) {
    size_t end = Text.find('\n', pos);
    if (end == std::string_view::npos) end = Text.size();
    std::string_view line = Text.substr(pos, end - pos);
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

std::vector<TDrive> BuildDriveTable(const std::vector<TMountEntry>& Mounts,
                                    const TMountProbe& Probe) {
  struct TCandidate {
    const TMountEntry* Mount;
    TDrive Drive;
  };
  std::vector<TCandidate> cands;
  for (const auto& m : Mounts) {
    // Hidden by a later mount on the same point?
    bool hidden = std::any_of(Mounts.begin(), Mounts.end(), [&](const TMountEntry& O) {
      return &O != &m && O.MountPoint == m.MountPoint && O.ParentId == m.MountId;
    });
    if (hidden) continue;
    auto type = ClassifyMount(m, Probe);
    if (!type) continue;
    if (m.MountPoint != "/" && Probe.IsFolder && !Probe.IsFolder(m.MountPoint)) continue;
    // One drive per mount point (a point seen twice without a parent link keeps the last).
    cands.erase(
        std::remove_if(cands.begin(), cands.end(),
                       [&](const TCandidate& C) { return C.Mount->MountPoint == m.MountPoint; }),
        cands.end());
    TCandidate c{&m, {}};
    c.Drive.Root = NormalizeHostPath(m.MountPoint);
    c.Drive.Type = *type;
    c.Drive.DosTarget = "\\Device\\" + DeviceName(m.Source);
    cands.push_back(std::move(c));
  }
  std::sort(cands.begin(), cands.end(), [](const TCandidate& A, const TCandidate& B) {
    if ((A.Drive.Root == "/") != (B.Drive.Root == "/")) return A.Drive.Root == "/";
    return A.Drive.Root < B.Drive.Root;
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
  auto covers = [](const TCandidate& N, const TCandidate& M) {
    if (&N == &M || N.Mount->Major != M.Mount->Major || N.Mount->Minor != M.Mount->Minor)
      return false;
    if (IsSubvolumeMount(*M.Mount)) return false;
    if (!IsComponentPrefix(N.Mount->Root, M.Mount->Root)) return false;
    return N.Mount->Root != M.Mount->Root || N.Drive.Letter < M.Drive.Letter;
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
            [](const TDrive& A, const TDrive& B) { return A.Letter < B.Letter; });
  return out;
}

TMountProbe SystemMountProbe() {
  TMountProbe p;
  p.IsRemovable = [](unsigned Major, unsigned Minor) {
    std::string base = "/sys/dev/block/" + std::to_string(Major) + ":" + std::to_string(Minor);
    std::string v = ReadSmallFile(base + "/removable");
    // A partition has no flag of its own: its disk has.
    if (v.empty()) v = ReadSmallFile(base + "/../removable");
    return v == "1";
  };
  p.IsFolder = IsFolderOnHost;
  return p;
}

std::vector<TDrive> ParseDriveOverride(const std::string& Value) {
  const std::string example = " (expected LETTER=/folder;..., for example C=/tmp/c;D=/tmp/d)";
  std::vector<std::pair<char, std::string>> pairs;
  size_t i = 0;
  while (i <= Value.size()) {
    size_t end = Value.find(';', i);
    if (end == std::string::npos) end = Value.size();
    std::string item = Value.substr(i, end - i);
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

std::vector<TDrive> FixedDriveTable(const std::vector<std::pair<char, std::string>>& Drives) {
  std::vector<TDrive> out;
  for (const auto& [letter, root] : Drives) {
    TDrive d;
    d.Letter = char(std::toupper(static_cast<unsigned char>(letter)));
    d.Root = AbsoluteRoot(root);
    d.Type = TDriveType::Fixed;
    d.DosTarget = FixedDosTarget(d.Root);
    out.push_back(std::move(d));
  }
  std::sort(out.begin(), out.end(),
            [](const TDrive& A, const TDrive& B) { return A.Letter < B.Letter; });
  return out;
}

std::string NormalizeHostPath(std::string_view Path) {
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i < Path.size()) {
    while (i < Path.size() && Path[i] == '/')
      ++i;
    size_t start = i;
    while (i < Path.size() && Path[i] != '/')
      ++i;
    std::string_view c = Path.substr(start, i - start);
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

TDriveTable::TDriveTable(std::vector<TDrive> Drives) : Drives_(std::move(Drives)) {
  for (auto& d : Drives_)
    d.Letter = char(std::toupper(static_cast<unsigned char>(d.Letter)));
}

const TDrive* TDriveTable::Find(char Letter) const {
  char up = char(std::toupper(static_cast<unsigned char>(Letter)));
  for (const auto& d : Drives_)
    if (d.Letter == up) return &d;
  return nullptr;
}

std::optional<std::string> TDriveTable::ToHostPath(std::string_view DrivePath) const {
  if (DrivePath.size() < 2 || DrivePath[1] != ':') return std::nullopt;
  if (DrivePath.find('\0') != std::string_view::npos) return std::nullopt;
  const TDrive* d = Find(DrivePath[0]);
  if (!d) return std::nullopt;
  std::string_view rest = DrivePath.substr(2);
  if (!rest.empty() && rest[0] != '\\' && rest[0] != '/') return std::nullopt;  // "C:a"
  std::vector<std::string_view> parts;
  size_t i = 0;
  auto isSep = [](char C) { return C == '\\' || C == '/'; };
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

std::optional<std::string> TDriveTable::ToDrivePath(std::string_view HostPath) const {
  if (HostPath.empty() || HostPath[0] != '/') return std::nullopt;
  std::string path = NormalizeHostPath(HostPath);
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

bool TDriveTable::IsDriveRoot(std::string_view HostPath) const {
  for (const auto& d : Drives_)
    if (d.Root == HostPath) return true;
  return false;
}

}  // namespace tidro
