// The drive table of the Windows backend. Without a table the system's own drives are the
// drives and a drive path is its own host path; with one (the tests' sandboxes), each letter
// stands for a host folder, as the posix backend maps its drives.
//
// Host paths are Windows paths; '/' is taken for '\' in them (the program's own files are
// addressed with '/', which the Windows API accepts as well).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tidro {

class TWinDrives {
 public:
  TWinDrives() = default;
  explicit TWinDrives(const std::vector<std::pair<char, std::string>>& Mapped);

  bool Mapped() const { return Mapped_; }
  // Bit mask of the drive letters, bit 0 = A.
  uint32_t Mask() const;
  // The host folder of a mapped drive (no final backslash), or the system's drive root
  // ("C:\"); nullopt when the letter is no drive.
  std::optional<std::string> RootOf(char Letter) const;
  std::optional<std::string> ToHostPath(const std::string& DrivePath) const;
  std::optional<std::string> ToDrivePath(const std::string& HostPath) const;

 private:
  bool Mapped_ = false;
  std::vector<std::pair<char, std::string>> Roots_;  // upper-case letter, normalized root
};

// A path with drive letter ("C:\a", "C:/a", "\\?\C:\a") in its plain form: "C:\a\b", upper-
// case letter, '\' separators, "." and empty components dropped, ".." taking one back (never
// above the root). nullopt for any other form (relative, UNC, a drive without a separator).
std::optional<std::string> NormalizeDrivePath(const std::string& Path);

// A host path as the wide API takes it: a full path with a drive letter gets the long-path
// prefix (\\?\), which also keeps names with trailing periods or spaces exactly as they are;
// other forms are passed with '\' for '/'. nullopt when the path is not UTF-8.
std::optional<std::wstring> ApiPath(const std::string& HostPath);

// True when both texts are equal without regard to case (ASCII and UTF-8 alike, as the
// system compares names).
bool SameHostText(const std::string& A, const std::string& B);

}  // namespace tidro
