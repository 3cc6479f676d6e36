#include "platform/windows/windrives.h"

#include "platform/windows/winapi.h"

#include <algorithm>

#include "platform/windows/wintext.h"

namespace tidro {

namespace {

bool IsSep(char c) {
  return c == '\\' || c == '/';
}

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// "\\?\C:\x" -> "C:\x"
std::string WithoutLongPrefix(const std::string& path) {
  if (path.size() >= 6 && IsSep(path[0]) && IsSep(path[1]) && path[2] == '?' && IsSep(path[3]) &&
      IsLetter(path[4]) && path[5] == ':')
    return path.substr(4);
  return path;
}

// Whole components: "C:\a" holds "C:\a" and "C:\a\b", never "C:\ab".
bool IsComponentPrefix(const std::string& root, const std::string& path) {
  if (path.size() < root.size() || !SameHostText(path.substr(0, root.size()), root)) return false;
  return path.size() == root.size() || path[root.size()] == '\\' || root.back() == '\\';
}

}  // namespace

bool SameHostText(const std::string& a, const std::string& b) {
  if (a == b) return true;
  const auto wa = WideFromUtf8(a), wb = WideFromUtf8(b);
  if (!wa || !wb) return false;
  return CompareStringOrdinal(wa->data(), int(wa->size()), wb->data(), int(wb->size()), TRUE) ==
         CSTR_EQUAL;
}

std::optional<std::string> NormalizeDrivePath(const std::string& given) {
  const std::string path = WithoutLongPrefix(given);
  if (path.size() < 2 || !IsLetter(path[0]) || path[1] != ':') return std::nullopt;
  if (path.size() > 2 && !IsSep(path[2])) return std::nullopt;  // "C:a" is relative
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
  std::string out{Upper(path[0]), ':'};
  for (const auto& part : parts)
    out += "\\" + part;
  if (parts.empty()) out += "\\";
  return out;
}

std::optional<std::wstring> ApiPath(const std::string& hostPath) {
  if (auto plain = NormalizeDrivePath(hostPath)) {
    auto wide = WideFromUtf8(*plain);
    if (!wide) return std::nullopt;
    return L"\\\\?\\" + *wide;
  }
  std::string path = hostPath;
  std::replace(path.begin(), path.end(), '/', '\\');
  return WideFromUtf8(path);
}

TWinDrives::TWinDrives(const std::vector<std::pair<char, std::string>>& mapped) : Mapped_(true) {
  for (const auto& [letter, root] : mapped) {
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

std::optional<std::string> TWinDrives::RootOf(char letter) const {
  if (!IsLetter(letter)) return std::nullopt;
  letter = Upper(letter);
  if (!Mapped_) {
    if (!(Mask() & (1u << (letter - 'A')))) return std::nullopt;
    return std::string{letter, ':', '\\'};
  }
  for (const auto& [l, root] : Roots_)
    if (l == letter) return root;
  return std::nullopt;
}

std::optional<std::string> TWinDrives::ToHostPath(const std::string& drivePath) const {
  if (drivePath.size() < 2 || drivePath[1] != ':') return std::nullopt;
  const auto root = RootOf(drivePath[0]);
  auto plain = NormalizeDrivePath(drivePath);
  if (!root || !plain) return std::nullopt;
  if (!Mapped_) return plain;
  const std::string rest = plain->substr(3);  // below "X:\"
  return rest.empty() ? *root : *root + "\\" + rest;
}

std::optional<std::string> TWinDrives::ToDrivePath(const std::string& hostPath) const {
  const auto plain = NormalizeDrivePath(hostPath);
  if (!plain) return std::nullopt;
  if (!Mapped_) {
    if (!RootOf((*plain)[0])) return std::nullopt;
    return plain;
  }
  const std::pair<char, std::string>* best = nullptr;
  for (const auto& entry : Roots_) {
    const std::string& root = entry.second;
    if (!IsComponentPrefix(root.size() == 2 ? root + "\\" : root, *plain)) continue;
    if (!best || root.size() > best->second.size()) best = &entry;
  }
  if (!best) return std::nullopt;
  std::string rest = plain->substr(std::min(plain->size(), best->second.size()));
  if (!rest.empty() && rest[0] == '\\') rest.erase(0, 1);
  return std::string{best->first, ':', '\\'} + rest;
}

}  // namespace tidro
