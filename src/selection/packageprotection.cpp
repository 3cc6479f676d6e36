#include "selection/packageprotection.h"

#include <algorithm>

namespace tidro {

const TPackageFiles* TPackageProtection::Files() const {
  std::call_once(Read_, [this] {
    try {
      Files_ = Platform_.ReadPackageFiles();
    } catch (...) {
      // A database that cannot be read protects nothing; the search goes on.
      Files_.reset();
    }
  });
  return Files_.get();
}

bool TPackageProtection::Covers(const TFileIdentity& Folder, std::string_view Name) const {
  if (!Folder.Known()) return false;
  const TPackageFiles* files = Files();
  if (!files || files->Folders.empty()) return false;
  const auto folder = std::lower_bound(
      files->Folders.begin(), files->Folders.end(), Folder, [](const auto& f, const auto& id) {
        return f.Identity.Device != id.Device ? f.Identity.Device < id.Device
                                              : f.Identity.Inode < id.Inode;
      });
  if (folder == files->Folders.end() || !folder->Identity.SameEntry(Folder)) return false;
  const auto first = files->Names.begin() + folder->First;
  const auto last = first + folder->Count;
  const auto nameAt = [files](uint32_t offset) {
    return std::string_view(files->Text.data() + offset);
  };
  const auto found = std::lower_bound(
      first, last, Name,
      [&](uint32_t offset, std::string_view name) { return nameAt(offset) < name; });
  return found != last && nameAt(*found) == Name;
}

bool TPackageProtection::Covers(const std::string& Folder, std::string_view Name) const {
  // Only a search that needs the files asks the folder's identity.
  const TPackageFiles* files = Files();
  if (!files || files->Folders.empty()) return false;
  const auto host = Platform_.ToHostPath(Folder.size() == 2 ? Folder + "\\" : Folder);
  if (!host) return false;
  const auto id = Platform_.HostIdentity(*host);
  return id && Covers(*id, Name);
}

}  // namespace tidro
