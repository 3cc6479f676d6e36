// The drive table of the posix backend: which host directory each drive letter stands
// for, what kind of drive it is, and the mapping between drive paths and host paths.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace tidro {

struct TDrive {
  char Letter = 'C';  // upper case
  std::string Root;   // absolute host directory, no final slash except "/" itself
  TDriveType Type = TDriveType::Fixed;
  std::string DosTarget;  // "\Device\vda" for a volume, "\??\C:\srv\data" for a substitute
  bool Substitute = false;
};

// One line of /proc/self/mountinfo, with the octal escapes of its paths decoded.
struct TMountEntry {
  int MountId = 0;
  int ParentId = 0;
  unsigned Major = 0, Minor = 0;
  std::string Root;        // the folder of the file system that is mounted ("/" = all of it)
  std::string MountPoint;  // where it is mounted
  std::string FsType;
  std::string Source;
  std::string SuperOptions;
};

// Parses mountinfo text; lines that do not have the expected shape are skipped.
std::vector<TMountEntry> ParseMountInfo(std::string_view Text);

// What the table builder needs to ask the system about (a test gives its own answers).
struct TMountProbe {
  // True when the block device (or the disk it is a partition of) is removable.
  std::function<bool(unsigned Major, unsigned Minor)> IsRemovable;
  // True when the path is a directory (a bind-mounted file is no drive).
  std::function<bool(const std::string& Path)> IsFolder;
};

// Builds the table from the mounts: "/" is C:, every other mount that is a drive gets the
// next letter from D: on in byte order of its mount point. Pseudo file systems, mounts
// hidden by a later mount on the same point and mounts of files are no drive. A bind mount
// of a folder of a volume that has a drive is a substitute of that drive's folder.
std::vector<TDrive> BuildDriveTable(const std::vector<TMountEntry>& Mounts,
                                    const TMountProbe& Probe);

// The probe that asks /sys and the file system.
TMountProbe SystemMountProbe();

// Parses a TIDRO_DRIVES value ("C=/dir;D=/dir2") into fixed drives. Throws
// std::runtime_error with a text naming the fault when it is malformed, names a letter twice
// or a root that is not an existing directory.
std::vector<TDrive> ParseDriveOverride(const std::string& Value);

// Fixed drives over explicit roots (relative roots are taken from the current folder).
std::vector<TDrive> FixedDriveTable(const std::vector<std::pair<char, std::string>>& Drives);

// Path mapping over a table.
class TDriveTable {
 public:
  explicit TDriveTable(std::vector<TDrive> Drives);

  const std::vector<TDrive>& Drives() const { return Drives_; }
  const TDrive* Find(char Letter) const;  // either case; nullptr when absent

  // "C:", "C:\" and "C:\a\b" -> host path ("." and ".." resolved inside the drive, never
  // above its root; doubled and final backslashes dropped). nullopt for anything else.
  std::optional<std::string> ToHostPath(std::string_view DrivePath) const;
  // Absolute host path -> drive path of the drive whose root is the longest
  // whole-component prefix ("C:\" for a root itself). nullopt when no drive holds it or a
  // component below the root holds a backslash.
  std::optional<std::string> ToDrivePath(std::string_view HostPath) const;
  // True when the host path is the root of a drive.
  bool IsDriveRoot(std::string_view HostPath) const;

 private:
  std::vector<TDrive> Drives_;
};

// Lexical clean-up of an absolute host path: doubled slashes, "." and ".." (never above
// "/") and a final slash removed.
std::string NormalizeHostPath(std::string_view Path);

}  // namespace tidro
