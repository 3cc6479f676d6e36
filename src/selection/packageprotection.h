// Files of installed packages are never junk: a found file that the system's package
// database lists is spared as a protection by its full path would spare it.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace tidro {

// The package files of one search, read from the platform at the first question that needs
// them (a search whose matches are all restricted or protected reads nothing). Safe to use
// from several threads at once.
class TPackageProtection {
 public:
  explicit TPackageProtection(IPlatform& Platform) : Platform_(Platform) {}

  // True when the file Name in the folder with identity Folder (as its read gave it) is a
  // file of an installed package. Names are compared byte for byte.
  bool Covers(const TFileIdentity& Folder, std::string_view Name) const;
  // The same for a folder in walk form (drive path, no final backslash), looked up by its
  // identity.
  bool Covers(const std::string& Folder, std::string_view Name) const;
  // The package files read (nullptr when there are none); reads them if not yet done.
  const TPackageFiles* Files() const;

 private:
  IPlatform& Platform_;
  mutable std::once_flag Read_;
  mutable std::shared_ptr<const TPackageFiles> Files_;
};

}  // namespace tidro
