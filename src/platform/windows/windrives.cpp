/*
 * Translates between drive paths and host paths. NormalizeDrivePath brings a path to one spelling,
 * and the table, both lookups and ApiPath build on it, so they can cut paths at known positions. A
 * mapped TWinDrives fills and sorts its roots in the constructor and afterwards just reads them;
 * an unmapped one asks the system for its drives at each call. ToHostPath puts a root in place of
 * the drive, and ToDrivePath goes the other way through the longest root that holds the path.
 */
#include "platform/windows/windrives.h"

#include "platform/windows/winapi.h"

#include <algorithm>

#include "platform/windows/wintext.h"

namespace tidro {

namespace {

bool IsSep(char C) {
  return C == '\\' || C == '/';
}

char Upper(char C) {
  return (C >= 'a' && C <= 'z') ? char(C - 'a' + 'A') : C;
}

bool IsLetter(char C) {
  return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z');
}

// "\\?\C:\x" -> "C:\x"
std::string WithoutLongPrefix(const std::string& Path) {
  if (Path.size() >= 6 && IsSep(Path[0]) && IsSep(Path[1]) && Path[2] == '?' && IsSep(Path[3]) &&
      IsLetter(Path[4]) && Path[5] == ':')
    return Path.substr(4);
  return Path;
}

// Whole components: "C:\a" holds "C:\a" and "C:\a\b", never "C:\ab".
bool IsComponentPrefix(const std::string& Root, const std::string& Path) {
  if (Path.size() < Root.size() || !SameHostText(Path.substr(0, Root.size()), Root)) return false;
  return Path.size() == Root.size() || Path[Root.size()] == '\\' || Root.back() == '\\';
}

}  // namespace

bool SameHostText(const std::string& A, const std::string& B) {
  // Equal bytes match before any conversion, so even a text that is not UTF-8 equals itself.
  if (A == B) return true;
  const auto wa = WideFromUtf8(A), wb = WideFromUtf8(B);
  if (!wa || !wb) return false;
  return CompareStringOrdinal(wa->data(), int(wa->size()), wb->data(), int(wb->size()), TRUE) ==
         CSTR_EQUAL;
}

std::optional<std::string> NormalizeDrivePath(const std::string& Given) {
  const std::string path = WithoutLongPrefix(Given);
  if (path.size() < 2 || !IsLetter(path[0]) || path[1] != ':') return std::nullopt;
  if (path.size() > 2 && !IsSep(path[2])) return std::nullopt;  // "C:a" is relative
  // A NUL would end the path early once it is passed on as a C string.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  std::vector<std::string> parts;
  size_t i = 2;
  while (i < path.size()) {
    while (i < path.size() && IsSep(path[i]))
      ++i;
    const size_t start = i;
    while (i < path.size() && !IsSep(path[i]))
      ++i;
    const std::string part = path.substr(start, i - start);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  // "c:/a/./b/../d" collects a and b, drops b at "..", adds d and comes out as "C:\a\d".
  std::string out{Upper(path[0]), ':'};
  for (const auto& part : parts)
    out += "\\" + part;
  if (parts.empty()) out += "\\";
  return out;
}

std::optional<std::wstring> ApiPath(const std::string& HostPath) {
  // The prefix turns off the system's own treatment of ".", ".." and '/', so the path must be
  // normalized before it is added.
  if (auto plain = NormalizeDrivePath(HostPath)) {
    auto wide = WideFromUtf8(*plain);
    if (!wide) return std::nullopt;
    return L"\\\\?\\" + *wide;
  }
  std::string path = HostPath;
  std::replace(path.begin(), path.end(), '/', '\\');
  return WideFromUtf8(path);
}

TWinDrives::TWinDrives(const std::vector<std::pair<char, std::string>>& Mapped) : Mapped_(true) {
  for (const auto& [letter, root] : Mapped) {
    auto plain = NormalizeDrivePath(root);
    if (!IsLetter(letter) || !plain) continue;
    if (plain->back() == '\\') plain->pop_back();  // "C:\" -> "C:"
    Roots_.emplace_back(Upper(letter), *plain);
  }
  std::sort(Roots_.begin(), Roots_.end());
}

uint32_t TWinDrives::Mask() const {
  if (!Mapped_) return GetLogicalDrives();
  uint32_t mask = 0;
  for (const auto& [letter, root] : Roots_)
    mask |= 1u << (letter - 'A');
  return mask;
}

std::optional<std::string> TWinDrives::RootOf(char Letter) const {
  if (!IsLetter(Letter)) return std::nullopt;
  Letter = Upper(Letter);
  if (!Mapped_) {
    if (!(Mask() & (1u << (Letter - 'A')))) return std::nullopt;
    return std::string{Letter, ':', '\\'};
  }
  // The roots are sorted, so a letter given twice answers with the root that sorts first.
  for (const auto& [l, root] : Roots_)
    if (l == Letter) return root;
  return std::nullopt;
}

std::optional<std::string> TWinDrives::ToHostPath(const std::string& DrivePath) const {
  if (DrivePath.size() < 2 || DrivePath[1] != ':') return std::nullopt;
  const auto root = RootOf(DrivePath[0]);
  auto plain = NormalizeDrivePath(DrivePath);
  if (!root || !plain) return std::nullopt;
  if (!Mapped_) return plain;
  // The normal form has at least three characters, so the cut is in range. With X on "C:\box",
  // "X:\a" leaves "a" and becomes "C:\box\a".
  const std::string rest = plain->substr(3);  // below "X:\"
  return rest.empty() ? *root : *root + "\\" + rest;
}

std::optional<std::string> TWinDrives::ToDrivePath(const std::string& HostPath) const {
  const auto plain = NormalizeDrivePath(HostPath);
  if (!plain) return std::nullopt;
  if (!Mapped_) {
    if (!RootOf((*plain)[0])) return std::nullopt;
    return plain;
  }
  const std::pair<char, std::string>* best = nullptr;
  for (const auto& entry : Roots_) {
    const std::string& root = entry.second;
    // A root that is a whole drive is stored as "C:" and needs its backslash back for the
    // comparison.
    if (!IsComponentPrefix(root.size() == 2 ? root + "\\" : root, *plain)) continue;
    // With roots "C:\box" and "C:\box\in", the path "C:\box\in\f" belongs to the longer one. Equal
    // roots keep the lower letter, which sorts first.
    if (!best || root.size() > best->second.size()) best = &entry;
  }
  if (!best) return std::nullopt;
  std::string rest = plain->substr(std::min(plain->size(), best->second.size()));
  if (!rest.empty() && rest[0] == '\\') rest.erase(0, 1);
  return std::string{best->first, ':', '\\'} + rest;
}

}  // namespace tidro
